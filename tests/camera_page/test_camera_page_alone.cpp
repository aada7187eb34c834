// The camera page built on its own from the window's form: no window, no
// database, no by-name wiring of the form. Each of the page's form controls
// reaches the worker through the page's own connections, exactly once, and
// the press-and-hold buttons drive the hold state the page is given.

#include "fake_camera_worker.h"

#include "camera_page.h"
#include "ordered_worker.h"
#include "ui_mainwindow.h"

#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include <functional>

using FormAction = std::function<void(Ui::MainWindow &)>;
// Lets a FormAction travel through the test table, which stores its cells as QVariant.
Q_DECLARE_METATYPE(FormAction)

class TestCameraPageAlone : public QObject
{
    Q_OBJECT

private:
    QWidget host;
    Ui::MainWindow ui;
    // The test connects nothing to this timer's timeout; it looks only at whether the timer runs
    // and makes the step itself.
    QTimer hold_timer;
    int hold_step = 100;
    int hold_action = 0;
    // Read through the lambda given to set_page_shown(), so a test can change the answer after the
    // page is built.
    bool page_shown = true;
    CameraPage *page = nullptr;
    FakeCameraWorker fake;

private slots:
    void initTestCase()
    {
        // The form's widgets must exist before the page is built, because the page is given a
        // pointer to the form.
        ui.setupUi(&host);
        auto *pictures = new OrderedWorker(QStringLiteral("pictures"), &host);
        // The hold state carries pointers to this object's own members, so what the page writes on
        // a press can be read here directly.
        page = new CameraPage(&ui, &host, pictures, PaneHoldState{&hold_timer, &hold_step, &hold_action, nullptr});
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
        // Comes last, so that calls recorded during earlier rows or this preparation do not enter
        // the row's totals.
        fake.forget_calls();
    }

    void form_controls_reach_the_worker_once_data()
    {
        QTest::addColumn<FormAction>("action");
        QTest::addColumn<QStringList>("requests");
        using U = Ui::MainWindow;
        // The FormAction parameter turns each lambda into the column's exact type; a bare lambda
        // streamed into the row would not match it.
        const auto row = [](const char *name, FormAction action, const QStringList &requests) {
            QTest::newRow(name) << action << requests;
        };
        row("snapshot", [](U &form) { form.buttonCameraSnap->click(); }, {"make_snap"});
        row("freeze", [](U &form) { form.buttonCameraFreeze->click(); }, {"change_cam_is_freeze_value"});
        // The one row that expects two requests from a single click, so its total must be 2.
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
                // A slider signals only a real change of value. At its minimum it jumps to the
                // maximum, and from anywhere else to the minimum, so the value changes wherever it
                // stood.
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
        // Together with the checks above this rules out extra requests: each listed one came once,
        // so a larger total means that something not listed was called too.
        QCOMPARE(fake.total_calls(), requests.size());
    }

    void snapshot_and_freeze_only_while_the_page_is_shown()
    {
        // Both buttons are still clicked, so the zero below shows that the page itself holds the
        // requests back; init() sets the flag again for the next test.
        page_shown = false;
        ui.buttonCameraSnap->click();
        ui.buttonCameraFreeze->click();
        QCOMPARE(fake.total_calls(), 0);
    }

    // The rows store pointers to the form's buttons, which is possible because initTestCase() has
    // run before the table is filled. The zoom buttons expect a step of 1001 and the move buttons
    // 100.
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
        // Clears what the previous row left, so an expected step can only come from this press.
        hold_step = 0;
        hold_action = 0;
        // Emitting pressed() alone does not produce clicked(), so the click's own request stays
        // out of the count below.
        emit button->pressed();
        QVERIFY(hold_timer.isActive());
        QCOMPARE(hold_action, action);
        QCOMPARE(hold_step, step);
        // One tick of the window's timer repeats the held button's step.
        page->step_held_camera_button();
        // No event loop runs between press and release, so the timer cannot fire in between and
        // the single call comes from the explicit step above.
        QCOMPARE(fake.total_calls(), 1);
        emit button->released();
        QVERIFY(!hold_timer.isActive());
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestCameraPageAlone)
#include "test_camera_page_alone.moc"
