/*
 * Drives the page tabs, the filter button, the shortcut field and the sliding buttons with mouse,
 * hover and key events, and reads the outcome from their state and from signals caught by
 * QSignalSpy. Most events are handed straight to the widget with sendEvent(), which returns only
 * after the widget has handled them, so a check can follow on the next line. The sliding buttons
 * also obey the global sliding_click_mode, which cleanup() sets back to true after each test.
 */
#include "page_manager.h"
#include "ribbon_tab_bar.h"
#include "right_sliding_button.h"
#include "search_filter_button.h"
#include "shortcut_entry_edit.h"
#include "up_sliding_button.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHoverEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

namespace {

// Builds the event as Qt would: a move names no single button, and "buttons" is the state after
// the event, so a release carries none. Sending it directly also delivers points outside the
// widget, such as y = -40, as happens in a real drag while the button is held.
void send_mouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void press(QWidget *w, const QPoint &pos) { send_mouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton); }
void drag(QWidget *w, const QPoint &pos) { send_mouse(w, QEvent::MouseMove, pos, Qt::LeftButton); }
void release(QWidget *w, const QPoint &pos) { send_mouse(w, QEvent::MouseButtonRelease, pos, Qt::NoButton); }

// Sends the hover event itself, so the test does not depend on where the real pointer is. The old
// and new positions are equal; only the point reached matters here.
void hover(QWidget *w, const QPoint &pos)
{
    QHoverEvent event(QEvent::HoverMove, pos, pos);
    QApplication::sendEvent(w, &event);
}

// Seven pages in a stack, a holder for the tab bar above them.
struct Frame
{
    // Must stay the first member: the two below take its address as their parent, and it deletes
    // them when the frame goes.
    QWidget window;
    QWidget *holder = new QWidget(&window);
    QStackedWidget *pages = new QStackedWidget(&window);

    Frame()
    {
        // The holder is 700 pixels wide for seven pages, which gives the round 100 pixels per tab
        // used in page_manager_tab_width().
        holder->setGeometry(0, 0, 700, 70);
        pages->setGeometry(0, 70, 700, 400);
        for (int i = 0; i < 7; ++i)
            pages->addWidget(new QWidget());
    }
};

} // namespace

class TestNavigationWidgets : public QObject
{
    Q_OBJECT

private slots:
    // Runs after a failed test as well, so an aborted drag test cannot leave drag mode on for the
    // others.
    void cleanup() { sliding_click_mode = true; }

    void page_manager_follows_the_tabs();
    void page_manager_click_on_current_tab_is_silent();
    void page_manager_tab_width();
    void page_manager_without_pages_does_nothing();
    void ribbon_tab_paints_current_caption_blue();

    void filter_button_index_rules();
    void filter_button_menu_choice();

    void shortcut_key_table_data();
    void shortcut_key_table();
    void shortcut_lone_modifier_keeps_the_text();

    void sliding_hit_shapes_data();
    void sliding_hit_shapes();
    void sliding_hover_icon();
    void sliding_drag_mode();
};

void TestNavigationWidgets::page_manager_follows_the_tabs()
{
    Frame frame;
    PageManager manager(frame.holder, frame.pages);
    RibbonTabBar *bar = manager.tabBar();
    QVERIFY(bar);
    QCOMPARE(bar->count(), 7);
    // Until setPageTab() is called, a tab bears a default caption made from its index with three
    // spaces on each side.
    QCOMPARE(bar->caption(0), QStringLiteral("   page0   "));
    QCOMPARE(bar->caption(6), QStringLiteral("   page6   "));
    // The bar keeps captions on its own and leaves QTabBar's text empty, so code that needs the
    // caption has to ask caption() and not tabText().
    QCOMPARE(bar->tabText(3), QString());
    QCOMPARE(manager.currentPage(), 0);

    QSignalSpy changed(&manager, &PageManager::currentChanged);
    int page_at_signal = -1;
    // The lambda runs inside the emit and so records which page the stack showed at that moment. A
    // signal sent before the switch would leave 0 here instead of 3.
    connect(&manager, &PageManager::currentChanged, this, [&] { page_at_signal = frame.pages->currentIndex(); });

    manager.setCurrentPage(3);
    QCOMPARE(changed.count(), 1);
    // takeFirst() also empties the spy, so the next count starts from zero.
    QCOMPARE(changed.takeFirst().at(0).toInt(), 3);
    QCOMPARE(page_at_signal, 3); // the page switched before the signal
    QCOMPARE(manager.currentPage(), 3);

    // The page already shown, one below the range and one past the last index, 6: none of them may
    // emit or move the stack.
    manager.setCurrentPage(3);
    manager.setCurrentPage(-1);
    manager.setCurrentPage(7);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(frame.pages->currentIndex(), 3);

    // The keyboard or any other change of the tab moves the page too.
    bar->setCurrentIndex(5);
    QCOMPARE(frame.pages->currentIndex(), 5);
    QCOMPARE(changed.count(), 1);
}

void TestNavigationWidgets::page_manager_click_on_current_tab_is_silent()
{
    Frame frame;
    PageManager manager(frame.holder, frame.pages);
    frame.window.resize(700, 470);
    // The clicks go through a laid-out, visible bar. They are aimed with tabRect(), so they do not
    // depend on the width of a tab.
    frame.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    RibbonTabBar *bar = manager.tabBar();
    bar->resize(700, bar->height());

    QSignalSpy changed(&manager, &PageManager::currentChanged);
    // Page 0 is current from the start, so clicking its tab changes nothing.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
    QCOMPARE(changed.count(), 0);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(2).center());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(frame.pages->currentIndex(), 2);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(2).center());
    // The spy was not emptied, so an unchanged 1 means that the second click on tab 2 was silent.
    QCOMPARE(changed.count(), 1);
}

void TestNavigationWidgets::page_manager_tab_width()
{
    Frame frame;
    PageManager manager(frame.holder, frame.pages);
    RibbonTabBar *bar = manager.tabBar();
    QCOMPARE(bar->height(), frame.holder->height());
    const QFontMetrics metrics(bar->font());
    // The width formula below rests on this font, so its size is pinned first.
    QCOMPARE(bar->font().pointSize(), 12);

    const QString wide = QStringLiteral("  Сравнение изображений  ");
    manager.setPageTab(4, wide, QString(), QString());
    // All seven tabs get the width of the widest caption plus 4 pixels. A caption 196 pixels wide
    // would make the bar 7 * (196 + 4) = 1400 wide. The spaces around the caption count too.
    const int wide_width = 7 * (metrics.horizontalAdvance(wide) + 4);
    QCOMPARE(bar->width(), wide_width);
    QCOMPARE(bar->caption(4), wide);

    // A narrower caption never shrinks the bar.
    manager.setPageTab(1, QStringLiteral("Фото"), QString(), QString());
    QCOMPARE(bar->width(), wide_width);

    // Out of range: ignored.
    manager.setPageTab(7, QStringLiteral("лишняя вкладка с очень длинным названием"), QString(), QString());
    manager.setPageTab(-1, QStringLiteral("лишняя вкладка с очень длинным названием"), QString(), QString());
    QCOMPARE(bar->width(), wide_width);

    bar->resize(700, bar->height());
    // 700 pixels shared by seven tabs.
    QCOMPARE(manager.pageTabWidth(), 100);
}

void TestNavigationWidgets::page_manager_without_pages_does_nothing()
{
    QWidget holder;
    // With no stack there is no tab bar either, so the calls below must cope with both being
    // absent: nothing is emitted, the current page is -1 and the tab width 0.
    PageManager manager(&holder, nullptr);
    QVERIFY(!manager.tabBar());
    QSignalSpy changed(&manager, &PageManager::currentChanged);
    manager.setCurrentPage(0);
    manager.setPageTab(0, QStringLiteral("Камера"), QString(), QString());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(manager.currentPage(), -1);
    QCOMPARE(manager.pageTabWidth(), 0);
}

void TestNavigationWidgets::ribbon_tab_paints_current_caption_blue()
{
    QWidget holder;
    holder.resize(400, 80);
    RibbonTabBar bar(&holder);
    bar.addRibbonTab(QStringLiteral("Камера"), QStringLiteral(":icons/icons/buttons/images-orange.png"),
                     QStringLiteral(":icons/icons/buttons/images-white.png"));
    bar.addRibbonTab(QStringLiteral("Пациенты"), QString(), QString());
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    // Selects the second tab, so that the one with the icon is drawn in its unselected state.
    bar.setCurrentIndex(1);

    const QImage image = bar.grab().toImage();
    // Looks for one pixel of exactly this colour. Smoothed glyph edges are blends and do not
    // match, so the caption needs at least one fully covered pixel. Both bounds are inclusive,
    // because QRect::bottom() and right() name the last row and column inside the rectangle.
    auto has_colour = [&](const QRect &area, const QColor &colour) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (QColor(image.pixel(x, y)) == colour)
                    return true;
        return false;
    };
    // The lowest four rows are cut off, since the blue searched for must come from the caption.
    const QRect current = bar.tabRect(1).adjusted(0, 0, 0, -4); // without the underline
    const QRect other = bar.tabRect(0).adjusted(0, 0, 0, -4);
    QVERIFY(has_colour(current, QColor(5, 44, 72)));
    QVERIFY(!has_colour(other, QColor(5, 44, 72)));
    QVERIFY(has_colour(other, QColor(150, 150, 150)));
    // The other tab shows its icon (orange art is only for the selected state).
    QVERIFY(!has_colour(other, QColor(188, 107, 60)));
}

void TestNavigationWidgets::filter_button_index_rules()
{
    SearchFilterButton button;
    // With InstantPopup a press opens the menu at once, so a filter is picked from the menu alone.
    QCOMPARE(button.popupMode(), QToolButton::InstantPopup);
    button.addFilter(QStringLiteral("Поиск по всем полям"));
    button.addFilter(QStringLiteral("Поиск по ID"));
    button.addFilter(QStringLiteral("Поиск по фамилии"));
    // Adding filters selects none of them; -1 stands for no choice yet.
    QCOMPARE(button.currentFilter(), -1);
    QSignalSpy changed(&button, &SearchFilterButton::filterChanged);

    // One call of setCurrentFilter() with the signal and the state expected after it. The steps
    // build on one another, so their order matters.
    struct Step
    {
        int index;
        int emitted; // -1: nothing
        int current;
    };
    // With three filters, 3 and -1 are out of range and leave nothing selected. 1 is selected and
    // emitted, then given again in silence; 0 is emitted; 5 is ignored and 0 stays; 2, the last
    // valid index, is emitted.
    const Step steps[] = {{3, -1, -1}, {-1, -1, -1}, {1, 1, 1}, {1, -1, 1}, {0, 0, 0}, {5, -1, 0}, {2, 2, 2}};
    for (const Step &step : steps) {
        button.setCurrentFilter(step.index);
        if (step.emitted < 0) {
            QCOMPARE(changed.count(), 0);
        } else {
            QCOMPARE(changed.count(), 1);
            QCOMPARE(changed.takeFirst().at(0).toInt(), step.emitted);
        }
        QCOMPARE(button.currentFilter(), step.current);
        const QList<QAction *> actions = button.filterMenu()->actions();
        // At most one action is checked. While the current filter is -1 the comparison is false
        // for each, so none may be.
        for (int i = 0; i < actions.size(); ++i)
            QCOMPARE(actions[i]->isChecked(), i == step.current);
    }
}

void TestNavigationWidgets::filter_button_menu_choice()
{
    SearchFilterButton button;
    button.addFilter(QStringLiteral("Поиск по всем полям"));
    button.addFilter(QStringLiteral("Поиск по ID"));
    button.addFilter(QStringLiteral("Поиск по фамилии"));
    // Selected before the spy exists, so this first change is not counted.
    button.setCurrentFilter(0);
    QSignalSpy changed(&button, &SearchFilterButton::filterChanged);
    const QList<QAction *> actions = button.filterMenu()->actions();

    // trigger() takes the path of a user's click in the menu, whereas the test above goes through
    // setCurrentFilter().
    actions[2]->trigger();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.takeFirst().at(0).toInt(), 2);
    QVERIFY(!actions[0]->isChecked());
    QVERIFY(actions[2]->isChecked());

    // Choosing the current filter again: nothing emitted, it stays checked.
    actions[2]->trigger();
    QCOMPARE(changed.count(), 0);
    QVERIFY(actions[2]->isChecked());
    QCOMPARE(button.currentFilter(), 2);
}

void TestNavigationWidgets::shortcut_key_table_data()
{
    // Keys and modifiers travel as int and are turned back into Qt's types in the test. The
    // expected texts are the portable names, which do not depend on the interface language: Delete
    // is "Del".
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Ctrl+F5") << int(Qt::Key_F5) << int(Qt::ControlModifier) << "Ctrl+F5";
    QTest::newRow("Ctrl+Shift+F5") << int(Qt::Key_F5) << int(Qt::ControlModifier | Qt::ShiftModifier) << "Ctrl+Shift+F5";
    QTest::newRow("Shift+A") << int(Qt::Key_A) << int(Qt::ShiftModifier) << "Shift+A";
    QTest::newRow("A") << int(Qt::Key_A) << 0 << "A";
    QTest::newRow("digit") << int(Qt::Key_7) << 0 << "7";
    QTest::newRow("Alt+F12") << int(Qt::Key_F12) << int(Qt::AltModifier) << "Alt+F12";
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << "Del";
    QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << "Ctrl+Del";
    QTest::newRow("Left") << int(Qt::Key_Left) << 0 << "Left";
    QTest::newRow("Ctrl+Alt+Right") << int(Qt::Key_Right) << int(Qt::ControlModifier | Qt::AltModifier) << "Ctrl+Alt+Right";
    QTest::newRow("Space") << int(Qt::Key_Space) << 0 << "Space";
    QTest::newRow("F13") << int(Qt::Key_F13) << 0 << "F13";
    // The keypad flag is dropped, so a 5 from the keypad and one from the main row are recorded
    // alike.
    QTest::newRow("keypad 5") << int(Qt::Key_5) << int(Qt::KeypadModifier) << "5";
    QTest::newRow("Meta+X") << int(Qt::Key_X) << int(Qt::MetaModifier) << "Meta+X";
}

void TestNavigationWidgets::shortcut_key_table()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);

    ShortcutEntryEdit edit;
    edit.setText(QStringLiteral("старое"));
    // The event carries the text "x", which appears in no expected result: the field must go by
    // the key code and the modifiers. The old text has to be replaced, not extended.
    QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QStringLiteral("x"));
    QApplication::sendEvent(&edit, &event);
    // An accepted key event is not passed on to the parent widget.
    QVERIFY(event.isAccepted());
    QCOMPARE(edit.text(), expected);
    // What is recorded reads back as the same combination.
    QCOMPARE(QKeySequence::fromString(expected, QKeySequence::PortableText).toString(QKeySequence::PortableText),
             expected);
}

void TestNavigationWidgets::shortcut_lone_modifier_keeps_the_text()
{
    ShortcutEntryEdit edit;
    edit.setText(QStringLiteral("Ctrl+S"));
    // A modifier pressed alone is only the start of a combination, so the recorded shortcut must
    // survive it. The event is still accepted.
    const int lone[] = {Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt, Qt::Key_Meta};
    for (int key : lone) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(&edit, &event);
        QVERIFY(event.isAccepted());
        QCOMPARE(edit.text(), QStringLiteral("Ctrl+S"));
    }
    // Nothing is typed the ordinary way.
    QTest::keyClicks(&edit, QStringLiteral("q"));
    // An ordinary line edit would have appended "q" to the old text; here the name of the key
    // replaces it.
    QCOMPARE(edit.text(), QStringLiteral("Q"));
}

void TestNavigationWidgets::sliding_hit_shapes_data()
{
    QTest::addColumn<bool>("right");
    // Both points are in the button's own coordinates. Rows with differing points show that, in
    // click mode, the place of the release decides and not that of the press.
    QTest::addColumn<QPoint>("press_at");
    QTest::addColumn<QPoint>("release_at");
    QTest::addColumn<bool>("emits");
    // Right button: 46 x 72, a half-disc of radius 36 around (0, 36).
    QTest::newRow("right: middle of the disc") << true << QPoint(10, 36) << QPoint(10, 36) << true;
    QTest::newRow("right: transparent margin") << true << QPoint(42, 36) << QPoint(42, 36) << false;
    // Inside the 46 x 72 rectangle but outside the disc: from (0, 36) the distance squared is
    // 34*34 + 34*34 = 2312, more than 36*36 = 1296. The bottom corner mirrors it.
    QTest::newRow("right: top-right corner") << true << QPoint(34, 2) << QPoint(34, 2) << false;
    QTest::newRow("right: bottom-right corner") << true << QPoint(34, 70) << QPoint(34, 70) << false;
    QTest::newRow("right: press outside, release inside") << true << QPoint(42, 2) << QPoint(5, 36) << true;
    QTest::newRow("right: press inside, release outside") << true << QPoint(5, 36) << QPoint(42, 36) << false;
    // Up button: everything below the 10-pixel top margin.
    QTest::newRow("up: inside") << false << QPoint(30, 20) << QPoint(30, 20) << true;
    QTest::newRow("up: transparent margin") << false << QPoint(30, 4) << QPoint(30, 4) << false;
    QTest::newRow("up: press in margin, release inside") << false << QPoint(30, 4) << QPoint(30, 12) << true;
}

void TestNavigationWidgets::sliding_hit_shapes()
{
    QFETCH(bool, right);
    QFETCH(QPoint, press_at);
    QFETCH(QPoint, release_at);
    QFETCH(bool, emits);

    // The button is a child of the panel and is deleted with it.
    QWidget panel;
    SlidingButton *button = nullptr;
    if (right)
        button = new RightSlidingButton(&panel);
    else
        button = new UpSlidingButton(&panel);
    // Only the up button gets its size from the test; the right one keeps its own, which is
    // compared below.
    if (!right)
        button->resize(120, 34);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(button->margin(), 10);
    // The sheet fixes the size the cases above are drawn for.
    if (right)
        QCOMPARE(button->size(), QSize(46, 72));
    else
        QCOMPARE(button->height(), 34);

    QSignalSpy released(button, &SlidingButton::released);
    QSignalSpy moved(button, &SlidingButton::moved);
    press(button, press_at);
    release(button, release_at);
    // One release gives one signal or none. No move may be reported in click mode, even when the
    // two points differ.
    QCOMPARE(released.count(), emits ? 1 : 0);
    QCOMPARE(moved.count(), 0);
    // Holds for every row: once the button is let go, neither the hover nor the pressed state may
    // remain, wherever the release fell.
    QVERIFY(!button->isHovered());
    QVERIFY(!button->property("pressed").toBool());
}

void TestNavigationWidgets::sliding_hover_icon()
{
    QWidget panel;
    auto *button = new RightSlidingButton(&panel);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // White at rest and orange while hovered; the path tells which of the two icons is in use.
    QCOMPARE(button->currentIconPath(), QStringLiteral(":icons/icons/buttons/camera-settings-white.png"));
    QVERIFY(!button->icon().isNull());

    hover(button, QPoint(34, 2)); // corner outside the disc
    QVERIFY(!button->isHovered());
    hover(button, QPoint(10, 36));
    QVERIFY(button->isHovered());
    QCOMPARE(button->currentIconPath(), QStringLiteral(":icons/icons/buttons/camera-settings-orange.png"));
    hover(button, QPoint(42, 36));
    QVERIFY(!button->isHovered());

    // Held: leaving the shape keeps the orange icon until the release.
    hover(button, QPoint(10, 36));
    press(button, QPoint(10, 36));
    QVERIFY(button->property("pressed").toBool());
    hover(button, QPoint(42, 36));
    QVERIFY(button->isHovered());
    release(button, QPoint(42, 36));
    QVERIFY(!button->isHovered());

    hover(button, QPoint(10, 36));
    // The pointer has left the widget altogether, so no further hover move will come to clear the
    // state.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QVERIFY(!button->isHovered());
}

void TestNavigationWidgets::sliding_drag_mode()
{
    QWidget panel;
    auto *up = new UpSlidingButton(&panel);
    up->resize(120, 34);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy moved(up, &SlidingButton::moved);
    QSignalSpy released(up, &SlidingButton::released);

    // Click mode: a drag reports nothing but the release.
    press(up, QPoint(30, 20));
    drag(up, QPoint(30, 15));
    release(up, QPoint(30, 15));
    QCOMPARE(moved.count(), 0);
    QCOMPARE(released.count(), 1);
    released.clear();

    // A global switch, read by the button when it handles the mouse; it can therefore change after
    // the button was built.
    sliding_click_mode = false;
    press(up, QPoint(30, 20));
    drag(up, QPoint(30, 10));
    drag(up, QPoint(32, -40));
    QCOMPARE(moved.count(), 2);
    // Each signal carries the previous and the new point in global coordinates. The first step
    // goes from (30, 20) to (30, 10) and the second starts where that ended, so a receiver can add
    // up the steps.
    QCOMPARE(moved.at(0).at(0).toPoint(), up->mapToGlobal(QPoint(30, 20)));
    QCOMPARE(moved.at(0).at(1).toPoint(), up->mapToGlobal(QPoint(30, 10)));
    QCOMPARE(moved.at(1).at(0).toPoint(), up->mapToGlobal(QPoint(30, 10)));
    QCOMPARE(moved.at(1).at(1).toPoint(), up->mapToGlobal(QPoint(32, -40)));
    // Every release counts in drag mode, even outside the shape.
    release(up, QPoint(32, -40));
    // The spy was emptied after the click-mode part, so this counts the drag alone.
    QCOMPARE(released.count(), 1);

    // A press in the margin starts no drag.
    moved.clear();
    // y = 4 is inside the 10-pixel margin. The moves that follow are not reported, but the release
    // is, which brings the count to 2.
    press(up, QPoint(30, 4));
    drag(up, QPoint(30, -20));
    QCOMPARE(moved.count(), 0);
    release(up, QPoint(30, -20));
    QCOMPARE(released.count(), 2);
}

QTEST_MAIN(TestNavigationWidgets)
#include "test_navigation_widgets.moc"
