// The main road end to end: the signed-in window with the simulated ToupTek
// camera (ORVANTA_SIMULATED_CAMERA=touptek) through the real camera worker,
// the live pattern with a frame rate, a snapshot (from its button and from
// its key) stored by the database worker with the camera's text as its
// description and filed in the gallery. With ORVANTA_SCREENSHOT_DIR set it
// leaves pictures of the camera page with the side panel closed and open
// there.

#include "admin_window_fixture.h"
#include "pg_window_setup.h"

#include "clicked_graphics_view.h"
#include "database.h"
#include "globals.h"
#include "ini_file.h"
#include "slider_camera.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QShortcut>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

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
        QTRY_VERIFY_WITH_TIMEOUT(!w->latest_camera_frame().isNull(), 20000);
        QCOMPARE(w->camera_panel()->get_comboBoxCurrentCamera()->count(), 1);
        QVERIFY(w->form()->widgetNormalScreen->isVisible());
        QVERIFY(!w->form()->widgetCameraMessage->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(w->camera_panel()->get_labelCamera1Status()->text().startsWith(
                                     QStringLiteral("Скорость (к/c) = ")),
                                 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->camera_panel()->get_labelCamera1Status()->text().endsWith(QStringLiteral("= 0")),
                                 5000);
        // The pattern is not one flat colour.
        const QImage frame = w->latest_camera_frame();
        QVERIFY(frame.pixel(10, 10) != frame.pixel(frame.width() / 2, frame.height() / 2)
                || frame.pixel(10, 10) != frame.pixel(frame.width() - 10, frame.height() - 10));
        screenshot(QStringLiteral("camera_page_panel_closed.png"));
        w->camera_panel()->on_rightSlidingButton_release();
        QTRY_COMPARE(w->camera_panel()->width(), 337);
        QTest::qWait(300);
        screenshot(QStringLiteral("camera_page_panel_open.png"));
        w->camera_panel()->on_rightSlidingButton_release();
        QTRY_COMPARE(w->camera_panel()->width(), 36);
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
        auto keep = connect(w.get(), &MainWindow::saving_img_to_db, this,
                            [&](DataPreviewItem *, QImage *, QString text, bool, bool) { description = text; });
        const int before = w->recent_media()->rowCount();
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
        QTRY_VERIFY_WITH_TIMEOUT(w->recent_media()->rowCount() == before + 1, 20000);
        disconnect(keep);
        QVERIFY(!description.isEmpty());
        auto *item = static_cast<DataPreviewItem *>(w->recent_media()->item(w->recent_media()->rowCount() - 1));
        QVERIFY(item->stored_in_db);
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
};

QTEST_MAIN(TestCameraPageEndToEnd)
#include "test_camera_page_e2e.moc"
