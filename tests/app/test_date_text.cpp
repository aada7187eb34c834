// Dates as the doctor reads them: in the interface language, whatever the
// process's locale, except where the program fixes the form.

#include "date_text.h"

#include <QLocale>
#include <QtTest>

class TestDateText : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void moments_follow_the_interface_language_data();
    void moments_follow_the_interface_language();
    void fixed_forms_stay_whatever_the_language_data();
    void fixed_forms_stay_whatever_the_language();
};

void TestDateText::moments_follow_the_interface_language_data()
{
    QTest::addColumn<QLocale>("language");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia) << "15.12.2026 08:14:53";
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "12/15/26 08:14:53";
}

void TestDateText::moments_follow_the_interface_language()
{
    QFETCH(QLocale, language);
    QLocale::setDefault(language);
    const QDateTime moment(QDate(2026, 12, 15), QTime(8, 14, 53));
    QTEST(date_text::shown_moment(moment), "shown");
    // Never the toolkit's English text form.
    QVERIFY(!date_text::shown_moment(moment).contains(QStringLiteral("Dec")));
    QCOMPARE(date_text::shown_moment(QDateTime()), QString());
}

void TestDateText::fixed_forms_stay_whatever_the_language_data()
{
    QTest::addColumn<QLocale>("language");
    QTest::newRow("C") << QLocale::c();
    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia);
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
}

void TestDateText::fixed_forms_stay_whatever_the_language()
{
    QFETCH(QLocale, language);
    QLocale::setDefault(language);
    // A birth date beside the study date on a report: one form for both.
    QCOMPARE(date_text::shown_date(QDate(1985, 3, 12)), QStringLiteral("12.03.1985"));
    QCOMPARE(date_text::shown_date(QDate()), QString());
    // A picture taken from a drive is named like the program's others and
    // can be a file name.
    const QString name = date_text::imported_picture_name(QDateTime(QDate(2026, 12, 15), QTime(8, 23, 33, 42)));
    QCOMPARE(name, QStringLiteral("2026-12-15 08-23-33_042"));
}

QTEST_GUILESS_MAIN(TestDateText)
#include "test_date_text.moc"
