#pragma once

#include "doctor_info.h"

#include <QString>

// A user for a test to sign in as: only the keys, the role and a name.
inline doctor_info test_user(int id, int src, int role, const QString &surname = QStringLiteral("Тестов"))
{
    doctor_info info;
    info.name = QStringLiteral("Тест");
    info.surname = surname;
    info.id = id;
    info.src = src;
    info.role = role;
    return info;
}
