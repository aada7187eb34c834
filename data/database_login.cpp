// Login check: the login dialog sends the login and the password digest; the
// worker answers with the user's record, or an empty one when nothing matches.

#include "database.h"

#include "globals.h"

#include <QSqlError>
#include <QSqlQuery>

// Looks up one row of doctors whose login and password both equal the bound values, and emits it
// as a doctor_info. No match is still a completed request: the record from nobody() is emitted and
// the return value is true. False means the connection was refused or the query failed, and then
// user_verified is not emitted here.
bool database::on_verify_user(QString login, QString password)
{
    if (!require_connection())
        return false;

    QSqlQuery query(working_connection());
    const bool prepared = query.prepare(QStringLiteral("SELECT id, src, name, surname, second_name, institution, role "
                                                       "FROM doctors WHERE login = :login AND password = :password"));
    query.bindValue(QStringLiteral(":login"), login);
    query.bindValue(QStringLiteral(":password"), password);
    if (!exec_prepared(query, prepared)) {
        report_query_failure(QStringLiteral("Не удалось извлечь данные о пользователях : "), query.lastError());
        return false;
    }

    doctor_info answer = doctor_info::nobody();
    // The query does not select this flag, so it is carried over from the current user, match or
    // no match.
    answer.registered = current_user.get().registered;
    if (query.next()) {
        answer.id = query.value(0).toInt();
        answer.src = query.value(1).toInt();
        answer.name = query.value(2).toString();
        answer.surname = query.value(3).toString();
        answer.second_name = query.value(4).toString();
        answer.institution = query.value(5).toString();
        const QString role = query.value(6).toString();
        // Any text other than these two, NULL included, ends as 2.
        if (role == QLatin1String("administrator"))
            answer.role = 0;
        else if (role == QLatin1String("head doctor"))
            answer.role = 1;
        else
            answer.role = 2;
    }
    emit user_verified(answer);
    return true;
}
