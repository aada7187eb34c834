// The main road end to end: the signed-in window with the simulated ToupTek
// camera (ORVANTA_SIMULATED_CAMERA=touptek) through the real camera worker,
// the live pattern with a frame rate, a snapshot (from its button and from
// its key) stored by the database worker with the camera's text as its
// description and filed in the gallery, a video at the size chosen in the
// "Видео" box, as long as it was recorded. With ORVANTA_SCREENSHOT_DIR set it
// leaves pictures of the camera page with the side panel closed and open
// there.

#include "admin_window_fixture.h"
#include "pg_window_setup.h"

#include "camera_page.h"
#include "filed_videos.h"
#include "clicked_graphics_view.h"
#include "database.h"
#include "globals.h"
#include "media_item_lookup.h"
#include "data_preview_item.h"
#include "ini_file.h"
#include "slider_camera.h"
#include "ui_mainwindow.h"

#include "camera.h"
#include "sim_pattern.h"
#include "toupcam_sim.h"

#include <QApplication>
#include <QCheckBox>
#include <QSlider>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QShortcut>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>
#include <opencv2/videoio.hpp>

#include <algorithm>

namespace {

// Mean brightness and mean distance from grey of a frame, every fourth pixel.
struct frame_look
{
    double luma = 0;
    double colour = 0;
};

frame_look look_of(const QImage &frame)
{
    frame_look look;
    long long n = 0;
    for (int y = 4; y < frame.height(); y += 4) {
        for (int x = 0; x < frame.width(); x += 4) {
            const QRgb p = frame.pixel(x, y);
            look.luma += 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p);
            look.colour += qMax(qRed(p), qMax(qGreen(p), qBlue(p))) - qMin(qRed(p), qMin(qGreen(p), qBlue(p)));
            ++n;
        }
    }
    if (n > 0) {
        look.luma /= double(n);
        look.colour /= double(n);
    }
    return look;
}

quint32 counter_of(const QImage &frame)
{
    const QImage rgb32 = frame.convertToFormat(QImage::Format_RGB32);
    return camera_sim::read_frame_counter(rgb32.constBits(), camera_sim::pixel_layout::bgra);
}

} // namespace

class TestCameraPageEndToEnd : public QObject, private AdminWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        if (!test_pg::available())
            QSKIP("no PostgreSQL test cluster (run through ctest)");
        qputenv("ORVANTA_SIMULATED_CAMERA", "touptek:1280x960");
        open_admin_window([] {
            orvanta::IniFile menu(menu_settings_file_path());
            menu.setValue(QStringLiteral("Other_settings/type_camera"), 1);
        });
        QVERIFY(w->is_logged_in());
        w->resize(1600, 900);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    void cleanupTestCase() { close_admin_window(); }

    void live_pattern_with_a_frame_rate()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!w->camera_page()->latest_camera_frame().isNull(), 20000);
        QCOMPARE(w->camera_page()->camera_panel()->get_comboBoxCurrentCamera()->count(), 1);
        QVERIFY(w->form()->widgetNormalScreen->isVisible());
        QVERIFY(!w->form()->widgetCameraMessage->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(w->camera_page()->camera_panel()->get_labelCamera1Status()->text().startsWith(
                                     QStringLiteral("Скорость (к/c) = ")),
                                 5000);
        QTRY_VERIFY_WITH_TIMEOUT(
            !w->camera_page()->camera_panel()->get_labelCamera1Status()->text().endsWith(QStringLiteral("= 0")), 5000);
        // The pattern is not one flat colour.
        const QImage frame = w->camera_page()->latest_camera_frame();
        QVERIFY(frame.pixel(10, 10) != frame.pixel(frame.width() / 2, frame.height() / 2)
                || frame.pixel(10, 10) != frame.pixel(frame.width() - 10, frame.height() - 10));
        screenshot(QStringLiteral("camera_page_panel_closed.png"));
        w->camera_page()->camera_panel()->on_rightSlidingButton_release();
        QTRY_COMPARE(w->camera_page()->camera_panel()->width(), 337);
        QTest::qWait(300);
        screenshot(QStringLiteral("camera_page_panel_open.png"));
        w->camera_page()->camera_panel()->on_rightSlidingButton_release();
        QTRY_COMPARE(w->camera_page()->camera_panel()->width(), 36);
    }

    void snapshot_is_stored_and_filed_data()
    {
        QTest::addColumn<bool>("by_key");
        QTest::newRow("snapshot button") << false;
        QTest::newRow("snapshot key") << true;
    }

    void snapshot_is_stored_and_filed()
    {
        QFETCH(bool, by_key);
        QString description;
        auto keep = connect(w->camera_page(), &CameraPage::keeping_picture, this,
                            [&](const capture_row &row, const shared_picture &) { description = row.description; });
        const int before = w->media_gallery().recent_media_model()->rowCount();
        if (by_key) {
            // The key the shortcut table holds (F2 unless re-bound), pressed
            // on the active window as the doctor does.
            QShortcut *shortcut = w->command_shortcut(QStringLiteral("snap_kc"));
            QVERIFY(shortcut);
            QCOMPARE(shortcut->key(), QKeySequence(Qt::Key_F2));
            // While a request runs, its waiting overlay is application-modal
            // and no key reaches the window: the doctor presses once it is
            // gone. On a loaded machine the last request may still be running.
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
            QApplication::setActiveWindow(w.get());
            QCOMPARE(QApplication::activeWindow(), w.get());
            QTest::keyClick(w.get(), Qt::Key_F2);
        } else {
            w->form()->buttonCameraSnap->click();
        }
        QTRY_VERIFY_WITH_TIMEOUT(w->media_gallery().recent_media_model()->rowCount() == before + 1, 20000);
        disconnect(keep);
        QVERIFY(!description.isEmpty());
        auto *item = static_cast<DataPreviewItem *>(w->media_gallery().recent_media_model()->item(w->media_gallery().recent_media_model()->rowCount() - 1));
        // Filed from the outbox at once, stored by its uploader.
        QTRY_VERIFY_WITH_TIMEOUT(item->stored_in_db, 20000);
        QCOMPARE(item->item_type, int(media_picture));

        // What the database keeps as the picture's description.
        QSignalSpy got(w->database_worker(), &database::imgs_description_got);
        database *db = w->database_worker();
        // Queued, not blocking: the worker may be handing rows to this thread.
        QMetaObject::invokeMethod(db, [db, item] { db->get_imgs_description(item, database::description_dialog); },
                                  Qt::QueuedConnection);
        QTRY_COMPARE(got.count(), 1);
        QCOMPARE(got.at(0).at(1).toString(), description);
        screenshot(QStringLiteral("camera_page_after_snapshot.png"));
    }

    void sliders_change_the_picture()
    {
        slider_camera *panel = w->camera_page()->camera_panel();
        const auto look = [this] { return look_of(w->camera_page()->latest_camera_frame()); };
        // Manual exposure: the sliders are what the camera uses, once the
        // worker has put the manual values back on them.
        QSignalSpy manual(w->camera_worker(), &camera::send_touptek_exposure);
        panel->get_checkBoxAutoExposure()->setChecked(false);
        QTRY_VERIFY(!manual.isEmpty());
        QTest::qWait(100);
        const frame_look plain = look();
        panel->get_sliderExposure()->setValue(40000);
        QTRY_VERIFY_WITH_TIMEOUT(look().luma > plain.luma + 20, 5000);
        panel->get_sliderExposure()->setValue(14000);
        QTRY_VERIFY2_WITH_TIMEOUT(qAbs(look().luma - plain.luma) < 3,
                                  qPrintable(QStringLiteral("%1 against %2, gain %3").arg(look().luma).arg(plain.luma)
                                                 .arg(panel->get_sliderGain()->value())),
                                  5000);
        panel->get_sliderSaturation()->setValue(0);
        QTRY_VERIFY_WITH_TIMEOUT(look().colour < 3, 5000);
        screenshot(QStringLiteral("camera_page_without_saturation.png"));
        panel->get_sliderSaturation()->setValue(128);
        panel->get_sliderBrightness()->setValue(-50);
        QTRY_VERIFY_WITH_TIMEOUT(look().luma < plain.luma - 40, 5000);
        panel->get_sliderBrightness()->setValue(0);
        panel->get_checkBoxAutoExposure()->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(look().luma - plain.luma) < 3 && look().colour > plain.colour - 3, 5000);
    }

    void glitch_in_live_view_is_recovered_and_the_next_snapshot_is_fresh()
    {
        camera *cam = w->camera_worker();
        QVERIFY(cam);
        QTRY_VERIFY_WITH_TIMEOUT(cam->isConnected() && !w->camera_page()->latest_camera_frame().isNull(), 20000);
        QSignalSpy notices(cam, &camera::send_camera_notice);
        QSignalSpy states(cam, &camera::send_cam_state);
        // The snapshot's own frame counter, read as it leaves the worker.
        std::atomic<quint32> snapped{0};
        std::atomic_int snaps{0};
        auto keep = connect(
            cam, &camera::send_snap, cam,
            [&](QImage *snap, DataPreviewItem *, QString) {
                snapped = counter_of(*snap);
                ++snaps;
            },
            Qt::DirectConnection);
        // Pulled and plugged in again within 50 ms, between two polls.
        toupcam_sim::glitch(u"tp-sim-0", std::chrono::milliseconds(50));
        const auto reported = [&states](bool on) {
            for (const QList<QVariant> &state : states) {
                if (state.at(0).toBool() == on)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reported(false), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(reported(true) && states.last().at(0).toBool(), 10000);
        QCOMPARE(notices.size(), 1);
        // The picture moves again ...
        for (int i = 0; i < 3; ++i) {
            const quint32 seen = counter_of(w->camera_page()->latest_camera_frame());
            QTRY_VERIFY_WITH_TIMEOUT(counter_of(w->camera_page()->latest_camera_frame()) != seen, 10000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(w->form()->buttonCameraSnap->isEnabled(), 5000);
        // ... and the next snapshot is of this moment.
        const quint32 shown = counter_of(w->camera_page()->latest_camera_frame());
        w->form()->buttonCameraSnap->click();
        QTRY_COMPARE_WITH_TIMEOUT(snaps.load(), 1, 10000);
        disconnect(keep);
        // Counters start again with the reopened camera, so a frame kept from
        // before the glitch counts far ahead of the live ones. A busy machine
        // only delays the snapshot: it is held to the frames shown by the
        // time it arrived, not to a fixed number after the click.
        const quint32 arrived = counter_of(w->camera_page()->latest_camera_frame());
        QVERIFY2(snapped >= shown && snapped <= std::max(shown, arrived) + 25,
                 qPrintable(QStringLiteral("shown %1, snapshot %2, shown when it arrived %3")
                                .arg(shown)
                                .arg(snapped.load())
                                .arg(arrived)));
    }

    // The "Видео" box lists the sizes the camera offers and shows the one its
    // frames have; the size chosen there is the size recorded, and the video
    // plays as long as it was recorded, at the largest and the smallest size.
    void video_size_chosen_is_recorded_in_real_time_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QSize>("size");
        QTest::newRow("largest") << 0 << QSize(1280, 960);
        QTest::newRow("smallest") << 2 << QSize(320, 240);
    }

    void video_size_chosen_is_recorded_in_real_time()
    {
        QFETCH(int, index);
        QFETCH(QSize, size);
        const auto text = [](const QSize &s) { return QStringLiteral("%1 x %2").arg(s.width()).arg(s.height()); };
        QComboBox *box = w->camera_page()->camera_panel()->get_comboBoxVideoResolution();
        QTRY_COMPARE_WITH_TIMEOUT(box->count(), 3, 20000);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QCOMPARE(items, (QStringList{QStringLiteral("1280 x 960"), QStringLiteral("640 x 480"), QStringLiteral("320 x 240")}));
        // The box shows the size in use.
        QTRY_COMPARE_WITH_TIMEOUT(box->currentText(), text(w->camera_page()->latest_camera_frame().size()), 10000);

        box->setCurrentIndex(index);
        QTRY_COMPARE_WITH_TIMEOUT(w->camera_page()->latest_camera_frame().size(), size, 10000);
        QCOMPARE(box->currentText(), text(size));

        w->camera_page()->set_video_target_chooser([](QWidget *, const QString &) { return QString(); });
        DataPreviewItem *preview = nullptr;
        QObject receiver;
        QVERIFY(on_filed_video(w->camera_page(), &receiver,
                        [&](DataPreviewItem *item) { preview = item; }));
        const int before = w->media_gallery().recent_media_model()->rowCount();
        QElapsedTimer wall;
        w->form()->buttonVideoGrab->click();
        wall.start();
        QVERIFY(w->camera_page()->is_recording());
        QTest::qWait(3000);
        w->form()->buttonVideoGrab->click();
        const double recorded = wall.nsecsElapsed() / 1e9;
        QTRY_VERIFY_WITH_TIMEOUT(preview, 30000);
        cv::VideoCapture capture(preview->file_path.toStdString(), cv::CAP_FFMPEG);
        QVERIFY(capture.isOpened());
        QCOMPARE(int(capture.get(cv::CAP_PROP_FRAME_WIDTH)), size.width());
        QCOMPARE(int(capture.get(cv::CAP_PROP_FRAME_HEIGHT)), size.height());
        const double played = capture.get(cv::CAP_PROP_FRAME_COUNT) / capture.get(cv::CAP_PROP_FPS);
        QVERIFY2(qAbs(played - recorded) <= 0.05 * recorded,
                 qPrintable(QStringLiteral("played %1 s of %2 s recorded").arg(played).arg(recorded)));
        // The gallery files it once the database has stored it (an earlier
        // row's late answer may be filed meanwhile, so look for this one).
        const QString video_path = preview->file_path;
        const auto filed = [&] {
            const QAbstractItemModel *model = w->media_gallery().recent_media_model();
            for (int row = 0; row < model->rowCount(); ++row) {
                const DataPreviewItem *item = media_item_lookup::item_at(model->index(row, 0), false);
                if (item && item->file_path == video_path)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(filed(), 20000);
        QVERIFY(w->media_gallery().recent_media_model()->rowCount() > before);
    }
};

QTEST_MAIN(TestCameraPageEndToEnd)
#include "test_camera_page_e2e.moc"
