// The head's port list at start: it opens only the port chosen last, and
// only when the system still reports it; it never opens the first port on
// its own (that may be the light controller's).

#include "pelco_d_camera.h"
#include "pelco_d_camera_ports.h"
#include "pty_pair.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

class TestPelcoDCameraPorts : public QObject
{
    Q_OBJECT

private slots:
    void start_up_choice_data();
    void start_up_choice();
    void a_later_choice_reopens_the_head();
};

void TestPelcoDCameraPorts::start_up_choice_data()
{
    QTest::addColumn<int>("stored");     // index into the two ptys, -1 none, 2 a port gone since
    QTest::addColumn<int>("opened");     // which pty the head must be open on, -1 none

    QTest::newRow("stored port still there") << 1 << 1;
    QTest::newRow("stored port is the first") << 0 << 0;
    QTest::newRow("nothing stored") << -1 << -1;
    QTest::newRow("stored port gone") << 2 << -1;
}

void TestPelcoDCameraPorts::start_up_choice()
{
    QFETCH(int, stored);
    QFETCH(int, opened);

    PtyPair first;
    PtyPair second;
    QVERIFY(first.ok() && second.ok());
    const QStringList ports = {first.slave_path(), second.slave_path()};
    const QString last_used = stored < 0 ? QString()
                              : stored < ports.size() ? ports.at(stored)
                                                      : QStringLiteral("/dev/orvanta-no-such-port");

    PelcoDCamera head;
    QComboBox box;
    QVERIFY(connect(&box, &QComboBox::currentTextChanged, &head, [&head](const QString &name) {
        if (!name.isEmpty())
            head.open_port(name);
    }));
    QSignalSpy connected(&head, &PelcoDCamera::connected);
    QSignalSpy errors(&head, &PelcoDCamera::errorOccurred);

    fill_pelco_port_list(&box, ports, last_used);

    // The list is filled whatever is opened.
    QCOMPARE(box.count(), 2);
    QCOMPARE(box.itemText(0), ports.at(0));
    QCOMPARE(box.itemText(1), ports.at(1));
    QVERIFY(errors.isEmpty());
    if (opened < 0) {
        QVERIFY(!head.is_port_open());
        QCOMPARE(connected.count(), 0);
        QCOMPARE(box.currentIndex(), -1);
        return;
    }
    QCOMPARE(connected.count(), 1);
    QVERIFY(head.is_port_open());
    QCOMPARE(box.currentText(), ports.at(opened));

    // The head is on the stored port: a zoom step reaches that pty only.
    head.zoom_tele(5);
    PtyPair &target = opened == 0 ? first : second;
    PtyPair &other = opened == 0 ? second : first;
    QByteArray got;
    QTRY_VERIFY((got += target.read_available()).size() >= 7);
    QCOMPARE(got, PelcoDCamera::frame(0x00, PelcoDCamera::zoom_tele_command));
    QCOMPARE(other.read_available(), QByteArray());
}

void TestPelcoDCameraPorts::a_later_choice_reopens_the_head()
{
    PtyPair first;
    PtyPair second;
    QVERIFY(first.ok() && second.ok());
    PelcoDCamera head;
    QComboBox box;
    QVERIFY(connect(&box, &QComboBox::currentTextChanged, &head, [&head](const QString &name) {
        if (!name.isEmpty())
            head.open_port(name);
    }));
    fill_pelco_port_list(&box, {first.slave_path(), second.slave_path()}, QString());
    QVERIFY(!head.is_port_open());

    // The user's pick opens the head; a list refreshed later keeps it there.
    box.setCurrentIndex(1);
    QVERIFY(head.is_port_open());
    QSignalSpy disconnected(&head, &PelcoDCamera::disconnected);
    QSignalSpy connected(&head, &PelcoDCamera::connected);
    fill_pelco_port_list(&box, {first.slave_path(), second.slave_path()}, second.slave_path());
    QCOMPARE(disconnected.count(), 1);
    QCOMPARE(connected.count(), 1);
    head.focus_near();
    QByteArray got;
    QTRY_VERIFY((got += second.read_available()).size() >= 7);
    QCOMPARE(got, PelcoDCamera::frame(0x01, 0x00));
    QCOMPARE(first.read_available(), QByteArray());
}

QTEST_MAIN(TestPelcoDCameraPorts)
#include "test_pelco_d_camera_ports.moc"
