/*
 * Checks the English translation twice: the compiled file must load and return known texts, and
 * its XML source must have a finished translation for each current entry. The first test reads
 * from ORVANTA_BIN_DIR and the second from ORVANTA_SOURCE_DIR, so neither depends on the other.
 */
#include <QDir>
#include <QTranslator>
#include <QtTest>
#include <QXmlStreamReader>

// The English translation ships beside the executable and names its language
// the way the language menu shows it.
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void english_file_is_built_beside_the_program();
    void every_source_text_is_translated();
};

void TestTranslations::english_file_is_built_beside_the_program()
{
    const QString file = qEnvironmentVariable("ORVANTA_BIN_DIR") + QStringLiteral("/translations/i18n_en.qm");
    QTranslator translator;
    QVERIFY2(translator.load(file), qPrintable(file));
    // A lookup needs both the context and the exact source text. Without a match translate()
    // returns an empty string, so the comparison fails instead of passing on the Russian text.
    QCOMPARE(translator.translate("MainWindow", "Язык"), QStringLiteral("Eng (Англ)"));
    QCOMPARE(translator.translate("LanguageChooser", "Языковой пакет %1 применится после перезапуска программы"),
             QStringLiteral("Language pack %1 will be applied after the program restarts"));
    // Stored words (roles, professions) read in the interface language.
    QCOMPARE(translator.translate("StoredWords", "Главврач"), QStringLiteral("Head doctor"));
}

void TestTranslations::every_source_text_is_translated()
{
    QFile ts(qEnvironmentVariable("ORVANTA_SOURCE_DIR") + QStringLiteral("/translations/i18n_en.ts"));
    QVERIFY(ts.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&ts);
    QString context;
    QString source;
    int messages = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // The context name and the source text come before the translation they belong to, so both
        // are remembered for the failure message.
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            const QString type = xml.attributes().value(QStringLiteral("type")).toString();
            // Entries whose source text has left the program need no translation and are not
            // counted.
            if (type == QLatin1String("obsolete") || type == QLatin1String("vanished"))
                continue;
            ++messages;
            const QString text = xml.readElementText();
            // A type left at this point, such as "unfinished", fails even when some text is
            // present.
            QVERIFY2(type.isEmpty() && !text.isEmpty(), qPrintable(context + ": " + source));
        }
    }
    // The loop also ends on malformed XML, so a broken file must not pass as a fully read one.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // Without this, a file with no current entries would pass, having checked nothing.
    QVERIFY(messages > 0);
}

QTEST_GUILESS_MAIN(TestTranslations)
#include "test_translations.moc"
