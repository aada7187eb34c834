#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

namespace Ui {
class update_program;
}
class FramelessWindowManager;
class downloader;

// Offers an update the server holds, downloads its setup program into the
// data folder and ends with install_result once the setup program is there.
// Created once by the main window and reused; the owner sets one of the
// three texts before each run.
class update_program : public QDialog
{
    Q_OBJECT

public:
    // The dialog's result when the setup program is ready to be installed.
    static constexpr int install_result = 2;
    // Version numbers from this one on mean the server holds a newer program.
    static constexpr int first_newer_version = 20;

    explicit update_program(QWidget *parent = nullptr);
    ~update_program() override;

    void set_new_version_text(const QString &ver_name);
    void set_latest_version_text();
    // The server could not be asked; says so differently when the
    // installation names no update server at all.
    void set_server_unavailable_text();

    // The downloaded setup program: updates/update_installer.exe in the data
    // folder.
    static QString installer_path();
    // The SHA-256 the update server offers for it, when it offers one: the
    // installer's path with ".sha256" appended.
    static QString checksum_path();
    // The script that installs it, shipped beside the executable.
    static QString update_script_path();
    // The setup program on the update server of the installation; empty when
    // no update server is configured.
    static QUrl default_setup_url();
    // The setup program is there, not empty, and its download has finished.
    static bool installer_complete();
    // Starts the update script detached through the launcher, with the setup
    // program as its last argument; given a process id, the script installs
    // only once that process has ended. The script's process id, or 0 (also
    // when the download is missing or unfinished: then nothing starts).
    static qint64 start_update_script(qint64 wait_for_pid = 0);
    // Runs the update script's checks of the setup program and waits for
    // them; 0 when it may be installed, else the script's code. Blocks: not
    // for the GUI thread.
    static int check_update_script();
    static constexpr int check_timeout_ms = 120000;
    // What the doctor reads when the script refused or failed with this code.
    static QString failure_text(int code);
    // Where the script leaves the code of a failure after the program ended.
    static QString failure_report_path();
    // That failure as text for the doctor, once: the report is removed.
    // Empty when the last update did not fail.
    static QString take_failure_report();

    // Where the setup program is fetched from (tests point it elsewhere).
    void set_setup_url(const QUrl &url) { setup_url = url; }
    downloader *loader() const { return file_loader; }

signals:
    void auto_update_value_changed(bool value);

public:
    // The downloader's reports, reached through functor connects only: as
    // plain members they are not offered to the form's by-name connection,
    // which would look for widgets of these names.
    void on_load_progress(qlonglong bytesRecieved, qlonglong bytesTotal);
    void on_load_finished();

public slots:
    void on_buttonUpdate_clicked();
    void on_buttonCancel_clicked();
    void on_enableUpdCb_clicked();

private:
    void set_info(const QString &text, bool update_offered);
    // The server was named but did not answer.
    void set_no_connection_text();

    Ui::update_program *ui;
    FramelessWindowManager *frame = nullptr;
    downloader *file_loader = nullptr;
    QUrl setup_url;
    // The setup program has arrived; its checksum is being fetched.
    bool fetching_checksum = false;
};
