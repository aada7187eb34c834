#pragma once

#include "globals.h"
#include "ini_file.h"
#include "protection.h"
#include "test_pg.h"

#include <QFile>

// Points this test's data folder at the suite's cluster with empty databases
// and an administrator whose initial password the test knows.
namespace pg_window_setup {

inline const QString admin_password = QStringLiteral("Adm1n-пароль");

inline void prepare_installation()
{
    test_pg::drop_databases({QStringLiteral("Corvessa Orvanta"), QStringLiteral("Corvessa atlas")});
    QFile::remove(settings_file_path());
    QFile::remove(menu_settings_file_path());
    test_pg::write_installation_settings();
    set_settings_value(QStringLiteral("hostname"), test_pg::host(), QStringLiteral("Main"));
    orvanta::write_protected_setting(settings_file_path(), QStringLiteral("Installation"),
                                     QStringLiteral("admin_initial_password"), admin_password.toUtf8());
}

// Menu settings a test starts from: no update check (it would ask the
// network), a normal window.
inline void write_menu(bool auto_login)
{
    orvanta::IniFile menu(menu_settings_file_path());
    menu.setValue(QStringLiteral("Other_settings/update_enabled"), false);
    menu.setValue(QStringLiteral("Other_settings/Full_screen_mode"), false);
    menu.setValue(QStringLiteral("Other_settings/auto_login"), auto_login);
}

} // namespace pg_window_setup
