// The camera kind the signed-in window opens at start-up from the saved
// `type_camera`: none for 0 and for numbers past the nine kinds, the
// ToupTek kind when the key is missing.

#include "admin_window_fixture.h"
#include "pg_window_setup.h"

#include "camera.h"
#include "globals.h"
#include "ini_file.h"
#include "settings_menu.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QtTest>

class TestCameraPageStart : public QObject, private AdminWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(ensure_data_folders());
        if (!test_pg::available())
            QSKIP("no PostgreSQL test cluster (run through ctest)");
    }
    void cleanup() { close_admin_window(); }

    void saved_kind_is_opened_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("opened");
        QTest::newRow("0") << QVariant(0) << int(camera_none);
        QTest::newRow("10") << QVariant(10) << int(camera_none);
        QTest::newRow("missing") << QVariant() << int(camera_toupcam);
    }

    void saved_kind_is_opened()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, opened);
        open_admin_window([stored] {
            orvanta::IniFile menu(menu_settings_file_path());
            if (stored.isValid())
                menu.setValue(QStringLiteral("Other_settings/type_camera"), stored);
            else
                menu.remove(QStringLiteral("Other_settings/type_camera"));
        });
        QVERIFY(w->is_logged_in());
        if (opened != camera_none) {
            QTRY_COMPARE_WITH_TIMEOUT(int(w->camera_worker()->camType()), opened, 5000);
        } else {
            // Well past the moment a saved kind is reopened.
            QTest::qWait(300);
            QCOMPARE(int(w->camera_worker()->camType()), int(camera_none));
        }
        for (camera_type kind : SettingsMenu::camera_entry_order())
            QCOMPARE(w->settings_menu()->camera_action(kind)->isChecked(), int(kind) == opened);
    }
};

QTEST_MAIN(TestCameraPageStart)
#include "test_camera_page_start.moc"
