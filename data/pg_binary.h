#pragma once

// Statements that move picture bytes. Qt's PostgreSQL driver sends and
// receives bytea as escaped text, which costs several times the transfer
// itself for a picture of a few megabytes; these run on the native handle of
// the same connection (and so inside its open transaction) with bytea
// parameters and results in binary form. Every value is still a bound
// parameter.

#include <QByteArray>
#include <QDateTime>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <QVector>

class QSqlDatabase;
struct pg_conn;
struct pg_result;

namespace pg_binary {

// One bound parameter: bytes go in binary form, everything else as the
// server's text form of the value; a null value is SQL NULL.
struct param
{
    QByteArray value;
    bool binary = false;
    bool null = false;
};

param integer(qint64 value);
// NULL when `is_null` holds.
param integer_or_null(qint64 value, bool is_null);
param text(const QString &value);
param bytes(const QByteArray &value);
// Sent as Qt's driver sends a QDateTime (UTC with an explicit zone), so rows
// written here read back the same as rows written through the driver; the
// statement casts the parameter to timestamptz.
param timestamp(const QDateTime &value);

// The result of one statement, with every column in binary form.
class result
{
public:
    result() = default;
    explicit result(pg_result *res, const QString &connection_error = QString());
    ~result();
    result(result &&other) noexcept;
    result &operator=(result &&other) noexcept;
    result(const result &) = delete;
    result &operator=(const result &) = delete;

    bool ok() const;
    int rows() const;
    int columns() const;
    bool is_null(int row, int column) const;
    // A copy of the column's bytes.
    QByteArray bytes(int row, int column) const;
    // The column's bytes without a copy: valid while this result lives.
    QByteArray raw_bytes(int row, int column) const;
    // Appends the column's bytes to `out`.
    void append_bytes(int row, int column, QByteArray &out) const;
    // Integers, texts, booleans, dates and time stamps by the column's type;
    // an invalid variant for NULL.
    QVariant value(int row, int column) const;
    qint64 integer(int row, int column) const;
    // The server's message in the shape of the driver's errors.
    QSqlError error() const;

private:
    pg_result *res_ = nullptr;
    QString connection_error_;
};

// The native handle of an open QPSQL connection; null for anything else.
pg_conn *native_handle(const QSqlDatabase &db);

// Runs one statement with $1.. parameters.
result exec(pg_conn *conn, const char *sql, const QVector<param> &params);

// False when the server no longer answers on this connection (a restarted
// or stopped server closes it); costs one round trip of an empty statement.
bool answers(pg_conn *conn);

// True when the connection is known to be gone, without asking the server.
bool broken(pg_conn *conn);

} // namespace pg_binary
