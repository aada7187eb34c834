/*
 * Checks the toast and the two waiting panels as real windows. A toast fades in on show(), stays
 * until its hide timer fires and then fades out and hides; showing it again starts this over. The
 * panels follow show() and close(), but a panel closed before it was first on screen is hidden
 * only later. Much of this happens in the event loop, so the tests use QTRY macros and short
 * waits, and EventWatch records the order of window events.
 */
#include "message_waiting_widget.h"
#include "pop_up_widget.h"
#include "save_delete_progress_widget.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <functional>

namespace {

// Hands every event of one object to a function.
class EventWatch : public QObject
{
public:
    // In the initialiser the inner "seen" is the parameter, which hides the member of the same
    // name and is moved into it.
    EventWatch(QObject *watched, std::function<void(QEvent *)> seen) : seen(std::move(seen))
    {
        // Qt drops the filter by itself when this object is destroyed, so a watch may end before
        // the watched object does.
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        seen(event);
        // False lets the event go on to its object, so watching does not change how the window
        // behaves.
        return false;
    }

private:
    std::function<void(QEvent *)> seen;
};

} // namespace

// The overlays are built inside the tests, so no window or timer is carried from one test to the
// next.
class TestWidgetOverlays : public QObject
{
    Q_OBJECT

private slots:
    void toast_uses_its_real_timings();
    void toast_sits_in_the_screen_corner();
    void toast_shown_again_stays_for_the_full_time();
    void toast_show_with_text_fits_the_text();
    void toast_shows_over_a_full_screen_window_without_its_focus();
    void long_toast_wraps_inside_the_screen_data();
    void long_toast_wraps_inside_the_screen();

    void progress_label_texts_data();
    void progress_label_texts();
    void abort_flag_is_cleared_by_the_next_run();

    void waiting_overlay_show_and_close_are_idempotent();
    void waiting_overlay_text_change_while_shown();

    void overlays_are_centred_over_the_main_window_data();
    void overlays_are_centred_over_the_main_window();
    void overlay_closed_at_once_goes_only_once_on_screen_data();
    void overlay_closed_at_once_goes_only_once_on_screen();
};

void TestWidgetOverlays::toast_uses_its_real_timings()
{
    PopUpWidget toast;
    toast.setPopupText(QStringLiteral("Снимок сохранён"));
    toast.show();
    QVERIFY(toast.isVisible());
    // The default timings, in milliseconds: 150 to appear, 3000 to stay and, checked further down,
    // 1000 to fade away.
    QCOMPARE(toast.fadeAnimation()->duration(), 150);
    QCOMPARE(toast.fadeAnimation()->endValue().toDouble(), 1.0);
    QVERIFY(toast.isHideTimerActive());
    QCOMPARE(toast.hideTimerInterval(), 3000);
    QVERIFY(toast.testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(toast.windowFlags() & Qt::WindowStaysOnTopHint);

    // The fade-in leaves it fully visible; the fade-out is one second.
    QTRY_COMPARE_WITH_TIMEOUT(toast.getPopupOpacity(), 1.0, 2000);
    QVERIFY(toast.isVisible());
    // Called by name through the meta-object instead of waiting three seconds for the timer.
    // Within one thread the call is direct, so its effects can be checked on the next line.
    QVERIFY(QMetaObject::invokeMethod(&toast, "hideAnimation"));
    QVERIFY(!toast.isHideTimerActive());
    // One animation object serves both directions, so its duration and end value tell which fade
    // is running.
    QCOMPARE(toast.fadeAnimation()->duration(), 1000);
    QCOMPARE(toast.fadeAnimation()->endValue().toDouble(), 0.0);
    QTRY_VERIFY_WITH_TIMEOUT(!toast.isVisible(), 3000);
    QCOMPARE(toast.getPopupOpacity(), 0.0);
}

void TestWidgetOverlays::toast_sits_in_the_screen_corner()
{
    PopUpWidget toast;
    toast.setPopupText(QStringLiteral("Пациент добавлен"));
    // setPopupText() has already fitted the window to its text, so the size is final before the
    // toast is shown.
    const QSize fitted = toast.size();
    toast.show();
    const QRect area = QGuiApplication::screens().first()->availableGeometry();
    // The toast keeps 36 pixels from the right and bottom edges of the usable area. On a 1920 x
    // 1080 area starting at (0, 0), a 300 x 60 toast would stand at (1584, 984).
    QCOMPARE(toast.geometry(),
             QRect(area.left() + area.width() - fitted.width() - 36,
                   area.top() + area.height() - fitted.height() - 36, fitted.width(), fitted.height()));
    QCOMPARE(toast.popupText(), QStringLiteral("Пациент добавлен"));
}

void TestWidgetOverlays::toast_shown_again_stays_for_the_full_time()
{
    PopUpWidget toast;
    // The arguments are fade-in, stay and fade-out in milliseconds, shortened to keep the test
    // quick.
    toast.setTimings(10, 1000, 50);
    toast.setPopupText(QStringLiteral("первое"));
    toast.show();
    // With the second wait this makes 1200 ms since the first show(), past its 1000 ms stay, but
    // only 600 ms since the second. The toast is still there only if show() restarts the timer.
    QTest::qWait(600);
    toast.setPopupText(QStringLiteral("второе сообщение, длиннее первого"));
    toast.show();
    QElapsedTimer since_second;
    since_second.start();
    QCOMPARE(toast.popupText(), QStringLiteral("второе сообщение, длиннее первого"));

    // Past the first message's time the toast is still there.
    QTest::qWait(600);
    QVERIFY(toast.isVisible());
    QCOMPARE(toast.getPopupOpacity(), 1.0);
    QTRY_VERIFY_WITH_TIMEOUT(!toast.isVisible(), 3000);
    // Guards the lower bound as well: the second message must get its whole second.
    QVERIFY(since_second.elapsed() >= 1000);

    // A message during the fade-out brings the toast back.
    toast.setTimings(10, 300, 1500);
    toast.show();
    // The fade-out begins after about 10 + 300 = 310 ms and lasts 1500, so at 700 ms the toast is
    // partly transparent but not yet hidden.
    QTest::qWait(700);
    QVERIFY(toast.isVisible());
    QVERIFY(toast.getPopupOpacity() < 1.0);
    toast.show();
    QTRY_COMPARE_WITH_TIMEOUT(toast.getPopupOpacity(), 1.0, 1000);
    QVERIFY(toast.isVisible());
    // The timer runs again, so the toast brought back will also leave by itself.
    QVERIFY(toast.isHideTimerActive());
}

void TestWidgetOverlays::toast_show_with_text_fits_the_text()
{
    PopUpWidget toast;
    toast.setPopupText(QStringLiteral("коротко"));
    const int short_width = toast.width();
    toast.show(QStringLiteral("Программа будет закрыта через 3 секунды для установки обновления"));
    QVERIFY(toast.width() > short_width);
    const QRect area = QGuiApplication::screens().first()->availableGeometry();
    // QRect::right() is the last pixel inside, left + width - 1, hence the extra 1. On a
    // 1920-pixel area starting at 0 this gives 1883.
    QCOMPARE(toast.geometry().right(), area.left() + area.width() - 36 - 1);
    QCOMPARE(toast.popupText(), QStringLiteral("Программа будет закрыта через 3 секунды для установки обновления"));
}

// A window manager stacks the focused full-screen main window above every
// window it manages, "always on top" included: the toast is a window no
// manager stacks, shown without taking the main window's focus.
void TestWidgetOverlays::toast_shows_over_a_full_screen_window_without_its_focus()
{
    QWidget main_window;
    main_window.showFullScreen();
    main_window.activateWindow();
    // The focus must be on the main window first, or the check that it was not taken would prove
    // nothing.
    QTRY_VERIFY_WITH_TIMEOUT(main_window.isActiveWindow(), 5000);

    PopUpWidget toast;
    toast.show(QStringLiteral("Сервер базы данных не отвечает"));
    QVERIFY(toast.isVisible());
    QVERIFY(toast.windowFlags() & Qt::X11BypassWindowManagerHint);
    QVERIFY(toast.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(toast.isWindow());
    QVERIFY(toast.windowHandle() && toast.windowHandle()->isVisible());
    // The flag is checked on the native window too, since that is the one the window system sees.
    QVERIFY(toast.windowHandle()->flags() & Qt::X11BypassWindowManagerHint);
    // A change of focus arrives through the event loop, so it is given time to show up before the
    // check.
    QTest::qWait(100);
    QVERIFY(main_window.isActiveWindow());
    QVERIFY(!toast.isActiveWindow());
}

// A long notice wraps at a third of the screen (never narrower than 360
// px) and grows upwards from the corner: the whole of it, text included,
// is on the screen.
void TestWidgetOverlays::long_toast_wraps_inside_the_screen_data()
{
    QTest::addColumn<QString>("text");
    // True when the label must be taller than one line, whether through wrapping or through line
    // breaks in the text itself.
    QTest::addColumn<bool>("wraps");
    QTest::newRow("one short line") << QStringLiteral("Изображение успешно сохранено") << false;
    QTest::newRow("disk not keeping captures")
        << QStringLiteral("Диск станции не принимает снимки (журнал снимков на диске станции не открывается): снимки "
                          "и видео сохраняются сразу в базу данных.")
        << true;
    // Has no space to break at in its 300 letters, so it must be split inside the word to keep
    // within the width.
    QTest::newRow("one unbroken word") << QStringLiteral("Файл:/home/doctor/Orvanta/videos/").append(QString(300, 'x'))
                                       << true;
    QTest::newRow("several lines") << QStringLiteral("При последнем закрытии программы:\n").repeated(8) << true;
}

void TestWidgetOverlays::long_toast_wraps_inside_the_screen()
{
    QFETCH(QString, text);
    QFETCH(bool, wraps);
    PopUpWidget toast;
    toast.show(text);
    QVERIFY(toast.isVisible());
    const QRect area = QGuiApplication::screens().first()->availableGeometry();
    QVERIFY2(area.contains(toast.geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 outside %5x%6")
                                                             .arg(toast.x())
                                                             .arg(toast.y())
                                                             .arg(toast.width())
                                                             .arg(toast.height())
                                                             .arg(area.width())
                                                             .arg(area.height())));
    const auto *label = toast.findChild<QLabel *>();
    QVERIFY(label);
    // On a screen 1920 pixels wide the limit is 640; on one of 900 a third would be 300, so the
    // floor of 360 applies.
    const int widest = qMax(360, area.width() / 3);
    QVERIFY2(label->width() <= widest, qPrintable(QString::number(label->width())));
    // Tall enough for every wrapped line.
    QVERIFY(label->height() >= label->heightForWidth(label->width()));
    // One and a half lines separate the two cases: with a spacing of 16 pixels the mark is 24,
    // above a single line and below two lines at 32.
    QCOMPARE(label->contentsRect().height() > QFontMetrics(label->font()).lineSpacing() * 3 / 2, wraps);
    // The text read back is the one given, without a trace of how it was broken for display.
    QCOMPARE(toast.popupText(), text);
}

void TestWidgetOverlays::progress_label_texts_data()
{
    // "deleting" selects the wording at construction; the label is then built from the value and
    // the maximum.
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("delete 3 of 10") << true << 10 << 3 << QStringLiteral("Удалено 3 изображений из 10...");
    QTest::newRow("save 0 of 5") << false << 5 << 0 << QStringLiteral("Сохранено 0 изображений из 5...");
    QTest::newRow("save all") << false << 12 << 12 << QStringLiteral("Сохранено 12 изображений из 12...");
}

void TestWidgetOverlays::progress_label_texts()
{
    QFETCH(bool, deleting);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(QString, expected);

    SaveDeleteProgressWidget panel(deleting);
    // Before a run starts the label already shows a complete sentence, with zeros.
    QCOMPARE(panel.progressLabel()->text(), deleting ? QStringLiteral("Удалено 0 изображений из 0...")
                                                     : QStringLiteral("Сохранено 0 изображений из 0..."));
    // The maximum goes first, because QProgressBar ignores a value outside its range.
    panel.setProgressMaximum(maximum);
    panel.setProgressValue(value);
    QCOMPARE(panel.progressLabel()->text(), expected);
    QCOMPARE(panel.getProgressValue(), value);
    QCOMPARE(panel.progressBar()->value(), value);
    QCOMPARE(panel.progressBar()->maximum(), maximum);
}

void TestWidgetOverlays::abort_flag_is_cleared_by_the_next_run()
{
    SaveDeleteProgressWidget panel(false);
    QCOMPARE(panel.panelWidget()->size(), QSize(450, 130));
    // Application-modal, so the other windows take no input while the work runs.
    QCOMPARE(panel.panelWidget()->windowModality(), Qt::ApplicationModal);
    QCOMPARE(panel.abortButton()->text(), QStringLiteral("Прервать"));
    QVERIFY(!panel.getCancelState());

    // A saving loop: it polls the flag before each picture.
    panel.setProgressMaximum(5);
    panel.setProgressValue(0);
    panel.show();
    QVERIFY(panel.panelWidget()->isVisible());
    int saved = 0;
    // The click comes after the second picture, in the pass with i = 1. The pass with i = 2 sees
    // the flag and stops before saving, so "saved" ends at 2.
    for (int i = 0; i < 5; ++i) {
        if (panel.getCancelState())
            break;
        panel.setProgressValue(panel.getProgressValue() + 1);
        ++saved;
        if (saved == 2)
            QTest::mouseClick(panel.abortButton(), Qt::LeftButton);
    }
    panel.close();
    QCOMPARE(saved, 2);
    // The flag outlives close(), so the caller can still ask afterwards whether the run was
    // aborted.
    QVERIFY(panel.getCancelState());
    // Waited for, because a panel not yet on screen is hidden only after it was exposed.
    QTRY_VERIFY_WITH_TIMEOUT(!panel.panelWidget()->isVisible(), 5000);

    panel.setProgressValue(0);
    panel.show();
    QVERIFY(!panel.getCancelState());
    panel.close();
}

void TestWidgetOverlays::waiting_overlay_show_and_close_are_idempotent()
{
    MessageWaitingWidget waiting;
    QCOMPARE(waiting.panelWidget()->size(), QSize(300, 80));
    QCOMPARE(waiting.text(), QStringLiteral("подождите..."));

    waiting.close(); // not shown: nothing happens
    QVERIFY(!waiting.isShown());
    QVERIFY(!waiting.panelWidget()->isVisible());

    waiting.show();
    // Calls are not counted: the single close() below ends both.
    waiting.show();
    QVERIFY(waiting.isShown());
    QVERIFY(waiting.panelWidget()->isVisible());

    waiting.close();
    QVERIFY(!waiting.isShown());
    // isShown() turns false at once, while the panel itself may remain visible until it has been
    // on screen.
    QTRY_VERIFY_WITH_TIMEOUT(!waiting.panelWidget()->isVisible(), 5000);
    waiting.close();
    QVERIFY(!waiting.panelWidget()->isVisible());

    // After the repeated close() the overlay must still be usable.
    waiting.show();
    QVERIFY(waiting.panelWidget()->isVisible());
    waiting.close();
}

void TestWidgetOverlays::waiting_overlay_text_change_while_shown()
{
    MessageWaitingWidget waiting;
    waiting.show();
    // Replaces the default text without closing the panel first.
    waiting.show(QStringLiteral("Загрузка атласа..."));
    QVERIFY(waiting.isShown());
    QCOMPARE(waiting.text(), QStringLiteral("Загрузка атласа..."));
    waiting.close();
    // The text stays for later plain show() calls.
    waiting.show();
    QCOMPARE(waiting.text(), QStringLiteral("Загрузка атласа..."));
    waiting.close();
}

void TestWidgetOverlays::overlays_are_centred_over_the_main_window_data()
{
    // These rows also serve the test of early closing, which calls this function for its own
    // table.
    QTest::addColumn<bool>("waiting");
    QTest::newRow("waiting panel") << true;
    QTest::newRow("progress panel") << false;
}

void TestWidgetOverlays::overlays_are_centred_over_the_main_window()
{
    QFETCH(bool, waiting);
    // A small window beside the main one: the panel must cover the window
    // the doctor works in, not the first or the smaller one.
    QWidget small;
    small.setGeometry(10, 10, 120, 90);
    small.show();
    QWidget main_window;
    main_window.setGeometry(260, 140, 900, 600);
    main_window.show();
    // The panel goes by the active window, so the main window has to be active before the overlay
    // is shown.
    QApplication::setActiveWindow(&main_window);
    QVERIFY(QTest::qWaitForWindowActive(&main_window));

    // Both overlays are built in each row but only the chosen one is shown, so the other must not
    // get in the way.
    MessageWaitingWidget waiting_overlay;
    SaveDeleteProgressWidget progress_overlay(false);
    QWidget *panel = waiting ? waiting_overlay.panelWidget() : progress_overlay.panelWidget();
    if (waiting)
        waiting_overlay.show();
    else
        progress_overlay.show();
    QVERIFY(panel->isVisible());
    const QPoint offset = panel->frameGeometry().center() - main_window.frameGeometry().center();
    // Two pixels are allowed, since halving odd and even sizes rounds the centres differently.
    QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("panel at %1,%2, main window centre %3,%4")
                                                           .arg(panel->x())
                                                           .arg(panel->y())
                                                           .arg(main_window.frameGeometry().center().x())
                                                           .arg(main_window.frameGeometry().center().y())));
    if (waiting)
        waiting_overlay.close();
    else
        progress_overlay.close();
}

void TestWidgetOverlays::overlay_closed_at_once_goes_only_once_on_screen_data()
{
    overlays_are_centred_over_the_main_window_data();
}

void TestWidgetOverlays::overlay_closed_at_once_goes_only_once_on_screen()
{
    // A query of a few milliseconds opens and closes the panel before the
    // window system has shown it. A window manager still mapping the panel
    // then maps it all the same and it stays with nobody to close it, so the
    // panel is withdrawn only after it was first exposed.
    QFETCH(bool, waiting);
    MessageWaitingWidget waiting_overlay;
    SaveDeleteProgressWidget progress_overlay(false);
    QWidget *panel = waiting ? waiting_overlay.panelWidget() : progress_overlay.panelWidget();
    const auto open = [&] { waiting ? waiting_overlay.show() : progress_overlay.show(); };
    const auto close = [&] { waiting ? waiting_overlay.close() : progress_overlay.close(); };

    open();
    // The native window is asked for only after open(), since a widget that has never been shown
    // may not have one yet.
    QWindow *window = panel->windowHandle();
    QVERIFY(window);
    // No events have been processed since open(), so the close() below really comes before the
    // first exposure.
    QVERIFY(!window->isExposed());
    bool exposed_before_hidden = false;
    bool hidden = false;
    // Installed before close(), so that no event is missed. An exposure counts only if no hide
    // came before it, which proves the order and not merely that both happened.
    EventWatch watch(window, [&](QEvent *event) {
        if (event->type() == QEvent::Expose && window->isExposed() && !hidden)
            exposed_before_hidden = true;
        if (event->type() == QEvent::Hide)
            hidden = true;
    });
    close();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 5000);
    QVERIFY(exposed_before_hidden);

    // Opened again while its withdrawal waits: the panel stays.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isExposed(), 5000);
    // The close() leaves a withdrawal waiting for the first exposure, and the second open() must
    // cancel it. The panel would otherwise vanish as soon as it appeared.
    open();
    close();
    open();
    QTRY_VERIFY_WITH_TIMEOUT(window->isExposed(), 5000);
    // Gives a withdrawal that was not cancelled the time to take effect before the check.
    QTest::qWait(100);
    QVERIFY(panel->isVisible());
    // Once on screen a close takes it away at once.
    close();
    QVERIFY(!panel->isVisible());

    // Shown again before the window system has told the hide: the exposure
    // of the showing before does not count.
    exposed_before_hidden = false;
    hidden = false;
    open();
    close();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 5000);
    QVERIFY(exposed_before_hidden);
}

QTEST_MAIN(TestWidgetOverlays)
#include "test_widget_overlays.moc"
