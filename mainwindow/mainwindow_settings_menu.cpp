// The settings button's menu: the entries the window answers itself and
// the about dialog (the atlas choice is the atlas page's).

#include "mainwindow.h"

#include "atlas_names.h"
#include "ui_mainwindow.h"

#include "about_program.h"
#include "action_combo_box_widget.h"
#include "connection_check.h"
#include "database_settings.h"
#include "globals.h"
#include "keyboard_settings.h"
#include "mail_settings.h"
#include "settings_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QMenu>
#include <QSettings>

// Creates the menu and joins its entries to their slots. The users and shortcut dialogs must
// already exist, as they are receivers here. All entries are joined through triggered, which only
// a user's choice emits, so code may set ticks with setChecked() without starting these slots.
void MainWindow::build_settings_menu()
{
    settings_menu_ = new SettingsMenu(this, language_chooser);
    settings_menu_->setParent(this);
    SettingsMenu *menu = settings_menu_;

    bool ok = true;
    ok &= bool(connect(menu->database_settings_action(), &QAction::triggered, users_dialog_,
                       &database_settings::prepare_form));
    ok &= bool(connect(menu->keyboard_settings_action(), &QAction::triggered, shortcut_dialog_,
                       &keyboard_settings::exec));
    // The camera entries and the head's port list are the camera page's
    // (create_camera_page()).

    ok &= bool(connect(menu->format_jpg_action(), &QAction::triggered, this, &MainWindow::on_action_formatJPG_triggered));
    ok &= bool(connect(menu->format_bmp_action(), &QAction::triggered, this, &MainWindow::on_action_formatBMP_triggered));
    ok &= bool(connect(menu->save_disk_action(), &QAction::triggered, this, &MainWindow::on_action_saveDisk_triggered));
    ok &= bool(connect(menu->save_datetime_action(), &QAction::triggered, this,
                       &MainWindow::on_action_saveDatetime_triggered));
    ok &= bool(connect(menu->updates_auto_check_action(), &QAction::triggered, this,
                       &MainWindow::on_action_updatesAutoCheck_triggered));
    ok &= bool(connect(menu->voice_enabled_action(), &QAction::triggered, this,
                       &MainWindow::toggle_voice_control));
    ok &= bool(connect(menu->refresh_devices_action(), &QAction::triggered, this,
                       &MainWindow::refresh_audiodevices_list));
    ok &= bool(connect(menu->email_action(), &QAction::triggered, this, &MainWindow::on_action_Emailtriggered));
    check_connected(ok, Q_FUNC_INFO);

    // The button does not take ownership of the menu, so settings_menu_ has to live as long as the
    // button can open it.
    ui->buttonSettings->setMenu(menu->menu());
    // The widget takes ownership of the effect in setGraphicsEffect(). With no offset, the blur
    // spreads evenly on all sides.
    auto *shadow = new QGraphicsDropShadowEffect(ui->widgetSettings);
    shadow->setBlurRadius(5);
    shadow->setOffset(0, 0);
    ui->widgetSettings->setGraphicsEffect(shadow);
}

void MainWindow::on_action_Emailtriggered()
{
    // The dialog has no parent and show() returns at once, so it deletes itself when closed;
    // without that attribute each opening would leave one behind.
    auto *dialog = new mailSettings;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void MainWindow::on_action_saveDisk_triggered(bool checked)
{
    save_to_disk_enabled = checked;
}

void MainWindow::on_action_saveDatetime_triggered(bool checked)
{
    embed_date_time_enabled = checked;
}

// Both ticks are written outright, so choosing the current format again leaves it ticked instead
// of clearing it. The 0 here and the 1 for BMP are what load_menu_settings() turns back into
// ticks.
void MainWindow::on_action_formatJPG_triggered()
{
    settings_menu_->format_jpg_action()->setChecked(true);
    settings_menu_->format_bmp_action()->setChecked(false);
    current_image_format = 0;
}

void MainWindow::on_action_formatBMP_triggered()
{
    settings_menu_->format_jpg_action()->setChecked(false);
    settings_menu_->format_bmp_action()->setChecked(true);
    current_image_format = 1;
}

void MainWindow::open_settings_menu()
{
    ui->buttonSettings->setIcon(QIcon(QStringLiteral(":icons/icons/buttons/settings-blue.png")));
    // showMenu() returns only after the menu has closed, so the blue icon stays for as long as it
    // is open and the gray one follows.
    ui->buttonSettings->showMenu();
    ui->buttonSettings->setIcon(QIcon(QStringLiteral(":icons/icons/buttons/settings-gray.png")));
}

void MainWindow::settings_button_up()
{
    ui->buttonSettings->setIcon(QIcon(QStringLiteral(":icons/icons/buttons/settings-gray.png")));
}

void MainWindow::show_about_program()
{
    about_dialog_->exec();
}

void MainWindow::on_action_updatesAutoCheck_triggered()
{
    // The member is flipped and the tick then follows it, so the two agree even if they differed
    // before: from false, update_enabled becomes true and the entry is ticked.
    update_enabled = !update_enabled;
    settings_menu_->updates_auto_check_action()->setChecked(update_enabled);
}

void MainWindow::on_auto_update_value_changed(bool value)
{
    if (value == update_enabled)
        return;
    update_enabled = value;
    // The value can arrive before build_settings_menu() has run; then only the member is set.
    if (settings_menu_)
        settings_menu_->updates_auto_check_action()->setChecked(value);
}
