// The main window's hot keys and voice: binding the published shortcut
// table, the page-dependent key dispatch, the voice switch and the
// microphone menu. The recogniser is a recorded launch; the database is
// the suite's cluster.

#include "admin_window_fixture.h"
#include "pg_window_setup.h"

#include "about_program.h"
#include "camera_page.h"
#include "slider_camera.h"
#include "globals.h"
#include "keyboard_settings.h"
#include "page_manager.h"
#include "scripted_launcher.h"
#include "settings_menu.h"
#include "speech_server.h"
#include "held_grammar_writer.h"
#include "voice_grammar.h"
#include "ui_mainwindow.h"
#include "worker_settle.h"

#include <QAction>
#include <QActionGroup>
#include <QDeadlineTimer>
#include <QFile>
#include <QMenu>
#include <QRandomGenerator>
#include <QRunnable>
#include <QScopeGuard>
#include <QShortcut>
#include <QSignalSpy>
#include <QSemaphore>
#include <QTcpServer>
#include <QThread>
#include <QThreadPool>
#include <QtTest>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <memory>

namespace {

// What the voice thread does for the window (a check, a start, a listing)
// waits behind whatever it does already; on a busy machine that takes more
// than the usual five seconds now and then.
constexpr int voice_wait_ms = 20000;

// The system hands out loopback ports of its own accord (to a program that
// listens on port 0 or connects out) only from its range of ephemeral ports.
// A free port below that range stays free between the test's look and the
// window's start, while tests running beside this one open connections.
quint16 port_not_handed_out()
{
    int first_handed_out = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly))
        first_handed_out = range.readAll().simplified().split(' ').value(0).toInt();
    // Below the throw-away database clusters' ports, above the fixed ones.
    const int low = 11000;
    const int high = qMin(20000, first_handed_out);
    for (int attempt = 0; high > low && attempt < 100; ++attempt) {
        const auto port = quint16(low + QRandomGenerator::global()->bounded(high - low));
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

// The voice thread starts and ends the recogniser, the test reads.
class RecordingLauncher : public ScriptedLauncher
{
public:
    bool end(qint64 pid, int) override
    {
        QMutexLocker lock(&ended_mutex);
        ended_.append(pid);
        return true;
    }
    QList<qint64> ended() const
    {
        QMutexLocker lock(&ended_mutex);
        return ended_;
    }
    // A recorded recogniser never ends by itself: the server's watch, which
    // starts an ended one again, leaves the starts and ends to the test.
    bool has_ended(qint64) const override { return false; }

private:
    mutable QMutex ended_mutex;
    QList<qint64> ended_;
};

int recogniser_starts(const RecordingLauncher &launcher)
{
    int starts = 0;
    for (const auto &call : launcher.detached_calls())
        starts += call.program.endsWith(QStringLiteral("/orvanta-recognizer")) ? 1 : 0;
    return starts;
}

// The log's lines about a refused device list, from any thread.
QStringList &list_refusals()
{
    static QStringList lines;
    return lines;
}

QtMessageHandler test_log = nullptr;

void collect_list_refusals(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The list of microphones"))) {
        list_refusals().append(message);
        return;
    }
    if (test_log)
        test_log(type, context, message);
}

QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestMainWindowHotkeys : public QObject, private AdminWindowFixture
{
    Q_OBJECT

private:
    SettingsMenu *menu() const { return w->settings_menu(); }
    // Clicks the switch and waits for the voice thread's answer.
    void click_voice_switch()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!w->is_voice_switch_waiting(), voice_wait_ms);
        ui()->buttonVoiceControl->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w->is_voice_switch_waiting(), voice_wait_ms);
    }
    // Waits until the voice thread has done what was queued to it and its
    // answers have reached the window: a listing that a switch-on asked for
    // may still run after the switch answered. Twice, as such an answer may
    // ask for the listing wanted meanwhile.
    void settle_voice_thread()
    {
        for (int round = 0; round < 2; ++round)
            QVERIFY(settle_worker(w->speech_server(), voice_wait_ms));
    }
    void set_voice(bool on)
    {
        if (w->is_voice_control_on() != on)
            click_voice_switch();
        QCOMPARE(w->is_voice_control_on(), on);
    }
    std::unique_ptr<RecordingLauncher> launcher;
    quint16 voice_port = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        if (!test_pg::available())
            QSKIP("no PostgreSQL test cluster (run through ctest)");
        launcher = std::make_unique<RecordingLauncher>();
        // A port of this program's own that the test can take away.
        voice_port = port_not_handed_out();
        QVERIFY(voice_port != 0);
        qputenv(SpeechServer::port_variable, QByteArray::number(voice_port));
        // Voice control is on in the saved settings, and nothing can be heard.
        launcher->script(QStringLiteral("orvanta-recognizer"), QByteArray("check: не найден микрофон\n"), 3);
        open_admin_window();
        qunsetenv(SpeechServer::port_variable);
        QCOMPARE(w->speech_server()->listeningPort(), voice_port);
        QVERIFY(w->is_logged_in());
    }

    void cleanupTestCase()
    {
        close_admin_window();
        launcher.reset();
    }

    void start_up_shows_the_real_voice_state()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!w->is_voice_switch_waiting(), voice_wait_ms);
        launcher->script(QStringLiteral("orvanta-recognizer"), QByteArray(), 0);
        QVERIFY(!w->is_voice_control_on());
        QVERIFY(!menu()->voice_enabled_action()->isChecked());
        QVERIFY(menu()->voice_enabled_action()->isEnabled());
        QVERIFY(!ui()->buttonVoiceControl->isChecked());
        QVERIFY(!w->camera_page()->camera_panel()->get_checkBoxVoiceComandsOnOff()->isChecked());
        // Said in passing: no box greets the doctor at start.
        for (const auto &message : qAsConst(presenter->messages))
            QVERIFY2(!message.text.contains(QStringLiteral("Голосовое управление")), qPrintable(message.text));
        QCOMPARE(recogniser_starts(*launcher), 0);
    }

    void voice_switch_never_waits_for_the_voice_thread()
    {
        set_voice(false);
        // The voice thread held busy, as by a device listing of ten seconds.
        struct hold
        {
            QSemaphore holding;
            QSemaphore release;
            std::atomic<bool> ended{false};
        };
        const auto busy = std::make_shared<hold>();
        QVERIFY(QMetaObject::invokeMethod(
            w->speech_server(),
            [busy] {
                busy->holding.release();
                // Released by the test once the click is over; a switch that
                // waited for this thread would see it end by the timeout.
                busy->release.tryAcquire(1, 10000);
                busy->ended = true;
            },
            Qt::QueuedConnection));
        QVERIFY(busy->holding.tryAcquire(1, 10000));
        const int starts = recogniser_starts(*launcher);
        ui()->buttonVoiceControl->click();
        const bool click_ended_first = !busy->ended;
        // The switch shows that it waits, and the window goes on meanwhile.
        const bool waiting = w->is_voice_switch_waiting();
        const bool shown_waiting = ui()->buttonVoiceControl->isChecked() && !ui()->buttonVoiceControl->isEnabled() &&
                                   menu()->voice_enabled_action()->isChecked() &&
                                   !menu()->voice_enabled_action()->isEnabled() && !w->is_voice_control_on();
        bool turned = false;
        QTimer::singleShot(0, this, [&turned] { turned = true; });
        QTRY_VERIFY(turned);
        busy->release.release();
        QVERIFY(click_ended_first);
        QVERIFY(waiting);
        QVERIFY(shown_waiting);
        QTRY_VERIFY_WITH_TIMEOUT(w->is_voice_control_on(), voice_wait_ms);
        QVERIFY(ui()->buttonVoiceControl->isChecked());
        QVERIFY(ui()->buttonVoiceControl->isEnabled());
        QVERIFY(menu()->voice_enabled_action()->isChecked());
        QVERIFY(menu()->voice_enabled_action()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(recogniser_starts(*launcher), starts + 1, voice_wait_ms);
        set_voice(false);
    }

    void voice_goes_off_when_the_recogniser_keeps_ending()
    {
        set_voice(true);
        const int shown = presenter->messages.size();
        emit w->speech_server()->recognizerFailed(
            QStringLiteral("программа распознавания речи завершается сразу после запуска"));
        QTRY_VERIFY(!w->is_voice_control_on());
        QVERIFY(!ui()->buttonVoiceControl->isChecked());
        QVERIFY(!menu()->voice_enabled_action()->isChecked());
        QCOMPARE(presenter->messages.size(), shown + 1);
        QCOMPARE(presenter->messages.last().icon, QMessageBox::Warning);
        QCOMPARE(presenter->messages.last().text,
                 QStringLiteral("Голосовое управление выключено: программа распознавания речи завершается сразу "
                                "после запуска."));
    }

    // The recogniser reported failing while a switch-on waits for the voice
    // thread: the start that switch-on queued must not leave a recogniser
    // running behind a switch shown off.
    void recogniser_failure_while_switching_on_leaves_none_running()
    {
        // On and off through the switch: no recogniser is left from before.
        set_voice(true);
        set_voice(false);
        QSemaphore holding, release;
        QVERIFY(QMetaObject::invokeMethod(
            w->speech_server(),
            [&holding, &release] {
                holding.release();
                release.tryAcquire(1, 20000);
            },
            Qt::QueuedConnection));
        QVERIFY(holding.tryAcquire(1, 20000));
        const int starts = recogniser_starts(*launcher);
        const int ended = launcher->ended().size();
        ui()->buttonVoiceControl->click();
        QVERIFY(w->is_voice_switch_waiting());
        emit w->speech_server()->recognizerFailed(QStringLiteral("программа распознавания речи не отвечает"));
        QVERIFY(!w->is_voice_switch_waiting());
        QVERIFY(!w->is_voice_control_on());
        release.release();
        // Everything queued on the voice thread before this marker has run.
        std::atomic<bool> settled{false};
        QVERIFY(QMetaObject::invokeMethod(
            w->speech_server(), [&settled] { settled = true; }, Qt::QueuedConnection));
        QTRY_VERIFY_WITH_TIMEOUT(settled, 20000);
        QCOMPARE(launcher->ended().size() - ended, recogniser_starts(*launcher) - starts);
        QVERIFY(!w->is_voice_control_on());
        QVERIFY(!ui()->buttonVoiceControl->isChecked());
    }

    void publishing_binds_each_key_once()
    {
        QShortcut *zoom = w->command_shortcut(QStringLiteral("zoom_in_kc"));
        QVERIFY(zoom);
        QCOMPARE(zoom->key(), QKeySequence(Qt::Key_Z));
        QCOMPARE(zoom->parent(), w.get());
        QCOMPARE(zoom->context(), Qt::WindowShortcut);
        QCOMPARE(w->command_shortcut(QStringLiteral("shutdown_kc"))->key(), QKeySequence(Qt::CTRL + Qt::Key_Q));
        QCOMPARE(w->command_shortcut(QStringLiteral("snap_kc"))->key(), QKeySequence(Qt::Key_F2));
        QCOMPARE(w->navigation_shortcuts().size(), 6);
        const int shortcuts = w->findChildren<QShortcut *>().size();
        QAction *zenit = w->voice_command_action(QStringLiteral("zenit_kc"));
        QVERIFY(zenit);
        const int starts = recogniser_starts(*launcher);

        w->shortcut_dialog()->send_key_combinations();
        QCOMPARE(w->findChildren<QShortcut *>().size(), shortcuts);
        QCOMPARE(w->command_shortcut(QStringLiteral("zoom_in_kc")), zoom);
        QCOMPARE(w->navigation_shortcuts().size(), 6);
        // A new voice action each time; the old one stays alive.
        QVERIFY(w->voice_command_action(QStringLiteral("zenit_kc")) != zenit);
        QCOMPARE(zenit->text(), QStringLiteral("Зенит"));
        // The recogniser restarts with every publication while voice is on,
        // and is not started while it is off.
        set_voice(true);
        QTRY_COMPARE_WITH_TIMEOUT(recogniser_starts(*launcher), starts + 1, voice_wait_ms);
        w->shortcut_dialog()->send_key_combinations();
        QTRY_COMPARE_WITH_TIMEOUT(recogniser_starts(*launcher), starts + 2, voice_wait_ms);
        QVERIFY(launcher->detached_calls().last().arguments.contains(QStringLiteral("-d0")));
        // Switched off, the recogniser is ended in the voice thread: wait for
        // that end before counting the ends that may follow.
        const int running_until = launcher->ended().size();
        set_voice(false);
        QTRY_COMPARE_WITH_TIMEOUT(launcher->ended().size(), running_until + 1, voice_wait_ms);
        const int ended = launcher->ended().size();
        w->shortcut_dialog()->send_key_combinations();
        // The recogniser's end is queued after any start the publication
        // would have queued: once it is seen, no start can still come.
        set_voice(true);
        set_voice(false);
        QTRY_COMPARE_WITH_TIMEOUT(launcher->ended().size(), ended + 1, voice_wait_ms);
        QCOMPARE(recogniser_starts(*launcher), starts + 3);
    }

    void only_spoken_commands_reach_the_grammar()
    {
        settle_voice_thread();
        // The main window's and the camera page's spoken commands, in key
        // order; the green filter and the shutdown have no phrase by default.
        QCOMPARE(QString::fromUtf8(file_bytes(w->speech_server()->grammarPath())),
                 QStringLiteral("[\"цифровой\", \"эндоскоп\", \"захват\", \"микроскоп\", \"камера\", \"атомный\", "
                                "\"фото\", \"видео\", \"старт\", \"беспроводный\", \"зенит\"]"));
        QVERIFY(w->voice_command_action(QStringLiteral("green_filter_kc")));
        QVERIFY(w->voice_command_action(QStringLiteral("shutdown_kc")));
        QVERIFY(!w->voice_command_action(QStringLiteral("zoom_in_kc")));
        QVERIFY(!w->voice_command_action(QStringLiteral("reference_kc")));
    }

    // Publishing the table rewrites the grammar files in the voice thread,
    // after the shortcut dialog's own list: the window goes on while the
    // files' writer is held busy.
    void grammar_is_written_off_the_window()
    {
        settle_voice_thread();
        const QString grammar = w->speech_server()->grammarPath();
        const QByteArray before = file_bytes(grammar);
        QVERIFY(!before.isEmpty());
        QVERIFY(QFile::remove(grammar));
        {
            const held_grammar_writer held;
            w->shortcut_dialog()->send_key_combinations();
            QVERIFY(!QFile::exists(grammar));
        }
        settle_voice_thread();
        QCOMPARE(file_bytes(grammar), before);
    }

    void changed_sequence_rekeys_the_shortcut()
    {
        QShortcut *zoom = w->command_shortcut(QStringLiteral("zoom_in_kc"));
        key_combinations *table = const_cast<key_combinations *>(w->shortcut_dialog()->table());
        const QString old = table[0].sequence;
        table[0].sequence = QStringLiteral("Ctrl+J");
        w->shortcut_dialog()->send_key_combinations();
        QCOMPARE(w->command_shortcut(QStringLiteral("zoom_in_kc")), zoom);
        QCOMPARE(zoom->key(), QKeySequence(Qt::CTRL + Qt::Key_J));
        table[0].sequence = old;
        w->shortcut_dialog()->send_key_combinations();
    }

    void every_key_runs_an_action_its_page_registered()
    {
        // The window runs no slot by name: every action a key names on a
        // page, and the series steps of Shift and the arrows, is one the page
        // registered.
        for (int key = KeyDispatch::zoom_in_left; key <= KeyDispatch::move_right; ++key) {
            for (int page = 0; page < KeyDispatch::page_count; ++page) {
                for (const KeyDispatch::Action action : KeyDispatch::targets(KeyDispatch::Key(key), page))
                    QVERIFY2(w->key_actions().has_action(action), KeyDispatch::name(action));
            }
        }
        for (const KeyDispatch::Action action :
             {KeyDispatch::Action::move_to_next_serie_img, KeyDispatch::Action::move_to_prev_serie_img})
            QVERIFY2(w->key_actions().has_action(action), KeyDispatch::name(action));
    }

    void keys_run_the_current_pages_actions()
    {
        QStringList ran;
        using A = KeyDispatch::Action;
        for (const A action : {A::zoom_in_camera_image, A::zoom_in_atlas_diagnosis_image, A::zoom_in_atlas_cmp_image,
                               A::add_act_or_patient, A::green_filter_on_cmpImage1, A::green_filter_on_cmpImage2}) {
            const QString name = QString::fromLatin1(KeyDispatch::name(action));
            w->key_actions().set_action(action, [&ran, name] { ran << name; });
        }
        const auto press = [this](const char *ini_key) { emit w->command_shortcut(QString::fromLatin1(ini_key))->activated(); };
        w->page_manager()->setCurrentPage(0);
        press("zoom_in_kc");
        press("add_kc");
        QCOMPARE(ran, QStringList{"zoom_in_camera_image"});
        ran.clear();
        w->page_manager()->setCurrentPage(3);
        press("zoom_in_kc");
        QCOMPARE(ran, (QStringList{"zoom_in_atlas_diagnosis_image", "zoom_in_atlas_cmp_image"}));
        ran.clear();
        w->page_manager()->setCurrentPage(4);
        press("green_filter_kc");
        QCOMPARE(ran, (QStringList{"green_filter_on_cmpImage1", "green_filter_on_cmpImage2"}));
        ran.clear();
        w->page_manager()->setCurrentPage(1);
        press("add_kc");
        press("green_filter_kc");
        QCOMPARE(ran, QStringList{"add_act_or_patient"});
        ran.clear();
        w->page_manager()->setCurrentPage(5);
        for (const char *key : {"zoom_in_kc", "add_kc", "green_filter_kc", "inbounds_kc"})
            press(key);
        QVERIFY(ran.isEmpty());
        w->page_manager()->setCurrentPage(0);
    }

    void reference_key_opens_the_about_dialog_on_any_page()
    {
        w->page_manager()->setCurrentPage(3);
        bool shown = false;
        QTimer::singleShot(0, w.get(), [this, &shown] {
            shown = w->about_dialog()->isVisible();
            w->about_dialog()->reject();
        });
        emit w->command_shortcut(QStringLiteral("reference_kc"))->activated();
        QVERIFY(shown);
        w->page_manager()->setCurrentPage(0);
    }

    void voice_acts_only_while_switched_on()
    {
        QAction spoken(QStringLiteral("тест"));
        QSignalSpy triggered(&spoken, &QAction::triggered);
        set_voice(false);
        emit w->speech_server()->sayCommSignal(&spoken);
        QCoreApplication::processEvents();
        QCOMPARE(triggered.count(), 0);
        set_voice(true);
        emit w->speech_server()->sayCommSignal(&spoken);
        QTRY_COMPARE(triggered.count(), 1);
        // Off again: the recogniser ends, by its process id.
        const int ended = launcher->ended().size();
        set_voice(false);
        QTRY_COMPARE_WITH_TIMEOUT(launcher->ended().size(), ended + 1, voice_wait_ms);
        QCOMPARE(launcher->ended().last(), qint64(4242));
    }

    void voice_stays_off_and_says_why_when_nothing_can_be_heard()
    {
        set_voice(false);
        const int starts = recogniser_starts(*launcher);
        const int shown = presenter->messages.size();
        launcher->script(QStringLiteral("orvanta-recognizer"), QStringLiteral("a warning\ncheck: не найден микрофон\n").toUtf8(), 3);
        click_voice_switch();
        launcher->script(QStringLiteral("orvanta-recognizer"), QByteArray(), 0);
        QVERIFY(!w->is_voice_control_on());
        QVERIFY(!ui()->buttonVoiceControl->isChecked());
        QVERIFY(!menu()->voice_enabled_action()->isChecked());
        QCOMPARE(recogniser_starts(*launcher), starts);
        QCOMPARE(presenter->messages.size(), shown + 1);
        QCOMPARE(presenter->messages.last().icon, QMessageBox::Warning);
        QCOMPARE(presenter->messages.last().text,
                 QStringLiteral("Голосовое управление не включено: не найден микрофон."));
        // The recogniser was asked about the chosen microphone.
        bool asked = false;
        for (const auto &call : launcher->calls())
            asked |= call.arguments.contains(QStringLiteral("--check")) &&
                     call.arguments.contains(QStringLiteral("-d%1").arg(w->microphone()));
        QVERIFY(asked);
        set_voice(true);
        set_voice(false);
    }

    void voice_works_while_another_program_holds_its_port()
    {
        set_voice(false);
        // The port is let go and another program takes it, as if it had been
        // held before the window started.
        SpeechServer *server = w->speech_server();
        QVERIFY(QMetaObject::invokeMethod(server, &SpeechServer::shutdown, Qt::BlockingQueuedConnection));
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, voice_port));
        const int starts = recogniser_starts(*launcher);
        const int shown = presenter->messages.size();
        // The recogniser speaks over its own link: voice control goes on,
        // and nothing is asked of the doctor.
        set_voice(true);
        QVERIFY(ui()->buttonVoiceControl->isChecked());
        QVERIFY(menu()->voice_enabled_action()->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(recogniser_starts(*launcher), starts + 1, voice_wait_ms);
        QVERIFY(launcher->detached_calls().last().arguments.contains(QStringLiteral("--link")));
        QCOMPARE(presenter->messages.size(), shown);
        QCOMPARE(server->listeningPort(), quint16(0));
        set_voice(false);
        // Once the port is free again, switching on takes it.
        other.close();
        set_voice(true);
        QCOMPARE(server->listeningPort(), voice_port);
        QTRY_COMPARE_WITH_TIMEOUT(recogniser_starts(*launcher), starts + 2, voice_wait_ms);
        set_voice(false);
    }

    void spoken_shutdown_asks_first()
    {
        set_voice(true);
        presenter->answer = QMessageBox::No;
        const int asked = presenter->messages.size();
        w->voice_command_action(QStringLiteral("shutdown_kc"))->trigger();
        QCOMPARE(presenter->messages.size(), asked + 1);
        QCOMPARE(presenter->messages.last().icon, QMessageBox::Question);
        QCOMPARE(platform.log.power_off_requests, 0);
        presenter->answer = QMessageBox::Ok;
        set_voice(false);
    }

    void microphone_menu_is_filled_from_the_listing()
    {
        QFile list(SpeechServer::audioDevicesFile());
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("0 Microphone (Realtek Audio)\n2 Microphone (USB)\nno device here\n123 Microphone (Big)\n");
        list.close();
        settle_voice_thread();
        const int listings = launcher->calls().size();
        menu()->refresh_devices_action()->trigger();
        // The listing runs in the voice thread; the menu follows its answer.
        QTRY_COMPARE_WITH_TIMEOUT(launcher->calls().size(), listings + 1, voice_wait_ms);
        QCOMPARE(launcher->calls().last().arguments,
                 (QStringList{QStringLiteral("-l"), SpeechServer::audioDevicesFile()}));
        QStringList texts;
        QTRY_COMPARE_WITH_TIMEOUT(menu()->microphone_menu()->actions().size(), 4, voice_wait_ms);
        for (QAction *entry : menu()->microphone_menu()->actions())
            texts << entry->text() + QLatin1Char('=') + entry->data().toString();
        QCOMPARE(texts, (QStringList{"Микрофон по умолчанию=0", "Микрофон (Realtek Audio)=0", "Микрофон (USB)=2",
                                     "Микрофон (Big)=23"}));
        // Two entries have the stored number 0; the group keeps the last one.
        QVERIFY(!menu()->microphone_menu()->actions().first()->isChecked());
        QVERIFY(menu()->microphone_menu()->actions().at(1)->isChecked());

        // Choosing one while voice is on restarts the recogniser with it.
        set_voice(true);
        const int starts = recogniser_starts(*launcher);
        menu()->microphone_menu()->actions().at(2)->trigger();
        QCOMPARE(w->microphone(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(recogniser_starts(*launcher), starts + 1, voice_wait_ms);
        QVERIFY(launcher->detached_calls().last().arguments.contains(QStringLiteral("-d2")));
        QVERIFY(menu()->microphone_menu()->actions().at(2)->isChecked());
        set_voice(false);
    }

    // The device list is outside input to the window: as a FIFO it once
    // froze the window for good (opened on its thread, waiting for a
    // writer), and as a link to /dev/zero it was read without end. It is
    // refused with a line in the log, off the window's thread, and the menu
    // says no microphone was found. The list is read before and after every
    // listing, and a switch-on lists the devices again: the refusal is said
    // once, not at every read, and once more after a list was read between.
    void a_device_list_that_is_no_regular_file_is_refused_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("FIFO") << true;
        QTest::newRow("link to /dev/zero") << false;
    }

    void a_device_list_that_is_no_regular_file_is_refused()
    {
        QFETCH(bool, fifo);
        const QString path = SpeechServer::audioDevicesFile();
        QFile::remove(path);
        const auto gone = qScopeGuard([path] { QFile::remove(path); });
        list_refusals().clear();
        test_log = qInstallMessageHandler(collect_list_refusals);
        const auto restore = qScopeGuard([] { qInstallMessageHandler(test_log); });
        // A list that reads comes first: the refusal after it is news.
        {
            QFile list(path);
            QVERIFY(list.open(QIODevice::WriteOnly));
            QVERIFY(list.write("1 Microphone (USB)\n") > 0);
        }
        settle_voice_thread();
        menu()->refresh_devices_action()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(menu()->microphone_menu()->actions().size(), 2, voice_wait_ms);
        settle_voice_thread();
        QVERIFY(QFile::remove(path));
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        settle_voice_thread();
        // Should the window's thread wait in the FIFO, a writer that opens
        // it and goes lets it on, and the wait shows.
        std::atomic<bool> returned{false};
        std::atomic<bool> freed_by_writer{false};
        std::thread writer([&] {
            const QDeadlineTimer deadline(15000);
            while (!returned && !deadline.hasExpired())
                QThread::msleep(20);
            if (returned || !fifo)
                return;
            freed_by_writer = true;
            // The window's thread waits in its open for a writer: this one.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
            if (fd >= 0)
                ::close(fd);
        });
        menu()->refresh_devices_action()->trigger();
        returned = true;
        writer.join();
        QVERIFY(!freed_by_writer);
        QTRY_COMPARE_WITH_TIMEOUT(menu()->microphone_menu()->actions().size(), 1, voice_wait_ms);
        QCOMPARE(menu()->microphone_menu()->actions().first()->text(), QStringLiteral("Не обнаружено"));
        // Read again and again, as at a start with voice control on.
        menu()->refresh_devices_action()->trigger();
        set_voice(true);
        set_voice(false);
        menu()->refresh_devices_action()->trigger();
        settle_voice_thread();
        // The last reads are answered too.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(voice_wait_ms));
        QTest::qWait(100);
        QCOMPARE(list_refusals().size(), 1);
        const QString line = list_refusals().first();
        QVERIFY2(line.contains(QStringLiteral("ad.txt")) &&
                     line.contains(QStringLiteral("это не обычный файл, а устройство, канал или папка")),
                 qPrintable(line));
    }

    void micnumber_from_a_line_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("number");
        QTest::newRow("russian") << "3 Микрофон (USB)" << 3;
        QTest::newRow("lower-case russian word") << "4 микрофон (USB)" << 0;
        QTest::newRow("three digits") << "123 Микрофон" << 23;
        QTest::newRow("no microphone") << "5 Speakers" << -1;
        QTest::newRow("word inside another") << "5 Микрофоны" << -1;
    }

    void micnumber_from_a_line()
    {
        QFETCH(QString, line);
        QFETCH(int, number);
        QCOMPARE(MainWindow::get_micnumber_fromstring(line), number);
    }
};

QTEST_MAIN(TestMainWindowHotkeys)
#include "test_mainwindow_hotkeys.moc"
