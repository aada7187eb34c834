#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The real sendrik program, started from ORVANTA_BIN_DIR on a free port, with
// its console lines collected as they arrive (each with the time it came).
class RelayProcess : public QObject
{
    Q_OBJECT
public:
    static const QByteArray token;

    RelayProcess();
    ~RelayProcess() override;

    // Variables added to (or, with an empty value, removed from) the relay's
    // environment before start.
    void set_env(const QString& name, const QString& value) { extra_.append({name, value}); }
    void set_working_directory(const QString& dir) { working_dir_ = dir; }
    void set_port(quint16 port) { port_ = port; }

    // Starts the relay and waits until it listens.
    bool start(QString* error);
    bool start_only(); // without waiting for the listening line
    quint16 port() const { return port_; }
    QProcess& process() { return process_; }

    const QStringList& lines() const { return lines_; }
    qint64 line_time(int index) const { return times_.value(index); }
    qint64 elapsed() const { return clock_.elapsed(); }
    // Index of the first line at or after `from` that matches, waiting up to
    // `timeout_ms` while the event loop runs; -1 when none came.
    int wait_for_line(const QRegularExpression& pattern, int timeout_ms, int from = 0);
    int wait_for_line(const QString& pattern, int timeout_ms, int from = 0)
    {
        return wait_for_line(QRegularExpression(pattern), timeout_ms, from);
    }
    QString output() const { return lines_.join(QLatin1Char('\n')); }

    // Writes one order on a fresh connection and ends it, as the workstation
    // does.
    bool send_order(const QByteArray& bytes);

    // An order in the workstation's form, with the relay's token.
    static QByteArray order_json(const QString& from, const QString& to, const QString& server, qint64 port,
                                 const QString& password, const QStringList& files,
                                 const QByteArray& order_token = token);

    static quint16 free_port();

private:
    QProcess process_;
    QList<QPair<QString, QString>> extra_;
    QString working_dir_;
    quint16 port_ = 0;
    QStringList lines_;
    QList<qint64> times_;
    QByteArray partial_;
    QElapsedTimer clock_;
};
