/*
 * Checks a zoom helper attached to a QGraphicsView, and a scene and view pair that emit signals
 * for clicks, using real widgets and synthetic events. For the zoom tests a fresh view, scene and
 * helper are built before each data row, and the numbers in the tables rest on that fixed
 * geometry. A zoom request adds to a step count and starts a QTimeLine; the tests then set the
 * time of that line by hand, so results don't depend on the clock. Limit and pan tests compare the
 * visible scene rectangle and the emitted limit signals with worked values. The click tests use
 * their own fixture, in which signals and item handlers write to one shared log, so that the order
 * of delivery can be compared.
 */
#include "clicked_graphics_scene.h"
#include "clicked_graphics_view.h"
#include "zoomed_graphics_view.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimeLine>
#include <QtTest>
#include <memory>

namespace {

// Records whether an event got past the filters installed after it.
class PassSpy : public QObject
{
public:
    // The object lives as long as the test class, so init() sets this back to 0 before each test.
    int wheels = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel)
            ++wheels;
        // Returning false lets the event go on to the viewport, so counting does not change what
        // is being tested.
        return false;
    }
};

// Sends a plain vertical wheel turn to the viewport.
void turn_wheel(QWidget *viewport, int delta)
{
    // The middle of the viewport, in its own coordinates; the global position below is derived
    // from the same point.
    const QPointF pos(viewport->width() / 2.0, viewport->height() / 2.0);
    // The pixel delta stays empty and the turn is given as an angle delta, where 120 is one notch.
    // The modifiers are read from the application, so call hold_modifiers() first if the turn
    // needs Ctrl.
    QWheelEvent event(pos, viewport->mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                      QApplication::keyboardModifiers(), Qt::NoScrollPhase, false);
    // sendEvent() delivers synchronously through the event filters, so callers can check the
    // outcome on the next line.
    QApplication::sendEvent(viewport, &event);
}

// Makes the application believe these modifiers are held now.
void hold_modifiers(QWidget *widget, Qt::KeyboardModifiers modifiers)
{
    // Just Ctrl is simulated. A key event carries the full modifier set, and Qt takes its
    // application-wide state from that, so releasing Ctrl with NoModifier also clears what an
    // earlier test left behind.
    if (modifiers & Qt::ControlModifier)
        QTest::keyPress(widget, Qt::Key_Control, modifiers);
    else
        QTest::keyRelease(widget, Qt::Key_Control, modifiers);
}

// Children are listed in order of creation, so first() is the oldest line and last() the newest. A
// finished line stays in the list until its deferred deletion is handled.
QList<QTimeLine *> time_lines(ZoomedGraphicsView *zoom)
{
    return zoom->findChildren<QTimeLine *>(QString(), Qt::FindDirectChildrenOnly);
}

// Plays one time line tick by tick, as its timer would.
int play(QTimeLine *line, int from_ms = ZoomedGraphicsView::animation_interval_ms,
         int until_ms = ZoomedGraphicsView::animation_duration_ms)
{
    // With the defaults of 20 and 350 ms the loop plays 20, 40, ... 340, which is 17 ticks, and
    // the end adds one more for 18. Starting at 40 gives 17.
    int ticks = 0;
    // The end is excluded here, so it is not played twice when it is a multiple of the interval.
    for (int t = from_ms; t < until_ms; t += ZoomedGraphicsView::animation_interval_ms) {
        line->setCurrentTime(t);
        ++ticks;
    }
    // The duration need not be a multiple of the interval, so the closing tick is set explicitly;
    // reaching it finishes the line. A smaller until_ms leaves the line unfinished.
    if (until_ms >= ZoomedGraphicsView::animation_duration_ms) {
        line->setCurrentTime(until_ms);
        ++ticks;
    }
    return ticks;
}

// Deferred deletions normally wait for the event loop, which these tests don't return to while
// playing ticks, so they are flushed by hand.
void release_finished_time_lines()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each data row, and
// takes the rows of a test from the slot of the same name ending in _data. State set in one row
// therefore doesn't reach the next, apart from pass and the application's modifiers, which init()
// resets.
class TestGraphicsViews : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void zoom_factor_data();
    void zoom_factor();
    void zoom_calls_schedule_steps_data();
    void zoom_calls_schedule_steps();
    void each_call_starts_a_time_line_of_350_ms();
    void wheel_data();
    void wheel();
    void small_wheel_turn_leaves_no_step_behind();
    void one_notch_plays_its_ticks_and_ends();
    void concurrent_time_lines_share_the_steps();
    void limited_zoom_in_stops_at_cap();
    void limited_zoom_out_fits_scene();
    void unlimited_zoom_has_no_bounds_and_no_signals();
    void limit_states_data();
    void limit_states();
    void limits_follow_a_resized_viewport();
    void pan_data();
    void pan();
    void pan_without_items_does_nothing();

    void clicked_view_double_click_before_standard_handling();
    void clicked_view_wheel_never_scrolls();
    void clicked_scene_signals_before_items();

private:
    // Factor 1 is scale 0.5 in the geometry built by init(), hence the halving. The relation holds
    // for a 400 x 300 viewport; after a resize the same transform gives another factor.
    void set_factor(qreal factor) { view->setTransform(QTransform::fromScale(factor / 2, factor / 2)); }

    // Owns the scene through the QObject parent, so resetting it in cleanup() leaves the raw
    // pointer to the scene dangling until the next init().
    std::unique_ptr<QGraphicsView> view;
    QGraphicsScene *scene = nullptr;
    ZoomedGraphicsView *zoom = nullptr;
    PassSpy pass;
};

// An 800 x 600 scene in a 400 x 300 viewport: scale 0.5 shows all of it
// (factor 1).
void TestGraphicsViews::init()
{
    view = std::make_unique<QGraphicsView>();
    scene = new QGraphicsScene(0, 0, 800, 600, view.get());
    scene->addRect(0, 0, 800, 600, QPen(Qt::NoPen), QBrush(Qt::gray));
    view->setScene(scene);
    // Without a frame and scroll bars the viewport is as large as the view. A bar that appeared
    // during a zoom would shrink it and shift every expected factor.
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->resize(400, 300);
    // Must come before the zoom helper is created: Qt calls the filter installed last first, so
    // this spy sees a wheel event only if the helper let it through.
    view->viewport()->installEventFilter(&pass);
    pass.wheels = 0;
    zoom = new ZoomedGraphicsView(view.get());
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QCOMPARE(view->viewport()->size(), QSize(400, 300));
    // Set after the viewport has its final size, which the factor depends on.
    set_factor(1);
    hold_modifiers(view.get(), Qt::NoModifier);
}

void TestGraphicsViews::cleanup()
{
    // Needs the widget as the target of the key event, so it has to come before the view is
    // destroyed.
    hold_modifiers(view.get(), Qt::NoModifier);
    view.reset();
}

void TestGraphicsViews::zoom_factor_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<float>("factor");
    QTest::newRow("whole scene fits") << 0.5 << 1.0f;
    // At scale 1 the viewport shows 400 x 300 of 800 x 600: half of each side, so factor 2.
    QTest::newRow("natural size shows a quarter") << 1.0 << 2.0f;
    QTest::newRow("zoomed in") << 2.125 << 4.25f;
    // Wider than the scene: the heights decide.
    QTest::newRow("zoomed far out") << 0.2 << 0.4f;
}

void TestGraphicsViews::zoom_factor()
{
    QFETCH(qreal, scale);
    QFETCH(float, factor);
    view->setTransform(QTransform::fromScale(scale, scale));
    QVERIFY2(qAbs(zoom->zoom_factor() - factor) < 0.01f, qPrintable(QString::number(zoom->zoom_factor())));
}

void TestGraphicsViews::zoom_calls_schedule_steps_data()
{
    QTest::addColumn<int>("pending");
    QTest::addColumn<bool>("in");
    QTest::addColumn<int>("amount");
    QTest::addColumn<int>("steps");
    // An amount of 100 is one step, and the quotient is rounded to whole steps.
    QTest::newRow("button in") << 0 << true << 100 << 1;
    QTest::newRow("half rounds away from zero") << 0 << true << 150 << 2;
    QTest::newRow("below half is nothing") << 0 << true << 49 << 0;
    QTest::newRow("adds to pending in") << 2 << true << 100 << 3;
    // A call against the pending direction starts from 0 instead of subtracting: -3 followed by
    // one step in gives 1, not -2.
    QTest::newRow("drops pending out") << -3 << true << 100 << 1;
    QTest::newRow("button out") << 0 << false << 100 << -1;
    QTest::newRow("out rounds away from zero") << 0 << false << 250 << -3;
    QTest::newRow("drops pending in") << 4 << false << 200 << -2;
}

void TestGraphicsViews::zoom_calls_schedule_steps()
{
    QFETCH(int, pending);
    QFETCH(bool, in);
    QFETCH(int, amount);
    QFETCH(int, steps);
    if (pending > 0)
        zoom->zoom_in(pending * 100);
    else if (pending < 0)
        zoom->zoom_out(-pending * 100);
    // Confirms the starting count, so that a wrong result below can be blamed on the second call.
    QCOMPARE(zoom->scheduled_steps(), pending);
    in ? zoom->zoom_in(amount) : zoom->zoom_out(amount);
    QCOMPARE(zoom->scheduled_steps(), steps);
}

void TestGraphicsViews::each_call_starts_a_time_line_of_350_ms()
{
    zoom->zoom_in(100);
    zoom->zoom_out(100);
    const QList<QTimeLine *> lines = time_lines(zoom);
    // The opposite call discards the pending steps but not the time line of the first call: both
    // keep running.
    QCOMPARE(lines.size(), 2);
    for (QTimeLine *line : lines) {
        QCOMPARE(line->duration(), 350);
        QCOMPARE(line->updateInterval(), 20);
        QCOMPARE(line->state(), QTimeLine::Running);
    }
}

void TestGraphicsViews::wheel_data()
{
    QTest::addColumn<int>("zoom_modifiers");
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("pending");
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<int>("steps");
    const int none = int(Qt::NoModifier);
    const int ctrl = int(Qt::ControlModifier);
    // For the wheel, 120 units make one step, so -240 gives -2.
    QTest::newRow("plain notch on a page view") << none << none << 0 << 120 << true << 1;
    QTest::newRow("two notches back") << none << none << 0 << -240 << true << -2;
    QTest::newRow("adds to pending") << none << none << 2 << 120 << true << 3;
    QTest::newRow("other way replaces pending") << none << none << 3 << -120 << true << -1;
    // Half a notch counts as 0, unlike half a step in zoom_in(), which rounds up. The event is
    // still consumed, so the page doesn't scroll instead.
    QTest::newRow("small turn is no step") << none << none << 0 << 60 << true << 0;
    // The held modifiers have to match the configured ones: an extra Ctrl lets the event pass just
    // as a missing one does.
    QTest::newRow("ctrl held, page expects none") << none << ctrl << 0 << 120 << false << 0;
    QTest::newRow("default wants ctrl") << ctrl << ctrl << 0 << 120 << true << 1;
    QTest::newRow("default without ctrl") << ctrl << none << 0 << 120 << false << 0;
}

void TestGraphicsViews::wheel()
{
    QFETCH(int, zoom_modifiers);
    QFETCH(int, held);
    QFETCH(int, pending);
    QFETCH(int, delta);
    QFETCH(bool, consumed);
    QFETCH(int, steps);
    // Ctrl is the default before any setter call; the last two rows of the table rely on the same
    // value.
    QCOMPARE(zoom->zoom_modifiers(), Qt::KeyboardModifiers(Qt::ControlModifier));
    zoom->set_zoom_modifiers(Qt::KeyboardModifiers(zoom_modifiers));
    // Rows give pending as 0 or a positive number, since zoom_in() is used for it.
    if (pending)
        zoom->zoom_in(pending * 100);
    // The pending call has already started a line of its own, so the check at the end compares
    // against this count.
    const int lines_before = time_lines(zoom).size();

    hold_modifiers(view.get(), Qt::KeyboardModifiers(held));
    QCOMPARE(int(QApplication::keyboardModifiers()), held);
    turn_wheel(view->viewport(), delta);

    QCOMPARE(pass.wheels, consumed ? 0 : 1);
    QCOMPARE(zoom->scheduled_steps(), consumed ? steps : pending);
    // A consumed turn starts a line even if it adds no step, as the row with delta 60 shows.
    QCOMPARE(time_lines(zoom).size(), lines_before + (consumed ? 1 : 0));
}

void TestGraphicsViews::small_wheel_turn_leaves_no_step_behind()
{
    zoom->set_zoom_modifiers(Qt::NoModifier);
    const QTransform before = view->transform();
    turn_wheel(view->viewport(), 60);
    QCOMPARE(time_lines(zoom).size(), 1);
    // Playing to the end matters: finishing a line takes a step off the count, and here that must
    // not push it from 0 to -1.
    play(time_lines(zoom).first());
    // Nobody asked for a step: the count stays 0 and nothing was zoomed.
    QCOMPARE(zoom->scheduled_steps(), 0);
    QCOMPARE(view->transform(), before);
}

void TestGraphicsViews::one_notch_plays_its_ticks_and_ends()
{
    zoom->set_zoom_modifiers(Qt::NoModifier);
    QSignalSpy zoomed(zoom, &ZoomedGraphicsView::zoomed);
    turn_wheel(view->viewport(), 120);
    QTimeLine *line = time_lines(zoom).first();
    // Becomes null when the line is deleted, which is how the last check sees that finished lines
    // are released.
    QPointer<QTimeLine> guard(line);
    const int ticks = play(line);
    QCOMPARE(ticks, 18);
    // The closing tick zooms too, so the step must still be counted when it is applied and be
    // taken off afterwards.
    QCOMPARE(zoomed.count(), ticks);
    QCOMPARE(zoom->scheduled_steps(), 0);
    // Each tick multiplies the scale by 1 + steps / 300. With one step, 18 ticks give about 1.062.
    const float expected = std::pow(1.0f + 1.0f / 300.0f, ticks);
    QVERIFY2(qAbs(zoom->zoom_factor() - expected) < 0.002f, qPrintable(QString::number(zoom->zoom_factor())));
    // About 6 % per notch.
    QVERIFY(zoom->zoom_factor() > 1.05f && zoom->zoom_factor() < 1.07f);
    release_finished_time_lines();
    QVERIFY(guard.isNull());
}

void TestGraphicsViews::concurrent_time_lines_share_the_steps()
{
    QSignalSpy zoomed(zoom, &ZoomedGraphicsView::zoomed);
    zoom->zoom_in(100);
    zoom->zoom_in(100);
    QCOMPARE(zoom->scheduled_steps(), 2);
    const QList<QTimeLine *> lines = time_lines(zoom);
    QCOMPARE(lines.size(), 2);

    // Interleaved ticks: every tick of every line applies a step of the
    // shared count.
    lines[0]->setCurrentTime(20);
    // Two steps are pending, so a single tick of either line multiplies by 1 + 2/300.
    QVERIFY(qAbs(zoom->zoom_factor() - (1 + 2 / 300.0f)) < 1e-4f);
    lines[1]->setCurrentTime(20);
    QVERIFY(qAbs(zoom->zoom_factor() - std::pow(1 + 2 / 300.0f, 2)) < 1e-4f);
    QCOMPARE(zoomed.count(), 2);

    // The closing tick still zooms with two steps; after it the finished line takes one off, and
    // the other line goes on at half the speed.
    lines[0]->setCurrentTime(350);
    QCOMPARE(zoom->scheduled_steps(), 1);
    const float before = zoom->zoom_factor();
    lines[1]->setCurrentTime(40);
    QVERIFY(qAbs(zoom->zoom_factor() - before * (1 + 1 / 300.0f)) < 1e-4f);
    lines[1]->setCurrentTime(350);
    QCOMPARE(zoom->scheduled_steps(), 0);
    QCOMPARE(zoomed.count(), 5);
    release_finished_time_lines();
    QVERIFY(time_lines(zoom).isEmpty());
}

void TestGraphicsViews::limited_zoom_in_stops_at_cap()
{
    zoom->set_zoom_limited(true);
    set_factor(4.2);
    QSignalSpy in_limit(zoom, &ZoomedGraphicsView::view_zoom_in_limit_state);
    // Ten steps make one tick 1 + 10/300, so 4.2 would become 4.34, past the cap of 4.25, and is
    // held at the cap.
    zoom->zoom_in(1000);
    QTimeLine *line = time_lines(zoom).first();
    line->setCurrentTime(20);
    QVERIFY2(qAbs(zoom->zoom_factor() - 4.25f) < 1e-3f, qPrintable(QString::number(zoom->zoom_factor())));
    QCOMPARE(in_limit.last().first().toBool(), true);
    // The rest of the animation stays on the cap and keeps reporting it.
    in_limit.clear();
    // Starts at 40 because the tick at 20 has been played above.
    const int ticks = play(line, 40);
    QVERIFY2(qAbs(zoom->zoom_factor() - 4.25f) < 1e-3f, qPrintable(QString::number(zoom->zoom_factor())));
    QCOMPARE(in_limit.count(), ticks);
    for (const QList<QVariant> &state : in_limit)
        QCOMPARE(state.first().toBool(), true);
}

void TestGraphicsViews::limited_zoom_out_fits_scene()
{
    zoom->set_zoom_limited(true);
    set_factor(1.0);
    QList<QSignalSpy *> spies;
    // The order up, down, left, right, zoom in, zoom out has to match the array of expected values
    // below, which is compared by index.
    for (auto signal : {&ZoomedGraphicsView::view_move_up_limit_state, &ZoomedGraphicsView::view_move_down_limit_state,
                        &ZoomedGraphicsView::view_move_left_limit_state, &ZoomedGraphicsView::view_move_right_limit_state,
                        &ZoomedGraphicsView::view_zoom_in_limit_state, &ZoomedGraphicsView::view_zoom_out_limit_state})
        spies.append(new QSignalSpy(zoom, signal));
    // Three steps out make the tick 1 - 3/300 = 0.99.
    zoom->zoom_out(300); // 0.99 * 1 would pass 0.995
    time_lines(zoom).first()->setCurrentTime(20);

    // The whole scene is in view (fitting keeps a small margin).
    const QRectF visible = view->mapToScene(view->viewport()->rect()).boundingRect();
    QVERIFY(visible.contains(scene->sceneRect()));
    QVERIFY(zoom->zoom_factor() > 0.98f);
    const bool expected[] = {true, true, true, true, false, true};
    for (int i = 0; i < spies.size(); ++i) {
        // One tick reports each of the six states exactly once.
        QCOMPARE(spies[i]->count(), 1);
        QCOMPARE(spies[i]->first().first().toBool(), expected[i]);
    }
    qDeleteAll(spies);
}

void TestGraphicsViews::unlimited_zoom_has_no_bounds_and_no_signals()
{
    // The limit is never switched on here, so this also covers the default state.
    set_factor(4.2);
    QSignalSpy in_limit(zoom, &ZoomedGraphicsView::view_zoom_in_limit_state);
    QSignalSpy out_limit(zoom, &ZoomedGraphicsView::view_zoom_out_limit_state);
    zoom->zoom_in(1000);
    play(time_lines(zoom).first());
    // 18 ticks of 1 + 10/300 take 4.2 to about 7.6, well past the cap that a limited view keeps.
    QVERIFY(zoom->zoom_factor() > 4.5f);

    set_factor(1.0);
    zoom->zoom_out(1000);
    // last() is needed because the finished first line is still a child. One tick gives 1 -
    // 10/300, about 0.967, with no fitting to the scene.
    time_lines(zoom).last()->setCurrentTime(20);
    QVERIFY(zoom->zoom_factor() < 0.99f);
    QCOMPARE(in_limit.count(), 0);
    QCOMPARE(out_limit.count(), 0);
}

void TestGraphicsViews::limit_states_data()
{
    QTest::addColumn<qreal>("factor");
    QTest::addColumn<QPointF>("centre");
    // up, down, left, right, zoom in, zoom out
    QTest::addColumn<QVector<bool>>("limits");
    QTest::newRow("whole scene") << 1.0 << QPointF(400, 300) << QVector<bool>{true, true, true, true, false, true};
    // At factor 2 the visible part is 400 x 300, here from (200, 150) to (600, 450), far from
    // every margin.
    QTest::newRow("zoomed, centred") << 2.0 << QPointF(400, 300) << QVector<bool>{false, false, false, false, false, false};
    // Factor 2: margins are a twentieth of the scene (40 x 30).
    QTest::newRow("near top left") << 2.0 << QPointF(230, 180) << QVector<bool>{true, false, true, false, false, false};
    // The visible part ends at (770, 570), which leaves 30 on each side: inside the horizontal
    // margin of 40 and just on the vertical one of 30, which still counts as reached.
    QTest::newRow("near bottom right") << 2.0 << QPointF(570, 420) << QVector<bool>{false, true, false, true, false, false};
    QTest::newRow("at cap") << 4.25 << QPointF(400, 300) << QVector<bool>{false, false, false, false, true, false};
    // Far out the divisor stays 1 (rounding 0.4 would divide by zero).
    QTest::newRow("far out") << 0.4 << QPointF(400, 300) << QVector<bool>{true, true, true, true, false, true};
}

void TestGraphicsViews::limit_states()
{
    QFETCH(qreal, factor);
    QFETCH(QPointF, centre);
    QFETCH(QVector<bool>, limits);
    set_factor(factor);
    // Centring comes after scaling, because the scroll range depends on the scale.
    view->centerOn(centre);
    QList<QSignalSpy *> spies;
    QSignalSpy order(zoom, &ZoomedGraphicsView::view_move_up_limit_state);
    for (auto signal : {&ZoomedGraphicsView::view_move_up_limit_state, &ZoomedGraphicsView::view_move_down_limit_state,
                        &ZoomedGraphicsView::view_move_left_limit_state, &ZoomedGraphicsView::view_move_right_limit_state,
                        &ZoomedGraphicsView::view_zoom_in_limit_state, &ZoomedGraphicsView::view_zoom_out_limit_state})
        spies.append(new QSignalSpy(zoom, signal));
    // Reports all six states on request, even though this view is not limited.
    zoom->refresh_limits();
    for (int i = 0; i < spies.size(); ++i) {
        QCOMPARE(spies[i]->count(), 1);
        QVERIFY2(spies[i]->first().first().toBool() == limits[i], qPrintable(QString("signal %1").arg(i)));
    }
    qDeleteAll(spies);
}

// Scroll bars that come with a zoom shrink the viewport after the zoom's last
// frame: the buttons must follow the factor the viewport now shows.
void TestGraphicsViews::limits_follow_a_resized_viewport()
{
    zoom->set_zoom_limited(true);
    set_factor(1.0);
    QSignalSpy out_limit(zoom, &ZoomedGraphicsView::view_zoom_out_limit_state);
    zoom->refresh_limits();
    // Taking the entry out leaves the spy empty, so the wait below can't be satisfied by this
    // first report.
    QCOMPARE(out_limit.takeLast().first().toBool(), true);

    // At the unchanged scale of 0.5 the smaller viewport shows 760 x 560, less than the scene, so
    // the factor rises above 1 and zooming out is possible again.
    view->resize(380, 280);
    QTRY_VERIFY(!out_limit.isEmpty());
    QVERIFY(zoom->zoom_factor() > 1.0f);
    QCOMPARE(out_limit.last().first().toBool(), false);

    // An unlimited view has no buttons to keep.
    zoom->set_zoom_limited(false);
    out_limit.clear();
    view->resize(400, 300);
    QTRY_COMPARE(view->viewport()->size(), QSize(400, 300));
    // Gives a late report the chance to arrive before its absence is checked.
    QCoreApplication::processEvents();
    QCOMPARE(out_limit.count(), 0);
}

void TestGraphicsViews::pan_data()
{
    QTest::addColumn<qreal>("factor");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<int>("amount");
    QTest::addColumn<QPointF>("expected");
    QTest::addColumn<bool>("edge");
    // Factor 1.6 rounds to 2: a step is a twentieth of the scene (40 x 30).
    QTest::newRow("left") << 1.6 << QPointF(400, 300) << "left" << 100 << QPointF(360, 300) << false;
    // The step is the scene size divided by ten times the rounded factor: 800 / 20 = 40 across and
    // 600 / 20 = 30 down.
    QTest::newRow("right") << 1.6 << QPointF(400, 300) << "right" << 100 << QPointF(440, 300) << false;
    QTest::newRow("up") << 1.6 << QPointF(400, 300) << "up" << 100 << QPointF(400, 270) << false;
    QTest::newRow("down") << 1.6 << QPointF(400, 300) << "down" << 100 << QPointF(400, 330) << false;
    // The amount is a percentage of a step: 250 moves 2.5 x 40 = 100, from 400 to 500.
    QTest::newRow("held button amount") << 1.6 << QPointF(400, 300) << "right" << 250 << QPointF(500, 300) << false;
    // Factor 3.2 rounds to 3: 26.7 x 20; visible part 250 x 187.5.
    QTest::newRow("factor 3 right") << 3.2 << QPointF(400, 300) << "right" << 100 << QPointF(426.67, 300) << false;
    // Visible 500 x 375 at 1.6: edges put the visible part on the border.
    QTest::newRow("left edge") << 1.6 << QPointF(270, 300) << "left" << 100 << QPointF(250, 300) << true;
    // 530 + 40 = 570 would show 20 units beyond the scene, so the centre stops at 800 - 250 = 550.
    QTest::newRow("right edge") << 1.6 << QPointF(530, 300) << "right" << 100 << QPointF(550, 300) << true;
    QTest::newRow("top edge") << 1.6 << QPointF(400, 200) << "up" << 100 << QPointF(400, 187.5) << true;
    // 400 + 30 = 430 is held at 600 - 187.5 = 412.5.
    QTest::newRow("bottom edge") << 1.6 << QPointF(400, 400) << "down" << 100 << QPointF(400, 412.5) << true;
}

void TestGraphicsViews::pan()
{
    QFETCH(qreal, factor);
    QFETCH(QPointF, centre);
    QFETCH(QString, direction);
    QFETCH(int, amount);
    QFETCH(QPointF, expected);
    QFETCH(bool, edge);
    set_factor(factor);
    view->centerOn(centre);

    QSignalSpy up(zoom, &ZoomedGraphicsView::view_move_up_limit_state);
    QSignalSpy down(zoom, &ZoomedGraphicsView::view_move_down_limit_state);
    QSignalSpy left(zoom, &ZoomedGraphicsView::view_move_left_limit_state);
    QSignalSpy right(zoom, &ZoomedGraphicsView::view_move_right_limit_state);
    QSignalSpy *spy = nullptr;
    if (direction == "left") {
        zoom->move_left(amount);
        spy = &left;
    } else if (direction == "right") {
        zoom->move_right(amount);
        spy = &right;
    } else if (direction == "up") {
        zoom->move_up(amount);
        spy = &up;
    } else {
        zoom->move_down(amount);
        spy = &down;
    }
    const QPointF now = view->mapToScene(view->viewport()->rect()).boundingRect().center();
    // Scrolling works in whole device pixels.
    const qreal tolerance = 1.0 / view->transform().m11();
    // The tolerance is one pixel in scene units: at factor 1.6 the scale is 0.8, so 1.25.
    QVERIFY2(qAbs(now.x() - expected.x()) <= tolerance && qAbs(now.y() - expected.y()) <= tolerance,
             qPrintable(QString("centre %1, %2").arg(now.x()).arg(now.y())));
    // A move that stays clear of the border emits nothing, and one that hits it reports just its
    // own direction.
    QCOMPARE(up.count() + down.count() + left.count() + right.count(), edge ? 1 : 0);
    if (edge)
        QCOMPARE(spy->first().first().toBool(), true);
}

void TestGraphicsViews::pan_without_items_does_nothing()
{
    // The scene rectangle was set explicitly and survives clear(), so there is still room to
    // scroll; an unchanged centre means the moves were refused.
    scene->clear();
    set_factor(2.0);
    view->centerOn(400, 300);
    const QPointF before = view->mapToScene(view->viewport()->rect()).boundingRect().center();
    QSignalSpy left(zoom, &ZoomedGraphicsView::view_move_left_limit_state);
    QSignalSpy up(zoom, &ZoomedGraphicsView::view_move_up_limit_state);
    for (int i = 0; i < 10; ++i) {
        zoom->move_left(100);
        zoom->move_up(100);
    }
    QCOMPARE(view->mapToScene(view->viewport()->rect()).boundingRect().center(), before);
    QCOMPARE(left.count() + up.count(), 0);
}

namespace {

// Notes the order in which the view, the scene and an item see a click.
class OrderItem : public QGraphicsRectItem
{
public:
    OrderItem(QStringList *log)
        : QGraphicsRectItem(0, 0, 800, 600)
        , log(log)
    {
    }
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        log->append("item press");
        event->accept();
    }
    // The base handler would call mousePressEvent() and add another press to the log, so it is not
    // called.
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *) override { log->append("item double click"); }
    // Borrowed from the fixture, which has to outlive the item.
    QStringList *log;
};

// Members are destroyed in reverse order: the view first, then the scene with the item it owns,
// and last the log that the item points to. Keep log declared first.
struct ClickedFixture
{
    ClickedFixture()
    {
        view.setScene(&scene);
        scene.setSceneRect(0, 0, 800, 600);
        scene.addItem(new OrderItem(&log));
        // Smaller than the scene, so the scroll bars have a range to move in.
        view.resize(300, 200);
        view.show();
    }
    QStringList log;
    clickedGraphicsScene scene;
    clickedGraphicsView view;
};

} // namespace

void TestGraphicsViews::clicked_view_double_click_before_standard_handling()
{
    ClickedFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    clickedGraphicsView *seen = nullptr;
    // Slots run directly inside the emit, so the position of an entry in the log is the order in
    // which the event was handled.
    connect(&f.view, &clickedGraphicsView::graphicsViewDoubleClickEvent, this,
            [&](QMouseEvent *event, clickedGraphicsView *view) {
                QVERIFY(event);
                seen = view;
                f.log.append("view signal");
            });
    connect(&f.scene, &clickedGraphicsScene::graphicsSceneDoubleClickEvent, this,
            [&](QGraphicsSceneMouseEvent *) { f.log.append("scene signal"); });
    QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(seen, &f.view);
    const QStringList order = {"view signal", "scene signal", "item double click"};
    // A simulated double click also delivers ordinary presses, which the item logs as well. They
    // are left out, while a repeated entry of interest is kept and would fail the comparison.
    QStringList seen_order;
    for (const QString &entry : f.log)
        if (order.contains(entry))
            seen_order.append(entry);
    QCOMPARE(seen_order, order);
}

void TestGraphicsViews::clicked_view_wheel_never_scrolls()
{
    ClickedFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    // Away from the start of the range, so that scrolling in either direction would change the
    // value.
    f.view.verticalScrollBar()->setValue(100);
    int wheels = 0;
    connect(&f.view, &clickedGraphicsView::graphicsViewWheelEvent, this, [&](QWheelEvent *event) {
        // On a mismatch this returns from the lambda before the count goes up, so the check of
        // wheels fails too.
        QCOMPARE(event->angleDelta().y(), -360);
        ++wheels;
    });
    turn_wheel(f.view.viewport(), -360);
    QCOMPARE(wheels, 1);
    QCOMPARE(f.view.verticalScrollBar()->value(), 100);
}

void TestGraphicsViews::clicked_scene_signals_before_items()
{
    ClickedFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    connect(&f.scene, &clickedGraphicsScene::graphicsScenePressEvent, this,
            [&](QGraphicsSceneMouseEvent *) { f.log.append("scene press"); });
    int menus = 0;
    connect(&f.scene, &clickedGraphicsScene::graphicsSceneContextMenu, this,
            [&](QGraphicsSceneContextMenuEvent *) { ++menus; });
    QTest::mousePress(f.view.viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    // The item doesn't override the release handler, so the release adds no entry.
    QCOMPARE(f.log, QStringList({"scene press", "item press"}));

    // The simulated mouse buttons don't produce a context menu event, so one is built and sent
    // directly, with the same point in viewport and global coordinates.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 40), f.view.viewport()->mapToGlobal(QPoint(40, 40)));
    QApplication::sendEvent(f.view.viewport(), &event);
    QCOMPARE(menus, 1);
}

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is declared in a source file rather than a header.
QTEST_MAIN(TestGraphicsViews)
#include "test_graphics_views.moc"
