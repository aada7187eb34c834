// Navigation of the logged-in main window: the seven tabs, the camera full
// screen and the light box with the monitor brightness, the caption title by
// camera kind, the patient screen, drive notices and the orderly power-off.
// The desktop services are fakes; the database is the suite's cluster.

#include "admin_window_fixture.h"
#include "pg_window_setup.h"

#include "camera.h"
#include "camera_page.h"
#include "clicked_graphics_view.h"
#include "data_preview_item.h"
#include "frameless_window_manager.h"
#include "media_gallery.h"
#include "negatoscope_page.h"
#include "page_manager.h"
#include "ribbon_tab_bar.h"
#include "ui_mainwindow.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QGraphicsView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <QtTest>
#include <functional>
#include <memory>

// Operates one logged-in window through its widgets, signals and public methods and compares the
// visible layout, the caption and the calls logged by the fake platform. The window is opened once
// in initTestCase() and shared by all tests, so init() brings it back from full screen to the
// camera page before each one. The tests that read the platform's log first clear or reset the
// part they use, as it carries over from earlier tests. Qt Test runs the slots in declaration
// order, and the power-off test must stay last because it ends the window's threads.
class TestMainWindowNavigation : public QObject, private AdminWindowFixture
{
    Q_OBJECT

private:

    // The camera view is moved between the normal and the full-screen holder, so its place is
    // found by climbing its parents. Any depth below the holder counts; the view itself does not.
    bool camera_view_in(QWidget *holder) const
    {
        for (QWidget *p = w->camera_page()->camera_view()->parentWidget(); p; p = p->parentWidget()) {
            if (p == holder)
                return true;
        }
        return false;
    }

    void back_to_camera_page()
    {
        // Full screen is left first, as it hides the pages and may hold the camera view or the
        // light box; only then is the camera page chosen.
        w->exit_fullscreen();
        w->page_manager()->setCurrentPage(0);
        // Objects released with deleteLater() go only when their event is delivered. Delivering it
        // here keeps the leftovers of one test out of the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        if (!test_pg::available())
            QSKIP("no PostgreSQL test cluster (run through ctest)");
        // Comes after the skip, so without a cluster no window is opened and w stays null.
        open_admin_window();
        QVERIFY(w->is_logged_in());
        // No camera has connected yet: the caption names the program.
        QCOMPARE(w->caption_title(), QStringLiteral("Orvanta"));
    }

    void cleanupTestCase()
    {
        // After a full run the window handed over here has already had its threads ended by the
        // power-off test.
        close_admin_window();
    }

    void init()
    {
        // There may be no window, for instance when opening it failed; then there is nothing to
        // bring back.
        if (w)
            back_to_camera_page();
    }

    void seven_tabs_each_show_their_page()
    {
        RibbonTabBar *bar = w->page_manager()->tabBar();
        QCOMPARE(bar->count(), 7);
        // The captions are compared exactly, including the two blanks on either side of the last
        // three.
        const QStringList captions{"Камера", "Пациенты", "Фото", "Атлас", "  Сравнение  ", "  Негатоскоп  ", "  Носитель  "};
        const QStringList pages{"pageCamera", "pagePatients", "pagePhoto", "pageAtlas", "pageCompare", "pageNegotoscope", "pageUsb"};
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(bar->caption(i), captions.at(i));
            // Choosing the light box hides the pages, goes to full screen and sets the monitor
            // brightness, so it does not fit this loop. Its caption has been compared by now.
            if (i == 5)
                continue; // the light box, below
            w->page_manager()->setCurrentPage(i);
            QCOMPARE(ui()->widgetPages->currentWidget()->objectName(), pages.at(i));
            QCOMPARE(w->page_manager()->currentPage(), i);
        }
        // The two buttons together are as wide as their panel: for a tab width of 100 they take
        // 104 each, and the panel 2 * 100 + 8 = 208.
        const int tab = w->page_manager()->pageTabWidth();
        QCOMPARE(ui()->buttonRef->width(), tab + 4);
        QCOMPARE(ui()->buttonSettings->width(), tab + 4);
        QCOMPARE(ui()->widgetSettings->width(), 2 * tab + 8);
    }

    void tabs_and_caption_buttons_are_named_for_assistive_technology()
    {
        // What a screen reader sees: the accessible tree of the window, the
        // same interfaces Qt's AT-SPI bridge publishes on the bus.
        QMultiMap<QAccessible::Role, QString> named;
        // A std::function, because the lambda has to call itself. The depth limit of 40 ends the
        // walk even if the tree led back into itself, and null children are passed over.
        std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
            if (!node || depth > 40)
                return;
            named.insert(node->role(), node->text(QAccessible::Name));
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), depth + 1);
        };
        walk(QAccessible::queryAccessibleInterface(w.get()), 0);

        // Many elements share a role, hence the multimap; values() returns all names under it.
        // When one is missing, the failure message lists those that were found.
        const QStringList tabs = named.values(QAccessible::PageTab);
        for (const QString caption : {"Камера", "Пациенты", "Фото", "Атлас", "  Сравнение  ", "  Негатоскоп  ", "  Носитель  "})
            QVERIFY2(tabs.contains(caption), qPrintable(tabs.join('|')));
        const QStringList buttons = named.values(QAccessible::Button);
        for (const QString name : {"Свернуть", "Развернуть", "Закрыть"})
            QVERIFY2(buttons.contains(name), qPrintable(buttons.join('|')));
    }

    void camera_full_screen_and_back()
    {
        ui()->buttonCameraFullScreen->click();
        QVERIFY(w->is_camera_fullscreen());
        QVERIFY(ui()->widgetPages->isHidden());
        QVERIFY(ui()->widgetTabbar->isHidden());
        QVERIFY(ui()->widgetSettings->isHidden());
        QVERIFY(!ui()->widgetFullscreen->isHidden());
        // The live view itself is moved into the full-screen holder, so there is one camera view
        // in both modes.
        QVERIFY(camera_view_in(ui()->widgetFullscreen));
        QVERIFY(w->frame_manager()->isFullScreen());
        // A QPointer turns null when its object is deleted, which is how the disposal of this list
        // is noticed further down.
        QPointer<QTreeView> first_list = w->fullscreen_list();
        QVERIFY(first_list);
        // The button may appear only after events have been handled, so the check is retried for a
        // while instead of being made once.
        QTRY_VERIFY(!w->camera_page()->floating_snap_button()->isHidden());
        // A 50 by 50 button, 20 pixels from the left and from the bottom: in a view 600 high its
        // top is at 530 and it ends at 580.
        QCOMPARE(w->camera_page()->floating_snap_button()->geometry(),
                 QRect(20, w->camera_page()->camera_view()->height() - 70, 50, 50));

        // Escape (and a second click) lead back.
        w->exit_fullscreen();
        QVERIFY(!w->is_camera_fullscreen());
        QVERIFY(camera_view_in(ui()->widgetNormalScreen));
        QVERIFY(w->camera_page()->floating_snap_button()->isHidden());
        QVERIFY(ui()->widgetFullscreen->isHidden());
        QVERIFY(!ui()->widgetPages->isHidden());
        QVERIFY(!w->frame_manager()->isFullScreen());

        // Each entry makes a new list; the earlier one is disposed of.
        ui()->buttonCameraFullScreen->click();
        QVERIFY(w->fullscreen_list());
        QVERIFY(w->fullscreen_list() != first_list.data());
        // Without this the old list could still be waiting for its deferred deletion, as the test
        // does not return to the event loop here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first_list);
        // The same button leaves full screen when it is already on.
        ui()->buttonCameraFullScreen->click();
        QVERIFY(!w->is_camera_fullscreen());
        QVERIFY(camera_view_in(ui()->widgetNormalScreen));
    }

    void full_screen_list_shows_the_chosen_item()
    {
        // A picture of this session, kept on disk (no database read).
        QTemporaryDir dir;
        // The picture lies in a temporary directory that vanishes at the end of the test, so the
        // item pointing to it must be out of the model by then.
        const QString file = dir.filePath(QStringLiteral("side.png"));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(file));
        auto *item = new DataPreviewItem(QStringLiteral("side list"), QDateTime::currentDateTime(), media_picture, true);
        item->file_path = file;
        item->setIcon(QIcon(QPixmap::fromImage(picture))); // lists show only items with a tile
        // The model takes ownership of the item. The raw pointer stays valid for the comparisons
        // below until the row is removed.
        w->media_gallery().recent_media_model()->appendRow(item);

        ui()->buttonCameraFullScreen->click();
        QTreeView *list = w->fullscreen_list();
        QVERIFY(list && list->model());
        QModelIndex shown;
        // The row is looked up by its text in the list's own model, because an index belongs to
        // one model and the row number in the gallery's model need not be the same here.
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (list->model()->index(row, 0).data().toString() == QStringLiteral("side list"))
                shown = list->model()->index(row, 0);
        }
        QVERIFY(shown.isValid());
        // Making the row current is enough to select it; no click is needed. The gallery's current
        // item follows at once, while the name label is given time to catch up.
        list->setCurrentIndex(shown);
        QCOMPARE(w->media_gallery().current_item.data(), item);
        QTRY_COMPARE(ui()->labelGalleryImageName->text(), QStringLiteral("side list"));
        ui()->buttonCameraFullScreen->click();
        QVERIFY(!w->is_camera_fullscreen());
        // Removing the row also deletes the item, so the pointer must not be used after this. The
        // shared gallery is left without it for the following tests.
        w->media_gallery().recent_media_model()->removeRow(item->row());
    }

    void double_click_switches_only_with_the_left_button()
    {
        clickedGraphicsView *view = w->camera_page()->camera_view();
        QMouseEvent right(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        // The signal is emitted directly, so no real mouse input or window focus is needed. The
        // event lives on the stack and is valid only while the handlers run.
        emit view->graphicsViewDoubleClickEvent(&right, view);
        QVERIFY(!w->is_camera_fullscreen());
        QMouseEvent left(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        emit view->graphicsViewDoubleClickEvent(&left, view);
        QVERIFY(w->is_camera_fullscreen());
        // The same left double click acts as a switch: the first enters full screen, the second
        // leaves it.
        emit view->graphicsViewDoubleClickEvent(&left, view);
        QVERIFY(!w->is_camera_fullscreen());
    }

    void light_box_restores_the_brightness_data()
    {
        // Each row is one way to leave the light box, and all must give back the brightness found
        // on entry.
        QTest::addColumn<QString>("way_out");
        QTest::newRow("escape") << "escape";
        QTest::newRow("close button") << "close button";
        QTest::newRow("another page") << "another page";
    }

    void light_box_restores_the_brightness()
    {
        QFETCH(QString, way_out);
        // A starting level other than 100 lets the restored value be told from the raised one. The
        // record of sets is cleared because earlier rows and tests add to it.
        platform.log.brightness = 40;
        platform.log.brightness_sets.clear();
        w->page_manager()->setCurrentPage(5);
        QCOMPARE(platform.log.brightness, 100);
        QVERIFY(ui()->widgetPages->isHidden());
        QVERIFY(!ui()->widgetFullscreen->isHidden());
        // The white image is moved out of its page into the full-screen holder and must return to
        // the page on the way back.
        QCOMPARE(ui()->viewNegatoscopeWhiteImage->parentWidget(), ui()->widgetFullscreen);
        QVERIFY(!w->negatoscope_page()->negatoscope_close_button()->isHidden());
        QVERIFY(w->frame_manager()->isFullScreen());

        if (way_out == QLatin1String("escape"))
            w->exit_fullscreen();
        else if (way_out == QLatin1String("close button"))
            w->negatoscope_page()->negatoscope_close_button()->click();
        else
            w->page_manager()->setCurrentPage(2);

        QCOMPARE(platform.log.brightness, 40);
        // Exactly two sets, in this order: up to 100 on entry, back to the 40 read before. A
        // repeated set would show here even if the final level were right.
        QCOMPARE(platform.log.brightness_sets, (QList<int>{100, 40}));
        // Escape and the close button lead to the camera page; choosing another page leaves that
        // page current, so the checks for page 0 do not apply to it.
        if (way_out != QLatin1String("another page")) {
            QCOMPARE(w->page_manager()->currentPage(), 0);
            QVERIFY(ui()->widgetFullscreen->isHidden());
            QVERIFY(!ui()->widgetPages->isHidden());
            QVERIFY(w->negatoscope_page()->negatoscope_close_button()->isHidden());
            QVERIFY(camera_view_in(ui()->widgetNormalScreen));
            QCOMPARE(ui()->viewNegatoscopeWhiteImage->parentWidget(), ui()->pageNegotoscope);
            QVERIFY(!w->frame_manager()->isFullScreen());
        }
        // Once given back, the brightness is not set again.
        w->exit_fullscreen();
        QCOMPARE(platform.log.brightness_sets.size(), 2);
    }

    void unreadable_brightness_is_left_alone()
    {
        // When the current level cannot be read there is nothing to give back later, so the light
        // box must not raise it either. It still opens and closes as usual.
        platform.log.brightness_readable = false;
        platform.log.brightness_sets.clear();
        w->page_manager()->setCurrentPage(5);
        w->exit_fullscreen();
        // Set back before the checks, since a failing one returns at once and would leave the
        // shared platform unreadable for later tests.
        platform.log.brightness_readable = true;
        QVERIFY(platform.log.brightness_sets.isEmpty());
        QCOMPARE(w->page_manager()->currentPage(), 0);
    }

    void title_by_camera_kind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        // Kinds 0 to 9 have names of their own; 10 lies just past them and must give the fallback
        // name.
        QTest::newRow("none") << 0 << "No Camera";
        QTest::newRow("toupcam") << 1 << "ToupCam";
        QTest::newRow("zenit") << 2 << "Zenit Camera";
        QTest::newRow("wireless") << 3 << "Wireless Digital Microscope";
        QTest::newRow("digital") << 4 << "Digital Miscroscope";
        QTest::newRow("otoscope") << 5 << "Otoscope";
        QTest::newRow("uvcsam") << 6 << "UVCSAM";
        QTest::newRow("scmcam") << 7 << "SCMCAM";
        QTest::newRow("hdmi") << 8 << "HDMI";
        QTest::newRow("sg") << 9 << "UVCCamera";
        QTest::newRow("out of range") << 10 << "Unknown Camera";
    }

    void title_by_camera_kind()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        // With true the title is set although no camera is connected: kind 8 gives the program
        // name, the connecting text and "HDMI".
        w->set_windowManagerTitle(static_cast<camera_type>(kind), true);
        QCOMPARE(w->caption_title(), QStringLiteral("Orvanta - подключение к ") + name);
        // Without a connected camera a plain request changes nothing.
        QVERIFY(!w->camera_worker()->isConnected());
        w->set_windowManagerTitle(static_cast<camera_type>(kind), false);
        QCOMPARE(w->caption_title(), QStringLiteral("Orvanta - подключение к ") + name);
    }

    void title_follows_the_camera_worker()
    {
        QSignalSpy spy(w->camera_worker(), &camera::cameraForTitle);
        // Emitted from the test's thread on the worker's behalf, so no device is needed. The title
        // is awaited, which also allows for a queued delivery to the window.
        emit w->camera_worker()->cameraForTitle(camera_hdmi, true);
        QTRY_COMPARE(w->caption_title(), QStringLiteral("Orvanta - подключение к HDMI"));
    }

    void patient_screen_toggles()
    {
        platform.log.patient_screen_requests.clear();
        // The button's slot is called directly, twice. The window's own flag and the requests
        // reaching the platform are both compared, so the two cannot drift apart unnoticed.
        w->on_buttonPatientScreen_clicked();
        QVERIFY(w->is_patient_screen_on());
        w->on_buttonPatientScreen_clicked();
        QVERIFY(!w->is_patient_screen_on());
        QCOMPARE(platform.log.patient_screen_requests, (QList<bool>{true, false}));
    }

    void each_volume_change_is_announced()
    {
        QSignalSpy spy(w.get(), &MainWindow::usbDrivePlugUnplug);
        platform.watcher()->mount(QStringLiteral("/media/card/a"));
        platform.watcher()->mount(QStringLiteral("/media/card/b"));
        platform.watcher()->remove(QStringLiteral("/media/card/a"));
        // Two mounts and one removal make three signals: changes that follow each other directly
        // are not merged, and a removal counts like a mount.
        QCOMPARE(spy.count(), 3);
    }

    // Last: the window is of no further use after it.
    void power_off_saves_and_drains_first()
    {
        // Deleted first, so that finding the file at the end proves the power-off saved it.
        QFile::remove(menu_settings_file_path());
        // Writes queued to the database worker before the power-off are done.
        QStringList done;
        // The list is filled in the database thread, hence the lock. The jobs hold references to
        // these locals, so the thread must have finished before the test returns.
        QMutex lock;
        for (int i = 0; i < 3; ++i) {
            // With the worker as context and a queued connection, the jobs run one after another
            // in the database thread. At 50 ms each, about 150 ms of work is still ahead when the
            // power-off begins, so ending the thread without draining its queue would lose
            // entries.
            QMetaObject::invokeMethod(
                w->database_worker(),
                [&done, &lock, i] {
                    QThread::msleep(50);
                    QMutexLocker l(&lock);
                    done << QString::number(i);
                },
                Qt::QueuedConnection);
        }
        platform.log.power_off_requests = 0;
        w->systemShutDown();
        QCOMPARE(platform.log.power_off_requests, 1);
        // Checked right after the call without waiting: systemShutDown() must itself wait for the
        // three threads before it returns.
        QVERIFY(w->database_thread()->isFinished());
        QVERIFY(w->camera_thread()->isFinished());
        QVERIFY(w->voice_thread()->isFinished());
        // All three jobs ran, in the order they were queued. Reading without the lock is fine
        // here, because the writing thread has finished.
        QCOMPARE(done, (QStringList{"0", "1", "2"}));
        QVERIFY(QFile::exists(menu_settings_file_path()));
        QVERIFY(presenter->messages.isEmpty());
    }
};

QTEST_MAIN(TestMainWindowNavigation)
#include "test_mainwindow_navigation.moc"
