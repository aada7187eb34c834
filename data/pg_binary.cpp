/*
 * Runs statements through libpq on a connection that Qt's driver has opened, and decodes the
 * binary answers into Qt values. native_handle() takes the PGconn out of the QSqlDatabase, small
 * helpers build the parameters, and exec() binds them and wraps the answer in a result, which owns
 * the PGresult. A failed call still yields a result, so callers ask ok() first and error() for the
 * reason.
 */
#include "pg_binary.h"

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QtEndian>
#include <libpq-fe.h>

namespace pg_binary {
namespace {

// Type numbers of the server's built-in types that the workstation's tables use.
enum type_oid : Oid {
    bool_oid = 16,
    bytea_oid = 17,
    int8_oid = 20,
    int2_oid = 21,
    int4_oid = 23,
    date_oid = 1082,
    timestamp_oid = 1114,
};

// The server counts binary dates in days and binary timestamps in microseconds from this day: day
// 366 is 2001-01-01.
const QDate epoch(2000, 1, 1);
const qint64 usecs_per_day = Q_INT64_C(86400000000);

} // namespace

param integer(qint64 value)
{
    return {QByteArray::number(value), false, false};
}

param integer_or_null(qint64 value, bool is_null)
{
    return is_null ? param{QByteArray(), false, true} : integer(value);
}

param text(const QString &value)
{
    return value.isNull() ? param{QByteArray(), false, true} : param{value.toUtf8(), false, false};
}

param bytes(const QByteArray &value)
{
    // Never marked null: an empty array is sent as zero bytes, not as SQL NULL.
    return {value, true, false};
}

param timestamp(const QDateTime &value)
{
    if (!value.isValid())
        return {QByteArray(), false, true};
    // 15:00 local time at UTC+3 goes out as 12:00:00.000Z; the Z is added by hand because the
    // format writes no zone.
    return {QLocale::c().toString(value.toUTC(), QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")).toLatin1() + 'Z', false, false};
}

result::result(pg_result *res, const QString &connection_error) : res_(res), connection_error_(connection_error) {}

result::~result()
{
    if (res_)
        PQclear(res_);
}

result::result(result &&other) noexcept : res_(other.res_), connection_error_(std::move(other.connection_error_))
{
    // Only one object may keep the pointer, or both destructors would clear the same PGresult.
    other.res_ = nullptr;
}

result &result::operator=(result &&other) noexcept
{
    if (this != &other) {
        if (res_)
            PQclear(res_);
        res_ = other.res_;
        connection_error_ = std::move(other.connection_error_);
        other.res_ = nullptr;
    }
    return *this;
}

bool result::ok() const
{
    if (!res_)
        return false;
    const ExecStatusType status = PQresultStatus(res_);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

int result::rows() const
{
    return ok() ? PQntuples(res_) : 0;
}

int result::columns() const
{
    return ok() ? PQnfields(res_) : 0;
}

bool result::is_null(int row, int column) const
{
    // A failed statement reads as NULL everywhere, which keeps the readers below from taking
    // values out of an error result.
    return !ok() || PQgetisnull(res_, row, column);
}

QByteArray result::bytes(int row, int column) const
{
    if (is_null(row, column))
        return QByteArray();
    return QByteArray(PQgetvalue(res_, row, column), PQgetlength(res_, row, column));
}

QByteArray result::raw_bytes(int row, int column) const
{
    if (is_null(row, column))
        return QByteArray();
    return QByteArray::fromRawData(PQgetvalue(res_, row, column), PQgetlength(res_, row, column));
}

void result::append_bytes(int row, int column, QByteArray &out) const
{
    if (!is_null(row, column))
        out.append(PQgetvalue(res_, row, column), PQgetlength(res_, row, column));
}

qint64 result::integer(int row, int column) const
{
    // NULL comes back as 0, like a stored zero; is_null() tells them apart.
    return value(row, column).toLongLong();
}

QVariant result::value(int row, int column) const
{
    if (is_null(row, column))
        return QVariant();
    const uchar *data = reinterpret_cast<const uchar *>(PQgetvalue(res_, row, column));
    const int length = PQgetlength(res_, row, column);
    // Numbers arrive with the high byte first, so 00 00 01 02 is 258. An integer, date or
    // timestamp whose length does not fit its type gives an invalid variant.
    switch (PQftype(res_, column)) {
    case bool_oid:
        return length >= 1 && data[0] != 0;
    case int2_oid:
        return length == 2 ? QVariant(int(qFromBigEndian<qint16>(data))) : QVariant();
    case int4_oid:
        return length == 4 ? QVariant(qFromBigEndian<qint32>(data)) : QVariant();
    case int8_oid:
        return length == 8 ? QVariant(qFromBigEndian<qint64>(data)) : QVariant();
    case date_oid:
        return length == 4 ? QVariant(epoch.addDays(qFromBigEndian<qint32>(data))) : QVariant();
    case timestamp_oid: {
        if (length != 8)
            return QVariant();
        // Wall-clock time as stored, read the way the driver reads it (local time).
        const qint64 usecs = qFromBigEndian<qint64>(data);
        // Division rounds towards zero, so a time before 2000 needs the correction below: -1
        // microsecond gives day 0 and rest -1, which becomes day -1 and rest 86399999999, read as
        // 1999-12-31 23:59:59.999.
        qint64 days = usecs / usecs_per_day;
        qint64 rest = usecs % usecs_per_day;
        if (rest < 0) {
            rest += usecs_per_day;
            --days;
        }
        return QDateTime(epoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest / 1000)));
    }
    case bytea_oid:
        return QByteArray(reinterpret_cast<const char *>(data), length);
    default: // text, enumerations and the other textual types
        return QString::fromUtf8(reinterpret_cast<const char *>(data), length);
    }
}

QSqlError result::error() const
{
    QString message = connection_error_;
    QString code;
    if (res_) {
        message = QString::fromUtf8(PQresultErrorMessage(res_)).trimmed();
        code = QString::fromLatin1(PQresultErrorField(res_, PG_DIAG_SQLSTATE));
    }
    return QSqlError(QStringLiteral("QPSQL: Unable to create query"), message, QSqlError::StatementError, code);
}

pg_conn *native_handle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The cast below is right only for a variant holding a PGconn*, hence the check. The pointer
    // still belongs to the driver; callers must not close it.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(handle.data());
}

result exec(pg_conn *conn, const char *sql, const QVector<param> &params)
{
    if (!conn)
        return result(nullptr, QStringLiteral("нет соединения с сервером"));
    const int n = params.size();
    QVector<const char *> values(n);
    QVector<int> lengths(n);
    QVector<int> formats(n);
    for (int i = 0; i < n; ++i) {
        const param &p = params.at(i);
        // These pointers refer into `params`, which outlives the call; libpq takes a null pointer
        // for SQL NULL.
        values[i] = p.null ? nullptr : p.value.constData();
        lengths[i] = p.value.size();
        formats[i] = p.binary ? 1 : 0;
    }
    // With no types declared, the server infers them from the statement. The final 1 asks for
    // binary columns, which value() relies on.
    PGresult *res = PQexecParams(conn, sql, n, nullptr, values.constData(), lengths.constData(), formats.constData(), 1);
    if (!res)
        return result(nullptr, QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    return result(res);
}

bool answers(pg_conn *conn)
{
    if (!conn || PQstatus(conn) != CONNECTION_OK || PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        return false;
    PGresult *res = PQexec(conn, "");
    const bool ok = res && PQresultStatus(res) == PGRES_EMPTY_QUERY;
    PQclear(res);
    // The status is read again because the probe itself may be what reveals a lost connection.
    return ok && PQstatus(conn) == CONNECTION_OK;
}

bool broken(pg_conn *conn)
{
    return !conn || PQstatus(conn) == CONNECTION_BAD;
}

} // namespace pg_binary
