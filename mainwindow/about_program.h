#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class about_program;
}
class FramelessWindowManager;
class update_program;

// Shows the program's version and build date and lets the user ask for an
// update at any time. Version answers are acted on only once the user has
// asked through this dialog; until then they belong to the main window.
class about_program : public QDialog
{
    Q_OBJECT

public:
    static const QString program_version;

    // The update dialog is not owned; it outlives this one.
    explicit about_program(update_program *update_dialog, QWidget *parent = nullptr);
    ~about_program() override;

    // The compiler's date text ("Jul  7 2024") as "dd.MM.yyyy"; empty when it
    // does not read as a date.
    static QString build_date_text(const QString &compiler_date);

    bool update_requested() const { return update_request; }

signals:
    void getting_upd_info();
    void requesting_update_installation();

public slots:
    void on_updButton_clicked();

public:
    // Answers of the data layer (its update_version_recieved and
    // update_server_unavailable), reached through functor connects only: as
    // plain members they are not offered to the form's by-name connection.
    void on_upd_info_recieved(QString ver_name, int ver_num);
    void on_upd_server_unavailable();

private:
    Ui::about_program *ui;
    FramelessWindowManager *frame = nullptr;
    update_program *update_dialog;
    bool update_request = false;
};
