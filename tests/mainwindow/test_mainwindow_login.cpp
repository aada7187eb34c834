// The main window against the suite's PostgreSQL cluster: its construction
// up to the login dialog, modal and silent logins with the remembered
// sign-in, the end without a user, and the teardown of its threads.

#include "fake_platform.h"
#include "login_driver.h"
#include "password_digest.h"
#include "pg_window_setup.h"
#include "recording_presenter.h"

#include "globals.h"
#include "pop_up_widget.h"
#include "camera.h"
#include "speech_server.h"
#include "protection.h"

#include <QDir>
#include <QMetaType>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {

// Drives the real MainWindow constructor through its login and compares what it leaves behind in
// memory, in the settings file and in the threads. The constructor blocks while the login dialog
// is open, so each test first hands a LoginDriver the steps to take in that dialog and checks the
// outcome once the constructor has returned. The tests share the global current_user, the settings
// files on disk and the database cluster; init() puts the user and the menu file back before each
// test. A RecordingPresenter, where used, is created before the window so that messages shown
// during construction are kept.
const QString group = QStringLiteral("Authorization");
// Passed separately to the protected-setting functions, but joined with a slash for QSettings,
// giving "Authorization/password_digest".
const QString digest_key = QStringLiteral("password_digest");

// Reads the settings file as raw text instead of through QSettings, so a secret is found wherever
// it stands in the file and under whatever key.
QString settings_text()
{
    QFile file(settings_file_path());
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// Counts the worker threads of a window that end before it is gone.
struct ThreadEnds
{
    // Must run while the window still exists, and the object must outlive the threads, because
    // each connection captures this. After a full login it finds three threads; after a cancelled
    // one only the database thread, as the null ones are skipped.
    explicit ThreadEnds(MainWindow *w)
    {
        for (QThread *t : {w->database_thread(), w->camera_thread(), w->voice_thread()}) {
            if (!t)
                continue;
            ++threads;
            // QThread emits finished from the ending thread itself. The direct connection counts
            // it right there; a queued one would need the main event loop, which does not run
            // during the teardown, and would be lost with the QThread object.
            QObject::connect(t, &QThread::finished, t, [this] { ++finished; }, Qt::DirectConnection);
        }
    }
    int threads = 0;
    int finished = 0;
};

} // namespace

// Qt Test runs the private slots in the order they are declared. Each test builds its own window
// and destroys it, so a test that needs a remembered sign-in first makes one with
// log_in_once_with_dialog().
class TestMainWindowLogin : public QObject
{
    Q_OBJECT

private:
    FakePlatform platform;

    // Builds a window whose dialog the driver's steps handle.
    std::unique_ptr<MainWindow> build(LoginDriver &driver, QList<LoginDriver::Step> steps)
    {
        // The steps have to be in place before the constructor runs: it does not return until the
        // dialog is dealt with, so nothing after it could still operate the dialog.
        driver.start(std::move(steps));
        return std::make_unique<MainWindow>();
    }

    // Leaves a valid protected digest in the settings file for a later silent login. The window is
    // destroyed on return, so its threads have ended and its settings are saved before the caller
    // changes the files. A failed check here returns only from this helper; the caller goes on,
    // with the failure recorded.
    void log_in_once_with_dialog()
    {
        LoginDriver driver;
        auto w = build(driver, {LoginDriver::sign_in(QStringLiteral("admin"), pg_window_setup::admin_password)});
        QVERIFY(w->is_logged_in());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        // Skipping in initTestCase() skips the whole class, so no test tries to build a window
        // without a database.
        if (!test_pg::available())
            QSKIP("no PostgreSQL test cluster (run through ctest)");
        pg_window_setup::prepare_installation();
    }

    void init()
    {
        // current_user is global and outlives the windows; without the reset a user left by one
        // test could pass for the login of the next. This also runs before each data row.
        current_user.reset_to_nobody();
        // With false the dialog comes up even if a digest is remembered. Tests of the silent login
        // write true themselves, after their preparing login.
        pg_window_setup::write_menu(false);
    }

    void silent_login_waits_a_minute_at_most()
    {
        authorization dialog;
        // In milliseconds: 60000 is 60 seconds.
        QCOMPARE(dialog.silent_timeout(), 60000);
    }

    void construction_reaches_the_login_dialog_then_builds_the_window()
    {
        RecordingPresenter presenter;
        // The step only collects text, and the comparison follows after construction: QCOMPARE
        // contains a bare return, which does not fit a lambda returning bool. A flag turns into 1
        // or 0, so a missing window gives "window 0".
        QStringList at_login;
        LoginDriver driver;
        auto w = build(driver, {[&](authorization *dialog) {
                                    // What exists while the dialog is shown: the database
                                    // worker and its thread, the toast, the images folder and
                                    // the registered types; nothing of the window after it.
                                    MainWindow *m = LoginDriver::window_under_construction();
                                    at_login << QStringLiteral("window %1").arg(m != nullptr);
                                    // Without a window the seven entries about it shrink to one,
                                    // and the comparison below fails instead of a null pointer
                                    // being followed.
                                    if (m) {
                                        at_login << QStringLiteral("database thread %1").arg(m->database_thread()->isRunning());
                                        at_login << QStringLiteral("worker moved %1").arg(m->database_worker()->thread() == m->database_thread());
                                        at_login << QStringLiteral("camera %1").arg(m->camera_worker() != nullptr);
                                        at_login << QStringLiteral("pages %1").arg(m->page_manager() != nullptr);
                                        at_login << QStringLiteral("shown %1").arg(m->isVisible());
                                        // The window's form is built after the login, so the
                                        // dialog comes up sooner.
                                        at_login << QStringLiteral("form %1").arg(
                                            m->findChild<QWidget *>(QStringLiteral("widgetInterface")) != nullptr);
                                    }
                                    at_login << QStringLiteral("toast %1").arg(popup_widget != nullptr);
                                    at_login << QStringLiteral("images %1").arg(QDir(images_path).exists());
                                    // QMetaType::type() gives 0 for a name that is not registered.
                                    // Queued signals between threads can carry only registered
                                    // types, so the names must be known before the workers
                                    // exchange such values.
                                    at_login << QStringLiteral("types %1").arg(QMetaType::type("camera_type") != 0 &&
                                                                              QMetaType::type("database::TargetName") != 0 &&
                                                                              QMetaType::type("DataPreviewItem*") != 0 &&
                                                                              QMetaType::type("cv::Mat") != 0);
                                    at_login << QStringLiteral("nobody %1").arg(current_user.get().is_nobody());
                                    LoginDriver::type(dialog, QStringLiteral("admin"), pg_window_setup::admin_password);
                                    return true;
                                }});
        // The order is that of the appends above: seven entries about the window, then four about
        // global state. The zeros matter as much as the ones, since they prove that camera, pages
        // and form wait for the login.
        QCOMPARE(at_login, (QStringList{"window 1", "database thread 1", "worker moved 1", "camera 0", "pages 0",
                                        "shown 0", "form 0", "toast 1", "images 1", "types 1", "nobody 1"}));
        QVERIFY(w->is_logged_in());
        QCOMPARE(driver.shown_count, 1);
        // The administrator has 0 for id, source and role, so the name is compared too. It is
        // "Admin", while the login typed was "admin".
        const doctor_info user = current_user.get();
        QCOMPARE(user.id, 0);
        QCOMPARE(user.src, 0);
        QCOMPARE(user.role, 0);
        QCOMPARE(user.name, QStringLiteral("Admin"));

        // The rest of the window, with its three threads.
        QVERIFY(w->camera_worker());
        // An object's thread() tells where its queued slots run, so equality here proves that the
        // worker was moved and not merely that a thread was started.
        QCOMPARE(w->camera_worker()->thread(), w->camera_thread());
        QCOMPARE(w->speech_server()->thread(), w->voice_thread());
        QVERIFY(w->camera_thread()->isRunning());
        QVERIFY(w->voice_thread()->isRunning());
        QVERIFY(w->page_manager());
        QVERIFY(QDir(data_folder_path).exists(QStringLiteral("tmp")));
        QCOMPARE(current_act_type, 1);
        QVERIFY(presenter.messages.isEmpty());

        // The remembered sign-in is stored protected: neither the password
        // nor its digest can be read in the file.
        const QString digest = password_digest(pg_window_setup::admin_password, QStringLiteral("admin"));
        const QString text = settings_text();
        QVERIFY(!text.contains(digest));
        QVERIFY(!text.contains(pg_window_setup::admin_password));
        QSettings s(settings_file_path(), QSettings::IniFormat);
        QVERIFY(orvanta::looks_protected(s.value(group + QLatin1Char('/') + digest_key).toString()));
        // Reading back through the protection shows that the stored value is usable, not just
        // unreadable. A value that cannot be opened becomes an empty array and so fails against
        // the digest.
        QCOMPARE(orvanta::read_protected_setting(settings_file_path(), group, digest_key).value_or(QByteArray()),
                 digest.toUtf8());
        QCOMPARE(s.value(QStringLiteral("Authorization/recent_logins")).toStringList(), QStringList{"admin"});

        // Teardown: threads stopped, then settings saved.
        QFile::remove(menu_settings_file_path());
        // Connected before the reset, since the window's thread pointers cannot be asked for
        // afterwards.
        ThreadEnds ends(w.get());
        // Any file will do as the leftover snapshot, as only its name counts. The teardown must
        // delete it, which is checked below.
        QFile::copy(QFINDTESTDATA("pg_window_setup.h"), QDir(data_folder_path).filePath("_tempsnap.bmp"));
        w.reset();
        QCOMPARE(ends.threads, 3);
        QCOMPARE(ends.finished, 3);
        // The file was deleted just before the teardown, so its presence now means that destroying
        // the window wrote it.
        QVERIFY(QFile::exists(menu_settings_file_path()));
        QSettings menu(menu_settings_file_path(), QSettings::IniFormat);
        QCOMPARE(menu.value(QStringLiteral("Other_settings/width_screen")).toInt(), 1000);
        QCOMPARE(menu.value(QStringLiteral("Other_settings/height_screen")).toInt(), 600);
        QVERIFY(menu.contains(QStringLiteral("lightSettings_menu/light_totalBright")));
        QVERIFY(!QFile::exists(QDir(data_folder_path).filePath("_tempsnap.bmp")));
        QVERIFY(popup_widget == nullptr);
    }

    void wrong_password_keeps_the_dialog()
    {
        RecordingPresenter presenter;
        bool still_shown = false;
        int warnings = 0;
        LoginDriver driver;
        // Both steps work on the same dialog. The second looks at it after the refused attempt,
        // records that it is still visible with one warning shown, then signs in properly;
        // shown_count therefore stays 1.
        auto w = build(driver, {LoginDriver::sign_in(QStringLiteral("admin"), QStringLiteral("wrong")),
                                [&](authorization *dialog) {
                                    still_shown = dialog->isVisible();
                                    warnings = presenter.messages.size();
                                    LoginDriver::type(dialog, QStringLiteral("admin"), pg_window_setup::admin_password);
                                    return true;
                                }});
        QVERIFY(w->is_logged_in());
        QVERIFY(still_shown);
        QCOMPARE(warnings, 1);
        // Still one message in all: the successful second attempt added none.
        QCOMPARE(presenter.messages.size(), 1);
        QCOMPARE(presenter.messages.first().title, QStringLiteral("Ошибка авторизации"));
        QCOMPARE(presenter.messages.first().text, QStringLiteral("Неверный логин или пароль"));
        QCOMPARE(driver.shown_count, 1);
        QCOMPARE(current_user.get().name, QStringLiteral("Admin"));
    }

    void closing_the_dialog_ends_without_a_user()
    {
        RecordingPresenter presenter;
        LoginDriver driver;
        auto w = build(driver, {[](authorization *dialog) {
            dialog->close();
            return true;
        }});
        QVERIFY(!w->is_logged_in());
        QVERIFY(current_user.get().is_nobody());
        // After a cancelled login the constructor returns early, so these accessors give null and
        // callers must check is_logged_in() before using them.
        QVERIFY(!w->camera_worker());
        QVERIFY(!w->camera_thread());
        QVERIFY(!w->page_manager());
        ThreadEnds ends(w.get());
        QFile::remove(menu_settings_file_path());
        w.reset();
        // Only the database thread was started before the dialog, and it has to be ended even
        // though nobody logged in.
        QCOMPARE(ends.threads, 1);
        QCOMPARE(ends.finished, 1);
        // A window that was never built keeps the saved settings as they were.
        QVERIFY(!QFile::exists(menu_settings_file_path()));
    }

    void silent_login_with_the_remembered_sign_in()
    {
        log_in_once_with_dialog();
        current_user.reset_to_nobody();
        // Written after the preparing login, which needs the dialog and whose window saves the
        // menu settings when it is destroyed.
        pg_window_setup::write_menu(true);
        RecordingPresenter presenter;
        LoginDriver driver;
        // Not expected to run. Should the dialog appear after all, closing it ends the login
        // without a user, and the test fails instead of waiting for input.
        auto w = build(driver, {[](authorization *dialog) {
            dialog->close();
            return true;
        }});
        QVERIFY(w->is_logged_in());
        QCOMPARE(driver.shown_count, 0);
        QCOMPARE(current_user.get().name, QStringLiteral("Admin"));
        QVERIFY(presenter.messages.isEmpty());
        QVERIFY(w->camera_thread()->isRunning());
    }

    void silent_login_falls_back_to_the_dialog_data()
    {
        // Only "refused" warns: its digest can be read and is tried, and the login is rejected. In
        // the other rows there is no usable digest to try, so the dialog comes up without a
        // message.
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<bool>("warned");
        QTest::newRow("tampered") << "tampered" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("refused") << "refused" << true;
        QTest::newRow("protected with another key") << "foreign" << false;
    }

    void silent_login_falls_back_to_the_dialog()
    {
        QFETCH(QString, remembered);
        QFETCH(bool, warned);
        log_in_once_with_dialog();
        current_user.reset_to_nobody();
        pg_window_setup::write_menu(true);
        {
            // The inner block ends the life of this QSettings, which writes its changes to disk
            // before the protected setting is written and the window reads the file.
            QSettings s(settings_file_path(), QSettings::IniFormat);
            const QString key = group + QLatin1Char('/') + digest_key;
            QString stored = s.value(key).toString();
            if (remembered == QLatin1String("tampered")) {
                // Changes the third character from the end and keeps the length: an "A" becomes
                // "B", anything else becomes "A", so the text differs in every case. It relies on
                // the preparing login having stored a value.
                const int at = stored.size() - 3;
                stored[at] = stored.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
                s.setValue(key, stored);
            } else if (remembered == QLatin1String("missing")) {
                s.remove(key);
            } else if (remembered == QLatin1String("foreign")) {
                // A value of the right shape that no key of this user opens.
                s.setValue(key, QStringLiteral("v1:") + QString::fromLatin1(QByteArray(60, 'x').toBase64()));
            }
        }
        // Properly protected, but made from another password, so the value opens and it is the
        // login itself that fails.
        if (remembered == QLatin1String("refused"))
            orvanta::write_protected_setting(settings_file_path(), group, digest_key,
                                             password_digest(QStringLiteral("old"), QStringLiteral("admin")).toUtf8());

        RecordingPresenter presenter;
        LoginDriver driver;
        auto w = build(driver, {LoginDriver::sign_in(QStringLiteral("admin"), pg_window_setup::admin_password)});
        QVERIFY(w->is_logged_in());
        QCOMPARE(driver.shown_count, 1);
        // For the refused row the one message comes from the silent attempt; signing in through
        // the dialog adds no second one.
        QCOMPARE(presenter.messages.size(), warned ? 1 : 0);
        if (warned)
            QCOMPARE(presenter.messages.first().text, QStringLiteral("Неверный логин или пароль"));
        QCOMPARE(current_user.get().name, QStringLiteral("Admin"));
    }

    void legacy_clear_password_is_used_and_removed()
    {
        log_in_once_with_dialog();
        current_user.reset_to_nobody();
        pg_window_setup::write_menu(true);
        {
            QSettings s(settings_file_path(), QSettings::IniFormat);
            s.setIniCodec("UTF-8");
            // With the digest gone, the clear password is the only remembered secret, so a login
            // without the dialog must have used it.
            s.remove(group + QLatin1Char('/') + digest_key);
            s.setValue(group + QStringLiteral("/password"), pg_window_setup::admin_password);
        }
        LoginDriver driver;
        auto w = build(driver, {[](authorization *dialog) {
            dialog->close();
            return true;
        }});
        QVERIFY(w->is_logged_in());
        QCOMPARE(driver.shown_count, 0);
        QSettings s(settings_file_path(), QSettings::IniFormat);
        // The clear entry has to be gone and a protected digest in its place, so the next start
        // can log in silently without it.
        QVERIFY(!s.contains(group + QStringLiteral("/password")));
        QVERIFY(!settings_text().contains(pg_window_setup::admin_password));
        QVERIFY(orvanta::looks_protected(s.value(group + QLatin1Char('/') + digest_key).toString()));
    }

    void failed_database_start_falls_back_and_ends_without_a_user()
    {
        log_in_once_with_dialog();
        current_user.reset_to_nobody();
        pg_window_setup::write_menu(true);
        // Nothing listens where the database should be.
        const QVariant port = settings_value(QStringLiteral("local_port"), QVariant(), QStringLiteral("Installation"));
        // The port is changed only after the preparing login, which needs a working database.
        set_settings_value(QStringLiteral("local_port"), 1, QStringLiteral("Installation"));
        RecordingPresenter presenter;
        LoginDriver driver;
        auto w = build(driver, {[](authorization *dialog) {
            dialog->close();
            return true;
        }});
        // Restored before the first check, because a failing check leaves the function at once and
        // the later users of this setting would be left with port 1.
        set_settings_value(QStringLiteral("local_port"), port, QStringLiteral("Installation"));
        QVERIFY(!w->is_logged_in());
        // The silent attempt fails without showing the dialog; the single showing is the fallback,
        // which the step closes.
        QCOMPARE(driver.shown_count, 1);
        QVERIFY(!presenter.messages.isEmpty());
        QCOMPARE(presenter.messages.first().icon, QMessageBox::Critical);
        QVERIFY(current_user.get().is_nobody());
    }
};

// Supplies main() with the application object that widgets need. The moc file is included because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindowLogin)
#include "test_mainwindow_login.moc"
