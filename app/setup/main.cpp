// Installation helper run by scripts/run: fills in the installation settings
// a new station needs and makes its secrets, which are kept only in protected
// form in settings.ini.
#include "data_folder.h"
#include "ini_file.h"
#include "password_digest.h"
#include "protection.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <openssl/rand.h>

#include <cstdio>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// The settings group shared by the endpoint values and the protected secrets.
const QString installation = QStringLiteral("Installation");

// Pairs a login, matched against the names the caller passes in, with the settings key that holds
// its protected initial password.
struct initial_account
{
    const char *login;
    QString key;
};

const initial_account initial_accounts[] = {
    {"admin", QStringLiteral("admin_initial_password")},
    {"doctor", QStringLiteral("doctor_initial_password")},
};

QString settings_path()
{
    return orvanta::resolve_data_folder() + QStringLiteral("/settings.ini");
}

// Standard error keeps messages apart from standard output, where endpoint prints values for its
// caller to read line by line.
void err(const QString &text)
{
    std::fprintf(stderr, "orvanta_setup: %s\n", text.toUtf8().constData());
}

void usage()
{
    std::fprintf(stderr,
                 "usage: orvanta_setup COMMAND\n"
                 "  endpoint                 write the missing local server settings, print host, port, user\n"
                 "  initial-passwords [LOGIN...]\n"
                 "                           make the missing initial passwords of the seeded accounts,\n"
                 "                           print the new ones (this is the only time they are shown);\n"
                 "                           the LOGINs the database already holds get none\n"
                 "  new-local-password FILE  new password of the local server account: stored protected,\n"
                 "                           and written to FILE (new, owner-only) for the server set-up\n"
                 "  has-local-password       exit 0 when a usable local server password is stored\n"
                 "  set-local-password       read the local server password from standard input, store it\n"
                 "  reset-password LOGIN     give the account LOGIN a new password in the station's database\n"
                 "                           (its server must be running) and print it\n");
}

// Letters and digits that cannot be mistaken for one another when read off
// the screen.
QByteArray random_password(int length)
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    // sizeof counts the closing NUL of the literal, which must not become a password character; 57
    // characters remain.
    const int size = int(sizeof(alphabet)) - 1;
    // The largest multiple of size that fits in a byte's 256 values: 256 % 57 is 28, so the limit
    // is 228 and each character is reached by exactly four byte values.
    const int limit = 256 - 256 % size; // no modulo bias
    QByteArray password;
    while (password.size() < length) {
        unsigned char byte = 0;
        // An empty result means the random source failed; callers test for it before they store or
        // print anything.
        if (RAND_bytes(&byte, 1) != 1)
            return {};
        // Bytes 228 to 255 are dropped and drawn again, so the loop may run more than length
        // times. Byte 100 gives index 43, the letter u.
        if (byte < limit)
            password.append(alphabet[byte % size]);
    }
    return password;
}

std::optional<QByteArray> stored_secret(const QString &key)
{
    return orvanta::read_protected_setting(settings_path(), installation, key);
}

bool store_secret(const QString &key, const QByteArray &secret)
{
    // The settings file lies in this folder, so the folder has to be there before the write.
    if (!orvanta::ensure_private_folder(orvanta::resolve_data_folder()))
        return false;
    return orvanta::write_protected_setting(settings_path(), installation, key, secret);
}

int endpoint()
{
    if (!orvanta::ensure_private_folder(orvanta::resolve_data_folder())) {
        err(QStringLiteral("cannot create the data folder %1").arg(orvanta::resolve_data_folder()));
        return 1;
    }
    orvanta::IniFile settings(settings_path());
    settings.beginGroup(installation);
    const struct {
        QString key;
        QVariant fallback;
    } defaults[] = {
        {QStringLiteral("local_host"), QStringLiteral("localhost")},
        {QStringLiteral("local_port"), 5432},
        {QStringLiteral("local_user"), QStringLiteral("postgres")},
    };
    for (const auto &entry : defaults) {
        // A blank value counts as missing, so "local_host=" gets the fallback too, while a value
        // already filled in is left alone.
        if (!settings.contains(entry.key) || settings.value(entry.key).toString().trimmed().isEmpty())
            settings.setValue(entry.key, entry.fallback);
    }
    // Read back after the defaults are in place, so the printed values are the ones now in the
    // settings. The keys are relative to the group, so this comes before endGroup.
    const QString host = settings.value(QStringLiteral("local_host")).toString().trimmed();
    bool ok = false;
    // Going through text handles both the number set as fallback and a string from the file. ok
    // turns false for text such as "54x2".
    const int port = settings.value(QStringLiteral("local_port")).toString().trimmed().toInt(&ok);
    const QString user = settings.value(QStringLiteral("local_user")).toString().trimmed();
    settings.endGroup();
    settings.sync();
    // Checked after sync, when the changes have been flushed, and before printing, so a caller
    // gets no values from a run that could not save them.
    if (settings.status() != QSettings::NoError) {
        const QString refusal = settings.refusal();
        err(QStringLiteral("cannot write %1").arg(settings_path()) +
            (refusal.isEmpty() ? QString() : QStringLiteral(": ") + refusal));
        return 1;
    }
    // ok alone is not enough: 70000 parses as a number but lies outside the range of ports.
    if (!ok || port < 1 || port > 65535) {
        err(QStringLiteral("[Installation] local_port in %1 is not a port number").arg(settings_path()));
        return 1;
    }
    // One value a line, so the caller reads them without evaluating anything.
    for (const QString &value : {host, QString::number(port), user}) {
        // Trimming removed breaks at either end, but one inside a host or user would shift the
        // lines and make the caller take the wrong value for the port or user.
        if (value.contains(QLatin1Char('\n'))) {
            err(QStringLiteral("a local server setting holds a line break"));
            return 1;
        }
    }
    std::printf("%s\n%d\n%s\n", host.toUtf8().constData(), port, user.toUtf8().constData());
    return 0;
}

// Accounts the database already holds (a database kept from an earlier
// installation) keep their passwords: a new password for them would be
// shown but never work, since the seeding leaves existing accounts alone.
int initial_passwords(const QStringList &logins_in_database)
{
    // New passwords are gathered here in clear and printed together after the loop, since the
    // settings keep them only in protected form.
    QList<QPair<const char *, QByteArray>> made;
    QList<const char *> kept;
    for (const initial_account &account : initial_accounts) {
        if (logins_in_database.contains(QLatin1String(account.login))) {
            kept.append(account.login);
            continue;
        }
        // Running the command again leaves a stored password as it is. Such an account goes into
        // neither list, so its password is not printed again.
        if (stored_secret(account.key))
            continue;
        const QByteArray password = random_password(12);
        // Stored before it joins the list to print, so no password is shown that was not saved.
        if (password.isEmpty() || !store_secret(account.key, password)) {
            err(QStringLiteral("cannot store the initial password of %1").arg(QLatin1String(account.login)));
            return 1;
        }
        made.append({account.login, password});
    }
    for (const char *login : kept)
        std::printf("The database holds the account %s already: its password stays as it was set.\n", login);
    // With nothing new, the earlier-installation message appears only if no login was kept either;
    // otherwise the lines above have already explained the result.
    if (made.isEmpty()) {
        if (kept.isEmpty())
            std::printf("The initial passwords of the accounts were set at an earlier installation.\n");
        return 0;
    }
    std::printf("\n"
                "  Initial passwords of the new station. They are shown only this once:\n"
                "  write them down and change them after the first login.\n\n");
    for (const auto &entry : made)
        std::printf("    login %-8s password %s\n", entry.first, entry.second.constData());
    std::printf("\n");
    return 0;
}

int new_local_password(const QString &file)
{
    // Long because the server set-up takes it from the file and nobody has to type it.
    const QByteArray password = random_password(24);
    if (password.isEmpty())
        return 1;
#ifdef Q_OS_UNIX
    // A new file only, owner-only from its first byte.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes an existing file, or a symbolic link at that path, an error, so nothing already
    // there is overwritten.
    if (fd < 0) {
        err(QStringLiteral("cannot create %1").arg(file));
        return 1;
    }
    const QByteArray line = password + '\n';
    // A short write counts as a failure too: a cut-off password in the file would differ from the
    // one stored below.
    const bool written = ::write(fd, line.constData(), size_t(line.size())) == line.size();
    ::close(fd);
    if (!written) {
        ::unlink(QFile::encodeName(file).constData());
        err(QStringLiteral("cannot write %1").arg(file));
        return 1;
    }
#else
    QFile out(file);
    // Here the check for an existing file is a separate step before opening, in place of the
    // exclusive create used on Unix.
    if (out.exists() || !out.open(QIODevice::WriteOnly)) {
        err(QStringLiteral("cannot create %1").arg(file));
        return 1;
    }
    out.write(password + '\n');
    out.close();
#endif
    // The file is written first and the secret stored second. If storing fails, the file is
    // removed again, so the server is not set up with a password the station does not know.
    if (!store_secret(QStringLiteral("local_password"), password)) {
        QFile::remove(file);
        err(QStringLiteral("cannot store the local server password"));
        return 1;
    }
    return 0;
}

int has_local_password()
{
    const std::optional<QByteArray> secret = stored_secret(QStringLiteral("local_password"));
    // The result is an exit code, so 0 means yes. A stored but empty password counts as none.
    return secret && !secret->isEmpty() ? 0 : 1;
}

int set_local_password()
{
#ifdef Q_OS_UNIX
    // Prompt and echo handling apply only to a person at a terminal; piped input is read without
    // either.
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        // Written to standard error, so the prompt stays visible when standard output is
        // redirected.
        std::fprintf(stderr, "Password of the local PostgreSQL account: ");
        ::tcgetattr(STDIN_FILENO, &saved);
        // Only the echo bit changes in this copy; saved keeps the full original state for the
        // restore after reading.
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
#endif
    QTextStream in(stdin);
    // Takes one line without its line end. Spaces are kept, since they may belong to the password.
    const QString password = in.readLine();
#ifdef Q_OS_UNIX
    // Restored before any of the returns below, because terminal settings outlive the process and
    // the user's shell would otherwise stay without echo.
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The user's Enter was not echoed, so the cursor is still on the prompt line.
        std::fprintf(stderr, "\n");
    }
#endif
    if (password.isEmpty()) {
        err(QStringLiteral("no password given; nothing changed"));
        return 1;
    }
    if (!store_secret(QStringLiteral("local_password"), password.toUtf8())) {
        err(QStringLiteral("cannot store the local server password"));
        return 1;
    }
    return 0;
}

// A lost password of an account (the seeded admin or doctor as well as one
// the administrator added) is replaced by a new one in the station's
// database on the local server, stored as the program stores passwords.
int reset_password(const QString &login)
{
    orvanta::IniFile settings(settings_path());
    settings.beginGroup(installation);
    // The fallbacks match those endpoint writes, so the command also works on settings where these
    // keys are absent.
    const QString host = settings.value(QStringLiteral("local_host"), QStringLiteral("localhost")).toString().trimmed();
    const int port = settings.value(QStringLiteral("local_port"), 5432).toString().trimmed().toInt();
    const QString user = settings.value(QStringLiteral("local_user"), QStringLiteral("postgres")).toString().trimmed();
    settings.endGroup();
    const QByteArray password = random_password(12);
    if (password.isEmpty())
        return 1;

    // Stays -1 unless the update ran, which keeps a failed connection or query apart from 0, an
    // update that matched no account.
    int changed = -1;
    QString failure;
    {
        // A named connection in a block of its own: db and query must be gone before
        // removeDatabase, which otherwise warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("reset"));
        db.setHostName(host);
        db.setPort(port);
        db.setUserName(user);
        db.setPassword(QString::fromUtf8(stored_secret(QStringLiteral("local_password")).value_or(QByteArray())));
        db.setDatabaseName(QStringLiteral("Corvessa Orvanta"));
        // Limits the wait for a server that does not answer to about ten seconds.
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("UPDATE doctors SET password = :password WHERE login = :login"));
            // The digest includes the login, so the login hashed here has to be spelled exactly as
            // in the row; the WHERE clause compares the same string.
            query.bindValue(QStringLiteral(":password"), password_digest(QString::fromUtf8(password), login));
            query.bindValue(QStringLiteral(":login"), login);
            // The update matches on login alone, so the row count tells whether the account
            // exists.
            if (query.exec())
                changed = query.numRowsAffected();
            else
                failure = query.lastError().text();
        } else {
            failure = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reset"));

    if (changed < 0) {
        err(QStringLiteral("cannot reach the station's database at %1:%2 (is scripts/run running?): %3")
                .arg(host)
                .arg(port)
                .arg(failure.trimmed()));
        return 1;
    }
    if (changed == 0) {
        err(QStringLiteral("the station's database has no account %1").arg(login));
        return 1;
    }
    // Printed only after the database accepted the change, so the password shown is the one now in
    // force.
    std::printf("New password of %s: %s\n"
                "Shown only this once: write it down; change it in the program after logging in.\n",
                login.toUtf8().constData(), password.constData());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt needs the application object before reset_password can load the database driver.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // value(0) gives an empty string when no command was typed, which matches nothing below and
    // ends in the usage text.
    const QString command = args.value(0);
    if (command == QLatin1String("endpoint") && args.size() == 1)
        return endpoint();
    if (command == QLatin1String("initial-passwords"))
        return initial_passwords(args.mid(1));
    if (command == QLatin1String("new-local-password") && args.size() == 2)
        return new_local_password(args.at(1));
    if (command == QLatin1String("has-local-password") && args.size() == 1)
        return has_local_password();
    if (command == QLatin1String("set-local-password") && args.size() == 1)
        return set_local_password();
    // An empty login is turned away here, before a password is made or the database opened.
    if (command == QLatin1String("reset-password") && args.size() == 2 && !args.at(1).isEmpty())
        return reset_password(args.at(1));
    usage();
    // 2 marks a wrong call, apart from the 1 that the commands return when they fail.
    return 2;
}
