// The voice port's message reader at its bound: a message of the bound is
// taken, one byte more is refused, however the stream is cut into reads.
#include "voice_message_reader.h"

#include <QtTest>

class TestVoiceMessageReader : public QObject
{
    Q_OBJECT
private slots:
    void keeps_messages_within_the_bound_data();
    void keeps_messages_within_the_bound();
};

namespace {

// A message of exactly `size` bytes, its closing brace last.
QByteArray message_of(int size, bool nested)
{
    const QByteArray head = nested ? "{\"result\":[{\"text\":\"" : "{\"text\":\"";
    const QByteArray tail = nested ? "\"}]}" : "\"}";
    return head + QByteArray(size - head.size() - tail.size(), 'a') + tail;
}

} // namespace

void TestVoiceMessageReader::keeps_messages_within_the_bound_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("nested");
    QTest::addColumn<int>("read_size"); // 0: the whole stream in one read
    QTest::addColumn<bool>("taken");
    const int bound = VoiceMessageReader::max_message_bytes;
    for (const int read_size : {0, 1, 1000}) {
        const QByteArray reads = read_size ? QByteArray::number(read_size) + "-byte reads" : "one read";
        QTest::addRow("the bound, %s", reads.constData()) << bound << false << read_size << true;
        QTest::addRow("one byte over, %s", reads.constData()) << bound + 1 << false << read_size << false;
        QTest::addRow("nested, one byte over, %s", reads.constData()) << bound + 1 << true << read_size << false;
        QTest::addRow("far over, %s", reads.constData()) << 3 * bound << false << read_size << false;
    }
    QTest::newRow("nested, the bound") << bound << true << 0 << true;
}

void TestVoiceMessageReader::keeps_messages_within_the_bound()
{
    QFETCH(int, size);
    QFETCH(bool, nested);
    QFETCH(int, read_size);
    QFETCH(bool, taken);
    const QByteArray message = message_of(size, nested);
    QCOMPARE(message.size(), size);
    // A short message after it: a refused stream gives nothing more.
    const QByteArray stream = "\n" + message + "\n{\"text\":\"next\"}";
    VoiceMessageReader reader;
    QList<QByteArray> objects;
    const int step = read_size ? read_size : stream.size();
    for (int at = 0; at < stream.size(); at += step) {
        reader.append(stream.mid(at, step));
        QByteArray object;
        while (reader.next(&object))
            objects.append(object);
    }
    if (taken) {
        QCOMPARE(objects, (QList<QByteArray>{message, "{\"text\":\"next\"}"}));
        QVERIFY(!reader.broken());
    } else {
        QVERIFY2(objects.isEmpty(), qPrintable(QString::number(objects.value(0).size())));
        QVERIFY(reader.broken());
    }
}

QTEST_GUILESS_MAIN(TestVoiceMessageReader)
#include "test_voice_message_reader.moc"
