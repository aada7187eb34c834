/*
 * Checks the frameless window manager from the outside: set-up, caption strip, edge resizing,
 * title dragging and the switches between normal, maximised and full screen. Each case builds its
 * own window, changes it through the manager, a caption button or synthetic mouse events, then
 * reads back geometry, margins, style sheets and cursors. Expected positions come either from a
 * geometry the case sets itself or from the primary screen, so the cases do not rely on one screen
 * size. Where a drag is tested the order is press, move, release, because the border and the title
 * act on a move only after a press.
 */
#include "frameless_fixture.h"

#include "globals.h"

#include <QGraphicsDropShadowEffect>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

QRect screen_geometry() { return QGuiApplication::primaryScreen()->geometry(); }
// The screen without the space reserved by panels or docks; it equals the full geometry when
// nothing is reserved. Maximising is checked against this one, full screen against the size of the
// other.
QRect available_geometry() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// A failed check in here returns from this helper only. The test is marked as failed, but the
// calling slot goes on with its next line.
void margins_are(QLayout *layout, int margin)
{
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(margin, margin, margin, margin));
}

} // namespace

// No state is kept between the slots, so they can be run singly or in another order.
class TestFramelessWindow : public QObject
{
    Q_OBJECT

private slots:
    void construction_centres_and_sets_flags();
    void null_window_is_inert();
    void second_set_up_and_null_widgets_are_ignored();
    // Qt Test calls a slot with the _data suffix to fill a table, then runs the slot of the same
    // name without the suffix once for each row. Renaming one of the pair without the other breaks
    // that link.
    void caption_bar_data();
    void caption_bar();
    void title_and_menu_rules();
    void edges_and_cursors_data();
    void edges_and_cursors();
    void no_resize_cursor_when_not_normal_or_not_resizable();
    void resize_stops_at_minimum_data();
    void resize_stops_at_minimum();
    void resize_right_and_bottom_corner();
    void state_margins_and_styles_data();
    void state_margins_and_styles();
    void state_transitions_and_signals();
    void full_screen_hides_caption();
    void maximise_and_restore_geometry();
    void restore_without_maximise_button();
    void drag_maximised_title_restores_under_pointer_data();
    void drag_maximised_title_restores_under_pointer();
    void drag_title_moves_normal_window();
    void drag_to_top_data();
    void drag_to_top();
    void double_click_on_title_data();
    void double_click_on_title();
    void close_button_closes();
};

void TestFramelessWindow::construction_centres_and_sets_flags()
{
    FramelessFixture f(true, true, 7);
    // On a 1280 x 1024 screen at the origin this gives x = 640 - 200 = 440 and y = 512 - 150 =
    // 362.
    const QRect expected = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(400, 300),
                                               QGuiApplication::screens().first()->geometry());
    QCOMPARE(f.window->geometry(), expected);
    QCOMPARE(f.window->windowFlags(), Qt::WindowFlags(Qt::FramelessWindowHint | Qt::Window));
    QVERIFY(f.window->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(f.window->testAttribute(Qt::WA_Hover));
    QVERIFY(f.window->testAttribute(Qt::WA_MouseTracking));
    QVERIFY(f.manager->isNormal());
    QCOMPARE(f.manager->parent(), f.window.get());
    // The content's own layout: margin 1, spacing 0.
    margins_are(f.content->layout(), 1);
    QCOMPARE(f.content->layout()->spacing(), 0);
    // A window without a layout gets one holding its child widgets.
    QVERIFY(f.window->layout());
    QCOMPARE(f.window->layout()->indexOf(f.content), 0);
}

// With no window there is nothing to build on, so border() stays null and the later calls must
// return without touching it. The state queries must answer false even after a state was asked
// for.
void TestFramelessWindow::null_window_is_inert()
{
    FramelessWindowManager manager(nullptr);
    manager.setContentWidget(nullptr, true, true);
    manager.setCaptionWidget(nullptr, 7);
    manager.setWindowTitle("x");
    manager.showMaximized();
    manager.showFullScreen();
    QVERIFY(!manager.isMaximized());
    QVERIFY(!manager.isFullScreen());
    QVERIFY(!manager.border());
}

// The first set-up wins. The second calls ask for the opposite of the first, a resizable border
// and a full set of buttons, so that any part of them taking effect would show.
void TestFramelessWindow::second_set_up_and_null_widgets_are_ignored()
{
    FramelessFixture f(false, true, 1);
    QWidget other;
    other.setObjectName("other");
    f.manager->setContentWidget(&other, true, false);
    QCOMPARE(f.border()->content(), f.content);
    QVERIFY(!f.border()->isResizable());
    f.manager->setCaptionWidget(&other, 7);
    QCOMPARE(f.cap()->captionWidget(), f.caption);
    QVERIFY(!f.cap()->maximizeButton());

    // A null widget differs from a null window: here the border and caption objects exist but
    // report that they are not set up, so they can be dereferenced.
    QWidget window;
    FramelessWindowManager manager(&window);
    manager.setContentWidget(nullptr, true, true);
    manager.setCaptionWidget(nullptr, 7);
    QVERIFY(!manager.border()->isSetUp());
    QVERIFY(!manager.caption()->isSetUp());
}

void TestFramelessWindow::caption_bar_data()
{
    // The icons are listed in their order on the strip, which does not follow the bit values:
    // close has the lowest bit and comes last. For example 9 = 8 + 1 gives the menu, then close.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("icons");
    QTest::newRow("main window") << 7 << QStringList{"window-minimize", "window-maximize", "close"};
    QTest::newRow("preview") << 3 << QStringList{"window-maximize", "close"};
    QTest::newRow("dialog") << 1 << QStringList{"close"};
    QTest::newRow("with menu") << 9 << QStringList{"menu", "close"};
}

void TestFramelessWindow::caption_bar()
{
    QFETCH(int, buttons);
    QFETCH(QStringList, icons);
    FramelessFixture f(true, false, buttons);
    QCOMPARE(f.cap()->captionHeight(), 30);
    QCOMPARE(f.caption->minimumHeight(), 30);
    QCOMPARE(f.caption->maximumHeight(), 30);
    QCOMPARE(f.caption->styleSheet(), QString("background-color: rgb(37, 72, 92);"));
    QCOMPARE(f.title()->minimumHeight(), 30);
    QCOMPARE(f.title()->maximumHeight(), 30);
    QCOMPARE(f.title()->font().pointSize(), 10);

    QList<QToolButton *> shown = f.caption->findChildren<QToolButton *>();
    // Compares the total first, so a surplus button that the loop below would not reach still
    // fails the test.
    QCOMPARE(shown.size(), icons.size());
    auto *captionLayout = qobject_cast<QHBoxLayout *>(f.caption->layout());
    QVERIFY(captionLayout);
    QCOMPARE(captionLayout->contentsMargins(), QMargins(10, 0, 10, 0));
    // The buttons sit in a nested layout, the second item of the caption's layout. Their index
    // there is compared with the index in the expected list, so this checks order as well as
    // presence.
    auto *buttonsLayout = qobject_cast<QHBoxLayout *>(captionLayout->itemAt(1)->layout());
    QVERIFY(buttonsLayout);
    QCOMPARE(buttonsLayout->spacing(), 20);
    for (int i = 0; i < icons.size(); ++i) {
        auto *button = qobject_cast<QToolButton *>(buttonsLayout->itemAt(i)->widget());
        QVERIFY(button);
        QVERIFY2(button->styleSheet().contains(":icons/icons/caption_buttons/" + icons[i] + "-white.png"),
                 qPrintable(button->styleSheet()));
        // The orange picture must be the last thing in the style sheet, together with the padding,
        // so a rule added after it in the caption code would fail here.
        QVERIFY(button->styleSheet().contains(icons[i] + "-orange.png);padding: 2px;}"));
        // The artwork is in the resources.
        QVERIFY(QFile::exists(":icons/icons/caption_buttons/" + icons[i] + "-white.png"));
        QVERIFY(QFile::exists(":icons/icons/caption_buttons/" + icons[i] + "-orange.png"));
    }
}

void TestFramelessWindow::title_and_menu_rules()
{
    FramelessFixture f(true, true, 9);
    f.manager->setWindowTitle(QString::fromUtf8("Пациенты"));
    // The title text goes to the label in the strip, while the window's own title stays empty. The
    // cast is unchecked and relies on title() being an ElidedLabel.
    QCOMPARE(static_cast<ElidedLabel *>(f.title())->text(), QString::fromUtf8("Пациенты"));
    QCOMPARE(f.window->windowTitle(), QString());

    QMenu menu, second;
    f.manager->setCaptionMenu(&menu);
    QCOMPARE(f.cap()->menuButton()->menu(), &menu);
    QCOMPARE(menu.styleSheet(), menu_style_sheet);
    // The first menu is kept; a later one does not replace it.
    f.manager->setCaptionMenu(&second);
    QCOMPARE(f.cap()->menuButton()->menu(), &menu);

    // Mask 1 has no menu bit, so there is no button to carry a menu and the one offered is
    // dropped.
    FramelessFixture g(true, true, 1);
    g.manager->setCaptionMenu(&second);
    QVERIFY(!g.cap()->menu());

    // Before the caption exists the title is ignored.
    QWidget window;
    FramelessWindowManager manager(&window);
    manager.setWindowTitle("x");
    QVERIFY(!manager.caption()->title());
}

void TestFramelessWindow::edges_and_cursors_data()
{
    // Each side and each corner has a value of its own: 1 left, 2 top, 4 right, 8 bottom, 16 top
    // left, 32 top right, 64 bottom left, 128 bottom right. A corner is not the sum of its sides:
    // (2, 2) lies in both the left and the top zone yet gives 16, not 3.
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("edge");
    QTest::addColumn<int>("cursor");
    const int none = -1;
    // A window 100 x 100 at (0, 0): left and top zones are 6 deep, right and
    // bottom 5.
    QTest::newRow("left 5") << QPoint(5, 50) << 1 << int(Qt::SizeHorCursor);
    QTest::newRow("left 6") << QPoint(6, 50) << 0 << none;
    QTest::newRow("right 95") << QPoint(95, 50) << 4 << int(Qt::SizeHorCursor);
    QTest::newRow("right 94") << QPoint(94, 50) << 0 << none;
    QTest::newRow("top") << QPoint(50, 5) << 2 << int(Qt::SizeVerCursor);
    QTest::newRow("bottom") << QPoint(50, 95) << 8 << int(Qt::SizeVerCursor);
    QTest::newRow("top left") << QPoint(2, 2) << 16 << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom right") << QPoint(97, 97) << 128 << int(Qt::SizeFDiagCursor);
    QTest::newRow("top right") << QPoint(97, 2) << 32 << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom left") << QPoint(2, 97) << 64 << int(Qt::SizeBDiagCursor);
    QTest::newRow("middle") << QPoint(50, 50) << 0 << none;
}

void TestFramelessWindow::edges_and_cursors()
{
    QFETCH(QPoint, point);
    QFETCH(int, edge);
    QFETCH(int, cursor);
    FramelessFixture f(true, false, 7, QSize(100, 100));
    f.window->setMinimumSize(0, 0);
    f.window->setGeometry(0, 0, 100, 100);
    // The rows are written for a window of exactly this size at the origin, where screen and
    // window positions are the same. If a minimum size held the window larger, the right and
    // bottom rows would miss their zones, so this is checked first.
    QCOMPARE(f.window->geometry(), QRect(0, 0, 100, 100));
    QCOMPARE(f.border()->edgeAt(point), edge);

    // Mouse tracking and hover both set the cursor; leaving unsets it.
    // (An unset cursor of a window is the arrow.)
    const int shown = cursor == -1 ? int(Qt::ArrowCursor) : cursor;
    // Plants a cursor that no row expects. Code that simply left the cursor alone would then fail,
    // even in the rows where no edge is hit.
    f.window->setCursor(Qt::WaitCursor);
    FramelessFixture::mouse(f.window.get(), QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton);
    QCOMPARE(f.border()->hoverEdge(), edge);
    QCOMPARE(int(f.window->cursor().shape()), shown);
    f.window->setCursor(Qt::WaitCursor);
    // Hover events carry a position local to the window, so the window's position is taken off the
    // screen point. The wait cursor was set again just before, so the result cannot be left over
    // from the mouse move.
    QHoverEvent hover(QEvent::HoverMove, point - f.window->pos(), QPoint());
    QApplication::sendEvent(f.window.get(), &hover);
    QCOMPARE(int(f.window->cursor().shape()), shown);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.window.get(), &leave);
    QCOMPARE(int(f.window->cursor().shape()), int(Qt::ArrowCursor));
}

// Both windows get a pointer 2 pixels inside the left side, which would be edge 1 on a resizable
// window in the normal state. The first is refused because it is not resizable, the second because
// it is maximised.
void TestFramelessWindow::no_resize_cursor_when_not_normal_or_not_resizable()
{
    FramelessFixture fixed(false, true, 1, QSize(100, 100));
    fixed.window->setGeometry(0, 0, 100, 100);
    FramelessFixture::mouse(fixed.window.get(), QEvent::MouseMove, QPoint(2, 50), Qt::NoButton, Qt::NoButton);
    QCOMPARE(fixed.window->cursor().shape(), Qt::ArrowCursor);

    FramelessFixture f(true, false, 7);
    f.manager->showMaximized();
    const QRect g = f.window->geometry();
    FramelessFixture::mouse(f.window.get(), QEvent::MouseMove, g.topLeft() + QPoint(2, 50), Qt::NoButton, Qt::NoButton);
    QCOMPARE(f.window->cursor().shape(), Qt::ArrowCursor);
    // Goes beyond the cursor: a press on the edge and a drag 78 pixels inwards must leave the
    // maximised geometry as it was.
    FramelessFixture::mouse(f.window.get(), QEvent::MouseButtonPress, g.topLeft() + QPoint(2, 50), Qt::LeftButton, Qt::LeftButton);
    FramelessFixture::mouse(f.window.get(), QEvent::MouseMove, g.topLeft() + QPoint(80, 50), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(f.window->geometry(), g);
}

void TestFramelessWindow::resize_stops_at_minimum_data()
{
    QTest::addColumn<bool>("horizontal");
    QTest::newRow("left edge") << true;
    QTest::newRow("top edge") << false;
}

// Runs the same drag along one axis per row. The window spans 100 to 499 on both axes, so 500 less
// the size gives the near side's position. With the horizontal minimum of 300 that is 200, with
// the vertical one of 200 it is 300.
void TestFramelessWindow::resize_stops_at_minimum()
{
    QFETCH(bool, horizontal);
    FramelessFixture f(true, false, 7);
    f.window->setMinimumSize(300, 200);
    f.window->setGeometry(100, 100, 400, 400);
    // Points along the dragged axis; the other coordinate stays mid-window.
    auto at = [&](int v) { return horizontal ? QPoint(v, 300) : QPoint(300, v); };
    auto extent = [&] { return horizontal ? f.window->width() : f.window->height(); };
    auto start = [&] { return horizontal ? f.window->x() : f.window->y(); };
    const int minimum = horizontal ? 300 : 200;
    // Qt's right() and bottom() are the last pixel inside the rectangle, so this is 499 and not
    // 500. Dragging the near side must not shift it.
    const int far_side = horizontal ? f.window->geometry().right() : f.window->geometry().bottom();

    FramelessFixture::mouse(f.window.get(), QEvent::MouseButtonPress, at(102), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(f.border()->pressedEdge(), horizontal ? 1 : 2);
    FramelessFixture::mouse(f.window.get(), QEvent::MouseMove, at(140), Qt::NoButton, Qt::LeftButton);
    // The pointer went from 102 to 140, 38 pixels, and 400 - 38 = 362. The side is now at 138,
    // keeping the 2 pixels between it and the pointer that the press began with.
    QCOMPARE(extent(), 362);
    // Past the minimum: the near side stops, the far side never moves.
    FramelessFixture::mouse(f.window.get(), QEvent::MouseMove, at(450), Qt::NoButton, Qt::LeftButton);
    // At 450 the window would be about 50 wide or high, so the minimum takes over. Both size and
    // position are checked, because a side that kept moving after the size stopped would push the
    // whole window along.
    QCOMPARE(extent(), minimum);
    QCOMPARE(start(), 500 - minimum);
    // Back towards the side: nothing until the pointer is within 6 pixels.
    FramelessFixture::mouse(f.window.get(), QEvent::MouseMove, at(500 - minimum + 30), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(extent(), minimum);
    FramelessFixture::mouse(f.window.get(), QEvent::MouseMove, at(500 - minimum + 2), Qt::NoButton, Qt::LeftButton);
    // In the horizontal row the side rests at 200 and the pointer is at 202. The side moves to
    // 196, 6 pixels behind the pointer, and the width becomes 500 - 196 = 304.
    QCOMPARE(extent(), minimum + 4);
    QCOMPARE(horizontal ? f.window->geometry().right() : f.window->geometry().bottom(), far_side);
    FramelessFixture::mouse(f.window.get(), QEvent::MouseButtonRelease, at(500 - minimum + 2), Qt::LeftButton, Qt::NoButton);
    QVERIFY(!f.border()->property("pressed").toBool());
    // The same point that shrank the window before now has no effect, since the release ended the
    // drag.
    FramelessFixture::mouse(f.window.get(), QEvent::MouseMove, at(450), Qt::NoButton, Qt::NoButton);
    QCOMPARE(extent(), minimum + 4);
}

void TestFramelessWindow::resize_right_and_bottom_corner()
{
    FramelessFixture f(true, true, 7);
    f.window->setMinimumSize(100, 100);
    f.window->setGeometry(100, 100, 400, 300);
    // 398 and 298 lie in the last 5 pixels of a 400 x 300 window on both axes, which makes this
    // the bottom right corner, value 128.
    const QPoint corner(100 + 398, 100 + 298);
    FramelessFixture::mouse(f.window.get(), QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(f.border()->pressedEdge(), 128);
    FramelessFixture::mouse(f.window.get(), QEvent::MouseMove, corner + QPoint(50, 30), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(f.window->geometry(), QRect(100, 100, 450, 330));
    FramelessFixture::mouse(f.window.get(), QEvent::MouseMove, corner + QPoint(-100, -50), Qt::NoButton, Qt::LeftButton);
    // Both moves are given as offsets from the press point, and the size follows: 400 - 100 = 300
    // and 300 - 50 = 250. The top left corner stays at (100, 100), and the result is above the
    // minimum, so nothing is cut off.
    QCOMPARE(f.window->geometry(), QRect(100, 100, 300, 250));
}

void TestFramelessWindow::state_margins_and_styles_data()
{
    QTest::addColumn<bool>("resizable");
    QTest::addColumn<bool>("shadow");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("frame_margin");
    QTest::addColumn<int>("content_margin");
    QTest::addColumn<bool>("framed");
    // Gives six rows, three states for each kind of frame. The two kinds expect the same numbers,
    // but the test looks for the frame margin in a different layout for each.
    for (bool shadow : {true, false}) {
        const char *kind = shadow ? "shadow" : "borders";
        QTest::addRow("%s normal", kind) << true << shadow << "normal" << 6 << 1 << true;
        QTest::addRow("%s maximised", kind) << true << shadow << "maximised" << 0 << 1 << true;
        QTest::addRow("%s full screen", kind) << true << shadow << "full screen" << 0 << 0 << false;
    }
}

void TestFramelessWindow::state_margins_and_styles()
{
    QFETCH(bool, resizable);
    QFETCH(bool, shadow);
    QFETCH(QString, state);
    QFETCH(int, frame_margin);
    QFETCH(int, content_margin);
    QFETCH(bool, framed);
    FramelessFixture f(resizable, shadow, 7);
    if (state == "maximised")
        f.manager->showMaximized();
    else if (state == "full screen")
        f.manager->showFullScreen();
    else {
        // Goes through maximised and back, so the normal rows check values that were put back and
        // not those left from construction.
        f.manager->showMaximized();
        f.manager->showNormal();
    }

    // With a shadow the frame margin belongs to the outer layout. Without one it belongs to the
    // inner layout, inside the borders widget, and the outer layout stays at 0.
    QLayout *frame_layout = shadow ? f.border()->outerLayout() : f.border()->innerLayout();
    margins_are(frame_layout, frame_margin);
    margins_are(f.content->layout(), content_margin);
    const QString tail = framed ? FramelessWindowBorder::framed_style_tail : FramelessWindowBorder::plain_style_tail;
    // The style is tied to the object name, so it applies to the content widget and is not taken
    // over by the widgets inside it. Renaming that object in the fixture would break this check.
    QCOMPARE(f.content->styleSheet(), "#widgetInterface" + tail);
    if (shadow) {
        QVERIFY(f.border()->shadowEffect());
        QCOMPARE(f.content->graphicsEffect(), f.border()->shadowEffect());
        // The shadow is on only in the normal state. In the other two the frame margin is 0, which
        // leaves no room around the content to draw it.
        QCOMPARE(f.border()->shadowEffect()->isEnabled(), state == "normal");
        QCOMPARE(f.border()->shadowEffect()->blurRadius(), 6.0);
        QCOMPARE(f.border()->shadowEffect()->color(), QColor(148, 148, 148));
        QCOMPARE(f.border()->shadowEffect()->offset(), QPointF(0, 0));
    } else {
        margins_are(f.border()->outerLayout(), 0);
        auto *borders = f.window->findChild<QWidget *>("widgetBorders");
        QVERIFY(borders);
        // The fixture made the content a direct child of the window; set-up without a shadow moves
        // it under the borders widget.
        QCOMPARE(f.content->parentWidget(), borders);
    }
}

void TestFramelessWindow::state_transitions_and_signals()
{
    FramelessFixture f(true, true, 7);
    QSignalSpy changed(f.manager->states(), &WindowStates::windowStateChanged);
    QSignalSpy maximized(f.manager->states(), &WindowStates::maximized);
    QSignalSpy window_maximized(f.manager, &FramelessWindowManager::windowMaximized);

    f.manager->showNormal();
    // A window starts out normal, so asking for normal again is no change and sends nothing. The
    // repeated showMaximized below is counted once for the same reason.
    QCOMPARE(changed.count(), 0);
    f.manager->showMaximized();
    f.manager->showMaximized();
    QVERIFY(f.manager->isMaximized());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(maximized.count(), 1);
    QCOMPARE(window_maximized.count(), 1);
    f.manager->showFullScreen();
    // The states exclude each other: going from maximised straight to full screen ends the
    // maximised one. It counts as a single change, and the maximized signal is not sent again on
    // leaving.
    QVERIFY(f.manager->isFullScreen() && !f.manager->isMaximized());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(maximized.count(), 1);
    f.manager->showNormal();
    QVERIFY(f.manager->isNormal());
    QCOMPARE(changed.count(), 3);
    // This case never calls show(), so it is the state calls that made the window visible.
    QVERIFY(f.window->isVisible());
    // The platform's own states are never used.
    QCOMPARE(f.window->windowState(), Qt::WindowNoState);
}

void TestFramelessWindow::full_screen_hides_caption()
{
    FramelessFixture f(true, false, 7);
    f.manager->showFullScreen();
    QCOMPARE(f.caption->maximumHeight(), 0);
    // The position comes from the available area but the size from the whole screen. With a panel
    // 30 high at the top of a 1280 x 1024 screen the window would be at (0, 30) and still 1280 x
    // 1024.
    QCOMPARE(f.window->geometry(),
             QRect(available_geometry().topLeft(), screen_geometry().size()));
    f.manager->showNormal();
    // Both limits have to come back. If the maximum stayed 0, the strip would remain collapsed
    // after leaving full screen.
    QCOMPARE(f.caption->maximumHeight(), 30);
    QCOMPARE(f.caption->minimumHeight(), 30);
}

void TestFramelessWindow::maximise_and_restore_geometry()
{
    FramelessFixture f(true, true, 7);
    f.window->show();
    // Set after show() and before the click, so this is the geometry that maximising has to
    // remember.
    f.window->setGeometry(120, 80, 400, 300);
    f.cap()->maximizeButton()->click();
    QVERIFY(f.manager->isMaximized());
    QCOMPARE(f.window->geometry(), available_geometry());
    QVERIFY(f.cap()->maximizeButton()->styleSheet().contains("window-restore-white.png"));
    // The same button now restores; its picture follows the state, not the last click.
    f.cap()->maximizeButton()->click();
    QVERIFY(f.manager->isNormal());
    QCOMPARE(f.window->geometry(), QRect(120, 80, 400, 300));
    QVERIFY(f.cap()->maximizeButton()->styleSheet().contains("window-maximize-white.png"));
}

// Dialogs with a close button only are maximised and restored by code too.
void TestFramelessWindow::restore_without_maximise_button()
{
    FramelessFixture f(true, true, FramelessWindowCaption::CloseButton);
    QVERIFY(!f.cap()->maximizeButton());
    f.window->show();
    f.window->setGeometry(120, 80, 400, 300);
    // No button exists and no title was pressed, so the manager's call alone must store the
    // geometry that showNormal brings back.
    f.manager->showMaximized();
    QCOMPARE(f.window->geometry(), available_geometry());
    f.manager->showNormal();
    QVERIFY(f.manager->isNormal());
    QCOMPARE(f.window->geometry(), QRect(120, 80, 400, 300));
}

void TestFramelessWindow::drag_maximised_title_restores_under_pointer_data()
{
    QTest::addColumn<int>("pointer_x");
    QTest::addColumn<int>("expected_x");
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    // The restored window is 400 wide, so centring puts its left side 200 before the pointer: 500
    // - 200 = 300. At 100 that would be -100, which is clamped to the left side. On a screen 1280
    // wide the last row has the pointer at 1229, where centring gives 1029, and the clamp gives
    // 1280 - 400 = 880.
    QTest::newRow("middle: centred under the pointer") << a.left() + 500 << a.left() + 300;
    QTest::newRow("near the left: clamped") << a.left() + 100 << a.left();
    QTest::newRow("near the right: clamped") << a.right() - 50 << a.left() + a.width() - 400;
}

void TestFramelessWindow::drag_maximised_title_restores_under_pointer()
{
    QFETCH(int, pointer_x);
    QFETCH(int, expected_x);
    FramelessFixture f(true, true, 7);
    f.window->show();
    f.window->setGeometry(120, 80, 400, 300);
    f.cap()->maximizeButton()->click();
    QVERIFY(f.manager->isMaximized());

    // 15 pixels down is about the middle of the strip, which is 30 high.
    const QPoint press(pointer_x, available_geometry().top() + 15);
    f.title_press(press);
    // The press alone does not restore the window; the first move does, even one of 5 pixels.
    f.title_move(press + QPoint(0, 5));
    QVERIFY(f.manager->isNormal());
    QCOMPARE(f.window->geometry(), QRect(expected_x, 0, 400, 300));
    // Further moves of the same drag move the restored window with the
    // pointer (vertically the title sits lower by the frame restored around
    // the content, at most the border width).
    const int x_in_title = f.title()->mapFromGlobal(press + QPoint(0, 5)).x();
    // The pointer goes from +5 to +25, so 20 pixels down from a window at y 0. The range checked
    // below accepts 14 to 20, while x must match exactly.
    f.title_move(press + QPoint(40, 25));
    const QRect moved = f.window->geometry();
    QCOMPARE(moved.x(), expected_x + 40);
    QVERIFY2(moved.y() > 20 - 7 && moved.y() <= 20, qPrintable(QString::number(moved.y())));
    QCOMPARE(moved.size(), QSize(400, 300));
    QCOMPARE(f.title()->mapFromGlobal(press + QPoint(40, 25)).x(), x_in_title);
    f.title_release(press + QPoint(40, 25));
    // The release stores the place where the drag ended, so a later restore would return there and
    // not to the geometry from before maximising.
    QCOMPARE(f.cap()->normalGeometry(), moved);
}

void TestFramelessWindow::drag_title_moves_normal_window()
{
    FramelessFixture f(true, true, 7);
    f.window->show();
    f.window->setGeometry(200, 200, 400, 300);
    // Taken after the window was placed, because the screen position of the title depends on it.
    const QPoint press = f.title()->mapToGlobal(QPoint(50, 10));
    f.title_press(press);
    QVERIFY(f.title()->property("pressed").toBool());
    f.title_move(press + QPoint(30, -40));
    // The window moves by the pointer's offset from the press: 200 + 30 = 230 and 200 - 40 = 160.
    QCOMPARE(f.window->geometry(), QRect(230, 160, 400, 300));
    f.title_release(press + QPoint(30, -40));
    QVERIFY(!f.title()->property("pressed").toBool());
    QCOMPARE(f.cap()->normalGeometry(), QRect(230, 160, 400, 300));
    // Moves without a press do nothing.
    f.title_move(press + QPoint(100, 100));
    QCOMPARE(f.window->geometry(), QRect(230, 160, 400, 300));
}

void TestFramelessWindow::drag_to_top_data()
{
    QTest::addColumn<int>("buttons");
    QTest::newRow("with maximise button") << 7;
    QTest::newRow("close only") << 1;
}

void TestFramelessWindow::drag_to_top()
{
    QFETCH(int, buttons);
    FramelessFixture f(buttons != 1, true, buttons);
    f.window->show();
    f.window->setGeometry(200, 200, 400, 300);
    const QPoint press = f.title()->mapToGlobal(QPoint(50, 10));
    f.title_press(press);
    // The pointer reaches the top of the screen: the window is dragged above it.
    const QPoint top(press.x(), 0);
    f.title_move(top);
    QVERIFY(f.cap()->draggedToTop());
    const QRect dragged = f.window->geometry();
    // The pointer rises from press.y() to 0 and the window rises by as much. A press at y 217, for
    // example, would leave the top at -17, above the screen.
    QCOMPARE(dragged.top(), 200 - press.y());
    f.title_release(top);
    QVERIFY(!f.cap()->draggedToTop());
    // Bit 2 is the maximise button. With it, dropping the title at the top maximises; without it,
    // the window stays normal and is fitted to the screen.
    if (buttons & 2) {
        QVERIFY(f.manager->isMaximized());
        QCOMPARE(f.window->geometry(), available_geometry());
        // The geometry before the drag stays the one to restore.
        f.manager->showNormal();
        // The position above the screen must not be stored on release, or restoring would put the
        // caption out of reach.
        QCOMPARE(f.window->geometry(), QRect(200, 200, 400, 300));
    } else {
        QVERIFY(f.manager->isNormal());
        // The caption top lands on y 0; the bottom edge stays.
        const QRect g = f.window->geometry();
        QCOMPARE(f.title()->mapToGlobal(QPoint(0, f.caption->y())).y(), 0);
        QCOMPARE(g.bottom(), dragged.bottom());
        // The top comes down onto the screen while the bottom stays, so the window loses height.
        // Moving it down whole would have kept 300.
        QVERIFY(g.height() < 300);
        QCOMPARE(f.cap()->normalGeometry(), g);
    }
}

void TestFramelessWindow::double_click_on_title_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("maximises");
    QTest::newRow("with maximise button") << 7 << true;
    QTest::newRow("close only does nothing") << 1 << false;
}

void TestFramelessWindow::double_click_on_title()
{
    QFETCH(int, buttons);
    QFETCH(bool, maximises);
    FramelessFixture f(true, true, buttons);
    f.window->show();
    f.window->setGeometry(150, 150, 400, 300);
    const QPoint at = f.title()->mapToGlobal(QPoint(30, 10));
    // The double click is sent alone, without the press and release that a real mouse sends first,
    // so the result comes from this event and not from a drag.
    f.title_double_click(at);
    QCOMPARE(f.manager->isMaximized(), maximises);
    f.title_double_click(at);
    // With the maximise button the second double click restores. In the close-only row neither one
    // has an effect, so the same two checks hold for both rows.
    QVERIFY(f.manager->isNormal());
    QCOMPARE(f.window->geometry(), QRect(150, 150, 400, 300));
}

void TestFramelessWindow::close_button_closes()
{
    FramelessFixture f(false, true, 1);
    f.window->show();
    QVERIFY(f.window->isVisible());
    f.cap()->closeButton()->click();
    // The fixture still owns the window, so closing must hide it and not delete it. Otherwise this
    // line and the fixture's destructor would use a dead object.
    QVERIFY(!f.window->isVisible());
}

// Creates a QApplication before the slots run, which widgets and the screen queries need.
QTEST_MAIN(TestFramelessWindow)
#include "test_frameless_window.moc"
