// The MIME writer: encodings, headers, and whole messages read back by an
// independent parser.
#include "mail_parser.h"
#include "mime_encoding.h"
#include "mime_writer.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Splits at line feeds only: folded lines stay separate and keep their carriage return, which the
// length check allows for. The empty piece after the last line feed is dropped.
QStringList unfolded_lines(const QByteArray& header)
{
    QStringList out;
    for (const QByteArray& line : header.split('\n'))
        if (!line.isEmpty())
            out << QString::fromUtf8(line);
    return out;
}

} // namespace

// Qt Test runs a slot once for each row that its _data companion adds, and matches the two by
// name. Columns are fetched by name as well, so a renamed column or slot has to change in both
// places.
class TestSendrikMime : public QObject
{
    Q_OBJECT
private slots:
    void quoted_printable_data();
    void quoted_printable();
    void unstructured_headers_data();
    void unstructured_headers();
    void address_headers_data();
    void address_headers();
    void dates_data();
    void dates();
    void base_names_data();
    void base_names();
    void content_types_data();
    void content_types();
    void single_part_mail();
    void attachments_data();
    void attachments();
    void streams_attachments();
    void refuses_bad_attachments_data();
    void refuses_bad_attachments();
    void refuses_line_breaks_data();
    void refuses_line_breaks();

private:
    // One folder serves all the tests of a run, so files and subfolders made by different tests
    // need different names.
    QTemporaryDir dir_;
};

void TestSendrikMime::quoted_printable_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected"); // empty: check only the round trip and line lengths

    // A Cyrillic letter takes two bytes in UTF-8 and each byte becomes three characters, so the
    // five letters turn into 30.
    QTest::newRow("the relay's body") << QString("<b>Отчет</b>").toUtf8()
                                      << QByteArray("<b>=D0=9E=D1=82=D1=87=D0=B5=D1=82</b>");
    QTest::newRow("equals sign") << QByteArray("a=b") << QByteArray("a=3Db");
    // A blank at the end of a line can be lost in transport, so it is escaped there, while the
    // inner blanks of the next row stay.
    QTest::newRow("blank before a line end and at the end")
        << QByteArray("a \nb\t") << QByteArray("a=20\r\nb=09");
    QTest::newRow("inner blanks stay") << QByteArray("a b\tc") << QByteArray("a b\tc");
    QTest::newRow("line feeds become CRLF") << QByteArray("x\r\ny\nz") << QByteArray("x\r\ny\r\nz");
    QTest::newRow("control byte") << QByteArray("a\x01") << QByteArray("a=01");
    QTest::newRow("long ASCII line") << QByteArray(300, 'a') << QByteArray();
    // 120 letters are 240 bytes and 720 encoded characters, so soft breaks are needed. One that
    // cut an escape in two would be reported by the decoder.
    QTest::newRow("long Cyrillic line") << QString(120, QChar(0x0416)).toUtf8() << QByteArray();
    // After 74 letters the escape =3D would end at column 77, past the limit of 76, so it has to
    // move whole to the next line.
    QTest::newRow("escape at the soft-break edge") << (QByteArray(74, 'a') + "==") << QByteArray();
}

void TestSendrikMime::quoted_printable()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    const QByteArray encoded = mime::quoted_printable(text);
    if (!expected.isEmpty())
        QCOMPARE(encoded, expected);
    QStringList problems;
    // CRLF is first reduced to a line feed and then all line feeds are widened, so an existing
    // CRLF does not gain a second carriage return. The encoder is expected to make the same
    // change.
    QByteArray normalized = text;
    normalized.replace("\r\n", "\n").replace("\n", "\r\n");
    QCOMPARE(decode_quoted_printable(encoded, &problems), normalized);
    // The decoder notes lines over 76 characters, raw bytes and broken escapes, so an empty list
    // checks the form and not just the content.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
}

void TestSendrikMime::unstructured_headers_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected"); // empty: check decoding and folding only

    QTest::newRow("the subject always travels encoded")
        << QStringLiteral("Отчет") << QByteArray("Subject: =?UTF-8?q?=D0=9E=D1=82=D1=87=D0=B5=D1=82?=\r\n");
    QTest::newRow("short ASCII stays as it is") << QStringLiteral("Report 1") << QByteArray("Subject: Report 1\r\n");
    // Underscore, equals sign and question mark have a meaning inside an encoded word. A raw
    // underscore, for example, would be read back as a blank.
    QTest::newRow("mixed text with specials")
        << QStringLiteral("Снимок_1 = ok?") << QByteArray();
    QTest::newRow("long Cyrillic text folds into several words")
        << QString(QStringLiteral("Результаты кольпоскопии пациентки ")).repeated(5).trimmed() << QByteArray();
    // The text has 203 characters, so with the header name it needs at least three lines.
    QTest::newRow("long ASCII text folds at blanks")
        << QString(QStringLiteral("colposcopy report for the patient ")).repeated(6).trimmed() << QByteArray();
    // One such character takes 12 characters when encoded. With 12 for the frame of the word, five
    // fit into 75 (12 + 60 = 72), so 40 of them need at least eight words.
    QTest::newRow("four-byte characters are not split") << QString::fromUtf8(QByteArray("\xF0\x9F\x98\x80").repeated(40))
                                                        << QByteArray();
}

void TestSendrikMime::unstructured_headers()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    const QByteArray header = mime::unstructured_header("Subject", value);
    if (!expected.isEmpty())
        QCOMPARE(header, expected);
    QVERIFY(header.endsWith("\r\n"));
    for (const QString& line : unfolded_lines(header)) {
        QVERIFY2(line.size() <= 77, qPrintable(line)); // 76 and the carriage return
        // Every encoded word decodes on its own: no character is split.
        const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?q\\?[^?]*\\?="));
        auto it = word.globalMatch(line);
        while (it.hasNext()) {
            const QString w = it.next().captured();
            // RFC 2047 limits an encoded word to 75 characters, frame included.
            QVERIFY2(w.size() <= 75, qPrintable(w));
            QVERIFY(!decode_encoded_words(w.toLatin1()).contains(QChar(0xFFFD)));
        }
    }
    // Taking out the line breaks leaves the blank that starts each continuation. Between encoded
    // words the decoder drops it; in plain text it is the blank at which the line was folded.
    QByteArray unfolded = header;
    unfolded.chop(2);
    unfolded.replace("\r\n", "");
    QCOMPARE(decode_encoded_words(unfolded.mid(unfolded.indexOf(':') + 1).trimmed()), value.trimmed());
}

void TestSendrikMime::address_headers_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("bare address") << "doc@clinic.ru" << QByteArray("To: doc@clinic.ru\r\n");
    QTest::newRow("ASCII display name") << "Anna Smith <anna@x.ru>" << QByteArray("To: Anna Smith <anna@x.ru>\r\n");
    // Only the display name is encoded. An encoded word is not allowed inside the address itself,
    // and a mail server could not read it there.
    QTest::newRow("Cyrillic display name: the address stays readable")
        << "Иван <ivan@x.ru>" << QByteArray("To: =?UTF-8?q?=D0=98=D0=B2=D0=B0=D0=BD?= <ivan@x.ru>\r\n");
    // Outside quotes the comma would separate two addresses.
    QTest::newRow("display name with a comma is quoted")
        << "\"Doe, John\" <john@x.ru>" << QByteArray("To: \"Doe, John\" <john@x.ru>\r\n");
    QTest::newRow("not an address: written as text") << "nobody" << QByteArray("To: nobody\r\n");
    QTest::newRow("empty") << "" << QByteArray("To:\r\n");
}

void TestSendrikMime::address_headers()
{
    QFETCH(QString, value);
    // QTEST compares with the named column of the current row.
    QTEST(mime::address_header("To", value), "expected");
}

void TestSendrikMime::dates_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QByteArray>("expected");
    const QDate d(2024, 1, 15);
    const QTime t(9, 5, 7);
    QTest::newRow("east of Greenwich") << QDateTime(d, t, Qt::OffsetFromUTC, 3 * 3600)
                                       << QByteArray("Mon, 15 Jan 2024 09:05:07 +0300");
    // The offset is -19800 seconds, which is 5 hours and 30 minutes. The sign belongs to the whole
    // and must not show up again in the minutes.
    QTest::newRow("west with half hours") << QDateTime(d, t, Qt::OffsetFromUTC, -(5 * 3600 + 1800))
                                          << QByteArray("Mon, 15 Jan 2024 09:05:07 -0530");
    // A zero offset is written in digits with a plus sign, not as a zone name.
    QTest::newRow("UTC") << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59), Qt::UTC)
                         << QByteArray("Wed, 31 Dec 2025 23:59:59 +0000");
}

void TestSendrikMime::dates()
{
    QFETCH(QDateTime, when);
    QTEST(mime::rfc5322_date(when), "expected");
}

void TestSendrikMime::base_names_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("drive and slashes") << "C:/data/photo 1.jpg" << "photo 1.jpg";
    // The backslash counts as a separator on any system, because the path may come from a Windows
    // machine while the test runs on Unix.
    QTest::newRow("backslashes") << "C:\\Users\\Public\\снимок.png" << "снимок.png";
    QTest::newRow("mixed separators") << "D:\\a/b\\c.pdf" << "c.pdf";
    // There is no slash here, so the colon after the drive letter has to end the folder part.
    QTest::newRow("drive without a folder") << "C:photo.jpg" << "photo.jpg";
    QTest::newRow("Unix path") << "/var/tmp/report.pdf" << "report.pdf";
    QTest::newRow("bare name") << "notes" << "notes";
}

void TestSendrikMime::base_names()
{
    QFETCH(QString, path);
    QTEST(MimeWriter::base_name(path), "expected");
}

void TestSendrikMime::content_types_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("jpg") << "photo 1.jpg" << "image/jpeg";
    QTest::newRow("upper-case extension") << "SCAN.PNG" << "image/png";
    QTest::newRow("pdf") << "report.pdf" << "application/pdf";
    QTest::newRow("no extension") << "notes" << "application/octet-stream";
    // A name that tells nothing about its type falls back to the general binary type, as a name
    // without extension does.
    QTest::newRow("unknown extension") << "data.zzqqxx" << "application/octet-stream";
}

void TestSendrikMime::content_types()
{
    QFETCH(QString, name);
    QTEST(MimeWriter::content_type_for(name), "expected");
}

void TestSendrikMime::single_part_mail()
{
    const QDateTime when(QDate(2024, 3, 1), QTime(12, 0), Qt::OffsetFromUTC, 3 * 3600);
    // A fixed moment and zone make the Date header predictable. The empty file list asks for a
    // mail without attachments, which must come out as a single part and not as a multipart with
    // one piece.
    const MimeWriter writer(MailContent{"doc@clinic.ru", "Пациентка <p@mail.ru>", {}}, when, "unused");
    QByteArray message;
    QString error;
    // The sink joins the pieces; its true result tells the writer to go on.
    QVERIFY(writer.write([&](const QByteArray& piece) { message += piece; return true; }, &error));
    QVERIFY(error.isEmpty());

    const ParsedMail mail = parse_mail(message);
    QVERIFY2(mail.problems.isEmpty(), qPrintable(mail.problems.join("; ")));
    QVERIFY(mail.parts.isEmpty());
    QCOMPARE(mail.top.header("mime-version"), QByteArray("1.0"));
    QCOMPARE(mail.top.header("date"), QByteArray("Fri, 01 Mar 2024 12:00:00 +0300"));
    QCOMPARE(mail.top.header("from"), QByteArray("doc@clinic.ru"));
    // The address stands outside the encoded word, so decoding leaves it as it is.
    QCOMPARE(decode_encoded_words(mail.top.header("to")), QStringLiteral("Пациентка <p@mail.ru>"));
    QCOMPARE(mail.subject(), QStringLiteral("Отчет"));
    QVERIFY(!mail.top.header("subject").contains("Отчет")); // encoded, never raw
    QCOMPARE(mail.top.media_type(), QByteArray("text/html"));
    QCOMPARE(mail.top.parameter("content-type", "charset").toUpper(), QStringLiteral("UTF-8"));
    QCOMPARE(mail.top.header("content-transfer-encoding"), QByteArray("quoted-printable"));
    // Trimmed, so a line end after the body makes no difference.
    QCOMPARE(QString::fromUtf8(mail.top.decoded).trimmed(), QStringLiteral("<b>Отчет</b>"));
    // Only ASCII travels: the message needs no 8-bit transport.
    for (char c : message)
        QVERIFY(static_cast<unsigned char>(c) < 0x80);
}

void TestSendrikMime::attachments_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("sizes");

    QTest::newRow("one picture") << QStringList{"photo 1.jpg"} << QList<int>{5000};
    // 57 bytes fill one base64 line of 76 characters, so the first file gives exactly three full
    // lines without padding. The empty file must still appear as a part, and the single byte needs
    // two padding signs.
    QTest::newRow("three files in order, one empty, one without extension")
        << QStringList{"b.png", "empty.pdf", "notes"} << QList<int>{57 * 3, 0, 1};
    // The last read brings only ten bytes. The parser reports a short line in the middle of the
    // base64 text, so a line broken at a chunk's edge would show up.
    QTest::newRow("larger than one read chunk, not a multiple of 57")
        << QStringList{"scan.bmp"} << QList<int>{MimeWriter::file_chunk * 3 + 10};
    // The quotes have to be escaped in the header; the parser's parameter function undoes the
    // backslashes.
    QTest::newRow("quotes in the name") << QStringList{"a \"b\".txt"} << QList<int>{10};
    // The parser does not decode encoded words in parameters, so this row passes only when the
    // name travels as UTF-8 bytes.
    QTest::newRow("Cyrillic name") << QStringList{"снимок шейки.jpg"} << QList<int>{100};
}

void TestSendrikMime::attachments()
{
    QFETCH(QStringList, names);
    QFETCH(QList<int>, sizes);
    QVERIFY(dir_.isValid());
    // The folder is named after the first eight characters of the row's name, such as "one_pict".
    // Rows that share those characters would share a folder.
    const QString folder = dir_.filePath(QString::fromLatin1(QTest::currentDataTag()).left(8).replace(' ', '_'));
    QVERIFY(QDir().mkpath(folder));
    QStringList paths;
    QList<QByteArray> contents;
    for (int i = 0; i < names.size(); ++i) {
        paths << folder + "/" + names.at(i);
        // A seed of its own gives each file different bytes, so attachments in the wrong order are
        // noticed.
        contents << random_bytes(sizes.at(i), static_cast<quint32>(i + 1));
        QVERIFY(write_file(paths.last(), contents.last()));
    }
    const MimeWriter writer(MailContent{"doc@clinic.ru", "p@mail.ru", paths});
    QByteArray message;
    QString error;
    QVERIFY2(writer.write([&](const QByteArray& piece) { message += piece; return true; }, &error), qPrintable(error));

    const ParsedMail mail = parse_mail(message);
    QVERIFY2(mail.problems.isEmpty(), qPrintable(mail.problems.join("; ")));
    QCOMPARE(mail.top.media_type(), QByteArray("multipart/mixed"));
    QCOMPARE(mail.subject(), QStringLiteral("Отчет"));
    // The HTML text comes first, so attachment i is part i + 1.
    QCOMPARE(mail.parts.size(), names.size() + 1);
    QCOMPARE(mail.parts.first().media_type(), QByteArray("text/html"));
    QCOMPARE(QString::fromUtf8(mail.parts.first().decoded).trimmed(), QStringLiteral("<b>Отчет</b>"));
    for (int i = 0; i < names.size(); ++i) {
        const ParsedPart& part = mail.parts.at(i + 1);
        QCOMPARE(part.parameter("content-type", "name"), names.at(i));
        QCOMPARE(part.parameter("content-disposition", "filename"), names.at(i));
        QVERIFY(part.header("content-disposition").startsWith("attachment"));
        // This only shows that the header agrees with the writer's own table; the content_types
        // test checks the table.
        QCOMPARE(QString::fromLatin1(part.media_type()), MimeWriter::content_type_for(names.at(i)));
        QCOMPARE(part.header("content-transfer-encoding"), QByteArray("base64"));
        QCOMPARE(part.decoded, contents.at(i));
    }
}

void TestSendrikMime::streams_attachments()
{
    // A large attachment reaches the sink in bounded pieces, never whole.
    const QString path = dir_.filePath("large.bin");
    const QByteArray content = random_bytes(4 * 1024 * 1024, 7);
    QVERIFY(write_file(path, content));
    const MimeWriter writer(MailContent{"a@b.ru", "c@d.ru", {path}});
    int largest = 0;
    QByteArray message;
    QString error;
    QVERIFY(writer.write([&](const QByteArray& piece) {
        largest = qMax(largest, piece.size());
        message += piece;
        return true;
    }, &error));
    // Base64 with its line ends turns 57 bytes into 78, about 1.37 times as many. An encoded chunk
    // therefore stays below two chunks, while a writer that gathered several would go over.
    QVERIFY2(largest < 2 * MimeWriter::file_chunk, qPrintable(QString::number(largest)));
    const ParsedMail mail = parse_mail(message);
    QVERIFY(mail.problems.isEmpty());
    // value gives an empty part when the index is missing, so the comparison fails instead of the
    // access. Part 0 is the HTML text.
    QCOMPARE(mail.parts.value(1).decoded, content);

    // A sink that refuses stops the writing at once.
    int calls = 0;
    // The sink accepts two pieces and refuses the third, so a fourth call would mean that its
    // answer was ignored.
    QVERIFY(!writer.write([&](const QByteArray&) { ++calls; return calls < 3; }, &error));
    QCOMPARE(calls, 3);
}

void TestSendrikMime::refuses_bad_attachments_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << "missing" << "не найден";
    QTest::newRow("folder") << "folder" << "не обычный файл";
    // Opening a pipe for reading normally blocks until someone writes to it, so the kind of file
    // has to be checked before it is opened.
    QTest::newRow("named pipe") << "fifo" << "не обычный файл";
    // Reading this device has no end, so a writer that took it for a file would not finish.
    QTest::newRow("device") << "device" << "не обычный файл";
}

void TestSendrikMime::refuses_bad_attachments()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString path = dir_.filePath("bad-" + kind);
    // The "missing" kind matches no branch, so nothing is created at its path.
    if (kind == "folder")
        QVERIFY(QDir().mkpath(path));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "device")
        path = "/dev/zero";
    // The good file stands first in the list, so the error has to name the file at fault and not
    // simply the first one.
    const QString good = dir_.filePath("good.txt");
    QVERIFY(write_file(good, "ok"));
    const MimeWriter writer(MailContent{"a@b.ru", "c@d.ru", {good, path}});
    QString error;
    QVERIFY(!writer.write([](const QByteArray&) { return true; }, &error));
    QVERIFY2(error.contains(path) && error.contains(reason), qPrintable(error));
}

void TestSendrikMime::refuses_line_breaks_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    // Carriage return and line feed share one reason; other control characters have their own. The
    // rows expect the more exact one.
    const QString line_break = QStringLiteral("перевод строки");
    const QString control = QStringLiteral("управляющий символ");
    // Written out unchecked, the text after the line feed would become a header of its own and add
    // a hidden recipient.
    QTest::newRow("line feed in to") << "a@b.ru" << "c@d.ru\nBcc: x@y.ru" << "" << line_break;
    QTest::newRow("carriage return in from") << "a@b.ru\rX: y" << "c@d.ru" << "" << line_break;
    // No such file is created here, yet the expected reason is the line break, so the name is
    // judged before the file is looked for.
    QTest::newRow("line feed in a file name") << "a@b.ru" << "c@d.ru" << "/tmp/x\nContent-Type: text/html" << line_break;
    // The length is given because a conversion without it would stop at the NUL. The nine bytes
    // are two quotes, c, the NUL and @d.ru.
    QTest::newRow("NUL in to") << "a@b.ru" << QString::fromUtf8("\"c\0\"@d.ru", 9) << "" << control;
    // Printed on a terminal, this sequence would set the window title instead of showing as text.
    QTest::newRow("escape sequence in to") << "a@b.ru" << "\"\x1b]0;x\x07\" <c@d.ru>" << "" << control;
    QTest::newRow("backspace in from") << "a\b@b.ru" << "c@d.ru" << "" << control;
    // U+0085 lies above ASCII, so a test for values below 0x20 would let it through.
    QTest::newRow("C1 control in from") << QString("\"A") + QChar(0x85) + "\" <a@b.ru>" << "c@d.ru" << "" << control;
    QTest::newRow("NUL in a file name") << "a@b.ru" << "c@d.ru" << QString::fromUtf8("x\0.jpg", 6) << control;
}

void TestSendrikMime::refuses_line_breaks()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, file);
    QFETCH(QString, reason);
    // An empty column means no attachment at all, not an attachment with an empty name.
    const MimeWriter writer(MailContent{from, to, file.isEmpty() ? QStringList() : QStringList{file}});
    QString error;
    QVERIFY(!writer.check_header_text(&error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    bool wrote = false;
    // write has to refuse by itself, whether or not the caller ran the check, and before a first
    // piece reaches the sink: a partly sent header could not be taken back.
    QVERIFY(!writer.write([&](const QByteArray&) { wrote = true; return true; }, &error));
    QVERIFY(!wrote);
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSendrikMime)
#include "test_sendrik_mime.moc"
