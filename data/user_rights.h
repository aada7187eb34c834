#pragma once

#include "doctor_info.h"

#include <QString>
#include <QVariantList>

// Who may do what with the rows of the users table. The users dialog offers
// its actions by these rules and the data layer checks every user write
// against them again, so both always agree.

// The key of a users row and of the user who created it.
struct user_row_key
{
    qlonglong id = -1;
    int src = -1;
    qlonglong id_master = -1;
    int src_master = -1;
};

// The key of a row of the doctors table in column order (id 0, src 1,
// id_master 11, src_master 12); -1 for what the row lacks.
user_row_key user_row_key_of(const QVariantList &doctor_row);

// The built-in administrator of the seed data: id 0 on station 0. A user of
// another station may carry id 0 too, so the id alone never decides.
bool is_builtin_administrator(const doctor_info &user);
bool is_builtin_administrator(qlonglong id, int src);

// Station 0 marks the built-in rows of the seed data.
bool is_builtin_row(const user_row_key &row);

// The row is the user's own.
bool is_own_row(const doctor_info &user, const user_row_key &row);

// The user created the row.
bool is_created_by(const doctor_info &user, const user_row_key &row);

// Open (and save) a row: one's own row always, a built-in one then only to
// change its password; another row when it is not built-in and the user is
// the built-in administrator or created it.
bool may_open_user(const doctor_info &user, const user_row_key &row);

// Only the password of the row may change: the user's own built-in row.
bool may_change_only_password(const doctor_info &user, const user_row_key &row);

// Delete a row: never a built-in row nor one's own; the built-in
// administrator any other, everyone else the rows they created.
bool may_delete_user(const doctor_info &user, const user_row_key &row);

// Add users: anybody logged in who is not a doctor (role 2).
bool may_add_users(const doctor_info &user);

// The role word (of the doctors table) that the user may give a new user:
// an administrator "doctor" and "head doctor", anyone else "doctor" only.
bool may_grant_role(const doctor_info &user, const QString &role_word);

// Change or delete gallery rows (pictures, recordings): the administrator
// every row; anyone else their own rows and those of the users they
// created, never a built-in one. The data layer's deletion states the rest.
bool may_change_every_record(const doctor_info &user);
