// The two picture panes of the atlas and comparison pages as one pair: each
// pane's key actions click that pane's own button and no other, fitting
// both is one action, and a held button's repeat steps only the held side.

#include "hold_repeat.h"
#include "pane_pair.h"

#include "key_dispatch.h"

#include <QAction>
#include <QGraphicsView>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// The comparison page's actions, as any pair's.
using A = KeyDispatch::Action;
// The fields are filled by position, so the entries must follow the declaration order of
// PaneKeyActions. Both the pair's registration and the keys the tests press read these constants:
// what is checked is that a field reaches its button, not which action was put in the field.
const PaneKeyActions left_actions{A::zoom_in_cmpImage1,   A::zoom_out_cmpImage1,   A::move_up_cmpImage1,
                                  A::move_down_cmpImage1, A::move_left_cmpImage1, A::move_right_cmpImage1,
                                  A::green_filter_on_cmpImage1};
const PaneKeyActions right_actions{A::zoom_in_cmpImage2,   A::zoom_out_cmpImage2,   A::move_up_cmpImage2,
                                   A::move_down_cmpImage2, A::move_left_cmpImage2, A::move_right_cmpImage2,
                                   A::green_filter_on_cmpImage2};

// One pane's widgets in the window of the test, its list with a current
// entry (the zoom keys act only then).
struct PaneForm
{
    // Owns the pane and its scene; the first member, so the last to go.
    QObject owner;
    // The view, the list and the buttons are children of the test's window, not of this struct.
    // They outlive it and are deleted by cleanup().
    QGraphicsView *view;
    QListView *list;
    QStandardItemModel entries;
    QToolButton *buttons[7]; // zoom in, zoom out, up, down, left, right, green
    // The pane and the pair both get the address of this flag, so the struct must not move while
    // they live; the tests keep it behind a unique_ptr.
    bool held = false;
    ImageViewerPane *pane = nullptr;

    // The window must already have a layout, as the widgets are added to it at once; init()
    // installs one first.
    PaneForm(QWidget *window, HoldRepeat *repeat)
    {
        auto *layout = window->layout();
        view = new QGraphicsView(window);
        list = new QListView(window);
        layout->addWidget(view);
        layout->addWidget(list);
        entries.appendRow(new QStandardItem(QStringLiteral("picture")));
        list->setModel(&entries);
        // The list is handed over below as the pane's gate. Without a current entry the zoom keys
        // would do nothing and their rows would fail.
        list->setCurrentIndex(entries.index(0, 0));
        auto *toolbar = new QWidget(window);
        layout->addWidget(toolbar);
        for (QToolButton *&button : buttons)
            button = new QToolButton(toolbar);
        buttons[6]->setCheckable(true);
        ImageViewerPaneWidgets widgets;
        widgets.view = view;
        widgets.zoom_in = buttons[0];
        widgets.zoom_out = buttons[1];
        widgets.move_up = buttons[2];
        widgets.move_down = buttons[3];
        widgets.move_left = buttons[4];
        widgets.move_right = buttons[5];
        widgets.filter_green = buttons[6];
        // No key of the tests acts on the scale button, so it stays out of the array, whose seven
        // places match the seven actions of a side.
        widgets.scale = new QToolButton(toolbar);
        widgets.toolbar = toolbar;
        widgets.gate = list;
        pane = new ImageViewerPane(widgets, PaneHoldState{repeat, &held}, ImageViewerPaneOptions{},
                                   &owner);
    }
};

// Same order as PaneForm::buttons, so one index picks both a key's action and the button it must
// click: index 3 is move_down and buttons[3].
QList<A> in_button_order(const PaneKeyActions &ids)
{
    return {ids.zoom_in, ids.zoom_out, ids.move_up, ids.move_down, ids.move_left, ids.move_right, ids.green_filter};
}

} // namespace

// Each test gets two new forms and a new pair in the one window, while the window, the hold timer
// and the key dispatch last for the whole run. Members go in reverse order, so the pair would go
// before the forms, and the forms before the HoldRepeat they point to.
class TestPanePair : public QObject
{
    Q_OBJECT

    QWidget window;
    HoldRepeat hold_repeat;
    std::unique_ptr<PaneForm> left;
    std::unique_ptr<PaneForm> right;
    std::unique_ptr<PanePair> pair;
    KeyDispatch keys;

private slots:
    // The order matters: the layout before the forms that fill it, both panes before the pair that
    // joins them, and the key actions last, as they need the pair.
    void init()
    {
        new QVBoxLayout(&window);
        left = std::make_unique<PaneForm>(&window, &hold_repeat);
        right = std::make_unique<PaneForm>(&window, &hold_repeat);
        window.resize(300, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The pair gets the same flags the panes were built with, so a test that sets
        // PaneForm::held is seen by both.
        const auto hold = [this](bool *held) { return PaneHoldState{&hold_repeat, held}; };
        pair = std::make_unique<PanePair>(left->pane, hold(&left->held), right->pane, hold(&right->held));
        pair->register_key_actions(keys, left_actions, right_actions, A::cmpImage1_cmpImage2_inbounds);
    }

    // Taken down from the user to the used: the pair points to the panes, and the panes to widgets
    // of the window, so the widgets go last.
    void cleanup()
    {
        pair.reset();
        left.reset();
        right.reset();
        // A widget that still has a layout does not accept another, so the next init() could not
        // install its own.
        delete window.layout();
        // Direct children only: deleting a toolbar deletes its buttons too, and a recursive list
        // would still hold those and delete them twice.
        qDeleteAll(window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
        window.hide();
    }

    // Seven buttons on two sides give fourteen rows, each named after its key action, so a failure
    // names the key.
    void each_key_clicks_its_own_panes_button_data()
    {
        QTest::addColumn<bool>("on_left");
        QTest::addColumn<int>("button");
        for (int button = 0; button < 7; ++button) {
            QTest::addRow("left %s", KeyDispatch::name(in_button_order(left_actions).at(button))) << true << button;
            QTest::addRow("right %s", KeyDispatch::name(in_button_order(right_actions).at(button))) << false << button;
        }
    }

    void each_key_clicks_its_own_panes_button()
    {
        QFETCH(bool, on_left);
        QFETCH(int, button);
        PaneForm &own = on_left ? *left : *right;
        PaneForm &other = on_left ? *right : *left;
        QSignalSpy own_clicks(own.buttons[button], &QAbstractButton::clicked);
        QSignalSpy other_clicks(other.buttons[button], &QAbstractButton::clicked);
        QVERIFY(keys.run(in_button_order(on_left ? left_actions : right_actions).at(button)));
        // The click is animated and comes from the event loop after run() has returned, so it is
        // waited for rather than compared at once.
        QTRY_COMPARE(own_clicks.count(), 1);
        QTest::qWait(150); // longer than the animated click
        QCOMPARE(other_clicks.count(), 0);
    }

    void fitting_both_is_one_action()
    {
        // Wider than the 300 pixels the window is given, so fitted and 100 % are different scales.
        QImage picture(400, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkRed);
        left->pane->show_picture(picture);
        right->pane->show_picture(picture);
        left->pane->scale_100();
        right->pane->scale_100();
        // Both panes must have left the fitted state first, or the checks after the key would pass
        // without it doing anything.
        QVERIFY(!left->pane->fit_action()->isChecked() && !right->pane->fit_action()->isChecked());
        QVERIFY(keys.run(A::cmpImage1_cmpImage2_inbounds));
        for (const PaneForm *form : {left.get(), right.get()}) {
            QVERIFY(form->pane->fit_action()->isChecked());
            QVERIFY(!form->buttons[1]->isEnabled()); // a fitted picture can only be zoomed in
        }
    }

    void repeat_steps_only_the_held_side_data()
    {
        QTest::addColumn<bool>("left_held");
        QTest::addColumn<bool>("right_held");
        QTest::newRow("left") << true << false;
        QTest::newRow("right") << false << true;
        QTest::newRow("neither") << false << false;
    }

    // The flags are set directly, with no button pressed, and one step is asked of the pair by
    // hand, so no timer takes part. The row with neither side held shows that a step with nothing
    // held moves nothing.
    void repeat_steps_only_the_held_side()
    {
        QFETCH(bool, left_held);
        QFETCH(bool, right_held);
        left->held = left_held;
        right->held = right_held;
        QSignalSpy left_steps(left->pane, &ImageViewerPane::stepped);
        QSignalSpy right_steps(right->pane, &ImageViewerPane::stepped);
        // The 40 must come out unchanged as the second argument of stepped() on the held side.
        pair->step_held(ImageViewerPane::hold_zoom_in, 40);
        QCOMPARE(left_steps.count(), left_held ? 1 : 0);
        QCOMPARE(right_steps.count(), right_held ? 1 : 0);
        if (left_held)
            QCOMPARE(left_steps.first().at(1).toInt(), 40);
    }
};

QTEST_MAIN(TestPanePair)
#include "test_pane_pair.moc"
