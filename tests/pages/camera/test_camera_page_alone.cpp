// The camera page built on its own from the window's form: no window, no
// database, no by-name wiring of the form. Each of the page's form controls
// reaches the worker through the page's own connections, exactly once, and
// the press-and-hold buttons drive the hold state the page is given.

#include "fake_camera_worker.h"

#include "camera_page.h"
#include "filed_videos.h"
#include "video_recorder.h"
#include "page_widgets.h"
#include "camera_worker_wiring.h"
#include "clicked_graphics_view.h"
#include "globals.h"
#include "heap_in_use.h"
#include "key_combinations.h"
#include "ordered_worker.h"
#include "recording_presenter.h"
#include "thumbnails.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>
#include <opencv2/videoio.hpp>

using FormAction = std::function<void(Ui::MainWindow &)>;

Q_DECLARE_METATYPE(FormAction)

class TestCameraPageAlone : public QObject
{
    Q_OBJECT

private:
    QWidget host;
    Ui::MainWindow ui;
    HoldRepeat hold;
    bool page_shown = true;
    CameraPage *page = nullptr;
    FakeCameraWorker fake;

private slots:
    void initTestCase()
    {
        ui.setupUi(&host);
        auto *pictures = new OrderedWorker(QStringLiteral("pictures"), &host);
        page = new CameraPage(page_widgets::camera(ui), &host, pictures, hold.handle());
        page->set_page_shown([this] { return page_shown; });
        page->attach_camera_worker(&fake);
    }

    void init()
    {
        page_shown = true;
        // The zoom and move steps check their buttons; the page greys them
        // until a camera reports.
        for (QToolButton *button : {ui.buttonCameraZoomIn, ui.buttonCameraZoomOut, ui.buttonCameraMoveUp,
                                    ui.buttonCameraMoveDown, ui.buttonCameraMoveLeft, ui.buttonCameraMoveRight})
            button->setEnabled(true);
        fake.forget_calls();
    }

    // Opening a camera takes seconds on a busy machine: from the page's
    // start, and again after each new connection, the view says that the
    // camera is being connected until its first frame. (First of the tests:
    // it looks at the page as built.)
    void connecting_is_said_until_the_first_frame()
    {
        auto *label = page->camera_view()->findChild<QLabel *>(QStringLiteral("labelCameraConnecting"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Подключение камеры…"));
        QVERIFY(label->isVisibleTo(page->camera_view()));

        QImage frame(640, 480, QImage::Format_RGB888);
        frame.fill(QColor(30, 140, 90));
        emit fake.send_frame(frame, false, cv::Mat());
        QTRY_VERIFY(!label->isVisibleTo(page->camera_view()));

        // Lost and connected again: said until the next frame.
        page->reset_cam_interface(false);
        page->reset_cam_interface(true);
        QVERIFY(label->isVisibleTo(page->camera_view()));
        emit fake.send_frame(QImage(), false, cv::Mat()); // no picture yet
        QTest::qWait(50);
        QVERIFY(label->isVisibleTo(page->camera_view()));
        emit fake.send_frame(frame, false, cv::Mat());
        QTRY_VERIFY(!label->isVisibleTo(page->camera_view()));
    }

    void form_controls_reach_the_worker_once_data()
    {
        QTest::addColumn<FormAction>("action");
        QTest::addColumn<QStringList>("requests");
        using U = Ui::MainWindow;
        const auto row = [](const char *name, FormAction action, const QStringList &requests) {
            QTest::newRow(name) << action << requests;
        };
        row("snapshot", [](U &form) { form.buttonCameraSnap->click(); }, {"make_snap"});
        row("freeze", [](U &form) { form.buttonCameraFreeze->click(); }, {"change_cam_is_freeze_value"});
        row("red filter", [](U &form) { form.buttonCameraFilter_R->click(); },
            {"setRedFilterValue", "change_cam_red_filter_value"});
        row("green filter", [](U &form) { form.buttonCameraFilter_G->click(); }, {"change_cam_green_filter_value"});
        row("blue filter", [](U &form) { form.buttonCameraFilter_B->click(); }, {"change_cam_blue_filter_value"});
        row("zoom in", [](U &form) { form.buttonCameraZoomIn->click(); }, {"cam_ROI_zoom_in"});
        row("zoom out", [](U &form) { form.buttonCameraZoomOut->click(); }, {"cam_ROI_zoom_out"});
        row("move up", [](U &form) { form.buttonCameraMoveUp->click(); }, {"cam_ROI_move_up"});
        row("move down", [](U &form) { form.buttonCameraMoveDown->click(); }, {"cam_ROI_move_down"});
        row("move left", [](U &form) { form.buttonCameraMoveLeft->click(); }, {"cam_ROI_move_left"});
        row("move right", [](U &form) { form.buttonCameraMoveRight->click(); }, {"cam_ROI_move_right"});
        row("red level",
            [](U &form) {
                QSlider *level = form.sliderRedFilterCamera;
                level->setValue(level->value() == level->minimum() ? level->maximum() : level->minimum());
            },
            {"setRedFilterValue"});
    }

    void form_controls_reach_the_worker_once()
    {
        QFETCH(FormAction, action);
        QFETCH(QStringList, requests);
        action(ui);
        for (const QString &request : requests)
            QVERIFY2(fake.calls(request.toLatin1().constData()) == 1, qPrintable(request));
        QCOMPARE(fake.total_calls(), requests.size());
    }

    void snapshot_and_freeze_only_while_the_page_is_shown()
    {
        page_shown = false;
        ui.buttonCameraSnap->click();
        ui.buttonCameraFreeze->click();
        QCOMPARE(fake.total_calls(), 0);
    }

    // The snapshot key: each press asks once, however close the presses
    // come (an animated click would swallow those within its 100 ms); a
    // press that cannot make a picture (the camera being opened again, a
    // series running) says why.
    void every_snapshot_key_press_asks_or_says_why()
    {
        key_combinations snap;
        snap.ini_key = QStringLiteral("snap_kc");
        std::function<void()> key;
        std::function<void()> spoken;
        page->check_camera_hotkeys(snap, [&](const key_combinations &, const std::function<void()> &target,
                                             const std::function<void()> &spoken_target) {
            key = target;
            spoken = spoken_target;
        });
        QVERIFY(key);
        QVERIFY(spoken);
        ui.buttonCameraSnap->setEnabled(true);
        QSignalSpy toasts(page, &CameraPage::toast_requested);
        key();
        key();
        spoken();
        QTRY_VERIFY(!ui.buttonCameraSnap->isDown()); // any press animation is over
        QCOMPARE(fake.calls("make_snap"), 3);
        QCOMPARE(toasts.size(), 0);

        // The camera lost and being opened again: the page greys its buttons.
        page->reset_cam_interface(false);
        key();
        QTRY_VERIFY(!ui.buttonCameraSnap->isDown());
        QCOMPARE(fake.calls("make_snap"), 3);
        QCOMPARE(toasts.size(), 1);
        QVERIFY(toasts.at(0).at(0).toString().startsWith(QStringLiteral("Снимок не сделан: камера не подключена")));
        page->reset_cam_interface(true);
    }

    // What a recording left in pieces is joined as the page comes up, filed
    // as a video and told to the doctor with what ended it; the pieces are
    // gone. Cut off by the program's end, the recording's claimed (empty)
    // file stays beside its closed pieces and the piece being written (no
    // index yet); stopped by a full disk that left no room to join them, the
    // closed pieces stay alone, and the program was not interrupted.
    void cut_off_recording_is_filed_at_start_data()
    {
        QTest::addColumn<bool>("program_ended");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("not_told");
        QTest::newRow("the program ended") << true << QStringLiteral("Программа была прервана")
                                           << QStringLiteral("не хватило места");
        QTest::newRow("the disk was full") << false << QStringLiteral("на диске не хватило места")
                                           << QStringLiteral("Программа была прервана");
    }

    void cut_off_recording_is_filed_at_start()
    {
        QFETCH(bool, program_ended);
        QFETCH(QString, told);
        QFETCH(QString, not_told);
        const QString folder = QDir(data_folder_path).filePath(QStringLiteral("video_tmp"));
        const QString name = QStringLiteral("video_05_03_2026_14_07_09_Ab12Cd");
        const QString video = QDir(folder).filePath(name + QStringLiteral(".mp4"));
        const QString parts = QDir(folder).filePath(name + QStringLiteral(".parts"));
        QVERIFY(QDir().mkpath(parts));
        if (program_ended)
            QVERIFY(QFile(video).open(QIODevice::WriteOnly)); // the claimed, empty file
        const QString closed = QDir(parts).filePath(QStringLiteral("piece_00000.mp4"));
        {
            cv::VideoWriter writer(closed.toStdString(), cv::CAP_FFMPEG, cv::VideoWriter::fourcc('m', 'p', '4', 'v'),
                                   20, cv::Size(160, 120), true);
            QVERIFY(writer.isOpened());
            for (int i = 0; i < 40; ++i)
                writer.write(cv::Mat(120, 160, CV_8UC3, cv::Scalar(i * 5, 100, 200)));
        }
        if (program_ended) {
            // The piece being written: its frames, no index.
            QFile whole(closed);
            QVERIFY(whole.open(QIODevice::ReadOnly));
            QFile cut(QDir(parts).filePath(QStringLiteral("piece_00001.mp4")));
            QVERIFY(cut.open(QIODevice::WriteOnly));
            cut.write(whole.read(whole.size() / 2));
        }
        RecordingPresenter presenter;
        QWidget second_host;
        Ui::MainWindow second_ui;
        second_ui.setupUi(&second_host);
        auto *pictures = new OrderedWorker(QStringLiteral("pictures"), &second_host);
        HoldRepeat second_hold;
        auto *second = new CameraPage(page_widgets::camera(second_ui), &second_host, pictures, second_hold.handle());
        // Pieces no journal names (left by a version before it): filed as
        // new captures, told by what their files suggest.
        QObject receiver;
        DataPreviewItem *filed = nullptr;
        capture_row begun;
        QVERIFY(connect(second, &CameraPage::recording_begun, &receiver, [&](const capture_row &row) { begun = row; }));
        QVERIFY(on_filed_video(second, &receiver, [&](DataPreviewItem *item) { filed = item; }));
        second->recover_recordings({});
        QTRY_VERIFY_WITH_TIMEOUT(filed, 30000);
        QCOMPARE(filed->file_path, video);
        QCOMPARE(filed->text(), name + QStringLiteral(".mp4"));
        QCOMPARE(filed->item_type, int(media_video));
        QCOMPARE(begun.capture_id, filed->capture_id);
        QCOMPARE(begun.date_time, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
        QVERIFY(!filed->data(Qt::DecorationRole).value<QIcon>().isNull());
        // Told after it was filed.
        QTRY_COMPARE(presenter.messages.size(), 1);
        const QString message = presenter.messages.first().text;
        QVERIFY2(message.contains(video), qPrintable(message));
        QVERIFY2(message.contains(told), qPrintable(message));
        QVERIFY2(!message.contains(not_told), qPrintable(message));
        cv::VideoCapture capture(video.toStdString(), cv::CAP_FFMPEG);
        QVERIFY(capture.isOpened());
        int frames = 0;
        cv::Mat read;
        while (capture.read(read))
            ++frames;
        QCOMPARE(frames, 40);
        QVERIFY(!QFileInfo::exists(parts));
        QVERIFY(QFile::remove(video));
    }

    // Recordings the outbox's journal names are told by what the journal
    // recorded of their end, whatever files they left: a kill that left no
    // claimed file is still a kill, a full disk beside a claimed file still
    // a full disk.
    void recording_named_by_the_journal_is_told_by_its_end_data()
    {
        QTest::addColumn<QString>("ended_by");
        QTest::addColumn<bool>("claimed_file");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("not_told");
        QTest::newRow("killed, no claimed file") << QString() << false << QStringLiteral("Программа была прервана")
                                                 << QStringLiteral("не хватило места");
        QTest::newRow("full disk, claimed file") << QStringLiteral("disk_full") << true
                                                 << QStringLiteral("на диске не хватило места")
                                                 << QStringLiteral("Программа была прервана");
    }

    void recording_named_by_the_journal_is_told_by_its_end()
    {
        QFETCH(QString, ended_by);
        QFETCH(bool, claimed_file);
        QFETCH(QString, told);
        QFETCH(QString, not_told);
        const QString folder = QDir(data_folder_path).filePath(QStringLiteral("video_tmp"));
        const QString video = QDir(folder).filePath(QStringLiteral("video_06_03_2026_10_00_00_Journal.mp4"));
        const QString parts = VideoRecorder::pieces_folder(video);
        QVERIFY(QDir().mkpath(parts));
        if (claimed_file)
            QVERIFY(QFile(video).open(QIODevice::WriteOnly));
        {
            cv::VideoWriter writer(QDir(parts).filePath(QStringLiteral("piece_00000.mp4")).toStdString(), cv::CAP_FFMPEG,
                                   cv::VideoWriter::fourcc('m', 'p', '4', 'v'), 20, cv::Size(160, 120), true);
            QVERIFY(writer.isOpened());
            for (int i = 0; i < 20; ++i)
                writer.write(cv::Mat(120, 160, CV_8UC3, cv::Scalar(i * 5, 100, 200)));
        }
        held_capture unfinished;
        unfinished.row.capture_id = QStringLiteral("journal-named");
        unfinished.row.kind = media_video;
        unfinished.row.file_path = video;
        unfinished.recording = true;
        unfinished.ended_by = ended_by;
        RecordingPresenter presenter;
        QObject receiver;
        QString filed_id;
        QString filed_end;
        QVERIFY(connect(page, &CameraPage::recording_filed, &receiver,
                        [&](const QString &id, const QString &, const QImage &, const QString &end) {
                            filed_id = id;
                            filed_end = end;
                        }));
        page->recover_recordings({unfinished});
        QTRY_COMPARE_WITH_TIMEOUT(filed_id, QStringLiteral("journal-named"), 30000);
        QCOMPARE(filed_end, ended_by);
        QTRY_COMPARE(presenter.messages.size(), 1);
        const QString message = presenter.messages.first().text;
        QVERIFY2(message.contains(told) && message.contains(video), qPrintable(message));
        QVERIFY2(!message.contains(not_told), qPrintable(message));
        QVERIFY(!QFileInfo::exists(parts));
        QVERIFY(QFile::remove(video));
    }

    // What a snapshot keeps, from the worker's picture through the page to
    // the gallery's entry shown in the page's strip: the entry with its
    // 150 x 150 icon (a pixmap made where it is drawn), nothing more. Taking
    // snapshots grows the heap by about one entry each; the entries gone
    // (a refill keeps the newest of the gallery's window), the page, the
    // strip and its icons hold nothing of them.
    void snapshot_keeps_only_its_gallery_entry()
    {
        QStandardItemModel gallery;
        page->show_recent_media(&gallery);
        host.resize(1280, 900);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The gallery's part, as the data layer and the gallery do it: a
        // 150 x 150 icon of the picture, the picture itself let go.
        QObject gallery_side;
        QVERIFY(connect(page, &CameraPage::keeping_picture, &gallery_side,
                        [&gallery](const capture_row &row, const shared_picture &shared) {
                            const QImage &picture = *shared;
                            QImage icon_picture = picture.scaled(150, 150, Qt::KeepAspectRatio, Qt::FastTransformation);
                            QIcon icon;
                            image_to_icon(&icon_picture, &icon, 150, 150);
                            auto *item = new DataPreviewItem(row.name, row.date_time, media_picture, true);
                            item->setData(icon, Qt::DecorationRole);
                            gallery.appendRow(item);
                        }));
        const auto snapshots = [&](int count) {
            const int before = gallery.rowCount();
            for (int i = 0; i < count; ++i) {
                auto *picture = new QImage(2592, 1944, QImage::Format_RGB32);
                picture->fill(QColor::fromHsv((before + i) * 3 % 360, 200, 200));
                auto *item = new DataPreviewItem(QStringLiteral("snap %1").arg(before + i, 5, 10, QLatin1Char('0')),
                                                 QDateTime::currentDateTime(), media_picture, true);
                emit fake.send_snap(picture, item, QString());
            }
            QTRY_COMPARE(gallery.rowCount(), before + count);
            ui.treeRecentMedia->viewport()->repaint(); // the strip draws its newest entries
        };
        const auto drop_all = [&] {
            gallery.removeRows(0, gallery.rowCount());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Scaled copies of drawn icons: a cache of its own bounded size.
            QPixmapCache::clear();
        };
        snapshots(10); // the first use of each path allocates for good
        drop_all();
        const qint64 base = heap_in_use();
        snapshots(40);
        const qint64 at_40 = heap_in_use();
        snapshots(40);
        const qint64 at_80 = heap_in_use();
        drop_all();
        const qint64 after = heap_in_use();
        const qint64 per_snapshot = (at_80 - base) / 80;
        qInfo("VALUE heap_per_snapshot_entry %lld bytes (40: %lld KB, 80: %lld KB over base, %lld KB left after the "
              "entries are gone)",
              per_snapshot, (at_40 - base) / 1024, (at_80 - base) / 1024, (after - base) / 1024);
        // An entry and its icon: under half a megabyte each, growing with the
        // entries only.
        QVERIFY(per_snapshot > 0);
        QVERIFY2(per_snapshot < 512 * 1024, qPrintable(QString::number(per_snapshot)));
        QVERIFY2(after - base < 4 * per_snapshot, qPrintable(QString::number(after - base)));
        host.hide();
    }

    void held_buttons_drive_the_given_hold_state_data()
    {
        QTest::addColumn<QToolButton *>("button");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("step");
        QTest::newRow("zoom in") << ui.buttonCameraZoomIn << int(ImageViewerPane::hold_zoom_in) << 1001;
        QTest::newRow("zoom out") << ui.buttonCameraZoomOut << int(ImageViewerPane::hold_zoom_out) << 1001;
        QTest::newRow("move up") << ui.buttonCameraMoveUp << int(ImageViewerPane::hold_move_up) << 100;
        QTest::newRow("move down") << ui.buttonCameraMoveDown << int(ImageViewerPane::hold_move_down) << 100;
        QTest::newRow("move left") << ui.buttonCameraMoveLeft << int(ImageViewerPane::hold_move_left) << 100;
        QTest::newRow("move right") << ui.buttonCameraMoveRight << int(ImageViewerPane::hold_move_right) << 100;
    }

    void held_buttons_drive_the_given_hold_state()
    {
        QFETCH(QToolButton *, button);
        QFETCH(int, action);
        QFETCH(int, step);
        hold.start(0, 0);
        hold.stop();
        emit button->pressed();
        QVERIFY(hold.is_active());
        QCOMPARE(hold.action(), action);
        QCOMPARE(hold.step(), step);
        // One repeat steps the held button once more.
        page->step_held_camera_button();
        QCOMPARE(fake.total_calls(), 1);
        emit button->released();
        QVERIFY(!hold.is_active());
    }
};

QTEST_MAIN(TestCameraPageAlone)
#include "test_camera_page_alone.moc"
