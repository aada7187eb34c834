// Window-wide keys and voice: the arrow shortcuts, whose meaning follows the
// page, the published shortcut table and the voice on/off switch.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "add_act.h"
#include "page_manager.h"
#include "settings_menu.h"
#include "slider_camera.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QShortcut>

namespace {

QShortcut *window_shortcut(const QKeySequence &key, QWidget *window)
{
    auto *shortcut = new QShortcut(key, window);
    shortcut->setContext(Qt::WindowShortcut);
    return shortcut;
}

} // namespace

void MainWindow::create_shortcuts()
{
    escape_shortcut = window_shortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape_shortcut, &QShortcut::activated, this, &MainWindow::exit_fullscreen);
    right_shortcut = window_shortcut(QKeySequence(Qt::Key_Right), this);
    left_shortcut = window_shortcut(QKeySequence(Qt::Key_Left), this);
    up_shortcut = window_shortcut(QKeySequence(Qt::Key_Up), this);
    down_shortcut = window_shortcut(QKeySequence(Qt::Key_Down), this);
    // Right and Left start with both meanings; the first page change keeps
    // the one of its page.
    connect(right_shortcut, &QShortcut::activated, this, &MainWindow::fullscreen_galleryImage_next);
    connect(left_shortcut, &QShortcut::activated, this, &MainWindow::fullscreen_galleryImage_previous);
    connect(right_shortcut, &QShortcut::activated, this, &MainWindow::on_buttonCameraMoveRight_clicked);
    connect(left_shortcut, &QShortcut::activated, this, &MainWindow::on_buttonCameraMoveLeft_clicked);
    connect(up_shortcut, &QShortcut::activated, this, &MainWindow::on_buttonCameraMoveUp_clicked);
    connect(down_shortcut, &QShortcut::activated, this, &MainWindow::on_buttonCameraMoveDown_clicked);
}

void MainWindow::route_arrow_shortcuts(int page)
{
    if (!right_shortcut)
        return;
    const auto camera_moves = {std::pair{right_shortcut, &MainWindow::on_buttonCameraMoveRight_clicked},
                               std::pair{left_shortcut, &MainWindow::on_buttonCameraMoveLeft_clicked},
                               std::pair{up_shortcut, &MainWindow::on_buttonCameraMoveUp_clicked},
                               std::pair{down_shortcut, &MainWindow::on_buttonCameraMoveDown_clicked}};
    if (page == 0) {
        disconnect(right_shortcut, &QShortcut::activated, this, &MainWindow::fullscreen_galleryImage_next);
        disconnect(left_shortcut, &QShortcut::activated, this, &MainWindow::fullscreen_galleryImage_previous);
        for (const auto &move : camera_moves)
            connect(move.first, &QShortcut::activated, this, move.second, Qt::UniqueConnection);
        return;
    }
    connect(right_shortcut, &QShortcut::activated, this, &MainWindow::fullscreen_galleryImage_next,
            Qt::UniqueConnection);
    connect(left_shortcut, &QShortcut::activated, this, &MainWindow::fullscreen_galleryImage_previous,
            Qt::UniqueConnection);
    for (const auto &move : camera_moves)
        disconnect(move.first, &QShortcut::activated, this, move.second);
}

void MainWindow::update_key_combinations(key_combinations *new_key_combinations)
{
    // The table belongs to the shortcut dialog and lives as long as it; the
    // window's own groups bind from it once the hot-key dispatch is in place.
    key_table = new_key_combinations;
    if (act_dialog && new_key_combinations)
        act_dialog->check_act_hotkeys(new_key_combinations);
}

void MainWindow::handleVoiceCommand(QAction *command)
{
    if (voice_control_on && command)
        command->trigger();
}

void MainWindow::on_buttonVoiceControl_clicked()
{
    // The switch keeps its own state; the button, the panel's box and the
    // menu entry only show it.
    voice_control_on = !voice_control_on;
    ui->buttonVoiceControl->setChecked(voice_control_on);
    if (settings_menu_)
        settings_menu_->voice_enabled_action()->setChecked(voice_control_on);
    if (camera_panel_) {
        QCheckBox *box = camera_panel_->get_checkBoxVoiceComandsOnOff();
        const QSignalBlocker quiet(box);
        box->setChecked(voice_control_on);
    }
    if (voice_control_on)
        refresh_audiodevices_list();
}

void MainWindow::refresh_audiodevices_list()
{
    if (!settings_menu_)
        return;
    // A new exclusive group of the microphone entries. The recogniser's
    // device list fills it once the voice server can list devices; until
    // then no microphone is found.
    if (camera_panel_)
        camera_panel_->get_comboBoxMicrophones()->clear();
    QMenu *menu = settings_menu_->microphone_menu();
    delete microphone_group;
    microphone_group = new QActionGroup(menu);
    microphone_group->setExclusive(true);
    menu->clear();
    QAction *none = menu->addAction(QStringLiteral("Не обнаружено"));
    none->setData(-1);
}

void MainWindow::on_buttonHold_timer_tick()
{
    // Press-and-hold repeats the held zoom or move button's step, a little
    // larger each time; the held step is set by the buttons' press handlers.
    hold_step += 25;
    const int page = pages->currentPage();
    if (page >= 2 && page <= 4)
        step_held_panes(page);
}
