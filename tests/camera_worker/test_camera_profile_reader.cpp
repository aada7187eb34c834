// The camera profile reader on its own, without a camera: text that QSettings
// would rebuild into Qt values of the file's choosing is not read, whichever
// way it is written, and a profile as the program writes it still is.

#include "camera_profile_reader.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Parts of a profile around the value under test; Contrast tells whether
// the group was read at all.
QByteArray profile_with(const QByteArray &brightness)
{
    return "[Touptek_settings]\nBrightness=" + brightness + "\nContrast=30\nvideo_resolution_index_touptek=1\n";
}

} // namespace

class test_camera_profile_reader : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

    QString written(const QByteArray &text)
    {
        const QString path = folder.filePath(QStringLiteral("profile.tci"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
            return QString();
        return path;
    }

private slots:
    void plain_profile_is_read()
    {
        const QString path = written(profile_with("-20"));
        QVERIFY(!path.isEmpty());
        const touptek_settings_struct s = camera_profile::read_touptek(path, touptek_settings_struct());
        QCOMPARE(s.brightness, -20);
        QCOMPARE(s.contrast, 30);
        QCOMPARE(camera_profile::read_resolution_indexes(path, camera_toupcam, 3).video, 1);
    }

    // A string list claiming two thousand million entries was allocated at
    // once, whichever key of its group was asked for: the program ended
    // with std::bad_alloc. Such a file reads as a missing one.
    void values_rebuilt_as_qt_types_are_not_read_data()
    {
        QTest::addColumn<QByteArray>("brightness");
        QTest::newRow("string list of 2^31 entries") << QByteArray(R"ini(@Variant(\0\0\0\v\x7f\xff\xff\xff))ini");
        QTest::newRow("the same, quoted") << QByteArray(R"ini("@Variant(\0\0\0\v\x7f\xff\xff\xff)")ini");
        QTest::newRow("its @ as a hex escape") << QByteArray(R"ini("\x40Variant(\0\0\0\v\x7f\xff\xff\xff)")ini");
        QTest::newRow("its @ as an octal escape") << QByteArray(R"ini("\100Variant(\0\0\0\v\x7f\xff\xff\xff)")ini");
        QTest::newRow("second of a list") << QByteArray(R"ini(1, @Variant(\0\0\0\v\x7f\xff\xff\xff))ini");
    }

    void values_rebuilt_as_qt_types_are_not_read()
    {
        QFETCH(QByteArray, brightness);
        const QString path = written(profile_with(brightness));
        QVERIFY(!path.isEmpty());
        const touptek_settings_struct s = camera_profile::read_touptek(path, touptek_settings_struct());
        QCOMPARE(s.brightness, 0);
        QCOMPARE(s.contrast, 0);
        QCOMPARE(camera_profile::read_resolution_indexes(path, camera_toupcam, 3).video, 2);
        touptek_settings_struct limits;
        camera_profile::read_auto_exposure_limits(path, QStringLiteral("Touptek_settings"), QString(), false, limits);
        QCOMPARE(limits.max_auto_gain, ushort(2000));
    }
};

QTEST_GUILESS_MAIN(test_camera_profile_reader)
#include "test_camera_profile_reader.moc"
