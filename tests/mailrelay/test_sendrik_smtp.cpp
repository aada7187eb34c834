// The SMTP decisions that need no server: mechanism choice, when a password
// may travel, the AUTH answers, envelope addresses and the order token.
#include "mail_address.h"
#include "order_task.h"
#include "smtp_auth.h"

#include <QtTest>

using smtp_auth::Mechanism;
// Registers the enum as a meta-type so that addColumn, newRow and QFETCH can carry it through a
// QVariant.
Q_DECLARE_METATYPE(Mechanism)

class TestSendrikSmtp : public QObject
{
    Q_OBJECT
private slots:
    void chooses_mechanism_data();
    void chooses_mechanism();
    void keeps_passwords_off_clear_links_data();
    void keeps_passwords_off_clear_links();
    void answers_cram_md5();
    void answers_plain();
    void parses_envelope_addresses_data();
    void parses_envelope_addresses();
    void matches_tokens_data();
    void matches_tokens();
};

// The order of preference is CRAM-MD5, then PLAIN, then LOGIN, whatever order the server lists
// them in. The first row puts LOGIN ahead of PLAIN and still expects PLAIN, so taking the first
// known name would fail it.
void TestSendrikSmtp::chooses_mechanism_data()
{
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<Mechanism>("expected");
    QTest::newRow("LOGIN and PLAIN: PLAIN") << QStringList{"LOGIN", "PLAIN"} << Mechanism::plain;
    QTest::newRow("LOGIN alone: LOGIN") << QStringList{"LOGIN"} << Mechanism::login;
    QTest::newRow("PLAIN, LOGIN and CRAM-MD5: CRAM-MD5") << QStringList{"PLAIN", "LOGIN", "CRAM-MD5"} << Mechanism::cram_md5;
    QTest::newRow("CRAM-MD5 alone") << QStringList{"CRAM-MD5"} << Mechanism::cram_md5;
    QTest::newRow("PLAIN alone") << QStringList{"PLAIN"} << Mechanism::plain;
    // With no known name in the list the choice falls back to PLAIN rather than reporting an
    // error, and an empty list gives the same result.
    QTest::newRow("neither listed: PLAIN") << QStringList{"XOAUTH2", "GSSAPI"} << Mechanism::plain;
    QTest::newRow("nothing listed: PLAIN") << QStringList{} << Mechanism::plain;
    QTest::newRow("letter case does not matter") << QStringList{"login"} << Mechanism::login;
    // Names must match whole. A substring search would find LOGIN inside XLOGIN and pick it,
    // whereas the expected PLAIN here is the fallback.
    QTest::newRow("a longer name is not LOGIN") << QStringList{"XLOGIN", "PLAIN-CLIENTTOKEN"} << Mechanism::plain;
}

void TestSendrikSmtp::chooses_mechanism()
{
    QFETCH(QStringList, offered);
    QFETCH(Mechanism, expected);
    // Compared as integers, so a failure prints the enumerators' numeric values.
    QCOMPARE(int(smtp_auth::choose(offered)), int(expected));
}

void TestSendrikSmtp::keeps_passwords_off_clear_links_data()
{
    QTest::addColumn<Mechanism>("mechanism");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("permitted");

    QTest::newRow("PLAIN, clear, remote: refused") << Mechanism::plain << false << "smtp.mail.ru" << false;
    // The local exception does not stretch to the whole 127.x.x.x range: this address counts as
    // remote.
    QTest::newRow("PLAIN, clear, remote address: refused") << Mechanism::plain << false << "127.0.0.2" << false;
    QTest::newRow("PLAIN, encrypted, remote") << Mechanism::plain << true << "smtp.mail.ru" << true;
    QTest::newRow("PLAIN, clear, localhost") << Mechanism::plain << false << "localhost" << true;
    QTest::newRow("PLAIN, clear, 127.0.0.1") << Mechanism::plain << false << "127.0.0.1" << true;
    QTest::newRow("PLAIN, clear, ::1") << Mechanism::plain << false << "::1" << true;
    QTest::newRow("LOGIN, clear, remote: refused") << Mechanism::login << false << "smtp.mail.ru" << false;
    QTest::newRow("LOGIN, encrypted, remote") << Mechanism::login << true << "smtp.mail.ru" << true;
    // CRAM-MD5 sends a keyed digest instead of the password, so a clear link to a remote server is
    // accepted.
    QTest::newRow("CRAM-MD5, clear, remote") << Mechanism::cram_md5 << false << "smtp.mail.ru" << true;
}

void TestSendrikSmtp::keeps_passwords_off_clear_links()
{
    QFETCH(Mechanism, mechanism);
    QFETCH(bool, encrypted);
    QFETCH(QString, server);
    QString error;
    QTEST(smtp_auth::permitted(mechanism, encrypted, server, &error), "permitted");
    // Fetched separately because QTEST only compares against the column. A refusal must also name
    // the server in its message.
    QFETCH(bool, permitted);
    if (!permitted)
        QVERIFY(error.contains(server));
}

void TestSendrikSmtp::answers_cram_md5()
{
    // The example exchange of RFC 2195.
    const QByteArray challenge = "<1896.697170952@postoffice.reston.mci.net>";
    // The response is the user name, a space and the HMAC-MD5 of the challenge, keyed with the
    // password, in lower-case hex. Both the challenge and the response are plain text here, so
    // base64 is left to the caller.
    QCOMPARE(smtp_auth::cram_md5_response("tim", "tanstaaftanstaaf", challenge),
             QByteArray("tim b913a602c7eda7a495b4e6e7334d3890"));
}

void TestSendrikSmtp::answers_plain()
{
    // Unlike the CRAM-MD5 answer, this one comes back already in base64. Decoded, it is NUL, user,
    // NUL, password in UTF-8. The explicit length 10 covers two NULs and the eight characters of
    // the user name; without it the literal would end at its first NUL.
    QCOMPARE(QByteArray::fromBase64(smtp_auth::plain_response("doc@x.ru", "Пароль")),
             QByteArray("\0doc@x.ru\0", 10) + QString("Пароль").toUtf8());
}

// Rows marked invalid leave address and name empty as fillers; the test does not compare them.
void TestSendrikSmtp::parses_envelope_addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");

    QTest::newRow("bare") << "doc@clinic.ru" << true << "doc@clinic.ru" << "";
    QTest::newRow("blanks around") << "  doc@clinic.ru " << true << "doc@clinic.ru" << "";
    QTest::newRow("name and angle brackets") << "Анна Петрова <anna@mail.ru>" << true << "anna@mail.ru" << "Анна Петрова";
    // A comma inside quotes belongs to the name and does not separate addresses. The quotes
    // themselves are dropped from the result.
    QTest::newRow("quoted name with a comma") << "\"Doe, John\" <j@x.ru>" << true << "j@x.ru" << "Doe, John";
    QTest::newRow("angle brackets only") << "<j@x.ru>" << true << "j@x.ru" << "";
    QTest::newRow("plus and dots") << "first.last+tag@sub.x.ru" << true << "first.last+tag@sub.x.ru" << "";
    QTest::newRow("domain literal") << "a@[127.0.0.1]" << true << "a@[127.0.0.1]" << "";
    QTest::newRow("empty") << "" << false << "" << "";
    QTest::newRow("two addresses, comma") << "a@x.ru, b@y.ru" << false << "" << "";
    QTest::newRow("two addresses with names") << "A <a@x.ru>, B <b@y.ru>" << false << "" << "";
    QTest::newRow("no at sign") << "doctor" << false << "" << "";
    QTest::newRow("nothing before the at") << "@x.ru" << false << "" << "";
    QTest::newRow("double dot") << "a..b@x.ru" << false << "" << "";
    QTest::newRow("blank inside") << "a b@x.ru" << false << "" << "";
    QTest::newRow("unclosed bracket") << "A <a@x.ru" << false << "" << "";
    // In an SMTP command a line feed could end the line, and the rest would then be read as a
    // second RCPT command.
    QTest::newRow("line feed") << "a@x.ru\nRCPT TO:<b@y.ru>" << false << "" << "";
    // Blanks at the ends are trimmed, but a trailing carriage return must be refused, not trimmed
    // away.
    QTest::newRow("carriage return") << "a@x.ru\r" << false << "" << "";
    // The length 10 keeps the embedded NUL, which would otherwise cut the text after the letter a.
    QTest::newRow("NUL in a quoted local part") << QString::fromUtf8("\"a\0b\"@x.ru", 10) << false << "" << "";
    QTest::newRow("escape sequence in a quoted name") << "\"\x1b[31mDoctor\" <a@x.ru>" << false << "" << "";
    QTest::newRow("DEL in a quoted name") << "\"A\x7f\" <a@x.ru>" << false << "" << "";
    // The control character is added as a QChar because a lone 0x9b byte in the literal would not
    // be valid UTF-8.
    QTest::newRow("C1 control in a quoted name") << QString("\"A") + QChar(0x9b) + "\" <a@x.ru>" << false << "" << "";
    // Tab is the one control character accepted in these rows, and it comes out as a space in the
    // name.
    QTest::newRow("tab between name words") << "Anna\tPetrova <a@x.ru>" << true << "a@x.ru" << "Anna Petrova";
}

void TestSendrikSmtp::parses_envelope_addresses()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    MailAddress parsed;
    QString error;
    // QCOMPARE leaves the function on a mismatch, so below this line the column also tells what
    // parse() returned.
    QCOMPARE(MailAddress::parse(text, &parsed, &error), valid);
    if (valid) {
        QTEST(parsed.address, "address");
        QTEST(parsed.display_name, "name");
    } else {
        QVERIFY(!error.isEmpty());
    }
}

void TestSendrikSmtp::matches_tokens_data()
{
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("matches");
    QTest::newRow("equal") << QByteArray("abc123") << "abc123" << true;
    QTest::newRow("different") << QByteArray("abc123") << "abc124" << false;
    QTest::newRow("prefix") << QByteArray("abc123") << "abc" << false;
    QTest::newRow("longer") << QByteArray("abc123") << "abc1234" << false;
    QTest::newRow("letter case matters") << QByteArray("abc123") << "ABC123" << false;
    QTest::newRow("none given") << QByteArray("abc123") << "" << false;
    // Plain equality would accept this row, as both sides are empty. Without an expected token
    // every order must be refused.
    QTest::newRow("starter gave none: nothing matches") << QByteArray() << "" << false;
}

void TestSendrikSmtp::matches_tokens()
{
    QFETCH(QByteArray, expected);
    QFETCH(QString, given);
    QTEST(token_matches(expected, given), "matches");
}

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestSendrikSmtp)
#include "test_sendrik_smtp.moc"
