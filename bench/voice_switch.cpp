// The voice switch through the signed-in main window, switched on and off
// while the voice thread is busy with a microphone listing, as after "Обновить
// устройства" or at start:
//   voice_switch_gui_ms  the GUI thread's wall time inside the switch's
//                        click (median of the clicks on and off): what the
//                        doctor waits for before the window answers again.
// The recogniser is a stand-in beside the window (ORVANTA_PROGRAM_DIR) that
// takes a second to list the microphones and a third of one to answer its
// check, far less than the real one may take (up to ten seconds each): the
// click must not depend on either. The log names the longest clicks and the
// longest gap of a 2 ms heartbeat of the GUI thread over the whole road.

#include "bench_database.h"
#include "bench_window.h"
#include "../tests/mainwindow/login_driver.h"

#include "connection_check.h"
#include "globals.h"
#include "ini_file.h"
#include "mainwindow.h"
#include "message_presenter.h"
#include "platform_services.h"
#include "settings_menu.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using steady = std::chrono::steady_clock;

double ms_since(steady::time_point from)
{
    return std::chrono::duration<double, std::milli>(steady::now() - from).count();
}

const char *const admin_password = "Bench-voice-1";



// A recogniser that lists slowly, answers its check after a while and
// otherwise runs until it is ended.
bool write_stand_in_recognizer(const QString &folder)
{
    QFile script(folder + QStringLiteral("/orvanta-recognizer"));
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write("#!/bin/sh\n"
                 "case \" $* \" in\n"
                 "  *\" -l \"*) sleep 1; printf '1 Microphone (stand-in)\\n' > \"$2\"; exit 0 ;;\n"
                 "  *\" --check \"*) sleep 0.3; exit 0 ;;\n"
                 "esac\n"
                 "exec sleep 600\n");
    script.close();
    return script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

int main(int argc, char **argv)
{
    bench::use_offscreen_platform();
    QApplication app(argc, argv);
    const int rounds = bench::sized(10, 2);

    QTemporaryDir program_dir;
    if (!program_dir.isValid() || !write_stand_in_recognizer(program_dir.path())) {
        std::fprintf(stderr, "no stand-in recogniser\n");
        return 1;
    }
    qputenv("ORVANTA_PROGRAM_DIR", QFile::encodeName(program_dir.path()));
    // A port of its own, beside any station of the machine.
    qputenv("ORVANTA_VOICE_PORT", "0");
    if (!bench::prepare_admin_database("bench_voice_switch", admin_password))
        return 1;
    bench::quiet_presenter presenter;
    MessagePresenter::set_instance(&presenter);
    set_platform_services_factory([] { return PlatformServices{}; });
    {
        orvanta::IniFile menu(menu_settings_file_path());
        menu.setValue(QStringLiteral("Other_settings/update_enabled"), false);
        menu.setValue(QStringLiteral("Other_settings/Full_screen_mode"), false);
        menu.setValue(QStringLiteral("Other_settings/auto_login"), false);
        menu.setValue(QStringLiteral("cameraSettings_menu/voice_enabled"), false);
    }

    LoginDriver login;
    login.start({LoginDriver::sign_in(QStringLiteral("admin"), QString::fromLatin1(admin_password))});
    auto w = std::make_unique<MainWindow>();
    if (!w->is_logged_in()) {
        std::fprintf(stderr, "the login failed\n");
        return 1;
    }
    w->resize(1600, 900);
    w->show();
    // The start-up's own listing over first.
    bench::wait_until([] { return false; }, 1500);

    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(2);
    steady::time_point last_beat = steady::now();
    double longest_gap = 0;
    check_connected(QObject::connect(&heartbeat, &QTimer::timeout, &heartbeat,
                                     [&] {
                                         longest_gap = std::max(longest_gap, ms_since(last_beat));
                                         last_beat = steady::now();
                                     }),
                    Q_FUNC_INFO);
    last_beat = steady::now();
    heartbeat.start();

    struct click
    {
        double ms;
        const char *what;
    };
    std::vector<click> clicks;
    QToolButton *button = w->form()->buttonVoiceControl;
    const auto timed_click = [&](const char *what) {
        const steady::time_point start = steady::now();
        button->click();
        clicks.push_back({ms_since(start), what});
    };
    for (int round = 0; round < rounds; ++round) {
        // The voice thread goes to list the microphones first.
        w->settings_menu()->refresh_devices_action()->trigger();
        bench::wait_until([] { return false; }, 20);
        timed_click("on, the voice thread listing");
        if (!bench::wait_until([&] { return !w->is_voice_switch_waiting(); }, 30000) || !w->is_voice_control_on()) {
            std::fprintf(stderr, "voice control did not come on\n");
            return 1;
        }
        w->settings_menu()->refresh_devices_action()->trigger();
        bench::wait_until([] { return false; }, 20);
        timed_click("off, the voice thread listing");
        if (w->is_voice_control_on()) {
            std::fprintf(stderr, "voice control did not go off\n");
            return 1;
        }
    }
    heartbeat.stop();

    std::vector<double> times;
    for (const click &c : clicks)
        times.push_back(c.ms);
    std::sort(clicks.begin(), clicks.end(), [](const click &a, const click &b) { return a.ms > b.ms; });
    for (size_t i = 0; i < std::min<size_t>(3, clicks.size()); ++i)
        std::fprintf(stderr, "click %.1f ms: %s\n", clicks[i].ms, clicks[i].what);
    std::fprintf(stderr, "longest heartbeat gap of the GUI thread %.1f ms\n", longest_gap);
    bench::print_value("voice_switch_gui_ms", bench::median(times), "ms");

    // The voice thread's listing finishes before the window goes.
    bench::wait_until([] { return false; }, 1200);
    w.reset();
    MessagePresenter::set_instance(nullptr);
    return 0;
}
