#pragma once

#include "client_config.h"
#include "client_log.h"
#include "client_settings.h"
#include "frame_codec.h"

#include <QAbstractSocket>
#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>

#include <optional>

class QHostAddress;
class QTcpSocket;
class QTimer;

// One run of the installation client: connects to the enrolment server,
// performs the request named on the command line, answers the server's
// follow-up questions and records the outcome in settings.ini.
//
// The outcome key of the request (server_state, db_registration,
// db_connection or password_state) says "error" from the start of the run
// until a final reply overwrites it, so a run that ends any other way (time
// limit, broken connection, a reply it cannot read) never leaves the result
// of an earlier run behind.
class TcpClient : public QObject
{
    Q_OBJECT

public:
    enum Request {
        NoRequest = -1,
        ServerStatus = 0,
        RegistrationCheck = 1,
        PasswordCheck = 2,
        DatabaseCreation = 3,
        PasswordSetting = 4,
    };

    // The time limit of the run starts here.
    TcpClient(const ClientConfig &config, const ClientSettings &settings, const ClientLog &log,
              QObject *parent = nullptr);

    // Begins the run for the program's arguments. True when the run goes on
    // in the event loop; false when it has already ended.
    bool start(const QStringList &arguments);

    bool finished() const { return runFinished; }

    // The request of a command-line argument: a text that is not a number is
    // the server status; a number without a request is NoRequest.
    static Request request_from_argument(const QString &argument);

    // The key of the Installation group that holds the outcome of a request;
    // empty for NoRequest.
    static QString outcome_key(Request request);

    bool connectToServer(const QHostAddress &address, quint16 port);
    bool sendMessage(const QByteArray &message);

    void checkServerStatus();
    void checkDatabaseRegistration();
    void createDatabase();
    void checkDatabasePassword();
    void setDatabasePassword();

public slots:
    void killClient();

private slots:
    void readData();
    void displayError(QAbstractSocket::SocketError error);
    void time_limit_reached();

private:
    void sendNodeId();
    void sendCompanyId();
    void sendDatabasePassword();
    void processMessage(const EnrolmentMessage &message);
    void schedule_processing();
    void process_received();

    // Ends a run that got no final reply: the outcome key says "error" and
    // error_text tells why.
    void end_without_reply(const QString &errorText);

    void write_installation(const QString &key, const QVariant &value);
    void write_error_text(const QString &message);

    QTcpSocket *socket;
    bool connected = false;
    bool passwordSetMode = false;
    FrameDecoder decoder;

    ClientConfig config;
    ClientSettings settings;
    ClientLog log;
    QTimer *timeLimit;
    // The same limit, read while a batch of replies is handled: the timer
    // only fires between batches.
    QDeadlineTimer runDeadline;
    Request request = NoRequest;
    // The company's database password for this run; never logged.
    std::optional<QByteArray> companyPassword;
    bool runFinished = false;
    bool processingScheduled = false;
    bool connectionLost = false;
};
