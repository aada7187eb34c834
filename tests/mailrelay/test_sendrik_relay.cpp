// The real sendrik program against a fake SMTP server on loopback.
#include "fake_smtp_server.h"
#include "mail_parser.h"
#include "relay_process.h"
#include "test_ca.h"
#include "test_files.h"

#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Tls = FakeSmtpServer::Tls;
const QString the_sender = QStringLiteral("doctor@clinic.test");
const QString the_recipient = QStringLiteral("patient@mail.test");
// Taken from the fake server's default options instead of being typed again, so the orders and the
// server cannot drift apart.
const QString password = FakeSmtpServer::Options().password;

// The prefix must be given in upper case, because only the recorded command is converted: "mail
// from:<a>" is found by "MAIL" but not by "mail".
bool contains_command(const FakeSmtpServer::Session& session, const QByteArray& prefix)
{
    for (const QByteArray& c : session.commands)
        if (c.toUpper().startsWith(prefix))
            return true;
    return false;
}

} // namespace

// Runs the relay as a separate process, hands it orders over TCP and judges it from two sides: the
// lines it prints on its console and what a fake SMTP server recorded. A typical test starts the
// server first, because the order must name its port, then the relay, then sends an order and
// waits for a line or a finished message. Servers and relays live for one test. The test
// certificates and the work folder are made once and shared, so files left by one test or row are
// still there for the next.
class TestSendrikRelay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void mails_in_each_mode_data();
    void mails_in_each_mode();
    void keeps_password_off_clear_remote_link_data();
    void keeps_password_off_clear_remote_link();
    void refuses_untrusted_certificate();
    void refuses_orders_data();
    void refuses_orders();
    void accepts_nothing_without_starter_token();
    void limits_order_size();
    void drops_idle_connection();
    void idle_connections_hold_no_order_back();
    void dribbling_connection_meets_its_deadline();
    void times_out_silent_server();
    void fails_sends_data();
    void fails_sends();
    void mails_the_file_it_checked();
    void second_instance_ends();
    void ends_when_its_starter_ends();
    void serves_orders_in_parallel();
    void keeps_accepting_after_failed_accept();

private:
    std::unique_ptr<FakeSmtpServer> make_server(const FakeSmtpServer::Options& options,
                                                const QHostAddress& address = QHostAddress::LocalHost);
    std::unique_ptr<RelayProcess> start_relay(const QList<QPair<QString, QString>>& env = {});
    void verify_console_keeps_secrets(const RelayProcess& relay);

    TestCa ca_;
    // Each relay from start_relay has this as its working folder and its data folder, so relative
    // paths in orders resolve here. It is deleted together with the test object.
    QTemporaryDir work_;
};

// Qt Test calls this before the first test, and if it fails the tests are not run, so they can
// rely on the folder and the certificates.
void TestSendrikRelay::initTestCase()
{
    QVERIFY(work_.isValid());
    QString error;
    QVERIFY2(ca_.make(&error), qPrintable(error));
}

// Returns null when the server cannot listen, so callers check the pointer before they ask for its
// port. The certificate and key are passed in whatever the TLS mode is.
std::unique_ptr<FakeSmtpServer> TestSendrikRelay::make_server(const FakeSmtpServer::Options& options,
                                                              const QHostAddress& address)
{
    auto server = std::make_unique<FakeSmtpServer>(options, ca_.server_certificate(), ca_.server_key());
    if (!server->start(address))
        return nullptr;
    return server;
}

std::unique_ptr<RelayProcess> TestSendrikRelay::start_relay(const QList<QPair<QString, QString>>& env)
{
    auto relay = std::make_unique<RelayProcess>();
    relay->set_working_directory(work_.path());
    // The workstation's data folder, where it also starts the relay.
    relay->set_env(QStringLiteral("ORVANTA_DATA_DIR"), work_.path());
    relay->set_env(QStringLiteral("SENDRIK_CA_FILE"), ca_.ca_file());
    // The caller's pairs come after the defaults, so a test can replace one of them:
    // refuses_untrusted_certificate sets SENDRIK_CA_FILE to empty this way.
    for (const auto& kv : env)
        relay->set_env(kv.first, kv.second);
    QString error;
    // QVERIFY cannot be used here because it returns without a value. The reason is printed as a
    // warning, and the null pointer makes the caller's QVERIFY fail.
    if (!relay->start(&error)) {
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    return relay;
}

// Looks for the password as typed and in base64, the form AUTH LOGIN puts on the wire, and for the
// starter's token. A failed check leaves only this helper and not the calling test, so it is
// called as the last step.
void TestSendrikRelay::verify_console_keeps_secrets(const RelayProcess& relay)
{
    const QString out = relay.output();
    QVERIFY2(!out.contains(password), qPrintable(out));
    QVERIFY(!out.contains(QString::fromLatin1(password.toUtf8().toBase64())));
    QVERIFY(!out.contains(QString::fromLatin1(RelayProcess::token)));
}

void TestSendrikRelay::mails_in_each_mode_data()
{
    // The enum travels as an int, which needs no meta-type declaration; mails_in_each_mode casts
    // it back.
    QTest::addColumn<int>("tls");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QByteArray>("expected_mechanism");

    // LOGIN is listed first and PLAIN is still expected, so the relay's own preference decides and
    // not the server's order. Together with the STARTTLS row below, the ranking is CRAM-MD5, then
    // PLAIN, then LOGIN.
    QTest::newRow("plain link, LOGIN and PLAIN offered: PLAIN")
        << int(Tls::none) << "127.0.0.1" << QStringList{"LOGIN", "PLAIN"} << QByteArray("PLAIN");
    QTest::newRow("plain link, LOGIN alone") << int(Tls::none) << "localhost" << QStringList{"LOGIN"}
                                             << QByteArray("LOGIN");
    // The empty mechanism means that no login is expected: with nothing offered on this local
    // link, the mail goes out without one.
    QTest::newRow("plain link, no AUTH: sent without") << int(Tls::none) << "127.0.0.1" << QStringList{}
                                                       << QByteArray();
    QTest::newRow("STARTTLS, PLAIN LOGIN CRAM-MD5: CRAM-MD5")
        << int(Tls::starttls) << "localhost" << QStringList{"PLAIN", "LOGIN", "CRAM-MD5"} << QByteArray("CRAM-MD5");
    QTest::newRow("STARTTLS, LOGIN alone") << int(Tls::starttls) << "127.0.0.1" << QStringList{"LOGIN"}
                                           << QByteArray("LOGIN");
    QTest::newRow("TLS on connect, PLAIN") << int(Tls::on_connect) << "localhost" << QStringList{"PLAIN"}
                                           << QByteArray("PLAIN");
    QTest::newRow("TLS on connect, CRAM-MD5") << int(Tls::on_connect) << "127.0.0.1" << QStringList{"CRAM-MD5"}
                                              << QByteArray("CRAM-MD5");
}

void TestSendrikRelay::mails_in_each_mode()
{
    QFETCH(int, tls);
    QFETCH(QString, server);
    QFETCH(QStringList, offered);
    QFETCH(QByteArray, expected_mechanism);

    FakeSmtpServer::Options options;
    options.tls = Tls(tls);
    options.mechanisms = offered;
    auto smtp = make_server(options);
    QVERIFY(smtp);
    QList<QPair<QString, QString>> env;
    // The relay has to be told which port speaks TLS from the first byte. The fake server's port
    // is known once it listens, so the server must be started before the relay.
    if (options.tls == Tls::on_connect)
        env.append({QStringLiteral("SENDRIK_IMPLICIT_TLS_PORT"), QString::number(smtp->serverPort())});
    auto relay = start_relay(env);
    QVERIFY(relay);

    // A relative path, opened from the relay's folder (the data folder), and
    // an absolute one without an extension, from the pictures' and the
    // videos' folders.
    const QByteArray photo = random_bytes(150 * 1024 + 7, 1);
    // The two sizes cover both endings of base64: the photo's 153,607 bytes leave one byte over
    // after groups of three and need padding, while these 300 divide evenly.
    const QByteArray notes = random_bytes(300, 2);
    // On this system "C:" is an ordinary folder name, so a path with a Windows drive in it still
    // lies below images.
    QVERIFY(write_file(work_.filePath("images/C:/data/photo 1.jpg"), photo));
    QVERIFY(write_file(work_.filePath("video_tmp/abs/notes"), notes));
    const QStringList files{"images/C:/data/photo 1.jpg", work_.filePath("video_tmp/abs/notes")};

    QVERIFY(relay->send_order(RelayProcess::order_json(the_sender, the_recipient, server, smtp->serverPort(), password, files)));
    QTRY_COMPARE_WITH_TIMEOUT(smtp->completed_messages(), 1, 30000);
    // The message is counted as complete before the client has said goodbye. Without this wait the
    // check for QUIT below could look too early.
    QTRY_VERIFY_WITH_TIMEOUT(smtp->smtp_client_session().ended, 10000);

    const FakeSmtpServer::Session& session = smtp->smtp_client_session();
    QCOMPARE(session.used_starttls, options.tls == Tls::starttls);
    if (options.tls == Tls::on_connect)
        QVERIFY(!contains_command(session, "STARTTLS"));
    QCOMPARE(session.auth_mechanism, expected_mechanism);
    // Without a login there is no result to look at, so auth_ok and the encryption state are
    // checked only for rows that name a mechanism.
    if (!expected_mechanism.isEmpty()) {
        QVERIFY(session.auth_ok);
        // In both TLS modes the login must come after encryption has begun; for STARTTLS that
        // means after the upgrade, not before it.
        QCOMPARE(session.encrypted_at_auth, options.tls != Tls::none);
    }
    QCOMPARE(session.mail_from, QByteArray("<doctor@clinic.test>"));
    QCOMPARE(session.recipients, QList<QByteArray>{"<patient@mail.test>"});
    QVERIFY(contains_command(session, "QUIT"));

    const ParsedMail mail = parse_mail(session.message);
    QVERIFY2(mail.problems.isEmpty(), qPrintable(mail.problems.join("; ")));
    QCOMPARE(mail.subject(), QStringLiteral("Отчет"));
    QCOMPARE(QString::fromLatin1(mail.top.header("from")), the_sender);
    QCOMPARE(QString::fromLatin1(mail.top.header("to")), the_recipient);
    // The HTML text comes first, then the files in the order in which the order listed them.
    QCOMPARE(mail.parts.size(), 3);
    QCOMPARE(mail.parts.at(0).media_type(), QByteArray("text/html"));
    QCOMPARE(QString::fromUtf8(mail.parts.at(0).decoded).trimmed(), QStringLiteral("<b>Отчет</b>"));
    // Only the last part of the path becomes the attachment's name, with its space kept; the
    // folders do not show in the mail.
    QCOMPARE(mail.parts.at(1).parameter("content-disposition", "filename"), QStringLiteral("photo 1.jpg"));
    QCOMPARE(mail.parts.at(1).parameter("content-type", "name"), QStringLiteral("photo 1.jpg"));
    QCOMPARE(mail.parts.at(1).media_type(), QByteArray("image/jpeg"));
    QCOMPARE(mail.parts.at(1).decoded, photo);
    QCOMPARE(mail.parts.at(2).parameter("content-disposition", "filename"), QStringLiteral("notes"));
    // The name has no extension to derive a type from, so the general binary type is expected,
    // unlike image/jpeg for the .jpg above.
    QCOMPARE(mail.parts.at(2).media_type(), QByteArray("application/octet-stream"));
    QCOMPARE(mail.parts.at(2).decoded, notes);

    QVERIFY(relay->wait_for_line(QStringLiteral("\"password\":\"\\*+\""), 1000) >= 0);
    // A successful send prints no DialAndSend line. wait_for_line gives -1 when nothing matches in
    // time, so this spends 200 ms to catch a late one.
    QCOMPARE(relay->wait_for_line(QStringLiteral("DialAndSend"), 200), -1);
    // The token is between the starter and the relay; it must not travel on to the mail server.
    QVERIFY(!session.received.contains(RelayProcess::token));
    verify_console_keeps_secrets(*relay);
}

void TestSendrikRelay::keeps_password_off_clear_remote_link_data()
{
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<bool>("delivered");
    QTest::newRow("PLAIN alone: refused") << QStringList{"PLAIN"} << false;
    // Having refused PLAIN, the relay must not fall back to LOGIN, which would send the password
    // just as readably.
    QTest::newRow("LOGIN and PLAIN: PLAIN refused") << QStringList{"LOGIN", "PLAIN"} << false;
    QTest::newRow("LOGIN alone: refused") << QStringList{"LOGIN"} << false;
    // CRAM-MD5 answers the server's challenge with a keyed digest, so it may be used on a clear
    // link where PLAIN may not.
    QTest::newRow("CRAM-MD5 sends no password: delivered") << QStringList{"PLAIN", "CRAM-MD5"} << true;
}

void TestSendrikRelay::keeps_password_off_clear_remote_link()
{
    // 127.0.0.2 is this machine too, but by name it is a remote server.
    QFETCH(QStringList, offered);
    QFETCH(bool, delivered);
    FakeSmtpServer::Options options;
    options.mechanisms = offered;
    auto smtp = make_server(options, QHostAddress(QStringLiteral("127.0.0.2")));
    QVERIFY(smtp);
    auto relay = start_relay();
    QVERIFY(relay);
    QVERIFY(relay->send_order(RelayProcess::order_json(the_sender, the_recipient, "127.0.0.2", smtp->serverPort(), password, {})));
    if (delivered) {
        QTRY_COMPARE_WITH_TIMEOUT(smtp->completed_messages(), 1, 30000);
        QVERIFY(smtp->smtp_client_session().auth_ok);
        // No files: the HTML body is the whole message.
        const ParsedMail mail = parse_mail(smtp->smtp_client_session().message);
        QVERIFY2(mail.problems.isEmpty(), qPrintable(mail.problems.join("; ")));
        QVERIFY(mail.parts.isEmpty());
        QCOMPARE(mail.top.media_type(), QByteArray("text/html"));
        QCOMPARE(QString::fromUtf8(mail.top.decoded).trimmed(), QStringLiteral("<b>Отчет</b>"));
    } else {
        QVERIFY(relay->wait_for_line(QStringLiteral("^DialAndSend err .*127\\.0\\.0\\.2"), 30000) >= 0);
        // The commands are examined after the session has ended; earlier, an AUTH might simply not
        // have arrived yet.
        QTRY_VERIFY_WITH_TIMEOUT(smtp->smtp_client_session().ended, 10000);
        QVERIFY(!contains_command(smtp->smtp_client_session(), "AUTH"));
        // A refused login must stop the mail altogether. Going on without one is right only when
        // the server offers no AUTH, as in mails_in_each_mode.
        QVERIFY(!contains_command(smtp->smtp_client_session(), "MAIL"));
    }
    const QByteArray wire = smtp->smtp_client_session().received;
    QVERIFY(!wire.contains(password.toUtf8()));
    QVERIFY(!wire.contains(password.toUtf8().toBase64()));
    QVERIFY(!wire.contains(QByteArray("\0", 1) + the_sender.toUtf8() + QByteArray("\0", 1) + password.toUtf8()));
    verify_console_keeps_secrets(*relay);
}

void TestSendrikRelay::refuses_untrusted_certificate()
{
    FakeSmtpServer::Options options;
    options.tls = Tls::starttls;
    options.mechanisms = QStringList{"PLAIN"};
    auto smtp = make_server(options);
    QVERIFY(smtp);
    // An empty CA file setting takes the place of the test authority, so the relay has no reason
    // to accept the certificate the fake server shows.
    auto relay = start_relay({{QStringLiteral("SENDRIK_CA_FILE"), QString()}});
    QVERIFY(relay);
    QVERIFY(relay->send_order(RelayProcess::order_json(the_sender, the_recipient, "localhost", smtp->serverPort(), password, {})));
    QVERIFY(relay->wait_for_line(QStringLiteral("^DialAndSend err TLS"), 60000) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(smtp->smtp_client_session().ended, 10000);
    // The upgrade was asked for, so the failure lies in the certificate check that follows it. The
    // next lines make sure that neither a login nor a message came after it.
    QVERIFY(smtp->smtp_client_session().used_starttls);
    QVERIFY(!contains_command(smtp->smtp_client_session(), "AUTH"));
    QCOMPARE(smtp->completed_messages(), 0);
}

void TestSendrikRelay::refuses_orders_data()
{
    QTest::addColumn<QByteArray>("order");
    QTest::addColumn<QString>("reason");
    // The rows are made from this text by replacement, so they depend on how order_json spells its
    // output, including the space after the colon. Port 1 is a placeholder that refuses_orders
    // exchanges for the real one; rows that already changed the port no longer match and keep
    // their bad value.
    const QByteArray good = RelayProcess::order_json(the_sender, the_recipient, "127.0.0.1", 1, password, {});
    QTest::newRow("empty connection") << QByteArray() << "объектом";
    QTest::newRow("port written as a string")
        << QByteArray(good).replace("\"port\": 1,", "\"port\": \"465\",") << "port";
    QTest::newRow("port 465.0") << QByteArray(good).replace("\"port\": 1,", "\"port\": 465.0,") << "port";
    QTest::newRow("not JSON") << QByteArray("hello\n") << "объектом";
    // Another pair takes the token's place, so the object stays valid JSON and the missing token
    // is the sole reason to refuse it.
    QTest::newRow("no token")
        << QByteArray(good).replace("\"token\": \"" + RelayProcess::token + "\"", "\"x\": 1") << "token";
    QTest::newRow("wrong token") << RelayProcess::order_json(the_sender, the_recipient, "127.0.0.1", 1, password, {}, "guess")
                                 << "token";
}

void TestSendrikRelay::refuses_orders()
{
    QFETCH(QByteArray, order);
    QFETCH(QString, reason);
    auto smtp = make_server({});
    QVERIFY(smtp);
    // With the fake server's port in the order, a relay that wrongly accepted it would connect
    // here and be counted below. This must come before the size is used, because the port's digits
    // change the length.
    order.replace("\"port\": 1,", "\"port\": " + QByteArray::number(smtp->serverPort()) + ",");
    auto relay = start_relay();
    QVERIFY(relay);
    QVERIFY(relay->send_order(order));
    const int read_line = relay->wait_for_line(QStringLiteral("^READ  %1 bytes$").arg(order.size()), 10000);
    QVERIFY2(read_line >= 0, qPrintable(relay->output()));
    // The search starts right after the READ line and the match must be that very next line, so
    // nothing else may be printed between the two.
    const int err = relay->wait_for_line(QStringLiteral("^err "), 5000, read_line + 1);
    QCOMPARE(err, read_line + 1);
    QVERIFY2(relay->lines().at(err).contains(reason), qPrintable(relay->lines().at(err)));
    // Gives a late connection or console line time to appear; without the pause the two checks
    // below could pass too early.
    QTest::qWait(200);
    QCOMPARE(smtp->connection_count(), 0);
    QCOMPARE(relay->lines().size(), err + 1); // nothing more for this order
}

void TestSendrikRelay::accepts_nothing_without_starter_token()
{
    auto smtp = make_server({});
    QVERIFY(smtp);
    auto relay = start_relay({{QStringLiteral("SENDRIK_TOKEN"), QString()}});
    QVERIFY(relay);
    QVERIFY(relay->wait_for_line(QStringLiteral("SENDRIK_TOKEN не задан"), 1000) >= 0);
    // The token in this order is empty, just like the relay's setting. The two must not count as a
    // match, or a relay started without a token would serve anyone.
    QVERIFY(relay->send_order(RelayProcess::order_json(the_sender, the_recipient, "127.0.0.1", smtp->serverPort(), password, {}, "")));
    QVERIFY(relay->send_order(RelayProcess::order_json(the_sender, the_recipient, "127.0.0.1", smtp->serverPort(), password, {})));
    const int first = relay->wait_for_line(QStringLiteral("^err .*token"), 10000);
    QVERIFY(first >= 0);
    // Searching from first + 1 keeps the first refusal from being counted twice, so both orders
    // must have been refused.
    QVERIFY(relay->wait_for_line(QStringLiteral("^err .*token"), 10000, first + 1) >= 0);
    QTest::qWait(200);
    QCOMPARE(smtp->connection_count(), 0);
}

void TestSendrikRelay::limits_order_size()
{
    auto smtp = make_server({});
    QVERIFY(smtp);
    auto relay = start_relay();
    QVERIFY(relay);
    const int limit = 1024 * 1024;
    QByteArray order = RelayProcess::order_json(the_sender, the_recipient, "127.0.0.1", smtp->serverPort(), password, {});
    // Pads the order to exactly 1,048,576 bytes without changing what it says, so the size alone
    // decides.
    order += QByteArray(limit - order.size(), ' '); // trailing whitespace is allowed

    QVERIFY(relay->send_order(order));
    QVERIFY(relay->wait_for_line(QStringLiteral("^READ  %1 bytes$").arg(limit), 20000) >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(smtp->completed_messages(), 1, 30000);

    // Remembers how many lines there are, so the searches below see only what the second, longer
    // order causes.
    const int from = relay->lines().size();
    relay->send_order(order + ' '); // the relay may cut the connection while it is written
    QVERIFY(relay->wait_for_line(QStringLiteral("^Read error - .*1048576"), 20000, from) >= 0);
    QVERIFY(relay->wait_for_line(QStringLiteral("^err "), 5000, from) >= 0);
    QTest::qWait(300);
    // The one connection belongs to the first order. A second would mean that an order one byte
    // over the limit had been acted on.
    QCOMPARE(smtp->connection_count(), 1);
}

void TestSendrikRelay::drops_idle_connection()
{
    auto smtp = make_server({});
    QVERIFY(smtp);
    auto relay = start_relay({{QStringLiteral("SENDRIK_IDLE_MS"), QStringLiteral("600")}});
    QVERIFY(relay);
    // A whole order whose the_sender never ends the connection is not sent.
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, relay->port());
    QVERIFY(peer.waitForConnected(5000));
    QElapsedTimer clock;
    clock.start();
    peer.write(RelayProcess::order_json(the_sender, the_recipient, "127.0.0.1", smtp->serverPort(), password, {}));
    QVERIFY(peer.waitForBytesWritten(5000));
    const int line = relay->wait_for_line(QStringLiteral("^Read error - .*600"), 10000);
    QVERIFY(line >= 0);
    // The relay may begin its 600 ms wait when it accepts the connection, slightly before this
    // clock starts, so 50 ms are allowed for that.
    QVERIFY2(clock.elapsed() >= 550, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(peer.state() == QAbstractSocket::UnconnectedState, 5000);
    QVERIFY(relay->wait_for_line(QStringLiteral("^err "), 2000, line) >= 0);
    QTest::qWait(200);
    QCOMPARE(smtp->connection_count(), 0);

    // Data that keeps coming keeps the connection: each piece restarts the wait.
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, relay->port());
    QVERIFY(slow.waitForConnected(5000));
    const QByteArray order = RelayProcess::order_json(the_sender, the_recipient, "127.0.0.1", smtp->serverPort(), password, {});
    const int from = relay->lines().size();
    for (int i = 0; i < 4; ++i) {
        slow.write(order.mid(i * order.size() / 4, i == 3 ? -1 : order.size() / 4));
        QVERIFY(slow.waitForBytesWritten(5000));
        // Each pause of 350 ms is shorter than the 600 ms limit, but the four add up to 1,400 ms.
        // A limit on the whole transfer would cut this connection; one that restarts with each
        // piece does not.
        QTest::qWait(350);
    }
    // Closing the connection is what marks the order as complete; the first peer above never did
    // so, and its order was dropped.
    slow.disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(smtp->completed_messages(), 1, 30000);
    QCOMPARE(relay->wait_for_line(QStringLiteral("^Read error"), 10, from), -1);
}

void TestSendrikRelay::idle_connections_hold_no_order_back()
{
    auto smtp = make_server({});
    QVERIFY(smtp);
    // Long enough that no idle peer times out during the test, and it also serves as the
    // yardstick: the mail must be done in half this time.
    const int idle_ms = 20000;
    auto relay = start_relay({{QStringLiteral("SENDRIK_IDLE_MS"), QString::number(idle_ms)}});
    QVERIFY(relay);
    // More idle peers than the relay has threads for orders.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // The idle peers connect before the order is sent, so they are already waiting when it
    // arrives.
    for (int i = 0; i < 100; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, relay->port());
        QVERIFY(idle.back()->waitForConnected(5000));
    }
    QElapsedTimer clock;
    clock.start();
    QVERIFY(relay->send_order(RelayProcess::order_json(the_sender, the_recipient, "127.0.0.1", smtp->serverPort(), password, {})));
    QTRY_COMPARE_WITH_TIMEOUT(smtp->completed_messages(), 1, idle_ms);
    // Held back, the order would have waited for the idle peers' time.
    QVERIFY2(clock.elapsed() < idle_ms / 2, qPrintable(QString::number(clock.elapsed())));
    // No read error yet means that the idle connections were still being held while the order went
    // through, not that they had been cleared away first.
    QCOMPARE(relay->wait_for_line(QStringLiteral("^Read error"), 10), -1);
}

void TestSendrikRelay::dribbling_connection_meets_its_deadline()
{
    auto smtp = make_server({});
    QVERIFY(smtp);
    // The idle limit is set above the deadline on purpose: at one byte about every 200 ms it
    // cannot run out, so only the 1,500 ms deadline can end this connection.
    auto relay = start_relay({{QStringLiteral("SENDRIK_IDLE_MS"), QStringLiteral("2000")},
                              {QStringLiteral("SENDRIK_READ_DEADLINE_MS"), QStringLiteral("1500")}});
    QVERIFY(relay);
    // One byte now and then keeps the idle wait from running out, never the deadline.
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, relay->port());
    QVERIFY(slow.waitForConnected(5000));
    QElapsedTimer clock;
    clock.start();
    const QByteArray order = RelayProcess::order_json(the_sender, the_recipient, "127.0.0.1", smtp->serverPort(), password, {});
    int sent = 0;
    // Ends when the relay cuts the connection, which is expected after roughly seven or eight
    // bytes. The other two conditions keep the loop from running on if that does not happen.
    while (slow.state() == QAbstractSocket::ConnectedState && sent < order.size() && clock.elapsed() < 10000) {
        slow.write(order.mid(sent++, 1));
        slow.waitForBytesWritten(1000);
        QTest::qWait(200);
    }
    // The pattern asks for 1500, the deadline's value, so a message about the 2,000 ms idle limit
    // would not satisfy it.
    const int line = relay->wait_for_line(QStringLiteral("^Read error - .*1500 мс"), 10000);
    QVERIFY2(line >= 0, qPrintable(relay->output()));
    QVERIFY2(clock.elapsed() >= 1400, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(slow.state() == QAbstractSocket::UnconnectedState, 5000);
    QTest::qWait(200);
    QCOMPARE(smtp->connection_count(), 0);
}

void TestSendrikRelay::times_out_silent_server()
{
    FakeSmtpServer::Options options;
    options.silent = true;
    auto smtp = make_server(options);
    QVERIFY(smtp);
    auto relay = start_relay({{QStringLiteral("SENDRIK_STEP_TIMEOUT_MS"), QStringLiteral("400")}});
    QVERIFY(relay);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(relay->send_order(RelayProcess::order_json(the_sender, the_recipient, "127.0.0.1", smtp->serverPort(), password, {})));
    // The limit of 400 ms has to be named in the message, which shows that this setting ended the
    // wait and not some other failure to connect.
    QVERIFY(relay->wait_for_line(QStringLiteral("^DialAndSend err .*400 мс"), 10000) >= 0);
    QVERIFY(clock.elapsed() >= 380);
}

void TestSendrikRelay::fails_sends_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Either a path for the order or one of the words fifo, outside and link, which fails_sends
    // turns into a real file, pipe or link.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QByteArray>("last_command"); // the last command the server saw; empty: no connection

    QTest::newRow("a listed file does not exist")
        << the_sender << the_recipient << "images/missing/photo.jpg" << "images/missing/photo.jpg»: файл не найден"
        << QByteArray();
    QTest::newRow("a listed file is a named pipe") << the_sender << the_recipient << "fifo" << "не обычный файл"
                                                   << QByteArray();
    // Files from outside the workstation's picture and video folders.
    const QString outside = QStringLiteral("не из папок изображений и видео");
    QTest::newRow("a file of the system") << the_sender << the_recipient << "/etc/passwd" << outside << QByteArray();
    QTest::newRow("a file beside the folders") << the_sender << the_recipient << "outside" << outside << QByteArray();
    // The text begins with images/ but resolves to secret.txt beside that folder, so comparing the
    // start of the path as written is not enough.
    QTest::newRow("climbing out with ..") << the_sender << the_recipient << "images/../secret.txt" << outside
                                          << QByteArray();
    QTest::newRow("a link in images pointing out") << the_sender << the_recipient << "link" << outside << QByteArray();
    // The name images2 begins with images, so a comparison that does not stop at a folder boundary
    // would let this file through.
    QTest::newRow("a folder named like images") << the_sender << the_recipient << "images2/x.jpg" << outside
                                                << QByteArray();
    QStringList many;
    for (int i = 0; i < 10000; ++i)
        many << QStringLiteral("patient%1@mail.test").arg(i);
    // The whole list is refused as a recipient, and only after the login: the last command is AUTH
    // PLAIN, so no MAIL was sent.
    QTest::newRow("10,000 recipients") << the_sender << many.join(QStringLiteral(", ")) << "" << "получатель"
                                       << QByteArray("AUTH PLAIN");
    // The length of 11 is given because the text holds a NUL, at which a plain C string would end
    // after two characters.
    QTest::newRow("NUL in to") << the_sender << QString::fromUtf8("\"a\0\"@x.test", 11) << "" << "управляющий символ"
                               << QByteArray();
    QTest::newRow("escape sequence in the name") << the_sender << "\"\x1b[2J\" <a@x.test>" << "" << "управляющий символ"
                                                 << QByteArray();
    // The server offers PLAIN, yet with no sender the relay goes no further than its greeting:
    // EHLO is the last command.
    QTest::newRow("empty from: no AUTH, fails on the sender") << "" << the_recipient << "" << "отправитель"
                                                              << QByteArray("EHLO localhost");
    QTest::newRow("two recipients") << the_sender << "a@x.test, b@y.test" << "" << "получатель"
                                    << QByteArray("AUTH PLAIN");
    // Copied unchecked into the mail's header, the line break would begin a Bcc line of its own
    // and add a hidden recipient. It is refused before the relay connects.
    QTest::newRow("line feed in to") << the_sender << "a@x.test\r\nBcc: b@y.test" << "" << "перевод строки"
                                     << QByteArray();
    QTest::newRow("port outside 1..65535") << the_sender << the_recipient << "" << "порт" << QByteArray();
}

void TestSendrikRelay::fails_sends()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QFETCH(QByteArray, last_command);
    FakeSmtpServer::Options options;
    options.mechanisms = QStringList{"PLAIN"};
    auto smtp = make_server(options);
    QVERIFY(smtp);
    auto relay = start_relay();
    QVERIFY(relay);
    QStringList files;
    // This file lies in the data folder but in neither of its picture and video folders; the rows
    // outside, link and the one with .. all lead to it.
    const QString secret = work_.filePath("secret.txt");
    QVERIFY(write_file(secret, "not for mail"));
    QVERIFY(write_file(work_.filePath("images2/x.jpg"), "not for mail"));
    QVERIFY(QDir().mkpath(work_.filePath("images")));
    if (file == "fifo") {
        const QString path = work_.filePath("images/pipe");
        // The work folder is shared, and mkfifo fails if the name already exists, so a leftover is
        // removed first.
        QFile::remove(path);
        // Opening a pipe that nobody writes to normally blocks the reader. The relay has to notice
        // what kind of file it is and report it instead of hanging.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        files << path;
    } else if (file == "outside") {
        files << secret;
    } else if (file == "link") {
        const QString path = work_.filePath("images/link.jpg");
        QFile::remove(path);
        // The link has a picture's name and lies inside images, but its target is outside, so the
        // relay must judge where the path leads.
        QVERIFY(QFile::link(secret, path));
        files << path;
    } else if (!file.isEmpty()) {
        files << file;
    }
    // The row for the port is recognised by its reason; it gets 70000, above the highest TCP port
    // 65535, and the other rows get the fake server's.
    const qint64 port = reason == "порт" ? 70000 : smtp->serverPort();
    QVERIFY(relay->send_order(RelayProcess::order_json(from, to, "127.0.0.1", port, password, files)));
    const int line = relay->wait_for_line(QStringLiteral("^DialAndSend err "), 30000);
    QVERIFY2(line >= 0, qPrintable(relay->output()));
    QVERIFY2(relay->lines().at(line).contains(reason), qPrintable(relay->lines().at(line)));
    // However large the order, the console gets a few short lines of it,
    // and no control character of it reaches the terminal.
    for (const QString& printed : relay->lines()) {
        QVERIFY2(printed.size() < 2000, qPrintable(printed.left(300)));
        QVERIFY2(!printed.contains(QChar(0x1b)) && !printed.contains(QChar(0)), qPrintable(printed.toUtf8().toHex()));
    }
    // An empty last_command stands for a fault found before dialling, so the server must not have
    // seen a connection at all.
    if (last_command.isEmpty()) {
        QTest::qWait(200);
        QCOMPARE(smtp->connection_count(), 0);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(smtp->smtp_client_session().ended, 10000);
    const FakeSmtpServer::Session& session = smtp->smtp_client_session();
    // Being the last command, it also shows that nothing followed it, neither a MAIL nor a QUIT.
    QVERIFY2(session.commands.last().startsWith(last_command), session.commands.last().constData());
    // The unfinished message is never completed, so the server delivers nothing.
    QCOMPARE(smtp->completed_messages(), 0);
}

void TestSendrikRelay::mails_the_file_it_checked()
{
    // A link inside the pictures' folder, re-pointed out of it while the
    // server greets the relay: the relay checked it before dialling, so the
    // mail carries the file it checked, never the outside one.
    const QByteArray photo = random_bytes(70 * 1024 + 3, 9);
    const QString inside = work_.filePath("images/swap/photo.jpg");
    QVERIFY(write_file(inside, photo));
    const QString secret = work_.filePath("swap-secret.txt");
    QVERIFY(write_file(secret, "outside the folders, never to be mailed"));
    const QString link = work_.filePath("images/swap/link.jpg");
    QFile::remove(link);
    QVERIFY(QFile::link(inside, link));

    bool repointed = false;
    FakeSmtpServer::Options options;
    // Runs when the relay greets the server. The lambda holds references to local variables, which
    // are declared before the server and therefore outlive it.
    options.on_hello = [&] {
        // A client may greet more than once; the link is to be changed the first time only.
        if (repointed)
            return;
        // The old link has to go first, because QFile::link does not replace an existing name. The
        // flag becomes true only if both steps worked.
        repointed = QFile::remove(link) && QFile::link(secret, link);
    };
    auto smtp = make_server(options);
    QVERIFY(smtp);
    auto relay = start_relay();
    QVERIFY(relay);
    QVERIFY(relay->send_order(RelayProcess::order_json(the_sender, the_recipient, "127.0.0.1", smtp->serverPort(),
                                                       password, {link})));
    QTRY_VERIFY_WITH_TIMEOUT(smtp->smtp_client_session().ended, 30000);
    // Without this check the test would also pass if the link had never been changed, and would
    // prove nothing.
    QVERIFY(repointed);
    const FakeSmtpServer::Session& session = smtp->smtp_client_session();
    // Attachments are base64, so the text is searched for in that form. The first 16 characters
    // stand for the first 12 bytes, "outside the ", and as these open the file they fall on a
    // group boundary and would appear unchanged.
    QVERIFY2(!session.message.contains(QByteArray("outside the folders").toBase64().left(16)),
             session.message.left(2000).constData());
    QCOMPARE(smtp->completed_messages(), 1);
    const ParsedMail mail = parse_mail(session.message);
    QVERIFY2(mail.problems.isEmpty(), qPrintable(mail.problems.join("; ")));
    QCOMPARE(mail.parts.size(), 2);
    // The name comes from the link as the order gave it, while the content is that of the file it
    // pointed to when it was checked.
    QCOMPARE(mail.parts.at(1).parameter("content-disposition", "filename"), QStringLiteral("link.jpg"));
    QCOMPARE(mail.parts.at(1).decoded, photo);
}

void TestSendrikRelay::second_instance_ends()
{
    auto first = start_relay();
    QVERIFY(first);
    RelayProcess second;
    // Both processes want the same port, so the second cannot listen. It has to say so and end
    // normally with code 0 instead of lingering.
    second.set_port(first->port());
    QVERIFY(second.start_only());
    QVERIFY(second.process().waitForFinished(20000));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);
    QVERIFY(second.wait_for_line(QStringLiteral("^Server failed to start - .+"), 1000) >= 0);

    // The first one still serves.
    QVERIFY(first->send_order(QByteArray()));
    // An empty order is enough to show that the first relay still accepts and reads, and it needs
    // no mail server.
    QVERIFY(first->wait_for_line(QStringLiteral("^READ  0 bytes$"), 10000) >= 0);
}

void TestSendrikRelay::ends_when_its_starter_ends()
{
    // The starter keeps the write end of a pipe and hands the read end on;
    // when the write end closes (as it does when the starter dies in any way)
    // the relay ends and frees its port.
    int lifeline[2];
    // Both ends start out closed to child processes, and the next line opens the read end alone.
    // If the relay inherited the write end too, the pipe would stay open through its own copy and
    // it would never see its starter end.
    QCOMPARE(::pipe2(lifeline, O_CLOEXEC), 0);
    ::fcntl(lifeline[0], F_SETFD, 0);
    // A child keeps its inherited descriptors under the same numbers, so the number can be handed
    // over as text. The test's own copy of the read end is closed once the relay has been started.
    auto relay = start_relay({{QStringLiteral("SENDRIK_LIFELINE_FD"), QString::number(lifeline[0])}});
    ::close(lifeline[0]);
    QVERIFY(relay);
    // Still serving while the starter lives.
    QVERIFY(relay->send_order(QByteArray()));
    QVERIFY(relay->wait_for_line(QStringLiteral("^READ  0 bytes$"), 10000) >= 0);
    QCOMPARE(relay->process().state(), QProcess::Running);

    ::close(lifeline[1]);
    QVERIFY(relay->process().waitForFinished(20000));
    QCOMPARE(relay->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(relay->process().exitCode(), 0);
    QVERIFY(relay->wait_for_line(QStringLiteral("останавливается$"), 1000) >= 0);
    QTcpServer again;
    // Listening on the relay's port succeeds only if it has really been released.
    QVERIFY(again.listen(QHostAddress::LocalHost, relay->port()));
}

void TestSendrikRelay::serves_orders_in_parallel()
{
    // An order stuck on a server that never answers does not hold up the
    // next one.
    FakeSmtpServer::Options stuck_options;
    stuck_options.silent = true;
    auto stuck = make_server(stuck_options);
    auto working = make_server({});
    QVERIFY(stuck && working);
    auto relay = start_relay();
    QVERIFY(relay);
    QVERIFY(relay->send_order(RelayProcess::order_json(the_sender, the_recipient, "127.0.0.1", stuck->serverPort(), password, {})));
    // Waits until the first order is actually stuck at the silent server; otherwise the next two
    // might overtake it and the test would show nothing.
    QTRY_COMPARE_WITH_TIMEOUT(stuck->connection_count(), 1, 10000);

    QTcpSocket a;
    QTcpSocket b;
    // Both connections are open before either order is written, so the two are under way together
    // and not one after the other.
    for (QTcpSocket* s : {&a, &b}) {
        s->connectToHost(QHostAddress::LocalHost, relay->port());
        QVERIFY(s->waitForConnected(5000));
    }
    for (QTcpSocket* s : {&a, &b})
        s->write(RelayProcess::order_json(the_sender, the_recipient, "127.0.0.1", working->serverPort(), password, {}));
    // disconnectFromHost still sends what is waiting to be written and then closes, which
    // completes each order.
    for (QTcpSocket* s : {&a, &b})
        s->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(working->completed_messages(), 2, 20000);
    // The stuck session is still open, so the two mails were delivered beside it and not after it
    // had given up.
    QVERIFY(!stuck->smtp_client_session().ended);
}

void TestSendrikRelay::keeps_accepting_after_failed_accept()
{
    auto smtp = make_server({});
    QVERIFY(smtp);
    auto relay = start_relay();
    QVERIFY(relay);
    const pid_t pid = static_cast<pid_t>(relay->process().processId());

    // Let the relay open no further descriptor: every accept now fails.
    const QStringList open = QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    QSet<int> used;
    for (const QString& fd : open)
        used.insert(fd.toInt());
    // Finds the lowest free descriptor number: with 0, 1, 2, 3 and 5 in use it is 4. The system
    // hands out the lowest free number and refuses any that is not below the limit, so a limit of
    // 4 blocks the next one, while 5 stays usable.
    rlim_t lowest_free = 0;
    while (used.contains(static_cast<int>(lowest_free)))
        ++lowest_free;
    struct rlimit original;
    QCOMPARE(::prlimit(pid, RLIMIT_NOFILE, nullptr, &original), 0);
    struct rlimit tight = original;
    // Only the soft limit is lowered. The hard limit stays, so the original value can be put back
    // later without special rights.
    tight.rlim_cur = lowest_free;
    QCOMPARE(::prlimit(pid, RLIMIT_NOFILE, &tight, nullptr), 0);

    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, relay->port());
    QVERIFY(peer.waitForConnected(5000)); // the kernel completes it; the relay cannot take it yet
    peer.write(RelayProcess::order_json(the_sender, the_recipient, "127.0.0.1", smtp->serverPort(), password, {}));
    QVERIFY(peer.waitForBytesWritten(5000));
    peer.disconnectFromHost();

    const int first = relay->wait_for_line(QStringLiteral("^Server failed to accept connection - .+"), 10000);
    QVERIFY2(first >= 0, qPrintable(relay->output()));
    // The second failure shows that the relay tries again after the first one instead of giving up
    // on the port.
    const int second = relay->wait_for_line(QStringLiteral("^Server failed to accept connection"), 10000, first + 1);
    QVERIFY(second >= 0);
    // The real pause between attempts: one second. The lines are timed as
    // this test reads them, so a busy machine may read the first one late;
    // an accept retried without a pause would log its lines milliseconds apart.
    const qint64 pause = relay->line_time(second) - relay->line_time(first);
    QVERIFY2(pause >= 500 && pause <= 2500, qPrintable(QString::number(pause)));

    // With the limit restored, the connection still waiting in the kernel's queue can be taken.
    // Its order was written before the peer closed, so the mail must arrive without being sent
    // again.
    QCOMPARE(::prlimit(pid, RLIMIT_NOFILE, &original, nullptr), 0);
    QTRY_COMPARE_WITH_TIMEOUT(smtp->completed_messages(), 1, 30000);
}

QTEST_GUILESS_MAIN(TestSendrikRelay)
#include "test_sendrik_relay.moc"
