// The waits a doctor feels, in wall-clock time, through the real window with
// the simulated ToupTek camera (ORVANTA_SIMULATED_CAMERA):
//   start_to_login_ms      from the program's start to its login dialog
//                          painted, beside a bare Qt application showing one
//                          dialog of the same size (RATIO start_to_login);
//   login_to_live_ms       from the accepted login to the first live frame
//                          painted in the camera page;
//   snapshot_to_gallery_ms from the snapshot key to the new picture painted
//                          in the camera page's strip.
// Each start is a process of its own (this program again, with --window,
// --start or --bare), so the start includes what a start costs: loading, the
// application object, the first window. How long the loading before main()
// takes varies by a few hundred milliseconds from one start to the next even
// on a quiet machine, so the starts are many: the two kinds run in turn, each
// first every other round, and the means of the middle halves of their times
// are compared. Only the first rounds go on to the live view and the
// snapshots (--window); the others end once the login is in (--start). A
// child reports its
// moments as CLOCK_MONOTONIC times, the clock the parent reads too; the log
// names the phases between the accepted login and the first live frame, so
// a figure over its target says where the time went.

#include "bench_database.h"
#include "bench_window.h"
#include "../tests/mainwindow/login_driver.h"

#include "application_start.h"
#include "camera.h"
#include "camera_page.h"
#include "database.h"
#include "clicked_graphics_view.h"
#include "globals.h"
#include "ini_file.h"
#include "mainwindow.h"
#include "message_presenter.h"
#include "platform_services.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QGraphicsView>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QShortcut>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace {

const char *const admin_password = "Bench-waits-1";

// CLOCK_MONOTONIC in milliseconds: the same clock in every process.
double now_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// A child's report of one moment, read by the parent.
void report(const char *moment, double at_ms)
{
    std::printf("AT %s %.3f\n", moment, at_ms);
    std::fflush(stdout);
}

// A moment noted once, from any thread (the camera worker's signals are
// caught in its own thread).
struct moment
{
    std::atomic<double> at{0};
    void note()
    {
        double none = 0;
        at.compare_exchange_strong(none, now_ms());
    }
    bool seen() const { return at.load() > 0; }
};

// Notes the first paint of a dialog window (the login, or the bare one).
class first_dialog_paint : public QObject
{
public:
    moment painted;
    QSize size;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted.seen()) {
            if (auto *dialog = qobject_cast<QDialog *>(watched); dialog && dialog->isWindow()) {
                painted.note();
                size = dialog->size();
            }
        }
        return false;
    }
};


// Notes the paints of one widget (a view's viewport) that show what `shown`
// says is there.
class paint_watch : public QObject
{
public:
    std::function<bool()> shown;
    moment painted;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted.seen() && shown && shown())
            painted.note();
        return false;
    }
};

// Items of a model, at any depth, that carry a picture.
int pictures_in(const QAbstractItemModel *model, const QModelIndex &parent = {})
{
    int count = 0;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (!index.data(Qt::DecorationRole).isNull())
            ++count;
        count += pictures_in(model, index);
    }
    return count;
}

int bare_child(int argc, char **argv)
{
    const double started = now_ms();
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    first_dialog_paint watch;
    app.installEventFilter(&watch);
    QDialog dialog;
    dialog.resize(QString::fromLatin1(argv[2]).toInt(), QString::fromLatin1(argv[3]).toInt());
    dialog.show();
    if (!bench::wait_until([&] { return watch.painted.seen(); }, 60000))
        return 1;
    report("main", started);
    report("login_shown", watch.painted.at);
    return 0;
}

// The window's start, and with `whole` its live view and snapshots too.
int window_child(int argc, char **argv, bool whole)
{
    const double started = now_ms();
    // As the program's own main() starts.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    apply_application_font();
    if (!prepare_data_folders())
        return 1;
    first_dialog_paint dialog_watch;
    app.installEventFilter(&dialog_watch);
    bench::quiet_presenter presenter;
    MessagePresenter::set_instance(&presenter);
    set_platform_services_factory([] { return PlatformServices{}; });

    moment accepted;
    // Noted by the window's workers in their threads: they outlive nothing
    // of the window.
    moment kind_applied, opening, opened, snap_sent, copy_written, stored;
    LoginDriver login;
    login.start({[&](authorization *dialog) {
        QObject::connect(dialog, &QDialog::accepted, [&accepted] { accepted.note(); });
        LoginDriver::type(dialog, QStringLiteral("admin"), QString::fromLatin1(admin_password));
        return true;
    }});
    auto w = std::make_unique<MainWindow>();
    const double built = now_ms();
    const bool camera_open_when_built = w->is_logged_in() && w->camera_worker()->isConnected();
    if (!w->is_logged_in() || !accepted.seen()) {
        std::fprintf(stderr, "the login failed\n");
        return 1;
    }
    app.removeEventFilter(&dialog_watch);
    report("main", started);
    report("login_shown", dialog_watch.painted.at);
    std::printf("SIZE %d %d\n", dialog_watch.size.width(), dialog_watch.size.height());
    std::fflush(stdout);
    if (!whole) {
        w.reset();
        MessagePresenter::set_instance(nullptr);
        return 0;
    }

    // The camera worker's steps, caught in its own thread as they happen.
    camera *worker = w->camera_worker();
    QObject::connect(
        worker, &camera::cam_type_changed, worker, [&](camera_type) { kind_applied.note(); }, Qt::DirectConnection);
    QObject::connect(
        worker, &camera::cameraForTitle, worker,
        [&](camera_type kind, bool in_connection) {
            if (kind != camera_none && in_connection)
                opening.note();
        },
        Qt::DirectConnection);
    QObject::connect(
        worker, &camera::send_cam_state, worker,
        [&](bool connected, const QString &, int) {
            if (connected)
                opened.note();
        },
        Qt::DirectConnection);

    CameraPage *page = w->camera_page();
    paint_watch window_paint;
    window_paint.shown = [] { return true; };
    w->installEventFilter(&window_paint);
    paint_watch live_paint;
    live_paint.shown = [page] { return !page->latest_camera_frame().isNull(); };
    page->camera_view()->viewport()->installEventFilter(&live_paint);

    w->resize(1600, 900);
    w->show();
    const double shown = now_ms();
    if (!bench::wait_until([&] { return live_paint.painted.seen(); }, 60000)) {
        std::fprintf(stderr, "no live frame was painted\n");
        return 1;
    }
    const double login_at = accepted.at;
    const auto since_login = [login_at](const moment &m) { return m.seen() ? m.at - login_at : -1.0; };
    std::fprintf(stderr,
                 "login to live: window built %.0f ms (camera %s by then), shown %.0f ms, painted %.0f ms; the "
                 "camera's kind applied %.0f ms, opening %.0f ms, opened %.0f ms (-1: before the window was "
                 "built); first frame painted %.0f ms\n",
                 built - login_at, camera_open_when_built ? "open" : "not open", shown - login_at,
                 since_login(window_paint.painted), since_login(kind_applied), since_login(opening),
                 since_login(opened), since_login(live_paint.painted));
    report("login_accepted", login_at);
    report("live_painted", live_paint.painted.at);

    // The snapshot key: its shortcut, as a press of it fires it.
    QShortcut *snap_key = nullptr;
    for (QShortcut *shortcut : w->findChildren<QShortcut *>()) {
        if (shortcut->key() == QKeySequence(Qt::Key_F2))
            snap_key = shortcut;
    }
    if (!snap_key) {
        std::fprintf(stderr, "no snapshot key\n");
        return 1;
    }
    QTreeView *strip = w->findChild<QTreeView *>(QStringLiteral("treeRecentMedia"));
    // A moment of live view first, as the doctor looks before taking one.
    bench::wait_until([] { return false; }, bench::sized(1000, 100));
    const int snapshots = bench::sized(5, 1);
    std::vector<double> waits;
    // The snapshot's road: the worker's picture, kept on the station's disk
    // (the outbox's journal and file), stored, shown in the strip.
    QObject::connect(
        worker, &camera::send_snap, worker, [&](QImage *, DataPreviewItem *, const QString &) { snap_sent.note(); },
        Qt::DirectConnection);
    QObject::connect(&w->outbox(), &Outbox::kept, page, [&] { copy_written.note(); });
    database *db = w->database_worker();
    QObject::connect(
        db, &database::capture_stored, db, [&] { stored.note(); }, Qt::DirectConnection);
    for (int i = 0; i < snapshots; ++i) {
        const int before = pictures_in(strip->model());
        paint_watch strip_paint;
        strip_paint.shown = [&] { return pictures_in(strip->model()) > before; };
        strip->viewport()->installEventFilter(&strip_paint);
        for (moment *m : {&snap_sent, &copy_written, &stored})
            m->at = 0;
        const double pressed = now_ms();
        emit snap_key->activated();
        if (!bench::wait_until([&] { return strip_paint.painted.seen(); }, 30000)) {
            std::fprintf(stderr, "snapshot %d was not shown in the strip\n", i + 1);
            return 1;
        }
        strip->viewport()->removeEventFilter(&strip_paint);
        waits.push_back(strip_paint.painted.at - pressed);
        std::fprintf(stderr,
                     "snapshot %d shown in the strip after %.0f ms: taken %.0f ms, kept on disk %.0f ms, "
                     "stored %.0f ms\n",
                     i + 1, waits.back(), snap_sent.at - pressed, copy_written.at - pressed, stored.at - pressed);
        bench::wait_until([] { return false; }, bench::sized(500, 50));
    }
    std::printf("SNAP %.3f\n", bench::median(waits));
    std::fflush(stdout);
    w.reset();
    MessagePresenter::set_instance(nullptr);
    return 0;
}

// A database with the administrator's password known, and settings for a
// start straight into the camera page with the ToupTek camera.
bool prepare()
{
    if (!bench::prepare_admin_database("bench_doctor_waits", admin_password))
        return false;
    orvanta::IniFile menu(menu_settings_file_path());
    menu.setValue(QStringLiteral("Other_settings/update_enabled"), false);
    menu.setValue(QStringLiteral("Other_settings/Full_screen_mode"), false);
    menu.setValue(QStringLiteral("Other_settings/auto_login"), false);
    menu.setValue(QStringLiteral("Other_settings/type_camera"), int(camera_toupcam));
    return true;
}

// One child run: its reported moments, with "launched" the parent's own.
struct child_run
{
    std::map<QByteArray, double> at;
    QByteArray size;
    double snap_ms = -1;
    bool ok = false;
};

child_run run_child(const QStringList &arguments)
{
    child_run run;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.at["launched"] = now_ms();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(arguments.join(' ')));
        child.kill();
        child.waitForFinished();
        return run;
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 3 && words[0] == "AT")
            run.at[words[1]] = words[2].toDouble();
        else if (words.size() == 3 && words[0] == "SIZE")
            run.size = words[1] + ' ' + words[2];
        else if (words.size() == 2 && words[0] == "SNAP")
            run.snap_ms = words[1].toDouble();
    }
    run.ok = true;
    return run;
}

double span(const child_run &run, const char *from, const char *to)
{
    return run.at.at(to) - run.at.at(from);
}

} // namespace

int main(int argc, char **argv)
{
    bench::use_offscreen_platform();
    if (argc >= 4 && qstrcmp(argv[1], "--bare") == 0)
        return bare_child(argc, argv);
    if (argc >= 2 && qstrcmp(argv[1], "--window") == 0)
        return window_child(argc, argv, true);
    if (argc >= 2 && qstrcmp(argv[1], "--start") == 0)
        return window_child(argc, argv, false);

    QCoreApplication app(argc, argv);
    if (!prepare())
        return 1;
    // The simulated camera at the full size of the real one.
    if (qEnvironmentVariableIsEmpty("ORVANTA_SIMULATED_CAMERA"))
        qputenv("ORVANTA_SIMULATED_CAMERA", bench::smoke() ? "touptek:320x240" : "touptek:2592x1944");

    // Enough starts of each kind that two runs on a quiet machine agree on
    // the start's figure within a few per cent; the first rounds go on to the
    // live view and the snapshots.
    const int rounds = bench::sized(24, 1);
    const int whole_rounds = bench::sized(3, 1);
    std::vector<double> ours, bare, live, snap;
    QByteArray size = "400 300";
    for (int round = 0; round < rounds; ++round) {
        const bool whole = round < whole_rounds;
        const auto run_window = [&] {
            const child_run run = run_child({whole ? QStringLiteral("--window") : QStringLiteral("--start")});
            if (!run.ok)
                return false;
            size = run.size;
            ours.push_back(span(run, "launched", "login_shown"));
            std::fprintf(stderr, "round %d: start to login %.0f ms (main() after %.0f ms)", round + 1, ours.back(),
                         span(run, "launched", "main"));
            if (whole) {
                live.push_back(span(run, "login_accepted", "live_painted"));
                snap.push_back(run.snap_ms);
                std::fprintf(stderr, ", login to live %.0f ms, snapshot to strip %.0f ms", live.back(), snap.back());
            }
            std::fprintf(stderr, "\n");
            return true;
        };
        const auto run_bare = [&] {
            const QList<QByteArray> wh = size.split(' ');
            const child_run run = run_child({QStringLiteral("--bare"), QString::fromLatin1(wh.value(0)),
                                             QString::fromLatin1(wh.value(1))});
            if (!run.ok)
                return false;
            bare.push_back(span(run, "launched", "login_shown"));
            std::fprintf(stderr, "round %d: bare dialog %s shown after %.0f ms (main() after %.0f ms)\n", round + 1,
                         size.constData(), bare.back(), span(run, "launched", "main"));
            return true;
        };
        // The window's run first in the first round: it tells the dialog's size.
        const bool ok = round % 2 == 0 ? run_window() && run_bare() : run_bare() && run_window();
        if (!ok)
            return 1;
    }
    const double start_to_login = bench::interquartile_mean(ours);
    bench::print_value("start_to_login_ms", start_to_login, "ms");
    bench::print_ratio("start_to_login", start_to_login / bench::interquartile_mean(bare));
    bench::print_value("login_to_live_ms", bench::median(live), "ms");
    bench::print_value("snapshot_to_gallery_ms", bench::median(snap), "ms");
    return 0;
}
