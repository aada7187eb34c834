/*
 * Answers permission questions by comparing a logged-in user with the key of a users row. Small
 * predicates for ownership, creation and built-in rows are combined into the rules for opening,
 * deleting, adding and granting. The functions keep no state and change nothing, so callers can
 * ask in any order.
 */
#include "user_rights.h"

namespace {

const int role_administrator = 0;
const int role_doctor = 2;

} // namespace

user_row_key user_row_key_of(const QVariantList &doctor_row)
{
    user_row_key key;
    // Index 12 is the highest one read. A shorter row yields the key with all four values at -1,
    // not a partly filled one.
    if (doctor_row.size() < 13)
        return key;
    key.id = doctor_row.at(0).toLongLong();
    key.src = doctor_row.at(1).toInt();
    key.id_master = doctor_row.at(11).toLongLong();
    key.src_master = doctor_row.at(12).toInt();
    return key;
}

bool is_builtin_administrator(qlonglong id, int src)
{
    return id == 0 && src == 0;
}

bool is_builtin_administrator(const doctor_info &user)
{
    return is_builtin_administrator(user.id, user.src);
}

bool is_builtin_row(const user_row_key &row)
{
    return row.src == 0;
}

bool is_own_row(const doctor_info &user, const user_row_key &row)
{
    // With the is_nobody test, a missing user owns no row, whatever numbers its key holds.
    return !user.is_nobody() && row.id == user.id && row.src == user.src;
}

bool is_created_by(const doctor_info &user, const user_row_key &row)
{
    return !user.is_nobody() && row.id_master == user.id && row.src_master == user.src;
}

bool may_open_user(const doctor_info &user, const user_row_key &row)
{
    if (user.is_nobody())
        return false;
    // Must come before the built-in test, or the built-in administrator could not open row 0/0,
    // which is its own.
    if (is_own_row(user, row))
        return true;
    // Holds for the built-in administrator too: row id 5, src 0 stays closed to it.
    if (is_builtin_row(row))
        return false;
    return is_builtin_administrator(user) || is_created_by(user, row);
}

bool may_change_only_password(const doctor_info &user, const user_row_key &row)
{
    return is_own_row(user, row) && is_builtin_row(row);
}

bool may_delete_user(const doctor_info &user, const user_row_key &row)
{
    // These refusals outrank creation, so a row that names itself as its creator still cannot be
    // deleted by its own user.
    if (user.is_nobody() || is_builtin_row(row) || is_own_row(user, row))
        return false;
    return is_builtin_administrator(user) || is_created_by(user, row);
}

bool may_add_users(const doctor_info &user)
{
    return !user.is_nobody() && user.role != role_doctor;
}

bool may_grant_role(const doctor_info &user, const QString &role_word)
{
    if (role_word == QLatin1String("doctor"))
        return may_add_users(user);
    // Needs role 0 on top of the right to add users; a user with role 1 may grant "doctor" but not
    // this. Other words, "administrator" among them, are refused to everyone.
    if (role_word == QLatin1String("head doctor"))
        return may_add_users(user) && user.role == role_administrator;
    return false;
}

bool may_change_every_record(const doctor_info &user)
{
    // Goes by the role, not by the 0/0 key, so administrators other than the built-in one qualify.
    return !user.is_nobody() && user.role == role_administrator;
}
