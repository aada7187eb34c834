// The update dialog and the about dialog: texts, the download of the setup
// program, and when each dialog acts on a version answer.
#include "about_program.h"
#include "downloader.h"
#include "globals.h"
#include "relay_launchers.h"
#include "update_hand_over.h"
#include "update_program.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

namespace {

// A one-file HTTP server: answers every GET with the body, with a 404, or
// with the headers and part of the body and then nothing more. The network
// layer reports progress at most every 150 ms, so the stalling answer sends
// its share in two writes apart.
class SetupServer : public QTcpServer
{
public:
    // Applies to the setup program's path alone; a request for the checksum path is answered from
    // the checksum member, whatever the mode.
    enum class Mode { whole, missing, stalls };

    // Requests arrive through the event loop, so a test has to keep one running (exec_with,
    // qWaitFor or a QTRY macro) for this server to answer at all.
    SetupServer(Mode mode, const QByteArray &body) : mode(mode), body(body)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so the queue is
            // emptied each time.
            while (QTcpSocket *s = nextPendingConnection()) {
                s->setParent(this);
                // The socket is the context object, so the handler goes away together with it.
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // The text of all connections is appended to one log. answer() looks at the
                    // last GET in it, and the tests read the log afterwards to see what was asked
                    // and in which order.
                    request += s->readAll();
                    if (request.contains("\r\n\r\n"))
                        answer(s);
                });
            }
        });
    }

    // The port is known only after listen(); before that serverPort() is 0. The tests therefore
    // call listen() before they take the address.
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/updates/Orvanta-setup.exe").arg(serverPort())); }

    // Everything received so far, over all connections. startsWith() on it shows which file was
    // asked for first, contains() whether a file was asked for at all.
    QByteArray request;
    // Served for the ".sha256" path; none when empty (404).
    QByteArray checksum;

private:
    // Serves the newest request in the log. The checksum path is checked first; whatever other
    // path was asked for gets the answer that the mode prescribes.
    void answer(QTcpSocket *s)
    {
        // Earlier requests stay in the log, so the last "GET " marks the one to answer now.
        const QByteArray line = request.mid(request.lastIndexOf("GET "));
        // The blank after the path makes this an exact match of the whole path.
        if (line.startsWith("GET /updates/Orvanta-setup.exe.sha256 ")) {
            if (checksum.isEmpty())
                s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            else
                s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(checksum.size()) +
                         "\r\nConnection: close\r\n\r\n" + checksum);
            // disconnectFromHost() closes only after the bytes still waiting have been written, so
            // the answer is not cut short.
            s->disconnectFromHost();
            return;
        }
        if (mode == Mode::missing) {
            s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            s->disconnectFromHost();
            return;
        }
        // Announces the full size in both remaining modes. In the stalling mode that is what tells
        // the client that more should follow: 100000 bytes announced, 50000 sent.
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
        if (mode == Mode::stalls) {
            // With a body of 100000 bytes, the first 25000 go out now and the next 25000 after 400
            // ms. The connection then stays open and silent, so the client sees neither an end nor
            // an error.
            s->write(body.left(body.size() / 4));
            // The socket is the timer's context: if it is destroyed before the 400 ms are over,
            // the second write does not happen.
            QTimer::singleShot(400, s, [this, s] { s->write(body.mid(body.size() / 4, body.size() / 4)); });
            return;
        }
        s->write(body);
        s->disconnectFromHost();
    }

    Mode mode;
    QByteArray body;
};

// Finds a widget by type and object name, so the tests can work a dialog without access to its
// members. The result is used straight away, without a null check: a widget renamed in a dialog
// must be renamed in these tests too.
template <typename T>
T *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

QString info_of(update_program &dialog)
{
    return child<QLabel>(&dialog, "labelInfo")->text();
}

// Runs the dialog modally and, once it shows, the step (which may end it).
int exec_with(QDialog &dialog, const std::function<void()> &step)
{
    // A zero timer fires once an event loop runs, which here is the one inside exec(); the step
    // thus finds the dialog open. If neither the step nor something it starts ends the dialog,
    // exec() does not return.
    QTimer::singleShot(0, &dialog, step);
    return dialog.exec();
}

// Creates missing folders and replaces an existing file. Empty bytes still create a file, of size
// 0. A failure to open is not reported, so a test that depends on the file should check it.
void write_file(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The dialog as the main window leaves it when the server holds a newer
// version at the server's address.
void offer_update(update_program &dialog, const SetupServer &server)
{
    dialog.set_setup_url(server.url());
    // This call also enables buttonUpdate, as texts() checks; the download tests click that button
    // next.
    dialog.set_new_version_text(QStringLiteral("3.4.0"));
}

// The file's bytes; empty when it cannot be read.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Removing a file that does not exist does no harm. The partial download is not in this list; the
// test that writes one at this place deletes it itself.
void remove_installer()
{
    QFile::remove(update_program::installer_path());
    QFile::remove(update_program::checksum_path());
    QFile::remove(update_program::failure_report_path());
}

// The script as it lies in the source tree. ORVANTA_SOURCE_DIR must be set in the environment of
// the test run, or the path starts at /resources.
QString update_script()
{
    return QString::fromLocal8Bit(qgetenv("ORVANTA_SOURCE_DIR")) +
           QStringLiteral("/resources/program_files/updates/perform_update.sh");
}

} // namespace

// Qt Test calls the private slots in order; a slot ending in _data fills the rows for the test of
// the same name, and init() runs before each row. The tests share the settings, the files in the
// data folder and the process environment, so each one must leave these in a state that init() can
// put right or clean up itself.
class TestUpdateProgram : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void texts_data();
    void texts();
    void check_box_reports_its_state();
    void stale_installer_is_downloaded_again();
    void downloads_setup_program();
    void offered_checksum_is_kept_beside_the_setup_program();
    void failed_download_leaves_no_file_and_no_install();
    void cancel_during_download_removes_partial_file();
    void update_script_starts_beside_executable();
    void missing_or_unfinished_download_starts_nothing_data();
    void missing_or_unfinished_download_starts_nothing();
    void update_script_refuses_what_it_cannot_trust_data();
    void update_script_refuses_what_it_cannot_trust();
    void installer_waits_for_the_workstation_to_end();
    void failure_after_hand_over_is_reported_at_next_start_data();
    void failure_after_hand_over_is_reported_at_next_start();
    void hand_over_checks_before_the_program_closes_data();
    void hand_over_checks_before_the_program_closes();
    void stalled_transfer_is_aborted();
    void build_date_text_data();
    void build_date_text();
    void about_ignores_answers_until_asked();
    void about_offers_update_and_requests_installation();
    void about_reports_server_unavailable();
};

// Gives each test and each data row the same start: no files of an earlier download, the automatic
// check on, and no update server set. A test that needs a server name in the settings writes it
// after this.
void TestUpdateProgram::init()
{
    remove_installer();
    set_settings_value(QStringLiteral("update_enabled"), true, QStringLiteral("Other_settings"));
    set_settings_value(QStringLiteral("update_host"), QString(), QStringLiteral("Installation"));
}

void TestUpdateProgram::texts_data()
{
    // Selects the setter: 0 is a new version, 1 the latest version. 2 and 3 both call
    // set_server_unavailable_text() and differ only in the update_host setting, which is empty for
    // 3.
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("auto_update");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("update_enabled");

    QTest::newRow("new version") << 0 << true
                                 << "Обнаружена новая версия программы Orvanta (v. 3.4.0 beta). Вы хотите продолжить "
                                    "и обновить приложение?"
                                 << true;
    // The blank at the end belongs to the expected text, as the comparison is exact.
    QTest::newRow("latest version, automatic check off") << 1 << false << "Вы используете последнюю версию Orvanta "
                                                         << false;
    QTest::newRow("server unavailable")
        << 2 << true << "Не удалось получить информацию об обновлениях Orvanta. Отсутствует связь с сервером." << false;
    QTest::newRow("no update server set")
        << 3 << true
        << "Не удалось получить информацию об обновлениях Orvanta. Сервер обновлений не задан в настройках установки."
        << false;
}

void TestUpdateProgram::texts()
{
    QFETCH(int, which);
    QFETCH(bool, auto_update);
    QFETCH(QString, text);
    QFETCH(bool, update_enabled);

    update_program dialog;
    // 0 equals QDialog::Rejected, so a dialog that has not run yet reads as declined.
    QCOMPARE(dialog.result(), 0);
    // Written after the dialog was built, so a row passes only if the setters read the settings
    // when they are called and not just in the constructor.
    set_settings_value(QStringLiteral("update_enabled"), auto_update, QStringLiteral("Other_settings"));
    set_settings_value(QStringLiteral("update_host"), which == 3 ? QString() : QStringLiteral("updates.invalid"),
                       QStringLiteral("Installation"));
    // Start from the opposite state so each text must set both.
    dialog.set_new_version_text(QStringLiteral("x"));
    // For the row with a new version the button starts disabled and the box unchecked, and the
    // setter has to turn both round.
    child<QPushButton>(&dialog, "buttonUpdate")->setEnabled(!update_enabled);
    child<QCheckBox>(&dialog, "enableUpdCb")->setChecked(!auto_update);

    if (which == 0)
        dialog.set_new_version_text(QStringLiteral("3.4.0 beta"));
    else if (which == 1)
        dialog.set_latest_version_text();
    else
        dialog.set_server_unavailable_text();
    QCOMPARE(info_of(dialog), text);
    QCOMPARE(child<QPushButton>(&dialog, "buttonUpdate")->isEnabled(), update_enabled);
    QCOMPARE(child<QCheckBox>(&dialog, "enableUpdCb")->isChecked(), auto_update);
}

void TestUpdateProgram::check_box_reports_its_state()
{
    update_program dialog;
    QSignalSpy changed(&dialog, &update_program::auto_update_value_changed);
    QCheckBox *box = child<QCheckBox>(&dialog, "enableUpdCb");
    // The starting state decides what the two clicks mean: from checked, the first reports false
    // and the second true.
    QVERIFY(box->isChecked());
    box->click();
    box->click();
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(0).at(0).toBool(), false);
    QCOMPARE(changed.at(1).at(0).toBool(), true);
    // Only the main window keeps the setting; the dialog writes nothing.
    QCOMPARE(settings_value(QStringLiteral("update_enabled"), QVariant(), QStringLiteral("Other_settings")).toBool(), true);
}

void TestUpdateProgram::stale_installer_is_downloaded_again()
{
    write_file(update_program::installer_path(), "setup of an earlier run");
    // write_file() reports no failure, so this makes sure that there really is an old file to
    // replace.
    QCOMPARE(contents(update_program::installer_path()), QByteArray("setup of an earlier run"));

    SetupServer server(SetupServer::Mode::whole, "fresh setup");
    QVERIFY(server.listen(QHostAddress::LocalHost));
    update_program dialog;
    offer_update(dialog, server);
    // The click only starts the transfer. exec() returns when the dialog closes itself after the
    // download, so no step has to end it.
    const int result = exec_with(dialog, [&] { child<QPushButton>(&dialog, "buttonUpdate")->click(); });
    QCOMPARE(result, update_program::install_result);
    // The setup program is asked for first, before its checksum.
    QVERIFY(server.request.startsWith("GET /updates/Orvanta-setup.exe "));
    QCOMPARE(contents(update_program::installer_path()), QByteArray("fresh setup"));
    // The temporary name must be gone: start_update_script() takes a partial file lying there as
    // an unfinished download and starts nothing.
    QVERIFY(!QFile::exists(downloader::partial_path(update_program::installer_path())));
    QCOMPARE(child<QProgressBar>(&dialog, "progressUpdate")->value(),
             child<QProgressBar>(&dialog, "progressUpdate")->maximum());
}

void TestUpdateProgram::downloads_setup_program()
{
    // 200003 bytes with a different ending, so a lost tail shows up in the comparison. The same
    // number is expected below as the maximum of the progress bar.
    const QByteArray body = QByteArray(200000, 'u') + "end";
    SetupServer server(SetupServer::Mode::whole, body);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    update_program dialog;
    offer_update(dialog, server);
    const int result = exec_with(dialog, [&] {
        child<QPushButton>(&dialog, "buttonUpdate")->click();
        // Checked right after the click, while the transfer is still running: both controls must
        // be locked from the start, not just once the first bytes arrive.
        QVERIFY(!child<QPushButton>(&dialog, "buttonUpdate")->isEnabled());
        QVERIFY(!child<QCheckBox>(&dialog, "enableUpdCb")->isEnabled());
    });
    QCOMPARE(result, update_program::install_result);
    QVERIFY(server.request.startsWith("GET /updates/Orvanta-setup.exe "));
    QCOMPARE(contents(update_program::installer_path()), body);
    // The bar counts in bytes of the setup program, and the later request for the checksum must
    // not change that scale.
    QCOMPARE(child<QProgressBar>(&dialog, "progressUpdate")->maximum(), body.size());
    // This server offers no checksum: none is kept.
    QVERIFY(server.request.contains("GET /updates/Orvanta-setup.exe.sha256 "));
    QVERIFY(!QFile::exists(update_program::checksum_path()));
}

void TestUpdateProgram::offered_checksum_is_kept_beside_the_setup_program()
{
    SetupServer server(SetupServer::Mode::whole, "setup");
    // The usual sha256sum line: 64 hex digits, two blanks, the file name and a line end.
    server.checksum = QCryptographicHash::hash("setup", QCryptographicHash::Sha256).toHex() + "  Orvanta-setup.exe\n";
    QVERIFY(server.listen(QHostAddress::LocalHost));
    update_program dialog;
    offer_update(dialog, server);
    const int result = exec_with(dialog, [&] { child<QPushButton>(&dialog, "buttonUpdate")->click(); });
    QCOMPARE(result, update_program::install_result);
    // The checksum file is kept byte for byte as served, with the name and the line end; taking
    // the digits out of it is left to the script.
    QCOMPARE(contents(update_program::checksum_path()), server.checksum);
}

void TestUpdateProgram::failed_download_leaves_no_file_and_no_install()
{
    SetupServer server(SetupServer::Mode::missing, QByteArray());
    QVERIFY(server.listen(QHostAddress::LocalHost));
    update_program dialog;
    offer_update(dialog, server);
    // A failing QVERIFY inside a lambda leaves the lambda and not the test, so these results are
    // stored and checked once exec() has returned.
    bool was_open = false;
    bool transfer_ended = false;
    const int result = exec_with(dialog, [&] {
        child<QPushButton>(&dialog, "buttonUpdate")->click();
        // Runs a nested event loop inside the step, so the 404 arrives while the dialog is still
        // open.
        transfer_ended = QTest::qWaitFor([&] { return !dialog.loader()->is_running(); }, 10000);
        was_open = dialog.isVisible();
        // After a failure the setting can be changed again, but the update button stays off.
        QVERIFY(child<QCheckBox>(&dialog, "enableUpdCb")->isEnabled());
        QVERIFY(!child<QPushButton>(&dialog, "buttonUpdate")->isEnabled());
        // A failed download leaves the dialog open, so the test has to close it for exec() to
        // return.
        child<QPushButton>(&dialog, "buttonCancel")->click();
    });
    QVERIFY(transfer_ended);
    QVERIFY(was_open);
    QVERIFY(result != update_program::install_result);
    QVERIFY(!QFile::exists(update_program::installer_path()));
    // update_host is empty here, yet the text about the lost connection is expected, not the one
    // about a server that is not set: the dialog did have an address to ask.
    QCOMPARE(info_of(dialog), QStringLiteral("Не удалось получить информацию об обновлениях Orvanta. Отсутствует связь с сервером."));
}

void TestUpdateProgram::cancel_during_download_removes_partial_file()
{
    // 100000 bytes, of which the server sends half; the transfer is therefore certain to be
    // unfinished when the cancel button is clicked.
    SetupServer server(SetupServer::Mode::stalls, QByteArray(100000, 's'));
    QVERIFY(server.listen(QHostAddress::LocalHost));
    update_program dialog;
    offer_update(dialog, server);
    QProgressBar *progress = child<QProgressBar>(&dialog, "progressUpdate");
    bool progressed = false;
    bool partial_file = false;
    const int result = exec_with(dialog, [&] {
        child<QPushButton>(&dialog, "buttonUpdate")->click();
        // Waits for the first progress report, so that the cancel hits a transfer that has already
        // delivered bytes.
        progressed = QTest::qWaitFor([&] { return progress->value() > 0; }, 10000);
        // The bytes so far carry the temporary name only.
        partial_file = QFile::exists(downloader::partial_path(update_program::installer_path())) &&
                       !QFile::exists(update_program::installer_path());
        child<QPushButton>(&dialog, "buttonCancel")->click();
    });
    QVERIFY(progressed);
    QVERIFY(partial_file);
    QCOMPARE(result, int(QDialog::Rejected));
    // The transfer must have stopped by the time exec() returns, and both names must be free of
    // files.
    QVERIFY(!dialog.loader()->is_running());
    QVERIFY(!QFile::exists(update_program::installer_path()));
    QVERIFY(!QFile::exists(downloader::partial_path(update_program::installer_path())));
    // Back from the byte scale to the idle range of 0 to 100, so that the dialog can be used for
    // another try.
    QCOMPARE(progress->maximum(), 100);
    QCOMPARE(progress->value(), 0);
    QVERIFY(child<QCheckBox>(&dialog, "enableUpdCb")->isEnabled());
    // The aborted transfer's late report does not end a later run.
    QTest::qWait(50);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestUpdateProgram::update_script_starts_beside_executable()
{
    write_file(update_program::installer_path(), "setup");
    // Replaces the program's own folder in the script path. Nothing has to exist there, because
    // the start is only recorded.
    qputenv("ORVANTA_PROGRAM_DIR", "/opt/orvanta-test");
    // The launcher is not passed to anyone: it records starts simply by existing, so it has to be
    // created before the call.
    RecordingLauncher launcher;
    const qint64 pid = update_program::start_update_script();
    // Cleared before the checks: a failing QCOMPARE returns at once and would leave the variable
    // set for the tests that follow.
    qunsetenv("ORVANTA_PROGRAM_DIR");
    QCOMPARE(launcher.starts.size(), 1);
    QCOMPARE(pid, launcher.starts.at(0).pid);
    QCOMPARE(launcher.starts.at(0).program, QStringLiteral("/opt/orvanta-test/updates/perform_update.sh"));
    QCOMPARE(launcher.starts.at(0).arguments, QStringList{update_program::installer_path()});
    // The setup program is kept in the data folder, not in the program's folder.
    QVERIFY(update_program::installer_path().startsWith(data_folder_path + QLatin1Char('/')));
}

void TestUpdateProgram::missing_or_unfinished_download_starts_nothing_data()
{
    // A null array means that no file is written, while an array built from "" is empty but not
    // null and produces a file of size 0.
    QTest::addColumn<QByteArray>("installer");
    QTest::addColumn<bool>("unfinished");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("unfinished") << QByteArray("setup") << true;
}

void TestUpdateProgram::missing_or_unfinished_download_starts_nothing()
{
    QFETCH(QByteArray, installer);
    QFETCH(bool, unfinished);
    if (!installer.isNull())
        write_file(update_program::installer_path(), installer);
    // The finished name exists as well in this row, so the partial file alone must be enough to
    // stop the start.
    if (unfinished)
        write_file(downloader::partial_path(update_program::installer_path()), "set");
    RecordingLauncher launcher;
    // 0 stands for "nothing started"; otherwise the return value is the process id.
    QCOMPARE(update_program::start_update_script(), qint64(0));
    QVERIFY(launcher.starts.isEmpty());
    // init() does not delete the partial file, and a leftover one would make later tests refuse to
    // start.
    QFile::remove(downloader::partial_path(update_program::installer_path()));
}

void TestUpdateProgram::update_script_refuses_what_it_cannot_trust_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<QByteArray>("checksum");
    QTest::addColumn<bool>("unfinished");
    QTest::addColumn<bool>("installs");
    // A shell script in place of the setup program. It leaves a file named "installed" in its own
    // folder, which shows whether it was really run.
    const QByteArray setup = "#!/bin/sh\necho installed > \"$(dirname \"$0\")/installed\"\n";
    const QByteArray good = QCryptographicHash::hash(setup, QCryptographicHash::Sha256).toHex();
    QTest::newRow("complete") << setup << QByteArray() << false << true;
    // Upper-case digits followed by a file name must match the lower-case hash: neither the case
    // nor the text after the digits counts.
    QTest::newRow("checksum matches") << setup << good.toUpper() + "  Orvanta-setup.exe\n" << false << true;
    // 64 digits is the full length of a SHA-256 in hex, so this row fails on the value and not on
    // the form. An empty checksum in the other rows means that no checksum file is written.
    QTest::newRow("checksum differs") << setup << QByteArray(64, '0') << false << false;
    QTest::newRow("unfinished") << setup << QByteArray() << true << false;
    // Empty but not null, so an empty file is written; the null array in the next row writes none.
    QTest::newRow("empty") << QByteArray("") << QByteArray() << false << false;
    QTest::newRow("missing") << QByteArray() << QByteArray() << false << false;
}

void TestUpdateProgram::update_script_refuses_what_it_cannot_trust()
{
    QFETCH(QByteArray, setup);
    QFETCH(QByteArray, checksum);
    QFETCH(bool, unfinished);
    QFETCH(bool, installs);
    const QString script = QString::fromLocal8Bit(qgetenv("ORVANTA_SOURCE_DIR")) +
                           QStringLiteral("/resources/program_files/updates/perform_update.sh");
    // QProcess starts the script directly and not through a shell named here, so it needs its
    // executable bit.
    QVERIFY(QFileInfo(script).isExecutable());
    const QString folder = data_folder_path + QStringLiteral("/script_run");
    // Emptied for each row, since an "installed" file left by an earlier row would count as an
    // installation.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // The checksum and the partial file are found by this name plus ".sha256" or ".part", so they
    // must lie beside it under exactly these names.
    const QString installer = folder + QStringLiteral("/update_installer.exe");
    if (!setup.isNull())
        write_file(installer, setup);
    if (!checksum.isEmpty())
        write_file(installer + QStringLiteral(".sha256"), checksum);
    if (unfinished)
        write_file(installer + QStringLiteral(".part"), "x");
    // The checks alone, as the workstation runs them before it closes: the
    // same verdict, nothing installed.
    QProcess check;
    check.start(script, {QStringLiteral("--check"), installer});
    QVERIFY(check.waitForFinished(10000));
    // Exit code 0 is the script's yes. The check must agree with the real run further down,
    // because the program decides whether to close on the strength of it.
    QCOMPARE(check.exitCode() == 0, installs);
    QVERIFY(!QFile::exists(folder + QStringLiteral("/installed")));
    QProcess run;
    // setProcessEnvironment() replaces the inherited environment as a whole. Starting from a copy
    // keeps PATH and the rest for the script.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANTA_UPDATE_DELAY"), QStringLiteral("0"));
    run.setProcessEnvironment(environment);
    run.start(script, {installer});
    QVERIFY(run.waitForFinished(10000));
    QCOMPARE(run.exitCode() == 0, installs);
    // The exit code and the trace of the setup program must tell the same story: a refused file
    // has not been run at all.
    QCOMPARE(QFile::exists(folder + QStringLiteral("/installed")), installs);
}

void TestUpdateProgram::installer_waits_for_the_workstation_to_end()
{
    const QByteArray setup = "#!/bin/sh\necho installed > \"$(dirname \"$0\")/installed\"\n";
    const QString folder = data_folder_path + QStringLiteral("/script_wait");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString installer = folder + QStringLiteral("/update_installer.exe");
    write_file(installer, setup);
    // Stands in for the workstation that is closing.
    QProcess workstation;
    // A real process is needed, as the script watches a process id. 60 seconds is longer than the
    // waits that come before the kill.
    workstation.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    // processId() is 0 until the process has started.
    QVERIFY(workstation.waitForStarted(5000));
    QProcess run;
    run.start(update_script(), {QStringLiteral("--wait-pid"), QString::number(workstation.processId()), installer});
    QVERIFY(run.waitForStarted(5000));
    // Long after the fixed delay the script used to sleep: still waiting.
    QVERIFY(!run.waitForFinished(1500));
    // Together with the wait above this shows that the script is held up by the process, and has
    // not installed and then lingered.
    QVERIFY(!QFile::exists(folder + QStringLiteral("/installed")));
    workstation.kill();
    // Also collects the ended child. Until then it would remain as a zombie, and its process id
    // would still exist.
    QVERIFY(workstation.waitForFinished(5000));
    QVERIFY(run.waitForFinished(10000));
    QCOMPARE(run.exitCode(), 0);
    QVERIFY(QFile::exists(folder + QStringLiteral("/installed")));
}

void TestUpdateProgram::failure_after_hand_over_is_reported_at_next_start_data()
{
    // code is what the update script itself returns. A setup program that exits with 7 gives 7,
    // which also appears in the report. In the second row the setup program would succeed, so the
    // 6 can come only from the wait.
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<bool>("workstation_stays");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("report");
    QTest::newRow("setup program fails") << QByteArray("#!/bin/sh\nexit 7\n") << false << 7 << "(код 7)";
    QTest::newRow("workstation never ends") << QByteArray("#!/bin/sh\nexit 0\n") << true << 6
                                            << "Программа не завершилась вовремя";
}

void TestUpdateProgram::failure_after_hand_over_is_reported_at_next_start()
{
    QFETCH(QByteArray, setup);
    QFETCH(bool, workstation_stays);
    QFETCH(int, code);
    QFETCH(QString, report);
    // Uses the program's real paths and not a folder of its own, because take_failure_report()
    // reads from a fixed place.
    write_file(update_program::installer_path(), setup);
    QProcess workstation;
    workstation.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(workstation.waitForStarted(5000));
    // Read while the process runs; once it has ended, QProcess gives 0.
    const qint64 workstation_pid = workstation.processId();
    // In the first row the id belongs to a process that is already gone, so the wait is over at
    // once and the setup program gets its turn.
    if (!workstation_stays) {
        workstation.kill();
        QVERIFY(workstation.waitForFinished(5000));
    }
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // In the second row the sleeper lives for 60 seconds while the script is allowed 20 below, so
    // the script has to give up by itself.
    environment.insert(QStringLiteral("ORVANTA_UPDATE_WAIT"), QStringLiteral("1"));
    run.setProcessEnvironment(environment);
    run.start(update_script(), {QStringLiteral("--wait-pid"), QString::number(workstation_pid),
                                update_program::installer_path()});
    QVERIFY(run.waitForFinished(20000));
    QCOMPARE(run.exitCode(), code);
    // Reads the report and deletes it, so a failure is shown at one start and not at each
    // following one.
    const QString text = update_program::take_failure_report();
    QVERIFY2(text.startsWith(QStringLiteral("Обновление программы не установлено. ")) && text.contains(report),
             qPrintable(text));
    // Told once.
    QVERIFY(!QFile::exists(update_program::failure_report_path()));
    QCOMPARE(update_program::take_failure_report(), QString());
    // Ends the sleeper in the row where it was left running; in the other row it has already
    // ended.
    workstation.kill();
    workstation.waitForFinished(5000);
}

void TestUpdateProgram::hand_over_checks_before_the_program_closes_data()
{
    QTest::addColumn<QByteArray>("checksum");
    QTest::addColumn<bool>("handed_over");
    QTest::addColumn<QString>("reason");
    QTest::newRow("setup program passes") << QByteArray() << true << QString();
    QTest::newRow("checksum differs") << QByteArray(64, '0') << false << "контрольная сумма не совпадает";
}

void TestUpdateProgram::hand_over_checks_before_the_program_closes()
{
    QFETCH(QByteArray, checksum);
    QFETCH(bool, handed_over);
    QFETCH(QString, reason);
    // The script runs its checks on this file for real, so it must not be empty; its content is
    // not executed here.
    write_file(update_program::installer_path(), "#!/bin/sh\nexit 0\n");
    if (!checksum.isEmpty())
        write_file(update_program::checksum_path(), checksum);
    // The shipped script runs its checks for real; the start that follows is recorded.
    qputenv("ORVANTA_PROGRAM_DIR", qgetenv("ORVANTA_SOURCE_DIR") + "/resources/program_files");
    // Catches the start that follows a passed check, so no update script is left waiting for this
    // test process to end.
    RecordingLauncher launcher;
    UpdateHandOver hand_over;
    // Both spies are attached before start(), so neither outcome can be missed.
    QSignalSpy ready(&hand_over, &UpdateHandOver::ready);
    QSignalSpy failed(&hand_over, &UpdateHandOver::failed);
    hand_over.start();
    // The check runs beside the GUI thread, which stays free meanwhile.
    QVERIFY(hand_over.running());
    // Either signal ends the wait, so a wrong outcome fails in the checks below and not by running
    // out of time.
    QTRY_COMPARE_WITH_TIMEOUT(ready.count() + failed.count(), 1, 30000);
    qunsetenv("ORVANTA_PROGRAM_DIR");
    QCOMPARE(ready.count(), handed_over ? 1 : 0);
    if (handed_over) {
        // The process id handed over is that of this very process, because the script has to wait
        // for the program that starts it. The setup program's path comes last.
        QCOMPARE(launcher.starts.size(), 1);
        QCOMPARE(launcher.starts.at(0).arguments,
                 (QStringList{QStringLiteral("--wait-pid"), QString::number(QCoreApplication::applicationPid()),
                              update_program::installer_path()}));
    } else {
        // After a refusal nothing may be started, and the signal carries the reason as text for
        // the user.
        QVERIFY(launcher.starts.isEmpty());
        const QString text = failed.first().first().toString();
        QVERIFY2(text.contains(reason), qPrintable(text));
    }
    // Leaves time for a second signal: one hand-over must end in exactly one of the two.
    QTest::qWait(50);
    QCOMPARE(ready.count() + failed.count(), 1);
}

void TestUpdateProgram::stalled_transfer_is_aborted()
{
    // The default of 30 seconds is checked on a fresh object, since the transfer below uses a
    // shorter limit.
    QCOMPARE(downloader().transfer_timeout(), 30000);
    SetupServer server(SetupServer::Mode::stalls, QByteArray(100000, 's'));
    QVERIFY(server.listen(QHostAddress::LocalHost));
    downloader loader;
    // Longer than the 400 ms between the server's two writes and far below the 10 seconds allowed
    // for the end, so it is the lasting silence that ends the transfer.
    loader.set_transfer_timeout(700);
    QSignalSpy finished(&loader, &downloader::finished);
    // The loader is used without the dialog, which shows that giving up and cleaning up are its
    // own work and need no cancel button.
    QVERIFY(loader.get(server.url(), update_program::installer_path()));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QVERIFY(!QFile::exists(update_program::installer_path()));
    QVERIFY(!QFile::exists(downloader::partial_path(update_program::installer_path())));
}

void TestUpdateProgram::build_date_text_data()
{
    // The text has the form of the compiler's __DATE__: month name, day padded with a blank to two
    // places, year.
    QTest::addColumn<QString>("compiler");
    QTest::addColumn<QString>("shown");
    // The padding gives two blanks before a one-digit day, and the result must still have two
    // digits: "Jul  7 2024" becomes 07.07.2024.
    QTest::newRow("one-digit day, two blanks") << "Jul  7 2024" << "07.07.2024";
    QTest::newRow("two-digit day") << "Dec 25 2023" << "25.12.2023";
    // A text that cannot be read as a date gives an empty string, not a made-up date.
    QTest::newRow("not a date") << "??? ?? ????" << "";
}

void TestUpdateProgram::build_date_text()
{
    QFETCH(QString, compiler);
    QFETCH(QString, shown);
    QCOMPARE(about_program::build_date_text(compiler), shown);
}

void TestUpdateProgram::about_ignores_answers_until_asked()
{
    update_program update;
    // The about dialog works with the update dialog it is given, so that one is declared first and
    // destroyed last.
    about_program about(&update);
    QVERIFY(child<QLabel>(&about, "labelVersion")->text().endsWith(QStringLiteral(": Orvanta 3.3.4")));
    QVERIFY(QRegularExpression(QStringLiteral("^Дата сборки: \\d\\d\\.\\d\\d\\.\\d{4}$"))
                .match(child<QLabel>(&about, "labelBuild")->text())
                .hasMatch());
    QSignalSpy install(&about, &about_program::requesting_update_installation);
    bool shown = false;
    QTimer watch;
    // Should the update dialog open against expectation, it would run modally and hold up the
    // test. The timer notes that it was shown and closes it, so the test fails instead of hanging.
    connect(&watch, &QTimer::timeout, &update, [&] {
        if (update.isVisible()) {
            shown = true;
            update.reject();
        }
    });
    watch.start(5);
    // updButton has not been clicked, so these answers belong to a check that somebody else
    // started, and the about dialog must leave them alone.
    about.on_upd_info_recieved(QStringLiteral("3.4.0"), 25);
    about.on_upd_server_unavailable();
    QTest::qWait(30);
    QVERIFY(!shown);
    // Still the text the dialog starts with, without a version number: the unasked answers did not
    // touch it either.
    QCOMPARE(info_of(update), QStringLiteral("Обнаружена новая версия программы Orvanta. Вы хотите продолжить и обновить приложение?"));
    QCOMPARE(install.size(), 0);
}

void TestUpdateProgram::about_offers_update_and_requests_installation()
{
    update_program update;
    about_program about(&update);
    // Must be shown first, or the visibility checks below would say nothing.
    about.show();
    QSignalSpy asked(&about, &about_program::getting_upd_info);
    QSignalSpy install(&about, &about_program::requesting_update_installation);
    // The click sends one request for version information, and from then on the dialog acts on
    // answers.
    child<QToolButton>(&about, "updButton")->click();
    QCOMPARE(asked.size(), 1);

    // Current program: the latest-version text, nothing to install.
    QString text;
    bool can_update = true;
    // Set up before the answer is delivered, because on_upd_info_recieved() runs the update dialog
    // modally and returns when it is closed. The timer fires inside that event loop and plays the
    // user.
    QTimer::singleShot(0, &update, [&] {
        text = info_of(update);
        can_update = child<QPushButton>(&update, "buttonUpdate")->isEnabled();
        child<QPushButton>(&update, "buttonCancel")->click();
    });
    // The same version as the running program, which the about dialog shows as 3.3.4, so there is
    // nothing to offer.
    about.on_upd_info_recieved(QStringLiteral("3.3.4"), 19);
    QCOMPARE(text, QStringLiteral("Вы используете последнюю версию Orvanta "));
    QVERIFY(!can_update);
    QCOMPARE(install.size(), 0);
    QVERIFY(about.isVisible());

    // Newer program, setup program ready: installation is requested and the
    // about dialog closes.
    QTimer::singleShot(0, &update, [&] {
        // Read before done(), while the dialog still shows what the user would see.
        text = info_of(update);
        // Ends the dialog as a finished download would, without a server; the about dialog reacts
        // to this result alone.
        update.done(update_program::install_result);
    });
    // No second click came before this answer: the one request above still counts.
    about.on_upd_info_recieved(QStringLiteral("3.4.0"), 20);
    QVERIFY(text.contains(QStringLiteral("(v. 3.4.0)")));
    QCOMPARE(install.size(), 1);
    QVERIFY(!about.isVisible());
}

void TestUpdateProgram::about_reports_server_unavailable()
{
    // init() leaves the server name empty, which would give the text about a server that is not
    // set in place of the one about the lost connection.
    set_settings_value(QStringLiteral("update_host"), QStringLiteral("updates.invalid"), QStringLiteral("Installation"));
    update_program update;
    about_program about(&update);
    child<QToolButton>(&about, "updButton")->click();
    QString text;
    bool can_update = true;
    // As in the test above, the timer has to be waiting before the answer opens the modal dialog.
    QTimer::singleShot(0, &update, [&] {
        text = info_of(update);
        can_update = child<QPushButton>(&update, "buttonUpdate")->isEnabled();
        update.reject();
    });
    about.on_upd_server_unavailable();
    QCOMPARE(text, QStringLiteral("Не удалось получить информацию об обновлениях Orvanta. Отсутствует связь с сервером."));
    QVERIFY(!can_update);
}

// Widgets need a QApplication, which this macro creates before it runs the tests. The generated
// moc code is included after it because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TestUpdateProgram)
#include "test_update_program.moc"
