/*
 * Checks reading and writing of the settings file and the protection of secrets stored in it. The
 * tests work on one real file in the data folder named by the environment, so those that need a
 * missing file or folder remove it themselves. Plain values go through settings_value() and
 * set_settings_value(), with an optional group; secrets are sealed by protect(), opened by
 * unprotect(), or fetched from the file by read_protected_setting().
 */
#include "data_folder.h"
#include "globals.h"
#include "protection.h"

#include <QProcess>
#include <QSettings>
#include <QtTest>

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void data_folder_follows_environment();
    void defaults_when_file_missing();
    void first_write_creates_folder_and_file();
    void named_and_top_level_groups_are_apart();
    void protect_round_trip();
    void tampered_value_counts_as_missing();
    void clear_legacy_value_is_converted();
};

void TestSettings::data_folder_follows_environment()
{
    // The path is compared in its cleaned form, so "/tmp/d/" in the variable must give "/tmp/d".
    QCOMPARE(data_folder_path, QDir::cleanPath(qEnvironmentVariable("ORVANTA_DATA_DIR")));
    QCOMPARE(images_path, data_folder_path + "/images");
}

void TestSettings::defaults_when_file_missing()
{
    QFile::remove(settings_file_path());
    QCOMPARE(settings_value("node_id", 7, "Main").toInt(), 7);
    QCOMPARE(settings_value("anything", "x").toString(), QString("x"));
    // Asking for a default must not create the file as a side effect.
    QVERIFY(!QFile::exists(settings_file_path()));
}

void TestSettings::first_write_creates_folder_and_file()
{
    // The whole folder goes, not just the file, so the first write has to make both.
    QDir(data_folder_path).removeRecursively();
    set_settings_value("company_name", QString::fromUtf8("Клиника №1"), "Installation");
    set_settings_value("company_id", "42", "Installation");
    QVERIFY(QFile::exists(settings_file_path()));
    QCOMPARE(settings_value("company_name", {}, "Installation").toString(), QString::fromUtf8("Клиника №1"));
    QCOMPARE(settings_value("company_id", {}, "Installation").toString(), QString("42"));
}

void TestSettings::named_and_top_level_groups_are_apart()
{
    set_settings_value("top_key", "top");
    set_settings_value("inner_key", "inner", "Main");
    QCOMPARE(settings_value("top_key").toString(), QString("top"));
    // An invalid QVariant means the key was not found, which an empty string could not tell apart
    // from a stored empty value.
    QVERIFY(!settings_value("inner_key").isValid());
    QVERIFY(!settings_value("top_key", {}, "Main").isValid());
}


void TestSettings::protect_round_trip()
{
    for (const QByteArray &secret : {QByteArray(), QByteArray("postgres"), QString::fromUtf8("пароль").toUtf8()}) {
        const QString sealed = orvanta::protect(secret);
        QVERIFY(orvanta::looks_protected(sealed));
        // The empty secret is left out here because any string contains the empty one. It still
        // has to open to an empty value, which differs from no value.
        if (!secret.isEmpty())
            QVERIFY(!sealed.contains(QString::fromUtf8(secret)));
        const auto opened = orvanta::unprotect(sealed);
        QVERIFY(opened.has_value());
        QCOMPARE(*opened, secret);
    }
}

void TestSettings::tampered_value_counts_as_missing()
{
    QString sealed = orvanta::protect("secret");
    const int last = sealed.size() / 2; // a data character, not padding bits
    // An 'A' becomes 'B' and anything else becomes 'A', so the character is sure to change.
    sealed[last] = sealed[last] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QVERIFY(!orvanta::unprotect(sealed).has_value());
    // A prefix with no data after it and a text without the prefix both give no value.
    QVERIFY(!orvanta::unprotect("v1:").has_value());
    QVERIFY(!orvanta::unprotect("plain").has_value());
}

void TestSettings::clear_legacy_value_is_converted()
{
    set_settings_value("company_password", "clear-secret", "Installation");
    const auto secret = orvanta::read_protected_setting(settings_file_path(), "Installation", "company_password");
    QVERIFY(secret.has_value());
    QCOMPARE(*secret, QByteArray("clear-secret"));
    QFile file(settings_file_path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first read returned the secret and also replaced the clear text in the file. The second
    // read below therefore opens the protected form and must give the same bytes.
    QVERIFY(!file.readAll().contains("clear-secret"));
    const auto again = orvanta::read_protected_setting(settings_file_path(), "Installation", "company_password");
    QVERIFY(again.has_value());
    QCOMPARE(*again, QByteArray("clear-secret"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
