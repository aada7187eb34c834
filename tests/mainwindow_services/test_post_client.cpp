// The mail client: how it starts and ends the relay, what it writes, and
// that the real relay accepts its orders.
#include "fake_smtp_server.h"
#include "globals.h"
#include "post_client.h"
#include "relay_launchers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

quint16 free_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Takes connections on a port and keeps what each brought until it ended.
class OrderCatcher : public QTcpServer
{
public:
    OrderCatcher()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                const int index = orders.size();
                orders.append(QByteArray());
                ended.append(false);
                connect(s, &QTcpSocket::readyRead, this, [this, s, index] { orders[index] += s->readAll(); });
                connect(s, &QTcpSocket::disconnected, this, [this, s, index] {
                    orders[index] += s->readAll();
                    ended[index] = true;
                    s->deleteLater();
                });
            }
        });
    }
    QList<QByteArray> orders;
    QList<bool> ended;
};

} // namespace

class TestPostClient : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void starts_relay_with_fresh_token_and_ends_the_previous();
    void writes_one_order_per_connection_data();
    void writes_one_order_per_connection();
    void reports_relay_unreachable_and_back();
    void real_relay_accepts_order_and_mails_it();
    void second_client_replaces_real_relay();
    void port_held_by_a_stranger_refuses_mail();
    void relay_ends_with_a_killed_workstation();
};

void TestPostClient::init()
{
    qputenv("ORVANTA_PROGRAM_DIR", qgetenv("ORVANTA_BIN_DIR"));
}

void TestPostClient::starts_relay_with_fresh_token_and_ends_the_previous()
{
    qputenv("ORVANTA_PROGRAM_DIR", "/opt/orvanta-test");
    RecordingLauncher launcher;
    QCOMPARE(post_client::default_relay_port, quint16(8081));
    // A free port stands in for 8081, which a workstation started by another
    // test may hold.
    const quint16 port = free_port();
    {
        post_client first(nullptr, port);
        QCOMPARE(launcher.starts.size(), 1);
        const RecordingLauncher::Start &start = launcher.starts.at(0);
        QCOMPARE(start.program, QStringLiteral("/opt/orvanta-test/sendrik"));
        QVERIFY(start.arguments.isEmpty());
        QVERIFY(!start.working_directory.isEmpty());
        const QString token = start.environment.value(QStringLiteral("SENDRIK_TOKEN"));
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(token).hasMatch(), qPrintable(token));
        QCOMPARE(start.environment.value(QStringLiteral("SENDRIK_PORT")), QString::number(port));
        // The relay's lifeline: a descriptor it inherits and watches.
        QVERIFY(start.environment.value(QStringLiteral("SENDRIK_LIFELINE_FD")).toInt() > 2);
        // The rest of the environment is handed on (the relay needs PATH, locale...).
        QCOMPARE(start.environment.value(QStringLiteral("ORVANTA_PROGRAM_DIR")), QStringLiteral("/opt/orvanta-test"));
        QVERIFY(launcher.ends.isEmpty());
        QVERIFY(first.is_connected());

        // A second client (the next start of the workstation in this
        // process) ends the first relay by its id before starting its own.
        const quint16 second_port = free_port();
        post_client second(nullptr, second_port);
        QCOMPARE(launcher.ends, QList<qint64>{start.pid});
        QCOMPARE(launcher.starts.size(), 2);
        QCOMPARE(launcher.starts.at(1).environment.value(QStringLiteral("SENDRIK_PORT")), QString::number(second_port));
        QVERIFY(launcher.starts.at(1).environment.value(QStringLiteral("SENDRIK_TOKEN")) != token);
        QCOMPARE(second.relay_pid(), launcher.starts.at(1).pid);
    }
    // The second relay goes with its client; the first is not ended twice.
    QCOMPARE(launcher.ends, (QList<qint64>{launcher.starts.at(0).pid, launcher.starts.at(1).pid}));
}

void TestPostClient::writes_one_order_per_connection_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("port_text");
    QTest::addColumn<int>("port");

    QTest::newRow("files in order, port 587") << QStringList{"/data/a.jpg", "/data/Отчёт.pdf"} << "587" << 587;
    QTest::newRow("no files, empty port") << QStringList{} << "" << 0;
    QTest::newRow("port that is no number") << QStringList{"/data/a.jpg"} << "58x7" << 0;
}

void TestPostClient::writes_one_order_per_connection()
{
    QFETCH(QStringList, files);
    QFETCH(QString, port_text);
    QFETCH(int, port);

    RecordingLauncher launcher;
    const quint16 relay_port = free_port();
    post_client client(nullptr, relay_port);
    // The catcher plays the relay the client started.
    OrderCatcher catcher;
    QVERIFY(catcher.listen(QHostAddress::LocalHost, relay_port));
    const QString token = launcher.starts.at(0).environment.value(QStringLiteral("SENDRIK_TOKEN"));

    QVERIFY(client.sendEmail(files, QStringLiteral("patient@mail.test"), QStringLiteral("doctor@clinic.test"),
                             QStringLiteral("smtp.clinic.test"), port_text, QStringLiteral("пароль")));
    QVERIFY(client.is_connected());
    QTRY_COMPARE(catcher.ended.size(), 1);
    QTRY_VERIFY(catcher.ended.at(0));

    const QByteArray bytes = catcher.orders.at(0);
    QVERIFY(bytes.endsWith("}\n\n")); // the indented document, then one line feed
    QVERIFY2(bytes.contains("\n    \"from\""), bytes.constData()); // indented form
    QJsonParseError error;
    const QJsonObject order = QJsonDocument::fromJson(bytes, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(order.value("from").toString(), QStringLiteral("doctor@clinic.test"));
    QCOMPARE(order.value("to").toString(), QStringLiteral("patient@mail.test"));
    QCOMPARE(order.value("server").toString(), QStringLiteral("smtp.clinic.test"));
    QVERIFY(order.value("port").isDouble());
    QCOMPARE(order.value("port").toInt(), port);
    QCOMPARE(order.value("password").toString(), QStringLiteral("пароль"));
    QVERIFY(order.value("files").isArray());
    QCOMPARE(order.value("files").toVariant().toStringList(), files);
    QCOMPARE(order.value("token").toString(), token);
}

void TestPostClient::reports_relay_unreachable_and_back()
{
    RecordingLauncher launcher;
    const quint16 port = free_port();
    post_client client(nullptr, port);
    QVERIFY(client.is_connected());

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!client.sendEmail({}, QStringLiteral("p@mail.test"), QStringLiteral("d@clinic.test"),
                              QStringLiteral("smtp.clinic.test"), QStringLiteral("587"), QStringLiteral("x")));
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!client.is_connected());
    QCOMPARE(client.findChildren<QTcpSocket *>().size(), 0); // nothing left of the failed send

    OrderCatcher catcher;
    QVERIFY(catcher.listen(QHostAddress::LocalHost, port));
    QVERIFY(client.sendEmail({}, QStringLiteral("p@mail.test"), QStringLiteral("d@clinic.test"),
                             QStringLiteral("smtp.clinic.test"), QStringLiteral("587"), QStringLiteral("x")));
    QVERIFY(client.is_connected());
    QTRY_COMPARE(catcher.ended.size(), 1);
    QTRY_VERIFY(catcher.ended.at(0));
    // The socket of a delivered order does not stay with the client.
    QTRY_COMPARE(client.findChildren<QTcpSocket *>().size(), 0);
}

void TestPostClient::real_relay_accepts_order_and_mails_it()
{
    FakeSmtpServer::Options options;
    options.mechanisms = QStringList{QStringLiteral("PLAIN")};
    FakeSmtpServer smtp(options, QSslCertificate(), QSslKey());
    QVERIFY(smtp.start());

    // The relay attaches files from the workstation's picture folder only.
    QVERIFY(QDir().mkpath(images_path));
    QTemporaryDir dir(QDir(images_path).filePath(QStringLiteral("mail-XXXXXX")));
    QVERIFY(dir.isValid());
    const QString attachment = dir.filePath(QStringLiteral("снимок.txt"));
    QFile file(attachment);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("picture bytes");
    file.close();

    WatchingLauncher launcher;
    post_client client(nullptr, free_port());
    QCOMPARE(launcher.children.size(), size_t(1));
    QTRY_VERIFY_WITH_TIMEOUT(launcher.console(0).contains(QStringLiteral("приём заказов")), 20000);

    QVERIFY(client.sendEmail({attachment}, QStringLiteral("patient@mail.test"), options.user,
                             QStringLiteral("127.0.0.1"), QString::number(smtp.serverPort()), options.password));
    QTRY_COMPARE_WITH_TIMEOUT(smtp.completed_messages(), 1, 20000);
    const FakeSmtpServer::Session &session = smtp.smtp_client_session();
    QVERIFY(session.auth_ok);
    QVERIFY(session.mail_from.contains(options.user.toUtf8()));
    QCOMPARE(session.recipients.size(), 1);
    QVERIFY(session.recipients.at(0).contains("patient@mail.test"));
    QVERIFY(session.message.contains(QByteArray("picture bytes").toBase64()));

    // The relay took the order as its starter's, and its console keeps the
    // secrets out.
    const QString console = launcher.console(0);
    QVERIFY2(!console.contains(QStringLiteral("err")), qPrintable(console));
    QVERIFY(!console.contains(options.password));
    const QString token = launcher.children.at(0).process->processEnvironment().value(QStringLiteral("SENDRIK_TOKEN"));
    QVERIFY(!token.isEmpty());
    QVERIFY(!console.contains(token));
}

void TestPostClient::second_client_replaces_real_relay()
{
    WatchingLauncher launcher;
    const quint16 port = free_port();
    auto first = std::make_unique<post_client>(nullptr, port);
    QTRY_VERIFY_WITH_TIMEOUT(launcher.console(0).contains(QStringLiteral("приём заказов")), 20000);

    // The next start ends the running relay and its successor takes the port.
    post_client second(nullptr, port);
    QVERIFY(!launcher.running(0));
    QCOMPARE(launcher.children.size(), size_t(2));
    QTRY_VERIFY_WITH_TIMEOUT(launcher.console(1).contains(QStringLiteral("приём заказов")), 20000);
    // The replaced client's end leaves its successor's relay alone.
    first.reset();
    QVERIFY(launcher.running(1));

    // An order with the first relay's token is refused by the new one; the
    // new client's is taken (and then fails only at SMTP, nothing listens).
    QVERIFY(second.sendEmail({}, QStringLiteral("p@mail.test"), QStringLiteral("d@clinic.test"),
                             QStringLiteral("127.0.0.1"), QString::number(free_port()), QStringLiteral("x")));
    QTRY_VERIFY_WITH_TIMEOUT(launcher.console(1).contains(QStringLiteral("DialAndSend err")), 20000);
    QVERIFY2(!launcher.console(1).contains(QStringLiteral("отклонён")), qPrintable(launcher.console(1)));

    QTcpSocket stale;
    stale.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(stale.waitForConnected(5000));
    stale.write(post_client::mail_order({}, QStringLiteral("p@mail.test"), QStringLiteral("d@clinic.test"),
                                        QStringLiteral("127.0.0.1"), QStringLiteral("25"), QStringLiteral("x"),
                                        launcher.children.at(0).process->processEnvironment()
                                            .value(QStringLiteral("SENDRIK_TOKEN")).toLatin1()));
    QVERIFY(stale.waitForBytesWritten(5000));
    stale.disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(launcher.console(1).contains(QStringLiteral("отклонён")), 20000);
}

void TestPostClient::port_held_by_a_stranger_refuses_mail()
{
    // Something this program did not start holds the relay's port (a relay
    // of another run, or any program): no relay is started, the client says
    // the mail service is not there, and no order (with its password) goes
    // to the stranger.
    RecordingLauncher launcher;
    OrderCatcher stranger;
    QVERIFY(stranger.listen(QHostAddress::LocalHost, 0));
    post_client client(nullptr, stranger.serverPort());
    QVERIFY(launcher.starts.isEmpty());
    QVERIFY(client.relay_port_held_by_stranger());
    QVERIFY(!client.is_connected());
    QVERIFY(!client.sendEmail({}, QStringLiteral("p@mail.test"), QStringLiteral("d@clinic.test"),
                              QStringLiteral("smtp.clinic.test"), QStringLiteral("587"), QStringLiteral("секрет")));
    QVERIFY(!client.is_connected());
    QTest::qWait(100);
    QVERIFY(stranger.orders.isEmpty());
}

void TestPostClient::relay_ends_with_a_killed_workstation()
{
    // A workstation stand-in (this program in its starter role) starts the
    // real relay with the real launcher and is then killed: the relay must
    // not outlive it and keep the port.
    const quint16 port = free_port();
    QProcess starter;
    starter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    starter.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start-relay"), QString::number(port)});
    QVERIFY(starter.waitForStarted(10000));
    QVERIFY(starter.waitForReadyRead(30000));
    const qint64 relay_pid = starter.readLine().trimmed().toLongLong();
    QVERIFY(relay_pid > 0);
    // The relay listens...
    QTRY_VERIFY_WITH_TIMEOUT(
        [port] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            return probe.waitForConnected(200);
        }(),
        20000);
    starter.kill();
    QVERIFY(starter.waitForFinished(10000));
    // ...and ends with its starter, freeing the port.
    QTRY_VERIFY_WITH_TIMEOUT(
        [port] {
            QTcpServer again;
            return again.listen(QHostAddress::LocalHost, port);
        }(),
        20000);
}

// "--start-relay PORT": the starter role of relay_ends_with_a_killed_workstation.
// Prints the relay's process id and waits to be killed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--start-relay") == 0) {
        qputenv("ORVANTA_PROGRAM_DIR", qgetenv("ORVANTA_BIN_DIR"));
        auto *client = new post_client(nullptr, quint16(QByteArray(argv[2]).toUInt()));
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly))
            return 1;
        out.write(QByteArray::number(client->relay_pid()) + '\n');
        out.flush();
        return app.exec();
    }
    TestPostClient test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_post_client.moc"
