// The mail order reader: which bytes make an order, and what they say.
#include "mail_address.h"
#include "order_reader.h"

#include <QtTest>

// Feeds byte sequences to OrderReader::read and checks which are taken as a mail order, what ends
// up in the MailOrder, and how much of it masked_echo shows. The two data slots fill tables, and
// Qt Test runs the slot of the same name without the suffix once per row. Accepted rows are
// compared field by field; refused rows must give an error text that contains a given fragment.
// The other slots build their own input to check nesting depth, masking and output size. No state
// is shared, since each test makes its own order and error string.
class TestSendrikOrder : public QObject
{
    Q_OBJECT
private slots:
    void reads_orders_data();
    void reads_orders();
    void refuses_invalid_orders_data();
    void refuses_invalid_orders();
    void survives_deep_nesting();
    void echo_hides_the_secrets();
    void echo_is_a_bounded_summary();
};

void TestSendrikOrder::reads_orders_data()
{
    // The cells are matched to columns by type at run time, so a port must be written as
    // qint64(...) and not as a plain int. Server and token have no column here.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<qint64>("port");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("files");

    const QStringList none;
    QTest::newRow("the workstation's indented form with a final line feed")
        << QByteArray("{\n    \"files\": [\n        \"/tmp/a.jpg\",\n        \"C:/data/photo 1.jpg\"\n    ],\n"
                      "    \"from\": \"doc@clinic.ru\",\n    \"password\": \"pw\",\n    \"port\": 587,\n"
                      "    \"server\": \"smtp.clinic.ru\",\n    \"to\": \"patient@mail.ru\"\n}\n")
        << "doc@clinic.ru" << "patient@mail.ru" << qint64(587) << "pw"
        << QStringList{"/tmp/a.jpg", "C:/data/photo 1.jpg"};
    QTest::newRow("upper-case and mixed-case keys")
        << QByteArray(R"({"FROM":"a@b.ru","To":"c@d.ru","PORT":25,"Password":"x","Files":["f"]})")
        << "a@b.ru" << "c@d.ru" << qint64(25) << "x" << QStringList{"f"};
    // The port and files inside x must not be taken for the order's own. The value -1.5e3 is fine
    // under an ignored key, though a port written that way is refused.
    QTest::newRow("extra keys of any kind are ignored")
        << QByteArray(R"({"from":"a@b.ru","x":{"port":"no","files":[1,{}]},"y":[true,false,null,-1.5e3],"port":465})")
        << "a@b.ru" << "" << qint64(465) << "" << none;
    QTest::newRow("a duplicated key takes its last value, across letter case")
        << QByteArray(R"({"from":"first@b.ru","FROM":"second@b.ru","port":1,"port":2})")
        << "second@b.ru" << "" << qint64(2) << "" << none;
    QTest::newRow("missing keys leave the fields empty") << QByteArray("{}") << "" << "" << qint64(0) << "" << none;
    QTest::newRow("null values leave the fields empty")
        << QByteArray(R"({"from":null,"port":null,"password":null,"files":null})") << "" << "" << qint64(0) << ""
        << none;
    QTest::newRow("whitespace around the object")
        << QByteArray(" \r\n\t{\"port\" : 25 , \"files\" : [ ] }\r\n\n ") << "" << "" << qint64(25) << "" << none;
    // A reader that went through double would round this to 9223372036854775808 and miss the value
    // by one, so the digits have to be read as an integer.
    QTest::newRow("largest 64-bit port") << QByteArray(R"({"port":9223372036854775807})") << "" << ""
                                         << qint64(9223372036854775807LL) << "" << none;
    // The digits without the sign do not fit in a qint64, so parsing them first and negating
    // afterwards would overflow. For the same reason C++ has no direct literal for this value,
    // hence numeric_limits.
    QTest::newRow("smallest 64-bit port") << QByteArray(R"({"port":-9223372036854775808})") << "" << ""
                                          << std::numeric_limits<qint64>::min() << "" << none;
    QTest::newRow("escapes and a surrogate pair")
        << QByteArray(R"({"from":"\u0410\u0431\"\\\/\n\t","password":"\ud83d\ude00"})") << "Аб\"\\/\n\t" << ""
        << qint64(0) << QString::fromUtf8("\xF0\x9F\x98\x80") << none;
    QTest::newRow("a lone surrogate escape becomes U+FFFD")
        << QByteArray(R"({"from":"a\ud800b"})") << QString("a") + QChar(0xFFFD) + "b" << "" << qint64(0) << "" << none;
    // The literal is split after \xff because C++ would otherwise read the following b as another
    // hex digit. In the second value a cut-off \xd0 stands right before the closing quote: it
    // becomes one U+FFFD and must not swallow the quote.
    QTest::newRow("malformed UTF-8 inside a string becomes U+FFFD")
        << QByteArray("{\"from\":\"a\xff" "b\",\"to\":\"\xd0\x9f\xd1\x80\xd0\"}")
        << QString("a") + QChar(0xFFFD) + "b" << QString("Пр") + QChar(0xFFFD) << qint64(0) << "" << none;
    QTest::newRow("Cyrillic UTF-8 text")
        << QByteArray("{\"password\":\"Пароль\",\"files\":[\"снимок.jpg\"]}") << "" << "" << qint64(0) << "Пароль"
        << QStringList{"снимок.jpg"};
}

void TestSendrikOrder::reads_orders()
{
    QFETCH(QByteArray, json);
    MailOrder order;
    QString error;
    QVERIFY2(OrderReader::read(json, &order, &error), qPrintable(error));
    // QTEST fetches the column named by its second argument and compares it with the field, so
    // these names must match those in reads_orders_data.
    QTEST(order.from, "from");
    QTEST(order.to, "to");
    QTEST(order.port, "port");
    QTEST(order.password, "password");
    QTEST(order.files, "files");
}

void TestSendrikOrder::refuses_invalid_orders_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");

    // No bytes at all is an error, whereas the empty object {} is accepted in reads_orders_data
    // with its fields left empty.
    QTest::newRow("empty connection") << QByteArray() << "объектом";
    QTest::newRow("only whitespace") << QByteArray(" \n") << "объектом";
    QTest::newRow("port as a string") << QByteArray(R"({"port":"465"})") << "port";
    // The number's spelling decides, not its value: 465.0 equals 465 and is still refused, as are
    // 4.65e2 and 465E0 below.
    QTest::newRow("port with a fraction") << QByteArray(R"({"port":465.0})") << "port";
    QTest::newRow("port with an exponent") << QByteArray(R"({"port":4.65e2})") << "port";
    QTest::newRow("port with a bare exponent") << QByteArray(R"({"port":465E0})") << "port";
    // One more than the largest port that reads_orders accepts; the next row is one less than the
    // smallest.
    QTest::newRow("port beyond 64 bits") << QByteArray(R"({"port":9223372036854775808})") << "port";
    QTest::newRow("port below 64 bits") << QByteArray(R"({"port":-9223372036854775809})") << "port";
    QTest::newRow("port as true") << QByteArray(R"({"port":true})") << "port";
    // The type is checked at each occurrence of a key, so the rule that the last value wins does
    // not rescue an earlier wrong one.
    QTest::newRow("wrong type even when a later duplicate is right") << QByteArray(R"({"port":"x","port":25})") << "port";
    QTest::newRow("files not an array") << QByteArray(R"({"files":"a.jpg"})") << "files";
    QTest::newRow("a number among the files") << QByteArray(R"({"files":["a.jpg",7]})") << "files";
    // Null may stand for the whole list, which then stays empty, but not for a single file in it.
    QTest::newRow("a null among the files") << QByteArray(R"({"files":["a.jpg",null]})") << "files";
    QTest::newRow("from as a number") << QByteArray(R"({"from":5})") << "from";
    QTest::newRow("password as an object") << QByteArray(R"({"password":{}})") << "password";
    QTest::newRow("token as a number") << QByteArray(R"({"token":123})") << "token";
    QTest::newRow("text after the object") << QByteArray(R"({"port":25} x)") << "лишние";
    QTest::newRow("two objects") << QByteArray(R"({}{})") << "лишние";
    QTest::newRow("an array instead of an object") << QByteArray("[]") << "объектом";
    QTest::newRow("null instead of an object") << QByteArray("null") << "объектом";
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{}") << "объектом";
    QTest::newRow("trailing comma") << QByteArray(R"({"port":25,})") << "имя ключа";
    QTest::newRow("unterminated string") << QByteArray(R"({"from":"abc)") << "незакрытая";
    QTest::newRow("raw line feed in a string") << QByteArray("{\"from\":\"a\nb\"}") << "управляющий";
    QTest::newRow("unknown escape") << QByteArray(R"({"from":"\x41"})") << "escape";
    QTest::newRow("short unicode escape") << QByteArray(R"({"from":"\u41"})") << "escape";
    // The number ends after its leading 0, so the reader meets a 4 where it expects a comma or the
    // closing brace. That is why the error speaks of a comma and not of a bad number.
    QTest::newRow("leading zero") << QByteArray(R"({"port":0465})") << "«,»";
    QTest::newRow("fraction without digits") << QByteArray(R"({"port":1.})") << "число";
    QTest::newRow("malformed UTF-8 outside strings") << QByteArray("{\"port\":25\xff}") << "«,»";
    QTest::newRow("single quotes") << QByteArray("{'port':25}") << "имя ключа";
    QTest::newRow("truncated object") << QByteArray(R"({"port":25)") << "«,»";
}

void TestSendrikOrder::refuses_invalid_orders()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);
    MailOrder order;
    QString error;
    QVERIFY(!OrderReader::read(json, &order, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestSendrikOrder::survives_deep_nesting()
{
    // Nesting is bounded, so a hostile order cannot exhaust the stack.
    const int deep = OrderReader::max_depth * 50;
    // The brackets sit under a key the reader ignores, so the depth bound has to hold for skipped
    // values too.
    const QByteArray hostile = "{\"x\":" + QByteArray(deep, '[') + QByteArray(deep, ']') + "}";
    MailOrder order;
    QString error;
    QVERIFY(!OrderReader::read(hostile, &order, &error));
    QVERIFY2(error.contains(QStringLiteral("вложенность")), qPrintable(error));

    // A hundred nested arrays are within the bound. The port behind them shows that skipping stops
    // exactly at the end of the value, so later keys are still read.
    const QByteArray fine = "{\"x\":" + QByteArray(100, '[') + QByteArray(100, ']') + ",\"port\":25}";
    QVERIFY(OrderReader::read(fine, &order, &error));
    QCOMPARE(order.port, qint64(25));
}

void TestSendrikOrder::echo_hides_the_secrets()
{
    MailOrder order;
    QString error;
    QVERIFY(OrderReader::read(R"({"from":"a@b.ru","to":"c@d.ru","server":"smtp.b.ru","port":587,)"
                              R"("password":"Secret-123","files":["x \"1\".jpg"],"token":"T0k3n-value"})",
                              &order, &error));
    const QString echo = order.masked_echo();
    QVERIFY(!echo.contains(QStringLiteral("Secret-123")));
    QVERIFY(!echo.contains(QStringLiteral("T0k3n-value")));
    QVERIFY(!echo.contains(QLatin1Char('\n')));
    // The quotes in the file name must appear as \" in the echo, so a name cannot end its own
    // string early.
    for (const char* part : {"a@b.ru", "c@d.ru", "smtp.b.ru", "587", "********", "x \\\"1\\\".jpg"})
        QVERIFY2(echo.contains(QLatin1String(part)), qPrintable(echo));

    // An empty password is masked just the same: not even its absence shows.
    QVERIFY(OrderReader::read(R"({"password":""})", &order, &error));
    QVERIFY(order.masked_echo().contains(QStringLiteral("********")));
}

void TestSendrikOrder::echo_is_a_bounded_summary()
{
    // 10,000 recipients and as many files: the console gets a summary.
    MailOrder order;
    QStringList addresses;
    for (int i = 0; i < 10000; ++i) {
        addresses << QStringLiteral("patient%1@mail.test").arg(i);
        order.files << QStringLiteral("/data/images/picture_%1.jpg").arg(i);
    }
    order.to = addresses.join(QStringLiteral(", "));
    order.from = QStringLiteral("doc@clinic.test");
    const QString echo = order.masked_echo();
    QVERIFY2(echo.size() < 4000, qPrintable(QString::number(echo.size())));
    QVERIFY(echo.contains(QStringLiteral("doc@clinic.test")));
    QVERIFY(echo.contains(QStringLiteral("patient0@mail.test")));
    QVERIFY(!echo.contains(QStringLiteral("patient9999@mail.test")));
    // The joined list has 228,888 characters: 170,000 of fixed text, 38,890 digits and 19,998 in
    // separators. The echo keeps the first 200 and must report the other 228,688.
    QVERIFY2(echo.contains(QStringLiteral("ещё %1 знаков").arg(order.to.size() - 200)), qPrintable(echo));
    // Ten names are shown, picture_0 to picture_9, which leaves 10,000 - 10 = 9,990 to be counted
    // in the summary.
    QVERIFY(echo.contains(QStringLiteral("picture_9.jpg")));
    QVERIFY(!echo.contains(QStringLiteral("picture_10.jpg")));
    QVERIFY2(echo.contains(QStringLiteral("ещё 9990 файлов")), qPrintable(echo));

    // The address check quotes the order only in part as well.
    MailAddress parsed;
    QString error;
    // A comma-separated list is not one address, so parse fails; its message must stay under 500
    // characters although the text it complains about has over 200,000.
    QVERIFY(!MailAddress::parse(order.to, &parsed, &error));
    QVERIFY2(error.size() < 500, qPrintable(QString::number(error.size())));
}

// Runs without a display. The moc file is included below because the Q_OBJECT class is declared in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestSendrikOrder)
#include "test_sendrik_order.moc"
