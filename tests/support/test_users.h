#pragma once

// Users for tests that log somebody in: "Тест Тестов" (or another surname)
// with the given key and role (0 administrator, 1 head doctor, 2 doctor).

#include "doctor_info.h"

#include <QString>

namespace test_users {

inline doctor_info user(int id, int src, int role, const QString &surname = QStringLiteral("Тестов"))
{
    doctor_info info;
    info.name = QStringLiteral("Тест");
    info.surname = surname;
    info.id = id;
    info.src = src;
    info.role = role;
    return info;
}

} // namespace test_users
