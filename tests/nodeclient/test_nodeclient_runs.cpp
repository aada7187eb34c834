/*
 * Runs the real nodeclient program as a child process against a scripted server in this process
 * and judges it by what it leaves behind. Each test row starts with no settings and no log, fills
 * the settings as for an installed station, gives the server its script, runs the client to its
 * end and then compares the messages sent, the settings and the log. Child and test share one data
 * folder, named to the child through its environment. Time is evidence too: a run that should end
 * by itself must finish far below its limit, and one that gets no answer must last until it.
 */
#include "globals.h"
#include "machine_fingerprint.h"
#include "protection.h"
#include "scripted_enrolment_server.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {

using Frame = ScriptedEnrolmentServer;

// Letters and signs outside ASCII take the name through UTF-8 both in the settings file and on the
// wire, where a wrong encoding would change the bytes.
const QString company_name = QString::fromUtf8("Клиника «Здоровье» №1");
// Kept as bytes, since the password is compared in that form with the opened setting, the message
// sent and the log.
const QByteArray company_password = QString::fromUtf8("пароль-Ёж 1").toUtf8();
const QString installation = QStringLiteral("Installation");

// Values of other groups that every run must leave exactly as they were.
const QList<QStringList> bystanders = {
    {"Mail", "sender", QString::fromUtf8("регистратура@клиника.рф")},
    {"Authorization", "login", QString::fromUtf8("Иванова")},
    {"db_settings", "atlas1", QString::fromUtf8("Атлас шейки матки")},
    {"Main", "application_mode", "server"},
};

// Outcome keys as an earlier run left them: a run must never let them stand
// for its own result.
const QList<QStringList> stale_outcomes = {
    {"Installation", "server_state", "connected"},
    {"Installation", "db_registration", "registered"},
    {"Installation", "db_connection", "connected"},
    {"Installation", "password_state", "accepted"},
    {"Installation", "error_text", "old text"},
};

// The exit code counts only when finished is true; otherwise run_client has killed the process.
// The tests therefore check finished first.
struct RunResult
{
    int exitCode = -1;
    qint64 elapsedMs = 0;
    bool finished = false;
};

// "Group/key=value"
QString key_value(const QString &entry, QString *group, QString *key)
{
    // For "Main/node_id=17" the slash is at 4 and the equals sign at 12, so the key is the 7
    // characters from 5 on and the value is "17". The first equals sign decides, so a value may
    // contain more of them.
    const int slash = entry.indexOf('/');
    const int equals = entry.indexOf('=');
    *group = entry.left(slash);
    *key = entry.mid(slash + 1, equals - slash - 1);
    return entry.mid(equals + 1);
}

// Returns the bare messages, or on the first line of a wrong shape a list holding just that
// complaint. A caller's comparison then fails and shows the offending line.
QStringList log_messages(const QByteArray &log)
{
    QStringList messages;
    const QRegularExpression line("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}: (.*)\\.$");
    for (const QByteArray &raw : log.split('\n')) {
        // Splitting at the line feed leaves an empty piece after the last line, which is no
        // message.
        if (raw.isEmpty())
            continue;
        const QString text = QString::fromUtf8(raw);
        if (!text.endsWith('\r'))
            return {QStringLiteral("line without CR LF: ") + text};
        const QRegularExpressionMatch match = line.match(text.chopped(1));
        if (!match.hasMatch())
            return {QStringLiteral("malformed line: ") + text};
        messages << match.captured(1);
    }
    return messages;
}

} // namespace

// QTest columns can hold only types known to Qt's meta-type system, and a list of the local struct
// ServerStep gets there by being declared.
Q_DECLARE_METATYPE(QList<QByteArray>)
Q_DECLARE_METATYPE(QList<ServerStep>)

class TestNodeclientRuns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void no_argument_logs_one_line_and_writes_nothing();
    void single_reply_requests_data();
    void single_reply_requests();
    void password_sequences_data();
    void password_sequences();
    void local_failures_data();
    void local_failures();
    void ends_without_final_reply_data();
    void ends_without_final_reply();
    void unknown_request_number_waits_for_the_limit();
    void flood_of_empty_frames_ends_by_the_limit();
    void same_disk_same_machine_id();
    void log_lines_of_a_password_check();

private:
    void prepare_station();
    RunResult run_client(const QStringList &arguments, int timeLimitMs = 60000);
    QByteArray read_file(const QString &name) const;
    void verify_bystanders();

    // Made afresh by init for each row and deleted by cleanup, so connection counts, messages and
    // script position start from zero.
    ScriptedEnrolmentServer *server = nullptr;
    quint16 clientPort = 0; // when set, the port the client is sent to instead of the server's
};

void TestNodeclientRuns::initTestCase()
{
    // QSignalSpy records the arguments of a signal by their meta type, so the enum in
    // QProcess::finished has to be registered before the first spy is made.
    qRegisterMetaType<QProcess::ExitStatus>();
}

void TestNodeclientRuns::init()
{
    // Runs before each row, not just once per test, so a row finds neither settings nor log lines
    // of the one before.
    QFile::remove(settings_file_path());
    QFile::remove(data_folder_path + "/client.log");
    clientPort = 0;
    server = new ScriptedEnrolmentServer(this);
    QVERIFY(server->listen());
}

void TestNodeclientRuns::cleanup()
{
    delete server;
    server = nullptr;
}

// Gives the client all it may be asked for, so that a test can remove one value and see that
// failure alone. Node id 5 and company id 4 come back in the tables below, where they mean that a
// reply was refused and the old value stayed.
void TestNodeclientRuns::prepare_station()
{
    set_settings_value("hostname", "127.0.0.1", "Main");
    set_settings_value("node_id", "5", "Main");
    set_settings_value("company_name", company_name, installation);
    set_settings_value("company_id", "4", installation);
    // As an installer leaves it: in clear, until the client seals it.
    set_settings_value("company_password", QString::fromUtf8(company_password), installation);
    // The entries are ordered group, key, value, while set_settings_value takes key, value, group.
    for (const QStringList &entry : bystanders + stale_outcomes)
        set_settings_value(entry.at(1), entry.at(2), entry.at(0));
}

// Starts the client and waits while the scripted server in the same thread goes on answering. The
// limit given here reaches the client through its environment; this side waits a minute longer, so
// a client that ignores its limit is still caught.
RunResult TestNodeclientRuns::run_client(const QStringList &arguments, int timeLimitMs)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVANTA_DATA_DIR", data_folder_path);
    // Zero stands for "use the scripted server"; local_failures sets another port to send the
    // client where nobody listens.
    environment.insert("ORVANTA_NODECLIENT_PORT", QString::number(clientPort ? clientPort : server->port()));
    environment.insert("ORVANTA_NODECLIENT_TIME_LIMIT_MS", QString::number(timeLimitMs));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setWorkingDirectory(QDir::tempPath());

    RunResult result;
    // Connected before the start, so that even a very short run cannot finish unnoticed. The
    // signal has overloads, hence the explicit choice.
    QSignalSpy finished(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    QElapsedTimer clock;
    clock.start();
    // ORVANTA_BIN_DIR must name the folder of the built client. QProcess emits no finished signal
    // for a program that cannot be started, so a wrong folder shows up only after the whole wait.
    process.start(qEnvironmentVariable("ORVANTA_BIN_DIR") + "/nodeclient", arguments);
    // The scripted server lives in this thread: keep its event loop turning.
    result.finished = finished.wait(timeLimitMs + 60000);
    result.elapsedMs = clock.elapsed();
    // The process must be gone before the QProcess object is destroyed at the end of the function.
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitCode();
    return result;
}

// A file that cannot be opened gives empty bytes, so a missing log appears to the tests as a log
// without messages.
QByteArray TestNodeclientRuns::read_file(const QString &name) const
{
    QFile file(data_folder_path + "/" + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A failing QCOMPARE leaves only this function. The failure is recorded for the test, but the
// caller runs on, so calls to it stand at or near the end of a test.
void TestNodeclientRuns::verify_bystanders()
{
    for (const QStringList &entry : bystanders)
        QCOMPARE(settings_value(entry.at(1), {}, entry.at(0)).toString(), entry.at(2));
    QCOMPARE(settings_value("company_name", {}, installation).toString(), company_name);
    // The password never stays in clear, and seals back to the same bytes.
    const QString stored = settings_value("company_password", {}, installation).toString();
    // Three views of the same password: the stored value has the protected form, the file holds no
    // clear copy under any key, and opening the value gives back the exact bytes.
    QVERIFY(orvanta::looks_protected(stored));
    QVERIFY(!read_file("settings.ini").contains(company_password));
    const auto opened = orvanta::read_protected_setting(settings_file_path(), installation, "company_password");
    QVERIFY(opened.has_value());
    QCOMPARE(*opened, company_password);
}

void TestNodeclientRuns::no_argument_logs_one_line_and_writes_nothing()
{
    prepare_station();
    // The whole file is compared byte for byte, so a run without an argument may not even seal the
    // clear password that prepare_station wrote.
    const QByteArray before = read_file("settings.ini");
    const RunResult run = run_client({});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(log_messages(read_file("client.log")), QStringList{"No arguments found"});
    QCOMPARE(read_file("settings.ini"), before);
    QCOMPARE(server->connections(), 0);
}

// Each row is one request answered by one step. Expected entries have the form "Group/key=value",
// and keys that a row leaves out are not compared by it.
void TestNodeclientRuns::single_reply_requests_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QList<QByteArray>>("reply");
    QTest::addColumn<quint8>("sentCode");
    QTest::addColumn<QStringList>("expected");

    const QString russianError = QString::fromUtf8("База «Клиника» не создана: нет места");

    QTest::newRow("status: node id") << "0" << QList<QByteArray>{Frame::frame(1, "17")} << quint8(0)
                                     << QStringList{"Main/node_id=17", "Installation/server_state=connected"};
    // The error reply carries text, yet the node id must stay at the 5 of prepare_station: the
    // code decides, not the presence of text.
    QTest::newRow("status: server error")
        << "0" << QList<QByteArray>{Frame::frame(2, "ignored")} << quint8(0)
        << QStringList{"Main/node_id=5", "Installation/server_state=error"};
    QTest::newRow("status: node id up to zero byte")
        << "0" << QList<QByteArray>{Frame::frame(1, QByteArray("42\0junk", 7))} << quint8(0)
        << QStringList{"Main/node_id=42", "Installation/server_state=connected"};
    // Two chunks are two writes 150 ms apart, so the client first gets half a header and must wait
    // for the other 6 bytes.
    QTest::newRow("status: reply split 2 and 6 bytes")
        << "0" << QList<QByteArray>{Frame::frame(1, "123").left(2), Frame::frame(1, "123").mid(2)} << quint8(0)
        << QStringList{"Main/node_id=123", "Installation/server_state=connected"};
    QTest::newRow("status: letters run the status request")
        << "abc" << QList<QByteArray>{Frame::frame(1, "8")} << quint8(0)
        << QStringList{"Main/node_id=8", "Installation/server_state=connected"};
    // The digit at the front must not be enough: taking 7 from "7; drop" would store an id the
    // server never gave. The text is refused as a whole and the old id stays.
    QTest::newRow("status: node id not a number")
        << "0" << QList<QByteArray>{Frame::frame(1, "7; drop")} << quint8(0)
        << QStringList{"Main/node_id=5", "Installation/server_state=error",
                       QString::fromUtf8("Installation/error_text=Сервер прислал неверный ID узла.")};
    // Zero and negative numbers parse well but are no valid ids, so they too end in an error with
    // the old id kept.
    QTest::newRow("status: node id zero") << "0" << QList<QByteArray>{Frame::frame(1, "0")} << quint8(0)
                                          << QStringList{"Main/node_id=5", "Installation/server_state=error"};
    QTest::newRow("status: node id negative") << "0" << QList<QByteArray>{Frame::frame(1, "-3")} << quint8(0)
                                              << QStringList{"Main/node_id=5", "Installation/server_state=error"};
    // The reply is handled by its own code, so the registration values are stored, but the status
    // question has had no answer. Its outcome must become error and not keep the "connected" of
    // the earlier run.
    QTest::newRow("status: answered as a registration")
        << "0" << QList<QByteArray>{Frame::frame(4, "6")} << quint8(0)
        << QStringList{"Installation/db_registration=registered", "Installation/company_id=6",
                       "Installation/server_state=error"};

    QTest::newRow("registration: registered")
        << "1" << QList<QByteArray>{Frame::frame(4, "31")} << quint8(3)
        << QStringList{"Installation/db_registration=registered", "Installation/company_id=31"};
    // A clear "unregistered" sets the company id to -1, while a malformed id in the rows below
    // leaves the old 4 in place.
    QTest::newRow("registration: unregistered")
        << "1" << QList<QByteArray>{Frame::frame(5)} << quint8(3)
        << QStringList{"Installation/db_registration=unregistered", "Installation/company_id=-1"};
    QTest::newRow("registration: zero lengths before the reply")
        << "1" << QList<QByteArray>{Frame::length_only(0) + Frame::length_only(0) + Frame::frame(4, "12")}
        << quint8(3) << QStringList{"Installation/db_registration=registered", "Installation/company_id=12"};
    QTest::newRow("registration: company id not digits")
        << "1" << QList<QByteArray>{Frame::frame(4, "3'; drop database x")} << quint8(3)
        << QStringList{"Installation/db_registration=error", "Installation/company_id=4",
                       QString::fromUtf8("Installation/error_text=Сервер прислал неверный ID компании.")};
    QTest::newRow("registration: empty company id")
        << "1" << QList<QByteArray>{Frame::frame(4)} << quint8(3)
        << QStringList{"Installation/db_registration=error", "Installation/company_id=4"};

    QTest::newRow("creation: connected")
        << "3" << QList<QByteArray>{Frame::frame(7, "8")} << quint8(6)
        << QStringList{"Installation/company_id=8", "Installation/db_connection=connected"};
    QTest::newRow("creation: russian error text")
        << "3" << QList<QByteArray>{Frame::frame(8, russianError.toUtf8())} << quint8(6)
        << QStringList{"Installation/company_id=-1", "Installation/db_connection=error",
                       "Installation/error_text=" + russianError};
    // Neither 8 nor -1 may be stored here: the reply reports success but its id is unusable, so
    // the old 4 stays and the outcome is error.
    QTest::newRow("creation: company id with letters")
        << "3" << QList<QByteArray>{Frame::frame(7, "8a")} << quint8(6)
        << QStringList{"Installation/company_id=4", "Installation/db_connection=error"};
}

void TestNodeclientRuns::single_reply_requests()
{
    QFETCH(QString, argument);
    QFETCH(QList<QByteArray>, reply);
    QFETCH(quint8, sentCode);
    QFETCH(QStringList, expected);

    prepare_station();
    server->set_script({ServerStep{reply}});
    const RunResult run = run_client({argument});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    // The client's limit is 60 seconds in this test, so half of that separates a run ended by the
    // reply from one ended by the limit.
    QVERIFY2(run.elapsedMs < 30000, "the run must end on the reply, not on its time limit");

    QCOMPARE(server->connections(), 1);
    QCOMPARE(server->received_codes(), QList<quint8>{sentCode});
    const QByteArray sentText = server->received().at(0).mid(1);
    // The status request carries the machine id, which this process can work out for itself
    // because both run on the same machine. The other requests in this table carry the company
    // name.
    if (sentCode == 0)
        QCOMPARE(QString::fromLatin1(sentText), machine_fingerprint::machineId());
    else
        QCOMPARE(QString::fromUtf8(sentText), company_name);

    for (const QString &entry : expected) {
        QString group, key;
        const QString value = key_value(entry, &group, &key);
        QCOMPARE(settings_value(key, {}, group).toString(), value);
    }
    verify_bystanders();
}

// In the full exchange the client sends its node id (12), the server asks for the company (13),
// the client sends that id (14), the server asks for the password (15), and the client sends it as
// 16 to check or 9 to set. Step n of a script answers message n.
void TestNodeclientRuns::password_sequences_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QList<ServerStep>>("script");
    QTest::addColumn<QList<quint8>>("sentCodes");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("sealedBefore");

    const ServerStep companyId{{Frame::frame(13)}};
    const ServerStep password{{Frame::frame(15)}};
    auto final = [](quint8 code) { return ServerStep{{Frame::frame(code)}}; };

    QTest::newRow("check accepted") << "2" << QList<ServerStep>{companyId, password, final(18)}
                                    << QList<quint8>{12, 14, 16} << QStringList{"password_state=accepted"} << false;
    QTest::newRow("check rejected") << "2" << QList<ServerStep>{companyId, password, final(17)}
                                    << QList<quint8>{12, 14, 16} << QStringList{"password_state=rejected"} << false;
    QTest::newRow("setting succeeded") << "4" << QList<ServerStep>{companyId, password, final(10)}
                                       << QList<quint8>{12, 14, 9}
                                       << QStringList{"password_state=setting_succeed"} << false;
    QTest::newRow("setting failed") << "4" << QList<ServerStep>{companyId, password, final(11)}
                                    << QList<quint8>{12, 14, 9} << QStringList{"password_state=setting_failed"} << false;
    // The first step already holds both questions, so the client sends 14 and 16 without waiting
    // in between. The empty second step keeps the server silent after 14, and the third answers
    // 16.
    QTest::newRow("both questions in one read")
        << "2" << QList<ServerStep>{ServerStep{{Frame::frame(13) + Frame::frame(15)}}, ServerStep{}, final(18)}
        << QList<quint8>{12, 14, 16} << QStringList{"password_state=accepted"} << false;
    // No question follows the error, so 12 is the only message, and both the server state and the
    // requested password outcome turn to error.
    QTest::newRow("server error ends the sequence early")
        << "2" << QList<ServerStep>{final(2)} << QList<quint8>{12}
        << QStringList{"password_state=error", "server_state=error"} << false;
    // The password question is answered whatever the request was, and as a check (16) unless a
    // setting was asked for. The run then goes on until the node id arrives.
    QTest::newRow("password asked after the status request")
        << "0" << QList<ServerStep>{password, ServerStep{{Frame::frame(1, "9")}}} << QList<quint8>{0, 16}
        << QStringList{"server_state=connected"} << false;
    // The setting is already protected when the client starts, so it must be opened before sending
    // and must not be sealed a second time.
    QTest::newRow("password sealed by an earlier run")
        << "4" << QList<ServerStep>{companyId, password, final(10)} << QList<quint8>{12, 14, 9}
        << QStringList{"password_state=setting_succeed"} << true;
}

void TestNodeclientRuns::password_sequences()
{
    QFETCH(QString, argument);
    QFETCH(QList<ServerStep>, script);
    QFETCH(QList<quint8>, sentCodes);
    QFETCH(QStringList, expected);
    QFETCH(bool, sealedBefore);

    prepare_station();
    // Replaces the clear password written by prepare_station with a protected one.
    if (sealedBefore)
        QVERIFY(orvanta::write_protected_setting(settings_file_path(), installation, "company_password",
                                                 company_password));
    server->set_script(script);
    const RunResult run = run_client({argument});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.elapsedMs < 30000);

    QCOMPARE(server->received_codes(), sentCodes);
    const QList<QByteArray> &sent = server->received();
    // Indexing sentCodes by the messages is in range, because the comparison above ends the test
    // unless both lists are equal.
    for (int i = 0; i < sent.size(); ++i) {
        const quint8 code = sentCodes.at(i);
        // These are the ids from prepare_station, sent as decimal text.
        if (code == 12)
            QCOMPARE(sent.at(i).mid(1), QByteArray("5"));
        if (code == 14)
            QCOMPARE(sent.at(i).mid(1), QByteArray("4"));
        if (code == 9 || code == 16)
            QCOMPARE(sent.at(i).mid(1), company_password);
    }
    // Entries in this table have no group; all of them belong to Installation.
    for (const QString &entry : expected) {
        const int equals = entry.indexOf('=');
        QCOMPARE(settings_value(entry.left(equals), {}, installation).toString(), entry.mid(equals + 1));
    }
    verify_bystanders();

    // The password reaches the server and nothing else: no line of the log
    // carries it or its hexadecimal form.
    const QByteArray log = read_file("client.log");
    QVERIFY(!log.contains(company_password));
    // toHex gives lower-case digits, so the log is lowered first to find the hexadecimal form in
    // either case.
    QVERIFY(!log.toLower().contains(company_password.toHex()));
}

// Each row spoils one thing the client needs on its own side. The list of sent codes shows how far
// the exchange came before the client noticed.
void TestNodeclientRuns::local_failures_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("change"); // "Group/key" removed or "Group/key=value" set before the run
    QTest::addColumn<bool>("nobodyListening");
    QTest::addColumn<QList<ServerStep>>("script");
    QTest::addColumn<QList<quint8>>("sentCodes");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QStringList>("expected");

    const QList<ServerStep> questions{ServerStep{{Frame::frame(13)}}, ServerStep{{Frame::frame(15)}}};
    const QString passwordUnreadable =
        QString::fromUtf8("Installation/error_text=Не удалось считать пароль базы данных компании.");

    // The node id is the first thing the password exchange sends, so without it the server
    // receives no message at all.
    QTest::newRow("node id missing")
        << "2" << "Main/node_id" << false << QList<ServerStep>{} << QList<quint8>{} << "Failed acquiring node ID"
        << QStringList{"Installation/db_connection=error", "Installation/password_state=error",
                       QString::fromUtf8("Installation/error_text=Не удалось считать ID узла.")};
    QTest::newRow("company id missing")
        << "4" << "Installation/company_id" << false << questions << QList<quint8>{12}
        << "Failed acquiring company ID"
        << QStringList{"Installation/db_connection=error", "Installation/password_state=error",
                       QString::fromUtf8("Installation/error_text=Не удалось считать ID компании.")};
    // Both ids have been sent by the time the password is asked for, so db_connection is expected
    // as connected here, not as error as in the two rows above.
    QTest::newRow("password missing")
        << "2" << "Installation/company_password" << false << questions << QList<quint8>{12, 14}
        << "Failed acquiring user password entrance"
        << QStringList{"Installation/password_state=error", "Installation/db_connection=connected",
                       passwordUnreadable};
    // A stored value that cannot be opened ends with the same log line and error text as a missing
    // one, and its content is not sent to the server.
    QTest::newRow("password sealed with another key")
        << "4" << "Installation/company_password=v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA" << false
        << questions << QList<quint8>{12, 14} << "Failed acquiring user password entrance"
        << QStringList{"Installation/password_state=error", passwordUnreadable};
    // The log shows just the request line in this case; the reason for the failure is found in
    // error_text.
    QTest::newRow("company name missing, registration")
        << "1" << "Installation/company_name" << false << QList<ServerStep>{} << QList<quint8>{}
        << "Check database registration requested"
        << QStringList{"Installation/db_registration=error",
                       QString::fromUtf8("Installation/error_text=Не удалось считать название компании.")};
    QTest::newRow("company name missing, creation")
        << "3" << "Installation/company_name" << false << QList<ServerStep>{} << QList<quint8>{}
        << "Database creation requested"
        << QStringList{"Installation/db_connection=error",
                       QString::fromUtf8("Installation/error_text=Не удалось считать название компании.")};
    QTest::newRow("server address missing")
        << "1" << "Main/hostname" << false << QList<ServerStep>{} << QList<quint8>{} << "Cannot read server name"
        << QStringList{"Installation/server_state=disconnected", "Installation/db_registration=error"};
    // A name in place of a numeric address ends like a failed connection, even one that means this
    // very machine.
    QTest::newRow("server given by name")
        << "0" << "Main/hostname=localhost" << false << QList<ServerStep>{} << QList<quint8>{}
        << "Cannot connect to the server" << QStringList{"Installation/server_state=disconnected"};
    QTest::newRow("nobody listening")
        << "2" << "" << true << QList<ServerStep>{} << QList<quint8>{} << "Cannot connect to the server"
        << QStringList{"Installation/server_state=disconnected", "Installation/password_state=error"};
}

void TestNodeclientRuns::local_failures()
{
    QFETCH(QString, argument);
    QFETCH(QString, change);
    QFETCH(bool, nobodyListening);
    QFETCH(QList<ServerStep>, script);
    QFETCH(QList<quint8>, sentCodes);
    QFETCH(QString, logLine);
    QFETCH(QStringList, expected);

    prepare_station();
    if (nobodyListening) {
        // A port that was free a moment ago and has no listener now.
        QTcpServer probe;
        // The system picks a free port for the probe, and closing it leaves a number on which a
        // connection is refused. run_client uses it instead of the scripted server's port.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        clientPort = probe.serverPort();
        probe.close();
    }
    if (!change.isEmpty()) {
        // The block matters: the settings object writes its change to disk when it is destroyed,
        // which must happen before the client starts. The codec has to be UTF-8 so that the
        // Russian values in the file survive the rewriting.
        QSettings settings(settings_file_path(), QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        const int equals = change.indexOf('=');
        if (equals < 0)
            settings.remove(change);
        else
            settings.setValue(change.left(equals), change.mid(equals + 1));
    }
    server->set_script(script);

    const RunResult run = run_client({argument});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.elapsedMs < 30000, "a local failure ends the run at once");
    QCOMPARE(server->received_codes(), sentCodes);
    QVERIFY2(log_messages(read_file("client.log")).contains(logLine), qPrintable(logLine));
    for (const QString &entry : expected) {
        QString group, key;
        const QString value = key_value(entry, &group, &key);
        QCOMPARE(settings_value(key, {}, group).toString(), value);
    }
    // The full verify_bystanders cannot be used, since some rows have removed the company name or
    // the password that it expects to find.
    for (const QStringList &entry : bystanders)
        QCOMPARE(settings_value(entry.at(1), {}, entry.at(0)).toString(), entry.at(2));
}

// Whatever goes wrong, the requested outcome must be error, with one of three texts for silence, a
// lost connection or an unreadable reply. Rows limited to 1500 ms must last until their limit;
// rows with 60000 must end long before it.
void TestNodeclientRuns::ends_without_final_reply_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QList<ServerStep>>("script");
    QTest::addColumn<int>("timeLimitMs");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QString>("outcomeKey");
    QTest::addColumn<QString>("errorText");

    const QString timeout = QString::fromUtf8("Сервер не ответил за отведённое время.");
    const QString lost = QString::fromUtf8("Связь с сервером прервалась до получения ответа.");
    const QString garbled = QString::fromUtf8("Сервер прислал ответ, который не удалось разобрать.");

    QTest::newRow("silent server") << "1" << QList<ServerStep>{ServerStep{}} << 1500 << "Time limit reached"
                                   << "db_registration" << timeout;
    QTest::newRow("silent after the first question")
        << "2" << QList<ServerStep>{ServerStep{{Frame::frame(13)}}} << 1500 << "Time limit reached"
        << "password_state" << timeout;
    // A valid registration reply follows the bad length in the same write. It must not be taken,
    // which the test sees by the company id staying 4.
    QTest::newRow("negative length")
        << "1" << QList<ServerStep>{ServerStep{{Frame::length_only(-1) + Frame::frame(4, "3")}}} << 60000
        << "Invalid frame length received" << "db_registration" << garbled;
    QTest::newRow("negative length after a question")
        << "2" << QList<ServerStep>{ServerStep{{Frame::frame(13) + Frame::length_only(-7)}}} << 60000
        << "Invalid frame length received" << "password_state" << garbled;
    // A server announcing a frame of 100 MB: the run ends at once instead of
    // buffering for it.
    QTest::newRow("frame above the limit")
        << "1"
        << QList<ServerStep>{ServerStep{{Frame::length_only(100 * 1024 * 1024) + QByteArray(60000, 'x'),
                                         QByteArray(60000, 'y')}}}
        << 60000 << "Invalid frame length received" << "db_registration" << garbled;
    QTest::newRow("unknown code 20") << "3" << QList<ServerStep>{ServerStep{{Frame::frame(20, "x")}}} << 60000
                                     << "Unexpected reply code 20" << "db_connection" << garbled;
    // Code 0 is the client's own status request, so it is no reply when it comes from the server.
    QTest::newRow("client code from the server")
        << "0" << QList<ServerStep>{ServerStep{{Frame::frame(0)}}} << 60000 << "Unexpected reply code 0"
        << "server_state" << garbled;
    // A step without chunks goes straight to the disconnect, so the client loses the connection
    // without having read a byte.
    QTest::newRow("connection closed") << "4" << QList<ServerStep>{ServerStep{{}, true}} << 60000
                                       << "Connection to the server lost" << "password_state" << lost;
    // The frame is 7 bytes long and 5 arrive, enough for the length and the code but not for the
    // text. The code alone must not be acted upon, and the node id stays 5.
    QTest::newRow("closed inside a frame")
        << "0" << QList<ServerStep>{ServerStep{{Frame::frame(1, "55").left(5)}, true}} << 60000
        << "Connection to the server lost" << "server_state" << lost;
}

void TestNodeclientRuns::ends_without_final_reply()
{
    QFETCH(QString, argument);
    QFETCH(QList<ServerStep>, script);
    QFETCH(int, timeLimitMs);
    QFETCH(QString, logLine);
    QFETCH(QString, outcomeKey);
    QFETCH(QString, errorText);

    prepare_station();
    server->set_script(script);
    const RunResult run = run_client({argument}, timeLimitMs);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    // The limit passed to the client tells the two kinds of row apart. The 100 ms of slack allow
    // for a timer that fires slightly early.
    if (timeLimitMs < 60000)
        QVERIFY2(run.elapsedMs >= timeLimitMs - 100, "ended before its time limit");
    else
        QVERIFY2(run.elapsedMs < 30000, "must end at once, not wait for the time limit");

    QVERIFY2(log_messages(read_file("client.log")).contains(logLine), qPrintable(logLine));
    QCOMPARE(settings_value(outcomeKey, {}, installation).toString(), QString("error"));
    QCOMPARE(settings_value("error_text", {}, installation).toString(), errorText);
    // Nothing of a reply that was never whole is taken.
    QCOMPARE(settings_value("node_id", {}, "Main").toString(), QString("5"));
    QCOMPARE(settings_value("company_id", {}, installation).toString(), QString("4"));
    verify_bystanders();
}

// A number outside the known requests still makes the client connect, but it sends nothing, so the
// scripted step is never played. With no request there is no outcome key either, which is why the
// values of the earlier run must stand here.
void TestNodeclientRuns::unknown_request_number_waits_for_the_limit()
{
    prepare_station();
    server->set_script({ServerStep{{Frame::frame(18)}}});
    const RunResult run = run_client({"7"}, 1500);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.elapsedMs >= 1400);
    QCOMPARE(server->connections(), 1);
    QVERIFY(server->received().isEmpty());
    for (const QStringList &entry : stale_outcomes)
        QCOMPARE(settings_value(entry.at(1), {}, entry.at(0)).toString(), entry.at(2));
    verify_bystanders();
}

void TestNodeclientRuns::flood_of_empty_frames_ends_by_the_limit()
{
    // A server that sends nothing but zero-length frames, as fast as the
    // client reads: no reply ever comes, and the run ends by its limit,
    // not whenever the client gets through what piled up.
    prepare_station();
    ServerStep flood;
    // Each 4 zero bytes are one empty frame, 65536 of them in a piece. The size must be a multiple
    // of 4 so that repeated pieces join into whole headers.
    flood.flood = QByteArray(256 * 1024, '\0');
    server->set_script({flood});
    const int limitMs = 2000;
    const RunResult run = run_client({"1"}, limitMs);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    // The server queues up to four pieces before it waits, so a larger count shows that bytes
    // really went out to the client and the flood was kept up.
    QVERIFY2(server->flooded() > 4 * flood.flood.size(), qPrintable(QString::number(server->flooded())));
    QVERIFY2(run.elapsedMs >= limitMs - 100, "ended before its time limit");
    // Generous for a busy machine; a client that reads the flood in
    // quadratic time is still at it minutes later.
    QVERIFY2(run.elapsedMs < limitMs + 30000, qPrintable(QString::number(run.elapsedMs)));
    QVERIFY(log_messages(read_file("client.log")).contains("Time limit reached"));
    QCOMPARE(settings_value("db_registration", {}, installation).toString(), QString("error"));
    QCOMPARE(settings_value("error_text", {}, installation).toString(),
             QString::fromUtf8("Сервер не ответил за отведённое время."));
    verify_bystanders();
}

void TestNodeclientRuns::same_disk_same_machine_id()
{
    prepare_station();
    QByteArray first;
    for (int run = 0; run < 2; ++run) {
        server->set_script({ServerStep{{Frame::frame(1, "3")}}});
        QVERIFY(run_client({"0"}).finished);
        QCOMPARE(server->received().size(), 1);
        const QByteArray sent = server->received().at(0).mid(1);
        if (run == 0)
            first = sent;
        else
            QCOMPARE(sent, first);
        // A server serves one exchange only: it aborts a second connection while it holds the
        // first, and its script position follows the count of all messages so far. The second run
        // therefore needs a new one.
        delete server;
        server = new ScriptedEnrolmentServer(this);
        QVERIFY(server->listen());
    }
    // Only an id made from a volume serial has the form of an MD5; the fallback is plain text and
    // is compared between the runs alone.
    if (machine_fingerprint::system_volume_serial())
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(QString::fromLatin1(first)).hasMatch());
}

void TestNodeclientRuns::log_lines_of_a_password_check()
{
    prepare_station();
    server->set_script({ServerStep{{Frame::frame(13)}}, ServerStep{{Frame::frame(15)}},
                        ServerStep{{Frame::frame(18)}}});
    QVERIFY(run_client({"2"}).finished);
    // The whole log is compared, so order, wording and spelling are all fixed. The final reply 18
    // adds no line of its own, and the list ends with the sending of the password.
    const QStringList steps{"Check database password entrance requested",
                            "Trying to acquire node ID",
                            "Node ID acquired",
                            "Sent node ID to server",
                            "Trying to acquire company ID",
                            "Database company name acquired",
                            "Sent database ID to server",
                            "Database name setted on server",
                            "Acquiring password entrance",
                            "Stored database password acquired",
                            "Send database password to server"};
    QCOMPARE(log_messages(read_file("client.log")), steps);

    // The log grows across runs; it is never started afresh.
    delete server;
    // The run without an argument makes no connection, but run_client still asks the server object
    // for its port.
    server = new ScriptedEnrolmentServer(this);
    QVERIFY(server->listen());
    QVERIFY(run_client({}).finished);
    QCOMPARE(log_messages(read_file("client.log")), steps + QStringList{"No arguments found"});
}

QTEST_GUILESS_MAIN(TestNodeclientRuns)
#include "test_nodeclient_runs.moc"
