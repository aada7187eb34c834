// The frameless window on a second monitor. The test starts an X server of
// its own with two X screens, which Qt's xcb platform shows as two screens
// (each its own desktop at the origin, so they differ in size, not place).

#include "frameless_fixture.h"
#include "missing_tool.h"
#include "virtual_x_server.h"

#include <QScreen>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

namespace {

const QSize first_size(1280, 1024);
const QSize second_size(1024, 768);

QString skip_reason;

QScreen *second_screen()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    return screens.size() >= 2 ? screens.at(1) : nullptr;
}

// Puts a not yet shown window on a screen.
void place_on(QWidget *window, QScreen *screen)
{
    window->winId();
    window->windowHandle()->setScreen(screen);
    window->setGeometry(QRect(QPoint(60, 50), QSize(400, 300)));
    window->show();
}

} // namespace

class TestFramelessTwoScreens : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void maximise_and_restore_on_second_screen();
    void full_screen_on_second_screen();
    void moved_while_maximised_restores_there();
    void drag_from_maximised_clamps_to_that_screen();
};

void TestFramelessTwoScreens::init()
{
    if (!skip_reason.isEmpty())
        SKIP_OR_FAIL_UNDER_CI(skip_reason);
    if (!second_screen())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("the X server shows fewer than two screens"));
}

void TestFramelessTwoScreens::maximise_and_restore_on_second_screen()
{
    FramelessFixture f(true, false, 7);
    place_on(f.window.get(), second_screen());
    f.title_press(f.title()->mapToGlobal(QPoint(5, 5)));
    f.title_release(f.title()->mapToGlobal(QPoint(5, 5)));
    QCOMPARE(f.cap()->normalScreenIndex(), 1);
    const QRect normal = f.cap()->normalGeometry();

    f.cap()->maximizeButton()->click();
    QCOMPARE(f.window->geometry(), second_screen()->availableGeometry());
    QCOMPARE(f.window->size(), second_size);
    f.cap()->maximizeButton()->click();
    QCOMPARE(f.window->geometry(), normal);
    QCOMPARE(f.window->windowHandle()->screen(), second_screen());
}

void TestFramelessTwoScreens::full_screen_on_second_screen()
{
    FramelessFixture f(true, true, 7);
    place_on(f.window.get(), second_screen());
    f.manager->showFullScreen();
    QCOMPARE(f.window->size(), second_size);
    QCOMPARE(f.caption->maximumHeight(), 0);
}

void TestFramelessTwoScreens::moved_while_maximised_restores_there()
{
    FramelessFixture f(true, false, 7);
    place_on(f.window.get(), QGuiApplication::screens().first());
    f.cap()->maximizeButton()->click();
    QCOMPARE(f.window->size(), first_size);
    QCOMPARE(f.cap()->normalScreenIndex(), 0);

    // The platform moves the maximised window to the other monitor.
    f.window->windowHandle()->setScreen(second_screen());
    f.manager->showNormal();
    f.manager->showMaximized();
    QCOMPARE(f.window->size(), second_size);
    QCOMPARE(f.cap()->normalScreenIndex(), 1);
    f.manager->showNormal();
    QCOMPARE(f.window->windowHandle()->screen(), second_screen());
    QCOMPARE(f.window->size(), QSize(400, 300));
}

void TestFramelessTwoScreens::drag_from_maximised_clamps_to_that_screen()
{
    FramelessFixture f(true, true, 7);
    place_on(f.window.get(), second_screen());
    f.cap()->maximizeButton()->click();
    QCOMPARE(f.window->size(), second_size);
    // Near the right side of the smaller screen: the restored window ends at
    // that screen's right side, not at the first screen's.
    const QPoint press(1000, 15);
    f.title_press(press);
    f.title_move(press + QPoint(0, 5));
    QVERIFY(f.manager->isNormal());
    QCOMPARE(f.window->geometry(), QRect(second_size.width() - 400, 0, 400, 300));
}

int main(int argc, char **argv)
{
    VirtualXServer server;
    {
        // QProcess needs an application object only for its signals; a
        // core application is enough to start the server.
        QCoreApplication core(argc, argv);
        if (server.start({first_size, second_size})) {
            qputenv("DISPLAY", server.display().toLocal8Bit());
            qputenv("QT_QPA_PLATFORM", "xcb");
        } else {
            skip_reason = server.failure();
        }
    }
    QApplication app(argc, argv);
    TestFramelessTwoScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_frameless_two_screens.moc"
