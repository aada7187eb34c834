/*
 * Carries out one enrolment request per run and leaves the outcome in the settings file. Starting
 * connects and sends the first message with blocking calls; after that the event loop takes over,
 * and replies pass from the socket to the decoder and on to a single handler. A reply either
 * records a result and ends the run, or asks for the next item, which is sent at once. Errors, a
 * lost connection and the time limit all finish through the same shutdown, which takes effect
 * once. Runs pass values to each other through the settings, such as the node id that a password
 * run needs.
 */
#include "tcp_client.h"

#include "enrolment_requests.h"
#include "machine_fingerprint.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace {

const QString main_group = QStringLiteral("Main");
const QString installation_group = QStringLiteral("Installation");

const QString server_state = QStringLiteral("server_state");
const QString db_registration = QStringLiteral("db_registration");
const QString db_connection = QStringLiteral("db_connection");
const QString password_state = QStringLiteral("password_state");
const QString company_id = QStringLiteral("company_id");
const QString error_text = QStringLiteral("error_text");
// Has to match the word ClientSettings::text returns for a missing key, since the checks below
// compare with it.
const QString missing = QStringLiteral("unknown");
const QString error = QStringLiteral("error");

QString company_name_unreadable() { return QStringLiteral("Не удалось считать название компании."); }
QString request_not_sent() { return QStringLiteral("Не удалось отправить запрос серверу."); }
QString request_not_passed() { return QStringLiteral("Не удалось передать запрос серверу."); }
QString node_id_unreadable() { return QStringLiteral("Не удалось считать ID узла."); }
QString company_id_unreadable() { return QStringLiteral("Не удалось считать ID компании."); }
QString password_unreadable() { return QStringLiteral("Не удалось считать пароль базы данных компании."); }
QString no_answer_in_time() { return QStringLiteral("Сервер не ответил за отведённое время."); }
QString connection_lost() { return QStringLiteral("Связь с сервером прервалась до получения ответа."); }
QString unreadable_reply() { return QStringLiteral("Сервер прислал ответ, который не удалось разобрать."); }
QString bad_node_id() { return QStringLiteral("Сервер прислал неверный ID узла."); }
QString bad_company_id() { return QStringLiteral("Сервер прислал неверный ID компании."); }

// Compares with ASCII digits only, so a sign, a space or a digit of another script is refused, and
// so is empty text.
bool only_digits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A node id names rows of every station in the replication set: a positive
// number that fits the database's integer.
bool valid_node_id(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt alone would accept "+5", and only_digits alone would accept 0 and 2147483648; together
    // they leave 1 to 2147483647.
    return only_digits(text) && ok && value > 0;
}

// A company id also names the company's database, so nothing but digits.
bool valid_company_id(const QString &text)
{
    return only_digits(text);
}

} // namespace

TcpClient::TcpClient(const ClientConfig &config, const ClientSettings &settings, const ClientLog &log,
                     QObject *parent)
    : QObject(parent), socket(new QTcpSocket(this)), config(config), settings(settings), log(log),
      timeLimit(new QTimer(this))
{
    connect(socket, &QAbstractSocket::errorOccurred, this, &TcpClient::displayError);
    connect(socket, &QIODevice::readyRead, this, &TcpClient::readData);
    timeLimit->setSingleShot(true);
    connect(timeLimit, &QTimer::timeout, this, &TcpClient::time_limit_reached);
    // The limit runs from construction, so the blocking connect and the first send count towards
    // it.
    timeLimit->start(config.time_limit_ms);
    // The timer fires only from the event loop. This deadline covers the same span and can be
    // checked while a series of messages is being handled.
    runDeadline.setRemainingTime(config.time_limit_ms);
}

// Text that is not a number counts as a status request, while a number outside the known range
// becomes NoRequest. The range test relies on the requests being numbered without gaps.
TcpClient::Request TcpClient::request_from_argument(const QString &argument)
{
    bool ok = false;
    const int number = argument.toInt(&ok);
    if (!ok)
        return ServerStatus;
    return number >= ServerStatus && number <= PasswordSetting ? static_cast<Request>(number) : NoRequest;
}

// Both password requests share one key. NoRequest gives an empty key, which callers must test
// before writing.
QString TcpClient::outcome_key(Request request)
{
    switch (request) {
    case ServerStatus:
        return server_state;
    case RegistrationCheck:
        return db_registration;
    case DatabaseCreation:
        return db_connection;
    case PasswordCheck:
    case PasswordSetting:
        return password_state;
    case NoRequest:
        break;
    }
    return {};
}

// Returns true only when the run is still open and the caller should enter the event loop.
bool TcpClient::start(const QStringList &arguments)
{
    if (arguments.size() < 2) {
        log.writeLog(QStringLiteral("No arguments found"));
        killClient();
        return false;
    }
    request = request_from_argument(arguments.at(1));
    const QString outcome = outcome_key(request);
    // The outcome is set to error before anything can fail, so a run that is cut short does not
    // leave an earlier run's success for the installer to read.
    if (!outcome.isEmpty())
        write_installation(outcome, error);
    // Read once, now: a clear password an installer left behind is sealed at
    // once, whatever the request, instead of waiting in the file for a later
    // password run.
    companyPassword = settings.company_password();

    const QString hostname = settings.text(main_group, QStringLiteral("hostname"));
    if (hostname == missing) {
        log.writeLog(QStringLiteral("Cannot read server name"));
        write_installation(server_state, QStringLiteral("disconnected"));
        killClient();
        return false;
    }
    // An address only: a host name is never resolved.
    QHostAddress address;
    if (!address.setAddress(hostname) || !connectToServer(address, config.port)) {
        log.writeLog(QStringLiteral("Cannot connect to the server"));
        write_installation(server_state, QStringLiteral("disconnected"));
        killClient();
        return false;
    }

    switch (request) {
    case ServerStatus:
        checkServerStatus();
        break;
    case RegistrationCheck:
        checkDatabaseRegistration();
        break;
    case PasswordCheck:
        checkDatabasePassword();
        break;
    case DatabaseCreation:
        createDatabase();
        break;
    case PasswordSetting:
        setDatabasePassword();
        break;
    case NoRequest:
        break;
    }
    // The step above may already have ended the run, for instance on a missing setting.
    // QCoreApplication::exit has no effect before exec, so the caller must learn this from the
    // result or it would wait in a loop that nothing ends.
    return !runFinished;
}

// Blocks for up to the connection timeout and works once per client: after a success, a second
// call returns false. The decoder is replaced so that no partial frame is carried into the new
// connection.
bool TcpClient::connectToServer(const QHostAddress &address, quint16 port)
{
    if (connected)
        return false;
    decoder = FrameDecoder();
    connectionLost = false;
    socket->connectToHost(address, port, QIODevice::ReadWrite);
    // Until this is assigned, connected is false, and displayError leaves errors of the attempt to
    // the caller.
    connected = socket->waitForConnected(config.connect_timeout_ms);
    if (!connected)
        socket->abort();
    return connected;
}

// Waits until the socket's buffer has been handed to the system; true does not mean that the
// server has read the message. Bytes arriving meanwhile are decoded later, from the event loop.
bool TcpClient::sendMessage(const QByteArray &message)
{
    if (!connected || socket->state() != QAbstractSocket::ConnectedState)
        return false;
    if (socket->write(encode_frame(message)) < 0)
        return false;
    // One deadline covers the whole message, because a wait can return after only part is written.
    // If the first part took 12000 of 30000 ms, the next wait gets at most 18000.
    const QDeadlineTimer deadline(config.write_timeout_ms);
    while (socket->bytesToWrite() > 0) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0 || !socket->waitForBytesWritten(static_cast<int>(remaining)))
            return false;
    }
    return true;
}

// After a successful send the method simply returns; the run stays open until processMessage gets
// the reply or the time limit passes.
void TcpClient::checkServerStatus()
{
    log.writeLog(QStringLiteral("Check server status requested"));
    if (!sendMessage(enrolment_requests::server_status(machine_fingerprint::machineId()))) {
        write_installation(server_state, error);
        killClient();
    }
}

void TcpClient::checkDatabaseRegistration()
{
    log.writeLog(QStringLiteral("Check database registration requested"));
    const QString companyName = settings.text(installation_group, QStringLiteral("company_name"));
    if (companyName == missing) {
        // The outcome already holds error from start; what the installer gains here is the text
        // saying why.
        write_installation(db_registration, error);
        write_error_text(company_name_unreadable());
        killClient();
        return;
    }
    if (!sendMessage(enrolment_requests::registration_check(companyName))) {
        write_installation(db_registration, error);
        write_error_text(request_not_sent());
        killClient();
    }
}

// Needs the company name in the settings. A successful reply stores the company id that
// sendCompanyId reads in a later password run.
void TcpClient::createDatabase()
{
    log.writeLog(QStringLiteral("Database creation requested"));
    const QString companyName = settings.text(installation_group, QStringLiteral("company_name"));
    if (companyName == missing) {
        write_installation(db_connection, error);
        write_error_text(company_name_unreadable());
        killClient();
        return;
    }
    if (!sendMessage(enrolment_requests::database_creation(companyName))) {
        write_installation(db_connection, error);
        write_error_text(request_not_passed());
        killClient();
    }
}

// The first step of a conversation led by the server: the node id goes out now, the company id and
// the password only when their replies ask for them.
void TcpClient::checkDatabasePassword()
{
    log.writeLog(QStringLiteral("Check database password entrance requested"));
    sendNodeId();
}

void TcpClient::setDatabasePassword()
{
    log.writeLog(QStringLiteral("Databse password setting requested"));
    // Nothing differs from a password check until sendDatabasePassword reads this flag to choose
    // the message code, so it has to be set before the exchange begins.
    passwordSetMode = true;
    sendNodeId();
}

// Relies on a node id stored by an earlier status run. Success leaves the run open for the
// server's next question; each failure ends it.
void TcpClient::sendNodeId()
{
    log.writeLog(QStringLiteral("Trying to acquire node ID"));
    const QString nodeId = settings.text(main_group, QStringLiteral("node_id"));
    if (nodeId == missing) {
        log.writeLog(QStringLiteral("Failed acquiring node ID"));
        write_installation(db_connection, error);
        write_installation(password_state, error);
        write_error_text(node_id_unreadable());
        killClient();
        return;
    }
    log.writeLog(QStringLiteral("Node ID acquired"));
    if (sendMessage(enrolment_requests::node_id(nodeId))) {
        log.writeLog(QStringLiteral("Sent node ID to server"));
        return;
    }
    log.writeLog(QStringLiteral("Failed to send node ID to server"));
    write_installation(password_state, error);
    write_error_text(request_not_passed());
    killClient();
}

// Called from processMessage when the server asks for the company id. It must either send
// something or end the run, because its caller does neither.
void TcpClient::sendCompanyId()
{
    log.writeLog(QStringLiteral("Trying to acquire company ID"));
    const QString companyId = settings.text(installation_group, company_id);
    if (companyId == missing) {
        log.writeLog(QStringLiteral("Failed acquiring company ID"));
        write_installation(db_connection, error);
        write_installation(password_state, error);
        write_error_text(company_id_unreadable());
        killClient();
        return;
    }
    log.writeLog(QStringLiteral("Database company name acquired"));
    if (sendMessage(enrolment_requests::company_id(companyId))) {
        log.writeLog(QStringLiteral("Sent database ID to server"));
        return;
    }
    log.writeLog(QStringLiteral("Failed to send database ID to server"));
    write_installation(password_state, error);
    write_error_text(request_not_passed());
    killClient();
}

void TcpClient::sendDatabasePassword()
{
    log.writeLog(QStringLiteral("Database name setted on server"));
    log.writeLog(QStringLiteral("Acquiring password entrance"));
    // The value was read in start, so a change to the file during the exchange has no effect on
    // what is sent.
    const std::optional<QByteArray> &password = companyPassword;
    if (!password) {
        log.writeLog(QStringLiteral("Failed acquiring user password entrance"));
        end_without_reply(password_unreadable());
        return;
    }
    log.writeLog(QStringLiteral("Stored database password acquired"));
    if (sendMessage(enrolment_requests::database_password(*password, passwordSetMode))) {
        log.writeLog(QStringLiteral("Send database password to server"));
        return;
    }
    log.writeLog(QStringLiteral("Failed to send database password to server"));
    write_installation(password_state, error);
    write_error_text(request_not_passed());
    killClient();
}

// Cases that break have recorded a final result and reach killClient at the end. The two that ask
// for data return instead, which keeps the connection open for the next reply.
void TcpClient::processMessage(const EnrolmentMessage &message)
{
    const QString text = message.decoded_text();
    switch (static_cast<MessageCode>(message.code)) {
    case MessageCode::NodeIdReply:
        if (valid_node_id(text)) {
            // The id is saved before the state turns to connected, so a program that sees the new
            // state finds the id in place.
            settings.write(main_group, QStringLiteral("node_id"), text);
            write_installation(server_state, QStringLiteral("connected"));
        } else {
            log.writeLog(QStringLiteral("Invalid node ID received"));
            write_installation(server_state, error);
            write_error_text(bad_node_id());
        }
        break;
    case MessageCode::ServerErrorReply:
        write_installation(server_state, error);
        break;
    case MessageCode::RegisteredReply:
        if (valid_company_id(text)) {
            write_installation(db_registration, QStringLiteral("registered"));
            write_installation(company_id, text);
        } else {
            log.writeLog(QStringLiteral("Invalid company ID received"));
            write_installation(db_registration, error);
            write_error_text(bad_company_id());
        }
        break;
    case MessageCode::UnregisteredReply:
        write_installation(db_registration, QStringLiteral("unregistered"));
        // Replaces an id left by an earlier run, which would otherwise stand beside the
        // unregistered state.
        write_installation(company_id, QStringLiteral("-1"));
        break;
    case MessageCode::DatabaseConnectedReply:
        if (valid_company_id(text)) {
            // As with the node id, the company id is stored before the state that announces it.
            write_installation(company_id, text);
            write_installation(db_connection, QStringLiteral("connected"));
        } else {
            log.writeLog(QStringLiteral("Invalid company ID received"));
            write_installation(db_connection, error);
            write_error_text(bad_company_id());
        }
        break;
    case MessageCode::DatabaseErrorReply:
        write_installation(company_id, QStringLiteral("-1"));
        write_installation(db_connection, error);
        // The server's text is stored as a string, whereas the client's own messages go through
        // write_message as bytes.
        write_installation(error_text, text);
        break;
    case MessageCode::PasswordSetSucceededReply:
        write_installation(password_state, QStringLiteral("setting_succeed"));
        break;
    case MessageCode::PasswordSetFailedReply:
        write_installation(password_state, QStringLiteral("setting_failed"));
        break;
    case MessageCode::CompanyIdNeededReply:
        // A failure to send has already ended the run inside the called method, so there is
        // nothing to check here.
        sendCompanyId();
        return;
    case MessageCode::PasswordNeededReply:
        sendDatabasePassword();
        return;
    case MessageCode::PasswordRejectedReply:
        write_installation(password_state, QStringLiteral("rejected"));
        break;
    case MessageCode::PasswordAcceptedReply:
        write_installation(password_state, QStringLiteral("accepted"));
        break;
    // Takes unknown numbers as well as the protocol's request codes, which are not expected from a
    // server. The enum has a fixed underlying type, so the cast above is defined for any byte.
    default:
        log.writeLog(QStringLiteral("Unexpected reply code %1").arg(message.code));
        end_without_reply(unreadable_reply());
        return;
    }
    killClient();
}

// Only stores the bytes. It can run while sendMessage is blocking, so no reply may be acted on
// here.
void TcpClient::readData()
{
    decoder.feed(socket->readAll());
    schedule_processing();
}

void TcpClient::displayError(QAbstractSocket::SocketError error)
{
    qWarning("nodeclient: socket error %d: %s", static_cast<int>(error), qPrintable(socket->errorString()));
    // A failed connection attempt is reported by connectToServer itself.
    if (!connected)
        return;
    // The loss is noted and not acted on yet: the server may close right after its answer, and
    // that answer can still be waiting in the decoder.
    connectionLost = true;
    schedule_processing();
}

// Replies are handled from the event loop, never inside a blocking write,
// so a reply can never overtake the step that is still sending.
void TcpClient::schedule_processing()
{
    // One queued call drains the decoder, so further signals before it runs need no call of their
    // own.
    if (processingScheduled || runFinished)
        return;
    processingScheduled = true;
    QMetaObject::invokeMethod(this, &TcpClient::process_received, Qt::QueuedConnection);
}

void TcpClient::process_received()
{
    // Cleared before the loop, because a message handled below may send and receive more bytes;
    // those must be able to schedule another pass.
    processingScheduled = false;
    while (!runFinished) {
        // Checked before each message, since the timer cannot fire while this loop is running.
        if (runDeadline.hasExpired()) {
            time_limit_reached();
            return;
        }
        const std::optional<EnrolmentMessage> message = decoder.next();
        if (!message)
            break;
        processMessage(*message);
    }
    if (runFinished)
        return;
    // Reached only when no complete message is left, so a valid final reply wins over a connection
    // that closed after it. A broken stream is tested first and gives the more exact reason.
    if (decoder.broken()) {
        log.writeLog(QStringLiteral("Invalid frame length received"));
        end_without_reply(unreadable_reply());
    } else if (connectionLost) {
        log.writeLog(QStringLiteral("Connection to the server lost"));
        end_without_reply(connection_lost());
    }
}

// Reached from the timer or from the loop above, whichever notices first.
void TcpClient::time_limit_reached()
{
    if (runFinished)
        return;
    log.writeLog(QStringLiteral("Time limit reached"));
    end_without_reply(no_answer_in_time());
}

// Ends a run that got no usable answer, marking the outcome of the request being served. Without
// an outcome key neither the state nor the error text is written.
void TcpClient::end_without_reply(const QString &errorText)
{
    const QString outcome = outcome_key(request);
    if (!outcome.isEmpty()) {
        write_installation(outcome, error);
        write_error_text(errorText);
    }
    killClient();
}

void TcpClient::killClient()
{
    if (runFinished)
        return;
    // Set before the socket is touched, so repeated calls return at once and a pass of
    // process_received that is already queued does nothing.
    runFinished = true;
    timeLimit->stop();
    // This drops the signal connections and not the network link. Without it, abort could still
    // call back into displayError or readData.
    socket->disconnect();
    socket->abort();
    // Stops the event loop if it is running; a run that ends inside start relies on the returned
    // false instead.
    QCoreApplication::exit(0);
}

void TcpClient::write_installation(const QString &key, const QVariant &value)
{
    settings.write(installation_group, key, value);
}

// Shares one key with the server's error text, so the later of the two writes is what the
// installer reads.
void TcpClient::write_error_text(const QString &message)
{
    settings.write_message(installation_group, error_text, message);
}
