#include "post_client.h"

#include "connection_check.h"
#include "data_folder.h"
#include "globals.h"
#include "lifeline.h"
#include "process_launcher.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// The relay one program runs at a time; a later client ends it before
// starting its own.
qint64 running_relay_pid = 0;
// The running relay's lifeline: when the program ends in any way the relay
// stops.
Lifeline running_relay_lifeline;

// Whether some program already listens on the relay's loopback port.
bool port_taken(quint16 port)
{
    QTcpServer probe;
    return !probe.listen(QHostAddress(QHostAddress::LocalHost), port) &&
           probe.serverError() == QAbstractSocket::AddressInUseError;
}

QByteArray fresh_token()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

const int write_wait_ms = 2000;

} // namespace

post_client::post_client(QObject *parent, quint16 relay_port) : QObject(parent), port(relay_port)
{
    killSendrik();
    start_relay();
}

post_client::~post_client()
{
    if (pid != 0 && pid == running_relay_pid)
        killSendrik();
}

QString post_client::relay_program()
{
    return orvanta::program_file(QStringLiteral("sendrik"));
}

void post_client::killSendrik()
{
    if (running_relay_pid == 0)
        return;
    ProcessLauncher::instance().end(running_relay_pid);
    running_relay_pid = 0;
    running_relay_lifeline.release();
}

void post_client::start_relay()
{
    // The port held by a program this one did not start (a relay of another
    // run, or anything else): orders sent there would not be ours to trust,
    // and the password in them must not go to it. Mail is then refused.
    port_held_by_stranger = port_taken(port);
    if (port_held_by_stranger) {
        qWarning("post_client: port %u is held by a program this workstation did not start; mail is not sent",
                 unsigned(port));
        relay_reachable = false;
        return;
    }

    token = fresh_token();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SENDRIK_TOKEN"), QString::fromLatin1(token));
    environment.insert(QStringLiteral("SENDRIK_PORT"), QString::number(port));
    if (!running_relay_lifeline.prepare(&environment, QStringLiteral("SENDRIK_LIFELINE_FD")))
        qWarning("post_client: no lifeline for the mail relay; it runs until it is ended");
    // A failed start is not reported here: the next send finds no relay.
    pid = ProcessLauncher::instance().start_detached(relay_program(), QStringList(), data_folder_path, environment);
    running_relay_pid = pid;
    running_relay_lifeline.started();
}

QByteArray post_client::mail_order(const QStringList &images, const QString &to, const QString &from,
                                   const QString &serv, const QString &port, const QString &pass,
                                   const QByteArray &token)
{
    QJsonObject order;
    order.insert(QStringLiteral("from"), from);
    order.insert(QStringLiteral("to"), to);
    order.insert(QStringLiteral("server"), serv);
    order.insert(QStringLiteral("port"), port.trimmed().toInt()); // no number gives 0
    order.insert(QStringLiteral("password"), pass);
    order.insert(QStringLiteral("files"), QJsonArray::fromStringList(images));
    order.insert(QStringLiteral("token"), QString::fromLatin1(token));
    return QJsonDocument(order).toJson(QJsonDocument::Indented) + '\n';
}

bool post_client::sendEmail(QStringList images, QString to, QString from, QString serv, QString port, QString pass)
{
    if (port_held_by_stranger) {
        relay_reachable = false;
        return false;
    }
    // Sockets of earlier sends go once they have handed over their order.
    socket = new QTcpSocket(this);
    QTcpSocket *const link = socket;
    check_connected(connect(link, &QTcpSocket::disconnected, link, &QObject::deleteLater), Q_FUNC_INFO);
    link->connectToHost(QHostAddress(QHostAddress::LocalHost), this->port, QIODevice::ReadWrite);
    relay_reachable = link->waitForConnected(connect_wait_ms);
    if (!relay_reachable || link->state() != QAbstractSocket::ConnectedState) {
        delete link;
        return false;
    }

    link->write(mail_order(images, to, from, serv, port, pass, token));
    // The relay reads until the connection ends: hand over every byte, then
    // end it, which completes the order.
    while (link->bytesToWrite() > 0)
        if (!link->waitForBytesWritten(write_wait_ms)) {
            link->abort();
            delete link;
            return false;
        }
    link->disconnectFromHost();
    return true;
}
