// What a screen reader finds of the signed-in main window: the real window
// on a virtual X server, published by Qt's AT-SPI bridge on the
// accessibility bus of a private D-Bus session, read back over D-Bus as an
// assistive tool reads it.

#include "accessibility_bus_reader.h"
#include "admin_window_fixture.h"
#include "missing_tool.h"
#include "pg_window_setup.h"
#include "private_desktop.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QtTest>

namespace {
QString desktop_failure;
}

class TestMainWindowAccessibilityBus : public QObject, private AdminWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!desktop_failure.isEmpty())
            SKIP_OR_FAIL_UNDER_CI(desktop_failure);
        QVERIFY(ensure_data_folders());
        if (!test_pg::available())
            QSKIP("no PostgreSQL test cluster (run through ctest)");
        open_admin_window();
        QVERIFY(w->is_logged_in());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }

    void cleanupTestCase() { close_admin_window(); }

    void tabs_and_caption_buttons_are_found_by_name_on_the_bus()
    {
        AccessibilityBusReader reader;
        QVERIFY2(reader.connect_to_bus(), qPrintable(reader.error()));
        // The bridge registers the program with the registry shortly after
        // the window appears.
        QTRY_VERIFY2_WITH_TIMEOUT(reader.find_own_application(), qPrintable(reader.error()), 15000);
        const QMultiMap<QString, QString> names = reader.names_by_role();

        const QStringList tabs = names.values(QStringLiteral("page tab"));
        for (const QString caption : {"Камера", "Пациенты", "Фото", "Атлас", "  Сравнение  ", "  Негатоскоп  ", "  Носитель  "})
            QVERIFY2(tabs.contains(caption), qPrintable(tabs.join('|')));
        const QStringList buttons = names.values(QStringLiteral("push button"));
        for (const QString name : {"Свернуть", "Развернуть", "Закрыть"})
            QVERIFY2(buttons.contains(name), qPrintable(buttons.join('|')));
    }
};

int main(int argc, char **argv)
{
    PrivateDesktop desktop;
    {
        // Starting the programs needs only a core application.
        QCoreApplication core(argc, argv);
        if (desktop.start()) {
            qputenv("QT_QPA_PLATFORM", "xcb");
            // Publish on the bus whether or not a screen reader asked for it.
            qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        } else {
            desktop_failure = desktop.failure();
        }
    }
    QApplication app(argc, argv);
    TestMainWindowAccessibilityBus test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_mainwindow_accessibility_bus.moc"
