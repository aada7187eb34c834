// The installation's database endpoint as settings.ini gives it: a port no
// server can have is not used, and the log says so.

#include "globals.h"
#include "installation_settings.h"

#include <QtTest>

class TestInstallationSettings : public QObject
{
    Q_OBJECT

private slots:
    // A failed QVERIFY here makes Qt Test skip all the rows below, so none of them runs without
    // the data folders.
    void initTestCase() { QVERIFY(ensure_data_folders()); }

    void ports_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("used");
        QTest::addColumn<bool>("told");
        QTest::newRow("a port") << QVariant(6543) << 6543 << false;
        // Port numbers have 16 bits and end at 65535, so 70000 must give way to 5432.
        QTest::newRow("above the last port") << QVariant(70000) << 5432 << true;
        QTest::newRow("zero") << QVariant(0) << 5432 << true;
        // The column is a QVariant so that a row can store text as well as a number.
        QTest::newRow("no number") << QVariant(QStringLiteral("пять")) << 5432 << true;
    }

    void ports()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, used);
        QFETCH(bool, told);
        set_settings_value(QStringLiteral("local_port"), stored, QStringLiteral("Installation"));
        // The expected warning has to be announced before local_server() is called; an announced
        // message that never comes fails the row.
        if (told)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("local_port=%1 is no port .*5432 is used instead")
                                                        .arg(QRegularExpression::escape(stored.toString()))));
        QCOMPARE(installation::local_server().port, used);
    }
};

QTEST_MAIN(TestInstallationSettings)
#include "test_installation_settings.moc"
