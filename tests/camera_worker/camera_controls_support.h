#pragma once

// What the tests of the camera settings, frames, snapshots and profiles
// share: the profile file, the simulators' call logs, live cameras of both
// vendor families and a call of a worker slot with its answer.

#include "camera_worker_fixture.h"
#include "globals.h"
#include "sim_pattern.h"
#include "toupcam_sim.h"
#include "uvcsam_sim.h"

#include <QDir>
#include <QSettings>

#include <functional>
#include <memory>
#include <vector>

namespace camera_controls_support {

const std::u16string toupcam_id = u"tp-c";
const std::u16string uvcsam_id = u"uvc-c";
const std::u16string scmcam_id = u"scm-c";

inline QString profile_path()
{
    return QDir(data_folder_path).filePath(QStringLiteral("camprofiles/lastModified.tci"));
}

inline void write_profile(const QMap<QString, QVariant> &values)
{
    QDir().mkpath(QFileInfo(profile_path()).path());
    QSettings file(profile_path(), QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        file.setValue(it.key(), it.value());
}

inline QVariant profile_value(const QString &key)
{
    QSettings file(profile_path(), QSettings::IniFormat);
    return file.value(key);
}

// Each test starts with no simulated camera, no failure and no profile.
inline void start_clean()
{
    toupcam_sim::reset();
    uvcsam_sim::reset();
    QFile::remove(profile_path());
}

// The arguments of the last call of that name, empty when there was none.
inline std::vector<long long> last_args(const camera_sim::sim_call_log &log, const std::string &name)
{
    std::vector<long long> args;
    for (const camera_sim::sim_call &c : log.calls()) {
        if (c.name == name)
            args = c.args;
    }
    return args;
}

// The calls whose names start with `prefix`, as "name(arg,arg)" from the
// call number `from` on.
inline QStringList calls_from(const camera_sim::sim_call_log &log, const std::string &prefix, size_t from = 0)
{
    QStringList out;
    const std::vector<camera_sim::sim_call> calls = log.calls();
    for (size_t i = from; i < calls.size(); ++i) {
        const camera_sim::sim_call &c = calls[i];
        if (c.name.rfind(prefix, 0) != 0)
            continue;
        QStringList args;
        for (long long a : c.args)
            args << QString::number(a);
        out << QStringLiteral("%1(%2)").arg(QString::fromStdString(c.name), args.join(QLatin1Char(',')));
    }
    return out;
}

// Whether that property was put with that value since the call number `from`.
inline bool uvcsam_put_seen(int property, int value, size_t from = 0)
{
    return calls_from(uvcsam_sim::call_log(), "Uvcsam_put", from)
        .contains(QStringLiteral("Uvcsam_put(%1,%2)").arg(property).arg(value));
}

template <typename R>
R call(camera_worker_fixture &f, const std::function<R(camera *)> &slot)
{
    R result{};
    f.run([&](camera *w) { result = slot(w); });
    return result;
}

inline touptek_settings_struct settings_of(camera_worker_fixture &f)
{
    touptek_settings_struct s;
    f.run([&s](camera *w) {
        QObject receiver;
        const bool ok = bool(QObject::connect(w, &camera::send_touptek_settings, &receiver,
                                              [&s](const touptek_settings_struct &got) { s = got; }));
        Q_ASSERT(ok);
        Q_UNUSED(ok)
        w->request_cam_settings();
    });
    return s;
}

// Fast timers, but the second profile reading of a uvcsam camera does not
// come during a test (it would put the whole record again).
inline camera::timer_intervals quiet_intervals()
{
    camera::timer_intervals intervals = fast_intervals();
    intervals.profile_reread = 10 * 60 * 1000;
    // Frames that the test delivers one by one stay fresh for a snapshot
    // (the tests of stale frames set their own limit).
    intervals.fresh_frame = 10 * 60 * 1000;
    // A snapshot waits for the step however slowly a loaded or instrumented
    // build gets there (the tests of refusals set their own limit).
    intervals.snap_wait = 10 * 60 * 1000;
    // A stepped camera sends nothing between the test's steps; a slow build
    // takes longer than the real limit between them, and the worker would
    // take the camera for hung, open it anew and lose what was asked of the
    // old handle (a still). The tests of hung cameras set their own limit.
    intervals.stall = 10 * 60 * 1000;
    return intervals;
}

// A 640 x 480 camera of that kind is plugged in (listing 640 x 480,
// 320 x 240 and 160 x 120) and a worker has opened it; a uvcsam kind has no
// stream until a resolution is chosen.
inline std::unique_ptr<camera_worker_fixture> live_camera(camera_type kind, int width = 640, int height = 480,
                                                          camera::timer_intervals intervals = quiet_intervals())
{
    QString name;
    switch (kind) {
    case camera_toupcam:
        name = QStringLiteral("UCMOS05100KPA");
        toupcam_sim::add_device(toupcam_sim::make_device(u"UCMOS05100KPA", toupcam_id, width, height));
        break;
    case camera_uvcsam:
        name = QStringLiteral("UCMOS05100KPA");
        uvcsam_sim::add_device(
            uvcsam_sim::make_device(u"UCMOS05100KPA", uvcsam_id, width, height, camera_sim::pixel_layout::rgba));
        break;
    case camera_scmcam:
        name = QStringLiteral("SCM0S08300KPA");
        uvcsam_sim::add_device(
            uvcsam_sim::make_device(u"SCM0S08300KPA", scmcam_id, width, height, camera_sim::pixel_layout::bgra));
        break;
    default:
        break;
    }
    auto f = std::make_unique<camera_worker_fixture>(0, intervals);
    f->choose(kind);
    const QString live = QStringLiteral("state(1,%1,0)").arg(name);
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(f->worker->isConnected(), 5000);
        QTRY_VERIFY(f->reports->log.contains(live));
    }();
    return f;
}

// The simulated camera's test pattern with that counter, as a frame of the worker.
inline QImage test_pattern(int width, int height, std::uint32_t counter,
                           camera_sim::pixel_layout layout = camera_sim::pixel_layout::bgra)
{
    QImage image(width, height,
                 layout == camera_sim::pixel_layout::bgra ? QImage::Format_RGB32 : QImage::Format_RGBA8888);
    camera_sim::fill_test_pattern(image.bits(), width, height, counter, layout);
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace camera_controls_support
