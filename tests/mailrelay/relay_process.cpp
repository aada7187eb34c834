/*
 * Runs the relay as a child process and lets a test follow its console. The read handler set up in
 * the constructor cuts standard output into lines and stamps them with the clock that start_only
 * starts. wait_for_line searches those lines while it keeps the event loop turning, and start uses
 * it to learn that the relay listens. send_order needs the port that start_only has settled, so
 * the relay is started first.
 */
#include "relay_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// start_only gives this to the relay and order_json puts it into orders by default, so the two
// sides agree unless a caller passes another.
const QByteArray RelayProcess::token = "7b1f0c2e9a4d4c1f8e3a5b6c7d8e9f00";

RelayProcess::RelayProcess()
{
    connect(&process_, &QProcess::readyReadStandardOutput, this, [this] {
        partial_ += process_.readAllStandardOutput();
        int end;
        // A read can end in the middle of a line; the rest stays in partial_ until its line feed
        // arrives.
        while ((end = partial_.indexOf('\n')) >= 0) {
            lines_.append(QString::fromUtf8(partial_.left(end)));
            times_.append(clock_.elapsed());
            partial_.remove(0, end + 1);
        }
    });
}

RelayProcess::~RelayProcess()
{
    // process_ is declared first and so destroyed after the lists the read handler fills. Ending
    // the child here lets late output arrive while they still exist.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

quint16 RelayProcess::free_port()
{
    // Port 0 lets the system choose. The probe closes on return, which frees the port for the
    // relay.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool RelayProcess::start_only()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (port_ == 0)
        port_ = free_port();
    env.insert(QStringLiteral("SENDRIK_PORT"), QString::number(port_));
    env.insert(QStringLiteral("SENDRIK_TOKEN"), QString::fromLatin1(token));
    // Applied after the port and token, so a test can replace or remove those too.
    for (const auto& kv : extra_) {
        if (kv.second.isEmpty())
            env.remove(kv.first);
        else
            env.insert(kv.first, kv.second);
    }
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setReadChannel(QProcess::StandardOutput);
    if (!working_dir_.isEmpty())
        process_.setWorkingDirectory(working_dir_);
    clock_.start();
    process_.start(QDir(qEnvironmentVariable("ORVANTA_BIN_DIR")).filePath(QStringLiteral("sendrik")), QStringList());
    return process_.waitForStarted(10000);
}

bool RelayProcess::start(QString* error)
{
    if (!start_only()) {
        *error = QStringLiteral("sendrik did not start: %1").arg(process_.errorString());
        return false;
    }
    if (wait_for_line(QStringLiteral("^sendrik: приём заказов"), 20000) < 0) {
        *error = QStringLiteral("sendrik does not listen; console:\n%1\n%2")
                     .arg(output(), QString::fromUtf8(process_.readAllStandardError()));
        return false;
    }
    return true;
}

int RelayProcess::wait_for_line(const QRegularExpression& pattern, int timeout_ms, int from)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        for (int i = from; i < lines_.size(); ++i)
            if (pattern.match(lines_.at(i)).hasMatch())
                return i;
        // Checked after the search, so a line already collected is found even with a timeout of 0.
        if (waited.elapsed() > timeout_ms)
            return -1;
        QTest::qWait(10);
    }
}

bool RelayProcess::send_order(const QByteArray& bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port_);
    if (!socket.waitForConnected(5000))
        return false;
    if (!bytes.isEmpty()) {
        socket.write(bytes);
        while (socket.bytesToWrite() > 0)
            if (!socket.waitForBytesWritten(10000))
                return false;
    }
    // Closing the connection marks the end of the order. A true result says that the bytes were
    // sent, not that the relay accepted them.
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(10000);
    return true;
}

QByteArray RelayProcess::order_json(const QString& from, const QString& to, const QString& server, qint64 port,
                                    const QString& password, const QStringList& files, const QByteArray& order_token)
{
    QJsonObject o;
    o.insert(QStringLiteral("from"), from);
    o.insert(QStringLiteral("to"), to);
    o.insert(QStringLiteral("server"), server);
    o.insert(QStringLiteral("port"), static_cast<double>(port));
    o.insert(QStringLiteral("password"), password);
    o.insert(QStringLiteral("files"), QJsonArray::fromStringList(files));
    o.insert(QStringLiteral("token"), QString::fromLatin1(order_token));
    return QJsonDocument(o).toJson(QJsonDocument::Indented) + "\n";
}
