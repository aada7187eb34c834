// The signed-in window closed while a recording runs on a disk that has just
// filled (between two of the recorder's free-space checks, so the close is
// the first to meet it): the close opens no box, whether the doctor closes
// the window or the program gets SIGTERM, which then ends by itself; the
// pieces recorded so far stay on the disk, and the next start tells the
// doctor once, in Russian, what was cut off and why.

#include "admin_window_fixture.h"
#include "fake_camera_worker.h"
#include "pg_window_setup.h"

#include "camera.h"
#include "camera_page.h"
#include "camera_worker_wiring.h"
#include "data_folder.h"
#include "filed_videos.h"
#include "globals.h"
#include "database_worker_harness.h"
#include "ini_file.h"
#include "missing_tool.h"
#include "next_start_notes.h"
#include "outbox.h"
#include "settings_menu.h"
#include "small_file_system.h"
#include "termination_signal.h"
#include "test_pg.h"
#include "ui_mainwindow.h"
#include "video_recorder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTimer>
#include <QElapsedTimer>
#include <QtTest>
#include <opencv2/videoio.hpp>

#include <csignal>
#include <cstdio>

namespace {

QString video_folder()
{
    return orvanta::video_folder(data_folder_path);
}

int frames_of(const QString &video)
{
    cv::VideoCapture capture(video.toStdString(), cv::CAP_FFMPEG);
    return capture.isOpened() ? int(capture.get(cv::CAP_PROP_FRAME_COUNT)) : 0;
}

// The pieces of a running recording that are closed (all but the last, which
// is being written) and the frames they hold.
struct closed_pieces
{
    int count = 0;
    int frames = 0;
};

closed_pieces closed_pieces_of(const QString &video)
{
    const QDir parts(VideoRecorder::pieces_folder(video));
    QStringList names = parts.entryList({QStringLiteral("piece_*.mp4")}, QDir::Files, QDir::Name);
    closed_pieces closed;
    if (!names.isEmpty())
        names.removeLast();
    for (const QString &name : qAsConst(names)) {
        ++closed.count;
        closed.frames += frames_of(parts.filePath(name));
    }
    return closed;
}

// The frames of every piece a recording left in its folder.
int frames_in_pieces_of(const QString &video)
{
    const QDir parts(VideoRecorder::pieces_folder(video));
    int frames = 0;
    for (const QString &name : parts.entryList({QStringLiteral("piece_*.mp4")}, QDir::Files))
        frames += frames_of(parts.filePath(name));
    return frames;
}

// The icon shows a frame of the video, not the video mark alone on white:
// most of what lies outside the mark's square in the middle is not white.
bool shows_a_frame(const QImage &icon)
{
    const QImage seen = icon.scaled(150, 150).convertToFormat(QImage::Format_RGB32);
    const QRect mark(50, 50, 50, 50);
    int coloured = 0;
    int outside = 0;
    for (int y = 0; y < seen.height(); ++y) {
        for (int x = 0; x < seen.width(); ++x) {
            if (mark.contains(x, y))
                continue;
            ++outside;
            coloured += QColor(seen.pixel(x, y)).lightness() < 235 ? 1 : 0;
        }
    }
    return !icon.isNull() && coloured > outside / 3;
}

// Every box that comes on screen while it lives, seen from whatever event
// loop runs (the box's own included) and closed at once, so a close that
// opens one is caught instead of waiting for a click.
class BoxWatch : public QObject
{
public:
    BoxWatch()
    {
        connect(&timer, &QTimer::timeout, this, [this] { look(); });
        timer.start(10);
    }

    QStringList seen;

private:
    void look()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(top);
            const bool modal = top == QApplication::activeModalWidget();
            if (!top->isVisible() || (!box && !modal))
                continue;
            seen << (box ? box->windowTitle() + QStringLiteral(": ") + box->text() : top->metaObject()->className());
            top->close();
        }
    }

    QTimer timer;
};

} // namespace

// The window of a test and of its child: the stand-in camera on the camera
// page, a recording started on it.
class RecordingWindow : protected AdminWindowFixture
{
protected:
    FakeCameraWorker fake;

    void open_with_camera()
    {
        // No saved kind: the worker stays without a camera, the page is ours.
        open_admin_window([] {
            orvanta::IniFile menu(menu_settings_file_path());
            menu.setValue(QStringLiteral("Other_settings/type_camera"), 0);
        });
        QObject::disconnect(w->camera_worker(), &camera::send_cam_state, w->camera_page(), nullptr);
        QObject::disconnect(w->camera_worker(), &camera::cam_type_changed, w->camera_page(), nullptr);
        w->camera_page()->attach_camera_worker(&fake);
        w->camera_page()->set_video_target_chooser([this](QWidget *, const QString &) {
            ++targets_asked;
            return QString();
        });
        w->show();
        w->settings_menu()->camera_action(camera_zenit)->trigger();
        emit fake.send_cam_state(true, QStringLiteral("Тестовая камера"), 0);
    }

    // Records noise (which no encoder shrinks) until pieces pieces are
    // closed, then stops the recording's ticks: no frame is written, so no
    // free-space check runs, until the recording is stopped. The disk may
    // then fill without the recorder noticing before the close.
    closed_pieces record(int pieces)
    {
        emit fake.send_frame(noise_picture(320, 240, 0), false, cv::Mat());
        w->form()->buttonVideoGrab->click();
        if (!w->camera_page()->is_recording())
            return {};
        QElapsedTimer clock;
        clock.start();
        for (int i = 1; clock.elapsed() < 120000 && closed_pieces_of(recording()).count < pieces; ++i) {
            emit fake.send_frame(noise_picture(320, 240, i), false, cv::Mat());
            QTest::qWait(40);
        }
        w->camera_page()->camera_record_timer().stop();
        return closed_pieces_of(recording());
    }

    QString recording() const { return w->camera_page()->video_temp_file(); }

    int targets_asked = 0;
};

class TestCameraPageClose : public QObject, private RecordingWindow
{
    Q_OBJECT

    // The messages of this start that name the recording.
    QList<RecordingPresenter::Message> naming(const QString &video) const
    {
        QList<RecordingPresenter::Message> found;
        for (const RecordingPresenter::Message &message : qAsConst(presenter->messages)) {
            if (message.text.contains(QFileInfo(video).fileName()))
                found << message;
        }
        return found;
    }

    bool in_gallery(const QString &video) const { return gallery_has_file(w->media_gallery(), video); }

    // The next start, with room on the disk again: the doctor is told, in
    // one box, that the recording was stopped for lack of room and that what
    // was recorded before is kept; the video is in the gallery and holds at
    // least the frames of the pieces closed before the close. The start
    // after it says nothing more of it.
    void next_start_tells_once_and_keeps(const QString &video, int kept_frames)
    {
        QVERIFY(QFile::remove(QDir(video_folder()).filePath(QStringLiteral("filler"))));
        open_admin_window();
        QTRY_VERIFY_WITH_TIMEOUT(!naming(video).isEmpty(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(in_gallery(video), 30000);
        const QList<RecordingPresenter::Message> told = naming(video);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().text.contains(QStringLiteral("не хватило места")) ||
                     told.first().text.contains(QStringLiteral("не осталось места")),
                 qPrintable(told.first().text));
        QVERIFY2(told.first().text.contains(QStringLiteral("записанное до остановки"), Qt::CaseInsensitive),
                 qPrintable(told.first().text));
        QVERIFY2(frames_of(video) >= kept_frames,
                 qPrintable(QStringLiteral("%1 of %2 frames").arg(frames_of(video)).arg(kept_frames)));

        close_admin_window();
        open_admin_window();
        QVERIFY(next_start_notes::take().isEmpty());
        for (const held_capture &held : w->outbox().held())
            QVERIFY2(!held.recording, qPrintable(held.row.file_path));
        QTest::qWait(500);
        QCOMPARE(naming(video).size(), 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        if (!test_pg::available())
            QSKIP("no PostgreSQL test cluster (run through ctest)");
    }

    void cleanup()
    {
        MessagePresenter::set_instance(presenter.get());
        close_admin_window();
    }

    // The doctor closes the window: no box comes up during the close or the
    // teardown, nothing asks where to save, and the pieces stay.
    void window_closed_on_a_full_disk_opens_no_box()
    {
        SmallFileSystem disk(video_folder(), 48);
        if (!disk.is_mounted())
            SKIP_OR_FAIL_UNDER_CI(disk.why_not_mounted());
        next_start_notes::take();
        open_with_camera();
        const closed_pieces kept = record(2);
        QVERIFY2(kept.count >= 2 && kept.frames > 0, qPrintable(QString::number(kept.count)));
        const QString video = recording();
        QVERIFY(disk.fill(0));

        // The real boxes, which wait for a click, while the window closes.
        MessagePresenter::set_instance(nullptr);
        {
            BoxWatch watch;
            w->close();
            QVERIFY(!w->camera_page()->is_recording());
            w.reset();
            QVERIFY2(watch.seen.isEmpty(), qPrintable(watch.seen.join(QLatin1Char('\n'))));
        }
        MessagePresenter::set_instance(presenter.get());
        QCOMPARE(targets_asked, 0);
        // What was recorded is on the disk, the file joined or its pieces.
        QVERIFY(qMax(frames_of(video), frames_in_pieces_of(video)) >= kept.frames);
        next_start_tells_once_and_keeps(video, kept.frames);
    }

    // The doctor closes the window while recording, with room on the disk:
    // the window closes without a question; the next start files the
    // recording with a preview of what it holds, in the gallery and in its
    // stored row, and says once that the close ended it and where it is;
    // the start after says nothing more of it.
    void recording_ended_by_the_close_is_told_at_the_next_start()
    {
        next_start_notes::take();
        open_with_camera();
        const closed_pieces kept = record(1);
        QVERIFY2(kept.count >= 1 && kept.frames > 0, qPrintable(QString::number(kept.count)));
        const QString video = recording();
        w->close();
        QVERIFY(!w->camera_page()->is_recording());
        w.reset();
        QCOMPARE(targets_asked, 0);
        QVERIFY(frames_of(video) >= kept.frames);

        open_admin_window();
        QTRY_VERIFY_WITH_TIMEOUT(!naming(video).isEmpty(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(in_gallery(video), 30000);
        const QList<RecordingPresenter::Message> told = naming(video);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().text.contains(QStringLiteral("закрытием окна")), qPrintable(told.first().text));
        QVERIFY2(told.first().text.contains(QDir::toNativeSeparators(video)), qPrintable(told.first().text));
        const DataPreviewItem *entry = gallery_entry_of_file(w->media_gallery(), video);
        QVERIFY(entry);
        QVERIFY(shows_a_frame(entry->data(Qt::DecorationRole).value<QIcon>().pixmap(150, 150).toImage()));
        const QString stored_icon_sql =
            QStringLiteral("SELECT encode(icon, 'hex') FROM video_previews WHERE filepath = '%1'").arg(video);
        QTRY_VERIFY_WITH_TIMEOUT(
            !worker_harness::scalar(QStringLiteral("Corvessa Orvanta"), stored_icon_sql).isEmpty(), 30000);
        const QByteArray stored_icon =
            QByteArray::fromHex(worker_harness::scalar(QStringLiteral("Corvessa Orvanta"), stored_icon_sql).toLatin1());
        QVERIFY(shows_a_frame(QImage::fromData(stored_icon)));

        close_admin_window();
        open_admin_window();
        for (const held_capture &held : w->outbox().held())
            QVERIFY2(!held.recording, qPrintable(held.row.file_path));
        QTest::qWait(500);
        QCOMPARE(naming(video).size(), 0);
    }

    // SIGTERM (a logout, a shutdown) to a station recording on a disk that
    // has just filled: the program, with the real boxes, ends by itself.
    void sigterm_on_a_full_disk_ends_the_program_without_a_click()
    {
        SmallFileSystem disk(video_folder(), 48);
        if (!disk.is_mounted())
            SKIP_OR_FAIL_UNDER_CI(disk.why_not_mounted());
        next_start_notes::take();
        // The station is a child on this program's mounts, the small disk
        // included.
        QProcess station;
        station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        station.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--record-until-terminated")});
        QVERIFY(station.waitForStarted(10000));
        const auto stop = qScopeGuard([&station] {
            if (station.state() != QProcess::NotRunning) {
                station.kill();
                station.waitForFinished(10000);
            }
        });
        // What the station's helpers print on the same output (the mail
        // relay's start) comes before, or not at all.
        QStringList said;
        QElapsedTimer waited;
        waited.start();
        while (said.value(0) != QLatin1String("RECORDING") && waited.elapsed() < 180000) {
            if (!station.canReadLine()) {
                if (station.state() == QProcess::NotRunning)
                    break;
                station.waitForReadyRead(100);
                continue;
            }
            said = QString::fromUtf8(station.readLine()).trimmed().split(QLatin1Char('\t'));
        }
        QVERIFY2(said.size() == 3 && said.first() == QLatin1String("RECORDING"), qPrintable(said.join(' ')));
        const QString video = said.at(1);
        const int kept_frames = said.at(2).toInt();
        QVERIFY(kept_frames > 0);

        QVERIFY(disk.fill(0));
        QCOMPARE(::kill(pid_t(station.processId()), SIGTERM), 0);
        QVERIFY2(station.waitForFinished(60000), "the program waits after SIGTERM (a box asks for a click?)");
        QCOMPARE(station.exitStatus(), QProcess::NormalExit);
        QCOMPARE(station.exitCode(), 0);
        next_start_tells_once_and_keeps(video, kept_frames);
    }
};

namespace {

// The child of sigterm_on_a_full_disk_ends_the_program_without_a_click: the
// signed-in window with the real boxes, SIGTERM wired to its close as the
// program's main() wires it, recording; says the recording and the frames of
// its closed pieces, and runs until the signal closes it. A box would wait
// here for a click that never comes.
class TerminatedStation : private RecordingWindow
{
public:
    int run()
    {
        if (!ensure_data_folders())
            return 2;
        TerminationSignal termination;
        open_with_camera();
        if (!w->is_logged_in())
            return 3;
        QObject::connect(&termination, &TerminationSignal::received, w.get(), [this] { w->close(); });
        const closed_pieces kept = record(2);
        if (kept.count < 2)
            return 4;
        presenter.reset();
        printf("RECORDING\t%s\t%d\n", qPrintable(recording()), kept.frames);
        fflush(stdout);
        const int code = QApplication::exec();
        w.reset();
        return code;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 2 && QByteArray(argv[1]) == "--record-until-terminated")
        return TerminatedStation().run();
    TestCameraPageClose test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_camera_page_close.moc"
