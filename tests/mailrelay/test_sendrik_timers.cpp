// The relay's timers at their real values: the idle drop, the SMTP connect
// time-out and the SMTP step time-out, all watched in one run.
#include "fake_smtp_server.h"
#include "relay_process.h"

#include <QTcpSocket>
#include <QtTest>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class TestSendrikTimers : public QObject
{
    Q_OBJECT
private slots:
    void real_timer_values();
};

namespace {

// A listener whose accept queue is full, so a further connection attempt is
// never answered: the way to see a connect time-out on loopback.
class FullListener
{
public:
    ~FullListener()
    {
        for (int fd : fds_)
            ::close(fd);
    }
    quint16 open()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        fds_.append(listener);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 0) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return 0;
        // Fill the queue.
        for (int i = 0; i < 2; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            fds_.append(filler);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        return ntohs(address.sin_port);
    }

private:
    QList<int> fds_;
};

} // namespace

void TestSendrikTimers::real_timer_values()
{
    FakeSmtpServer::Options silent_options;
    silent_options.silent = true;
    FakeSmtpServer silent(silent_options, QSslCertificate(), QSslKey());
    QVERIFY(silent.start());
    FullListener full;
    const quint16 full_port = full.open();
    QVERIFY(full_port != 0);

    RelayProcess relay;
    for (const char* seam : {"SENDRIK_IDLE_MS", "SENDRIK_CONNECT_TIMEOUT_MS", "SENDRIK_STEP_TIMEOUT_MS"})
        relay.set_env(QLatin1String(seam), QString()); // the defaults, whatever the caller's environment
    QString error;
    QVERIFY2(relay.start(&error), qPrintable(error));

    // The clock starts before the connection: the relay starts its idle
    // limit when it accepts, which may come before this thread hears of it.
    const qint64 idle_start = relay.elapsed();
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, relay.port());
    QVERIFY(idle.waitForConnected(5000));

    QVERIFY(relay.send_order(RelayProcess::order_json("a@x.test", "b@y.test", "127.0.0.1", full_port, "pw", {})));
    const qint64 connect_start = relay.elapsed();
    QVERIFY(relay.send_order(RelayProcess::order_json("a@x.test", "b@y.test", "127.0.0.1", silent.serverPort(), "pw", {})));
    const qint64 step_start = relay.elapsed();

    const int connect_line = relay.wait_for_line(QStringLiteral("^DialAndSend err .*10000 мс"), 20000);
    QVERIFY2(connect_line >= 0, qPrintable(relay.output()));
    const qint64 connect_wait = relay.line_time(connect_line) - connect_start;
    QVERIFY2(connect_wait >= 9800 && connect_wait < 13000, qPrintable(QString::number(connect_wait)));

    const int idle_line = relay.wait_for_line(QStringLiteral("^Read error - .*30000"), 40000);
    QVERIFY2(idle_line >= 0, qPrintable(relay.output()));
    const qint64 idle_wait = relay.line_time(idle_line) - idle_start;
    QVERIFY2(idle_wait >= 29800 && idle_wait < 33000, qPrintable(QString::number(idle_wait)));

    const int step_line = relay.wait_for_line(QStringLiteral("^DialAndSend err .*60000 мс"), 70000);
    QVERIFY2(step_line >= 0, qPrintable(relay.output()));
    const qint64 step_wait = relay.line_time(step_line) - step_start;
    QVERIFY2(step_wait >= 59800 && step_wait < 63000, qPrintable(QString::number(step_wait)));
}

QTEST_GUILESS_MAIN(TestSendrikTimers)
#include "test_sendrik_timers.moc"
