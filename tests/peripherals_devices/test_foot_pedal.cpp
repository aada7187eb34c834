/*
 * Runs program_pedal() against a fake foot switch and compares the reports it writes, their timing
 * and the messages it shows. FakePedal installs itself as the device instance and
 * RecordingPresenter collects the messages, so both must exist before program_pedal() is called.
 * The expected traffic starts with a query; if the answer already holds the wanted sequence, or
 * the sequence is refused, nothing follows. Otherwise come a start report and a header with a data
 * report for each of three pedals, of which only the second gets the keys. Two further checks read
 * the udev rules and the key name table.
 */
#include "pedal_device.h"
#include "pedal_key_names.h"
#include "pedal_programmer.h"
#include "recording_presenter.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

// The spaces only keep the reports readable byte by byte; they are dropped before decoding.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// A foot switch that records every report with its time and answers the
// query with a preset report.
class FakePedal : public PedalDevice
{
public:
    // The instance is global: one fake at a time, and it must live until program_pedal() has
    // returned. The destructor clears it, so the next test does not reach a dead object.
    FakePedal() { PedalDevice::set_instance(this); clock.start(); }
    ~FakePedal() override { PedalDevice::set_instance(nullptr); }

    // Every attempt is noted, failed ones too, so a test can see the order in which the ids were
    // tried. Only 413D:2107 on interface 1 opens, and only while `present` is set.
    bool open(quint16 vendor, quint16 product, int interface_number) override
    {
        opened_ids.append(qMakePair(vendor, product));
        is_open = present && interface_number == 1 && vendor == 0x413D && product == 0x2107;
        return is_open;
    }
    int write(const QByteArray &report) override
    {
        // Counts the writes that went through: with 4, reports 0 to 3 are recorded and the fifth
        // fails. As the list no longer grows, each later write would fail as well.
        if (fail_at_write >= 0 && writes.size() == fail_at_write)
            return -1;
        writes.append(report);
        times.append(clock.elapsed());
        return report.size();
    }
    // The arguments are ignored and each read gives the same answer. An empty answer stands for a
    // failed read.
    QByteArray read(int, int, bool *ok) override
    {
        *ok = !answer.isEmpty();
        return answer;
    }
    QString last_error() override { return QStringLiteral("pipe broken"); }
    QString open_refusal() const override { return refusal; }
    void close() override
    {
        is_open = false;
        ++closes;
    }

    bool present = true;
    // A switch found but not opened (its node root's only), and why.
    QString refusal;
    bool is_open = false;
    int closes = 0;
    int fail_at_write = -1;
    // Matches none of the sequences the tests ask for, so unless a test sets another answer the
    // pedal counts as not yet programmed.
    QByteArray answer = hex("00 00 00 00 00 00 00 00");
    QList<QByteArray> writes;
    QList<qint64> times;
    QList<QPair<quint16, quint16>> opened_ids;
    QElapsedTimer clock;
};

const QByteArray query2 = hex("00 01 82 08 02 00 00 00 00");
const QByteArray start = hex("00 01 80 08 00 00 00 00 00");

// The whole traffic of a successful run, in order: query, start, then header and data for pedals
// 1, 2 and 3. Only pedal 2's data, at index 5, depends on the key sequence; the other two get the
// same empty data report.
QList<QByteArray> programming(const QByteArray &pedal2_data)
{
    return {query2,
            start,
            hex("00 01 81 08 01 00 00 00 00"),
            hex("00 08 00 00 00 00 00 00 00"),
            hex("00 01 81 08 02 00 00 00 00"),
            pedal2_data,
            hex("00 01 81 08 03 00 00 00 00"),
            hex("00 08 00 00 00 00 00 00 00")};
}

} // namespace

class TestFootPedal : public QObject
{
    Q_OBJECT

private slots:
    void unconfigured_pedal_is_programmed_with_its_waits();
    void pedal_already_holding_the_sequence_is_left_alone_data();
    void pedal_already_holding_the_sequence_is_left_alone();
    void refused_combinations_data();
    void refused_combinations();
    void failed_write_is_reported_once();
    void unreadable_answer_is_reported();
    void no_switch_means_nothing();
    void switch_without_access_is_reported();
    void udev_rules_open_every_supported_device_data();
    void udev_rules_open_every_supported_device();
    void key_table_has_every_code();
};

void TestFootPedal::unconfigured_pedal_is_programmed_with_its_waits()
{
    RecordingPresenter presenter;
    FakePedal pedal;
    program_pedal(QStringLiteral("F2"));
    // F2 has key code 3B and no modifier, hence the 00 before it.
    QCOMPARE(pedal.writes, programming(hex("00 08 01 00 3B 00 00 00 00")));
    QVERIFY(presenter.messages.isEmpty());
    // 30 ms after every report, and a second after the start report.
    QVERIFY(pedal.times.at(2) - pedal.times.at(1) >= 1000 + 30);
    // Starts at 3 because the gap before report 2 is the long one after the start report, checked
    // above.
    for (int i = 3; i < pedal.times.size(); ++i)
        QVERIFY(pedal.times.at(i) - pedal.times.at(i - 1) >= 30);
    QCOMPARE(pedal.closes, 1);
    // Tried in order until the third pair opened.
    QCOMPARE(pedal.opened_ids.size(), 3);
    QCOMPARE(pedal.opened_ids.first(), qMakePair(quint16(0x0C45), quint16(0x7403)));
}

// Answers have eight bytes, one less than the written reports. In these rows byte 2 holds the
// modifiers (01 for Ctrl, 03 for Ctrl+Shift) and byte 3 the key, 3B for F2 or 00 for none. Byte 1
// is 81 in the Ctrl+F2 row and 01 in the others, and all must count as a match.
void TestFootPedal::pedal_already_holding_the_sequence_is_left_alone_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("F2") << "F2" << hex("00 01 00 3B 00 00 00 00");
    QTest::newRow("Ctrl+F2") << "Ctrl+F2" << hex("00 81 01 3B 00 00 00 00");
    QTest::newRow("ctrl+shift without key") << "Ctrl+Shift" << hex("00 01 03 00 00 00 00 00");
}

void TestFootPedal::pedal_already_holding_the_sequence_is_left_alone()
{
    QFETCH(QString, sequence);
    QFETCH(QByteArray, answer);
    RecordingPresenter presenter;
    FakePedal pedal;
    pedal.answer = answer;
    program_pedal(sequence);
    // The query alone: no start report, so the pedal is not written again.
    QCOMPARE(pedal.writes, QList<QByteArray>{query2});
    QVERIFY(presenter.messages.isEmpty());
    QCOMPARE(pedal.closes, 1);
}

// The messages quote the sequence in lower case, whatever was typed. Four parts are still
// accepted, as the failed write test shows with Ctrl+Shift+Alt+F12; five are not. A trailing plus
// leaves an empty key, which is reported as a wrong key and not as a wrong combination.
void TestFootPedal::refused_combinations_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QString>("message");
    QTest::newRow("five parts") << "Ctrl+Shift+Alt+Ctrl+A"
                                << "Некорректное сочетание клавиш: \"ctrl+shift+alt+ctrl+a\"";
    QTest::newRow("long key name") << "Delete" << "Некорректное сочетание клавиш: \"delete\"";
    QTest::newRow("unknown key") << "Ctrl+Del" << "Некорректная клавиша: \"del\"";
    QTest::newRow("empty key") << "Ctrl+" << "Некорректная клавиша: \"\"";
    QTest::newRow("unknown modifier") << "Win+A" << "Некорректный модификатор: \"win\"";
}

void TestFootPedal::refused_combinations()
{
    QFETCH(QString, sequence);
    QFETCH(QString, message);
    RecordingPresenter presenter;
    FakePedal pedal;
    program_pedal(sequence);
    QCOMPARE(presenter.messages.size(), 1);
    QCOMPARE(presenter.messages.first().title, QStringLiteral("Не удалось инициализировать педаль"));
    QCOMPARE(presenter.messages.first().text, message);
    QCOMPARE(presenter.messages.first().icon, QMessageBox::Warning);
    // The sequence is judged only after the query, so that one report is out by then. Nothing may
    // follow it, or the pedal would be left half programmed, and the device is still closed.
    QCOMPARE(pedal.writes, QList<QByteArray>{query2});
    QCOMPARE(pedal.closes, 1);
}

void TestFootPedal::failed_write_is_reported_once()
{
    RecordingPresenter presenter;
    FakePedal pedal;
    pedal.fail_at_write = 4; // pedal 2's header
    program_pedal(QStringLiteral("Ctrl+Shift+Alt+F12"));
    QCOMPARE(presenter.messages.size(), 1);
    QCOMPARE(presenter.messages.first().text, QStringLiteral("Ошибка записи: pipe broken"));
    // Programming stops at the first failed write: only the query, the start report and pedal 1's
    // two reports got through. The empty data passed here is at index 5, outside the four
    // compared.
    QCOMPARE(pedal.writes, programming(QByteArray()).mid(0, 4));
    QCOMPARE(pedal.closes, 1);
}

void TestFootPedal::unreadable_answer_is_reported()
{
    RecordingPresenter presenter;
    FakePedal pedal;
    // An empty answer makes read() report failure, and the text after the colon comes from
    // last_error().
    pedal.answer.clear();
    program_pedal(QStringLiteral("F2"));
    QCOMPARE(presenter.messages.size(), 1);
    QCOMPARE(presenter.messages.first().text, QStringLiteral("Ошибка чтения: pipe broken"));
    QCOMPARE(pedal.writes, QList<QByteArray>{query2});
}

void TestFootPedal::no_switch_means_nothing()
{
    RecordingPresenter presenter;
    FakePedal pedal;
    pedal.present = false;
    QElapsedTimer clock;
    clock.start();
    program_pedal(QStringLiteral("F2"));
    // The wait after a start report alone takes a second, so a quick return shows that no wait is
    // spent when there is no switch.
    QVERIFY(clock.elapsed() < 100);
    QVERIFY(pedal.writes.isEmpty());
    QVERIFY(presenter.messages.isEmpty());
}

// Nothing opens here either, as with no switch at all; only the non-empty refusal makes the
// difference between silence and a message. The message must carry the refusal itself and name the
// rules file that grants access.
void TestFootPedal::switch_without_access_is_reported()
{
    RecordingPresenter presenter;
    FakePedal pedal;
    pedal.present = false;
    pedal.refusal = QStringLiteral("/dev/hidraw3: Permission denied");
    program_pedal(QStringLiteral("F2"));
    QCOMPARE(presenter.messages.size(), 1);
    QCOMPARE(presenter.messages.first().title, QStringLiteral("Не удалось инициализировать педаль"));
    const QString text = presenter.messages.first().text;
    QVERIFY2(text.contains(pedal.refusal) && text.contains(QStringLiteral("70-orvanta.rules")), qPrintable(text));
    QVERIFY(pedal.writes.isEmpty());
}

// The ids are in lower case because they are looked for literally in the rules text. The three
// switches are hidraw devices, the light controller a tty.
void TestFootPedal::udev_rules_open_every_supported_device_data()
{
    QTest::addColumn<QString>("subsystem");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("product");
    QTest::newRow("switch 0c45:7403") << "hidraw" << "0c45" << "7403";
    QTest::newRow("switch 0c45:7404") << "hidraw" << "0c45" << "7404";
    QTest::newRow("switch 413d:2107") << "hidraw" << "413d" << "2107";
    QTest::newRow("light controller") << "tty" << "045b" << "0000";
}

void TestFootPedal::udev_rules_open_every_supported_device()
{
    QFETCH(QString, subsystem);
    QFETCH(QString, vendor);
    QFETCH(QString, product);
    // The rules are read from the source tree, so ORVANTA_SOURCE_DIR must be set for the run;
    // otherwise the path starts at the root and the file is not found.
    QFile rules(QString::fromLocal8Bit(qgetenv("ORVANTA_SOURCE_DIR")) +
                QStringLiteral("/resources/program_files/70-orvanta.rules"));
    QVERIFY(rules.open(QIODevice::ReadOnly | QIODevice::Text));
    int matches = 0;
    for (const QString &line : QString::fromUtf8(rules.readAll()).split(QLatin1Char('\n'))) {
        // Subsystem, vendor and product must all stand on one line that is not a comment.
        if (line.startsWith(QLatin1Char('#')) ||
            !line.contains(QStringLiteral("SUBSYSTEM==\"%1\"").arg(subsystem)) ||
            !line.contains(QStringLiteral("ATTRS{idVendor}==\"%1\"").arg(vendor)) ||
            !line.contains(QStringLiteral("ATTRS{idProduct}==\"%1\"").arg(product)))
            continue;
        ++matches;
        QVERIFY(line.contains(QStringLiteral("TAG+=\"uaccess\"")));
        QVERIFY(line.contains(QStringLiteral("GROUP=\"plugdev\"")));
    }
    // No match would leave the device without access, and the loop alone would pass then, as it
    // would have checked nothing.
    QCOMPARE(matches, 1);
}

void TestFootPedal::key_table_has_every_code()
{
    // 274 names for 256 codes, so some codes have more than one name. The size alone does not show
    // that no code is missing, hence the search for each one.
    QCOMPARE(pedal_key_names().size(), 274);
    for (int code = 0; code <= 0xFF; ++code) {
        bool found = false;
        for (const auto &entry : pedal_key_names())
            found |= entry.second == code;
        QVERIFY2(found, qPrintable(QString::number(code, 16)));
    }
    // For a code, one name is given back, with its exact case: "Multi_key" keeps its capital,
    // while 0x2C gives a space character and not a word.
    QCOMPARE(pedal_key_name(0x28), QStringLiteral("enter"));
    QCOMPARE(pedal_key_name(0x4B), QStringLiteral("pageup"));
    QCOMPARE(pedal_key_name(0x65), QStringLiteral("Multi_key"));
    QCOMPARE(pedal_key_name(0x70), QStringLiteral("f21"));
    QCOMPARE(pedal_key_name(0x2C), QStringLiteral(" "));
    uchar code = 0;
    // The other direction, from name to code, takes F12 in capitals.
    QVERIFY(pedal_key_code(QStringLiteral("F12"), &code));
    QCOMPARE(code, uchar(0x45));
}

// No display is needed: the messages go to the RecordingPresenter, and QMessageBox is used only
// for its icon value.
QTEST_GUILESS_MAIN(TestFootPedal)
#include "test_foot_pedal.moc"
