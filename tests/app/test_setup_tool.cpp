/*
 * Runs the orvanta_setup program as a separate process and compares its exit code and standard
 * output with what it leaves in the settings file and, for one command, in a PostgreSQL database.
 * The test and the tool share the same settings file: a test prepares values there, runs a command
 * and reads the result back. The file is removed before each test, but the runs inside one test
 * build on each other. Exit code 0 means done or yes, 1 means refused, failed or no, and 2 means a
 * wrong command line.
 */
#include "globals.h"
#include "password_digest.h"
#include "protection.h"
#include "test_pg.h"

#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The installation helper that scripts/run calls, run as a real process on
// this test's data folder.
class TestSetupTool : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void endpoint_fills_only_missing_settings();
    void endpoint_refuses_a_bad_port();
    void initial_passwords_are_shown_once_and_kept_protected();
    void accounts_the_database_holds_get_no_initial_password();
    void lost_password_is_replaced_in_the_database();
    void local_password_file_and_setting_match();
    void local_password_from_standard_input();
    void unknown_command_is_refused();

private:
    static int run(const QStringList &arguments, QByteArray *output = nullptr, const QByteArray &input = {});
};

// Starts the tool, hands it the input and waits for its end. The result is the exit code, or -1 if
// the tool did not start in 10 seconds, did not finish in 30, or crashed. No test expects -1, so
// these cases show up as failures. The output is replaced, not appended to, and stays as it was
// when -1 comes from a timeout.
int TestSetupTool::run(const QStringList &arguments, QByteArray *output, const QByteArray &input)
{
    QProcess process;
    // Error messages stay out of the output, which some tests compare byte for byte.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(qEnvironmentVariable("ORVANTA_BIN_DIR") + QStringLiteral("/orvanta_setup"), arguments);
    if (!process.waitForStarted(10000))
        return -1;
    if (!input.isNull())
        process.write(input);
    // Closing the channel gives the tool an end of input, so a command that reads standard input
    // cannot wait forever.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    // The exit code has a meaning only after a normal exit.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Gives the raw bytes of the file, so that a password can be searched for wherever it might stand,
// not just under its own key.
static QByteArray settings_file_text()
{
    QFile file(settings_file_path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QtTest calls init() before each test function, so every test starts without stored settings.
void TestSetupTool::init()
{
    QFile::remove(settings_file_path());
}

void TestSetupTool::endpoint_fills_only_missing_settings()
{
    QByteArray output;
    QCOMPARE(run({"endpoint"}, &output), 0);
    // The order is fixed: host, port, user, one per line. The second run below must keep that
    // order when the values come from the file.
    QCOMPARE(output, QByteArray("localhost\n5432\npostgres\n"));
    QCOMPARE(settings_value("local_host", {}, "Installation").toString(), QStringLiteral("localhost"));
    QCOMPARE(settings_value("local_port", {}, "Installation").toInt(), 5432);
    QCOMPARE(settings_value("local_user", {}, "Installation").toString(), QStringLiteral("postgres"));

    set_settings_value("local_port", 6543, "Installation");
    set_settings_value("local_user", QStringLiteral("клиника"), "Installation");
    set_settings_value("company_id", 17, "Installation");
    // The host is still the one filled in by the first run, while the changed port and user are
    // kept and printed. The company number, which this command does not print, must survive the
    // run.
    QCOMPARE(run({"endpoint"}, &output), 0);
    QCOMPARE(QString::fromUtf8(output), QStringLiteral("localhost\n6543\nклиника\n"));
    QCOMPARE(settings_value("company_id", {}, "Installation").toInt(), 17);
}

void TestSetupTool::endpoint_refuses_a_bad_port()
{
    // One value is not a number, and the others lie just below and well above the valid ports 1 to
    // 65535.
    for (const QVariant &port : {QVariant("fivefour"), QVariant(0), QVariant(70000)}) {
        set_settings_value("local_port", port, "Installation");
        QByteArray output;
        QCOMPARE(run({"endpoint"}, &output), 1);
        // Nothing may be printed on failure, or a caller reading the lines could take a partial
        // answer for an endpoint.
        QVERIFY(output.isEmpty());
    }
}

void TestSetupTool::initial_passwords_are_shown_once_and_kept_protected()
{
    QByteArray first;
    QCOMPARE(run({"initial-passwords"}, &first), 0);
    const auto admin = orvanta::read_protected_setting(settings_file_path(), "Installation", "admin_initial_password");
    const auto doctor = orvanta::read_protected_setting(settings_file_path(), "Installation", "doctor_initial_password");
    QVERIFY(admin && doctor);
    QCOMPARE(admin->size(), 12);
    QVERIFY(*admin != *doctor);
    // The passwords read back from the settings must be the ones shown, otherwise the user would
    // be told a password that does not work.
    QVERIFY(first.contains("admin") && first.contains(*admin));
    QVERIFY(first.contains("doctor") && first.contains(*doctor));
    const QByteArray stored = settings_file_text();
    QVERIFY(!stored.contains(*admin));
    QVERIFY(!stored.contains(*doctor));

    // A second run neither changes nor shows them.
    QByteArray second;
    QCOMPARE(run({"initial-passwords"}, &second), 0);
    QVERIFY(!second.contains(*admin));
    QVERIFY(!second.contains(*doctor));
    // The value is compared as well as the output: a run that quietly made a new password would
    // leave the one already shown useless.
    QCOMPARE(*orvanta::read_protected_setting(settings_file_path(), "Installation", "admin_initial_password"), *admin);

    // One lost (for example made with another key): only it is made again.
    set_settings_value("doctor_initial_password", "v1:garbage", "Installation");
    QByteArray third;
    QCOMPARE(run({"initial-passwords"}, &third), 0);
    QVERIFY(!third.contains(*admin));
    QVERIFY(third.contains("doctor"));
    const auto renewed = orvanta::read_protected_setting(settings_file_path(), "Installation", "doctor_initial_password");
    // The garbage value cannot be opened, so it counts as missing. The replacement must be both
    // stored and shown.
    QVERIFY(renewed && third.contains(*renewed));
}

void TestSetupTool::accounts_the_database_holds_get_no_initial_password()
{
    // A database kept from an earlier installation: its admin keeps the
    // password it had, so none is made or shown for it.
    QByteArray output;
    // The arguments after the command are logins that already exist. Here "admin" takes the admin
    // password out of the run, while "ivanova" leaves the doctor's alone.
    QCOMPARE(run({"initial-passwords", "admin", "ivanova"}, &output), 0);
    QVERIFY(!orvanta::read_protected_setting(settings_file_path(), "Installation", "admin_initial_password"));
    const auto doctor = orvanta::read_protected_setting(settings_file_path(), "Installation", "doctor_initial_password");
    QVERIFY(doctor);
    QVERIFY(output.contains("account admin already"));
    // The two messages are told apart by their wording, since the login "admin" by itself would be
    // found in either.
    QVERIFY(!output.contains("login admin"));
    QVERIFY(output.contains("login doctor") && output.contains(*doctor));

    // Both held: nothing new is shown.
    QCOMPARE(run({"initial-passwords", "doctor", "admin"}, &output), 0);
    // The order of the logins differs from the order used by the tool's output checks above; both
    // accounts must be recognised all the same.
    QVERIFY(!output.contains("Initial passwords"));
    QVERIFY(output.contains("account admin already") && output.contains("account doctor already"));
}

namespace {

// The stored password digests of the station database's accounts.
QMap<QString, QString> stored_passwords()
{
    // Maps login to stored password. It stays empty if the database cannot be opened, and the
    // comparisons with expected values then fail.
    QMap<QString, QString> passwords;
    {
        // The connection and the query live in an inner block because they must be destroyed
        // before removeDatabase(), which otherwise warns that the connection is still in use. Its
        // own name keeps it apart from the default connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("read_back"));
        db.setHostName(test_pg::host());
        db.setPort(test_pg::port());
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(QStringLiteral("Corvessa Orvanta"));
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT login, password FROM doctors"), db);
            while (query.next())
                passwords.insert(query.value(0).toString(), query.value(1).toString());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("read_back"));
    return passwords;
}

} // namespace

void TestSetupTool::lost_password_is_replaced_in_the_database()
{
    REQUIRE_TEST_PG();
    // A database left by an interrupted run would make CREATE DATABASE fail, so it is dropped
    // first.
    test_pg::drop_databases({QStringLiteral("Corvessa Orvanta")});
    // The name has a space and capitals and must be quoted in SQL. The statement runs from the
    // "postgres" database because the new one does not exist yet.
    QVERIFY(test_pg::exec(QStringLiteral("postgres"), {QStringLiteral("CREATE DATABASE \"Corvessa Orvanta\"")}));
    // The doubled quote is how SQL writes one quote inside a string, so the third login is
    // o'brien. The passwords are plain words, not digests, which makes it easy to see which rows
    // were changed.
    QVERIFY(test_pg::exec(QStringLiteral("Corvessa Orvanta"),
                          {QStringLiteral("CREATE TABLE doctors (id integer, login text, password text)"),
                           QStringLiteral("INSERT INTO doctors VALUES (0, 'admin', 'lost'), (1, 'doctor', 'kept'), "
                                          "(2, 'o''brien', 'lost too')")}));
    test_pg::write_installation_settings();

    QByteArray output;
    QCOMPARE(run({"reset-password", "admin"}, &output), 0);
    // The group takes everything up to the next white space, so the password is captured without
    // the line end.
    const QRegularExpression shown(QStringLiteral("New password of admin: (\\S+)"));
    const QRegularExpressionMatch match = shown.match(QString::fromUtf8(output));
    QVERIFY2(match.hasMatch(), output.constData());
    QCOMPARE(match.captured(1).size(), 12);
    QMap<QString, QString> passwords = stored_passwords();
    // The digest is made from the password together with the login, so the expected value has to
    // be computed with both.
    QCOMPARE(passwords.value(QStringLiteral("admin")), password_digest(match.captured(1), QStringLiteral("admin")));
    QCOMPARE(passwords.value(QStringLiteral("doctor")), QStringLiteral("kept"));

    // A login is a value, never part of the statement.
    QCOMPARE(run({"reset-password", "o'brien"}, &output), 0);
    passwords = stored_passwords();
    // If the quote in the login broke the statement, this row would keep its old value or the
    // other rows would change.
    QVERIFY(passwords.value(QStringLiteral("o'brien")) != QStringLiteral("lost too"));
    QCOMPARE(passwords.value(QStringLiteral("doctor")), QStringLiteral("kept"));

    // An account the database does not hold: told, nothing changed.
    QCOMPARE(run({"reset-password", "nobody"}, &output), 1);
    QVERIFY(!output.contains("New password"));
    // Still three rows: a reset for an unknown login must not add an account.
    QCOMPARE(stored_passwords().size(), 3);
    QCOMPARE(stored_passwords().value(QStringLiteral("doctor")), QStringLiteral("kept"));

    // The server is away: told, with a failing exit.
    set_settings_value(QStringLiteral("local_port"), 1, QStringLiteral("Installation"));
    // Port 1 is a valid number, so the failure tested here is that of connecting and not of a
    // malformed setting.
    QCOMPARE(run({"reset-password", "doctor"}, &output), 1);
    QVERIFY(!output.contains("New password"));
    test_pg::drop_databases({QStringLiteral("Corvessa Orvanta")});
}

void TestSetupTool::local_password_file_and_setting_match()
{
    // Exit code 1 is the answer "no" here, as init() has just removed the settings.
    QCOMPARE(run({"has-local-password"}), 1);
    QTemporaryDir dir;
    const QString file = dir.filePath("pw");
    QCOMPARE(run({"new-local-password", file}), 0);
    QFile pw(file);
    QVERIFY(pw.open(QIODevice::ReadOnly));
    // The mask leaves just the read bits of group and others, and both must be off, because the
    // file holds the password in clear.
    QCOMPARE(pw.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
    // Trimming drops a line end, so that the length and the comparison concern the password alone.
    const QByteArray password = pw.readAll().trimmed();
    QCOMPARE(password.size(), 24);
    QCOMPARE(*orvanta::read_protected_setting(settings_file_path(), "Installation", "local_password"), password);
    QVERIFY(!settings_file_text().contains(password));
    QCOMPARE(run({"has-local-password"}), 0);

    // An existing file is never overwritten (it could be a link elsewhere).
    QCOMPARE(run({"new-local-password", file}), 1);
    // The refused run must leave the setting alone too. If it stored a new password first, the
    // file and the setting would no longer match.
    QCOMPARE(*orvanta::read_protected_setting(settings_file_path(), "Installation", "local_password"), password);
}

void TestSetupTool::local_password_from_standard_input()
{
    // The line end is not part of the password, but the space inside it is, and the Cyrillic
    // letters must come through as UTF-8.
    QCOMPARE(run({"set-local-password"}, nullptr, QByteArray("пароль 1\n")), 0);
    QCOMPARE(*orvanta::read_protected_setting(settings_file_path(), "Installation", "local_password"),
             QStringLiteral("пароль 1").toUtf8());
    // An empty line is refused, and the password stored before it stays in force.
    QCOMPARE(run({"set-local-password"}, nullptr, QByteArray("\n")), 1);
    QCOMPARE(*orvanta::read_protected_setting(settings_file_path(), "Installation", "local_password"),
             QStringLiteral("пароль 1").toUtf8());
}

void TestSetupTool::unknown_command_is_refused()
{
    // No command, an unknown command and a command without its argument share exit code 2, which
    // keeps them apart from a command that ran and failed with 1.
    QCOMPARE(run({}), 2);
    QCOMPARE(run({"drop-everything"}), 2);
    QCOMPARE(run({"new-local-password"}), 2);
}

QTEST_GUILESS_MAIN(TestSetupTool)
#include "test_setup_tool.moc"
