/*
 * Checks which objects make_platform_services hands out and how find_system_program searches PATH.
 * While a FakePlatformServices exists the factory returns its fakes, and after its destruction the
 * system implementations again. Tests that touch the system services keep a ScriptedLauncher alive
 * meanwhile, so that their commands get a scripted failure as answer.
 */
#include "fake_platform_services.h"
#include "mount_table_watcher.h"
#include "platform_services.h"
#include "program_lookup.h"
#include "scripted_launcher.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestPlatformServices : public QObject
{
    Q_OBJECT

private slots:
    void system_services_are_complete_and_harmless();
    void installed_factory_gives_fakes();
    void program_lookup_ignores_the_current_directory();
};

// The brightness is read and the same value written back, so a monitor that does answer keeps its
// setting; 100 is used only if nothing could be read.
void TestPlatformServices::system_services_are_complete_and_harmless()
{
    ScriptedLauncher launcher;   // nothing real is started
    launcher.set_answer("failure", 1);
    PlatformServices services = make_platform_services();
    QVERIFY(services.brightness);
    QVERIFY(services.patient_screen);
    QVERIFY(services.volume_watcher);
    QVERIFY(services.power);
    // The smart pointer in services owns the watcher. A QObject parent would be a second owner and
    // could delete it too.
    QVERIFY(!services.volume_watcher->parent());

    auto *watcher = qobject_cast<MountTableWatcher *>(services.volume_watcher.get());
    QVERIFY(watcher);
    // Nothing here calls start(), so the factory has to deliver the watcher already running.
    QVERIFY(watcher->is_active());
    QCOMPARE(watcher->interval(), MountTableWatcher::default_interval_ms);

    // Whatever this machine offers, failures are answers, not crashes.
    services.brightness->exchange_brightness(services.brightness->brightness().value_or(100));
    QVERIFY(!services.patient_screen->has_second_display());
    QVERIFY(!services.power->power_off());
}

void TestPlatformServices::installed_factory_gives_fakes()
{
    // Declared outside the block, so the services outlive the fakes object that supplied them.
    PlatformServices services;
    {
        FakePlatformServices fakes;
        fakes.initial_brightness = 40;
        services = make_platform_services();
        QCOMPARE(services.brightness.get(), static_cast<MonitorBrightness *>(fakes.brightness));
        // The call returns the value before the change, 40, and sets 100.
        QCOMPARE(services.brightness->exchange_brightness(100), std::optional<int>(40));
        QCOMPARE(fakes.brightness->set_calls, QList<int>{100});

        QSignalSpy mounted(services.volume_watcher.get(), &VolumeWatcher::volume_mounted);
        QVERIFY(fakes.watcher->started);
        fakes.watcher->simulate_mount(QStringLiteral("/media/doctor/STICK"));
        QCOMPARE(mounted.size(), 1);

        QVERIFY(services.patient_screen->set_enabled(true));
        QCOMPARE(fakes.screen->requests, QList<bool>{true});
        QVERIFY(services.power->power_off());
        QCOMPARE(fakes.power->requests, 1);
    }
    // Without the fakes installed the system services come back.
    ScriptedLauncher launcher;
    launcher.set_answer("failure", 1);
    PlatformServices system = make_platform_services();
    QVERIFY(qobject_cast<MountTableWatcher *>(system.volume_watcher.get()));
}

void TestPlatformServices::program_lookup_ignores_the_current_directory()
{
    QTemporaryDir dir;
    const QString decoy = dir.filePath(QStringLiteral("orvanta-decoy-tool"));
    QFile file(decoy);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    // Without the execute bit the decoy would be passed over for that reason alone, and the test
    // would prove nothing.
    QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));

    const QByteArray old_path = qgetenv("PATH");
    const QString old_dir = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // The current directory is offered twice: as "." in front and as the empty entry after the
    // last colon, which by Unix convention means the same.
    qputenv("PATH", ".:" + old_path + ":");
    const QString found = find_system_program(QStringLiteral("orvanta-decoy-tool"));
    const QString sh = find_system_program(QStringLiteral("sh"));
    // PATH and the directory are restored before the checks, because a failing check returns at
    // once.
    qputenv("PATH", old_path);
    QDir::setCurrent(old_dir);

    QVERIFY(found.isEmpty());
    QVERIFY(QDir::isAbsolutePath(sh));
    // A name with a slash is refused, even though joined to a directory such as /usr/bin it would
    // lead to an existing program.
    QVERIFY(find_system_program(QStringLiteral("../bin/sh")).isEmpty());
    QVERIFY(find_system_program(QString()).isEmpty());
}

QTEST_MAIN(TestPlatformServices)
#include "test_platform_services.moc"
