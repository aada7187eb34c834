// Window-wide keys and voice: the arrow shortcuts, whose meaning follows the
// page, the published shortcut table and the voice on/off switch.

#include "mainwindow.h"

#include "camera_page.h"
#include "ui_mainwindow.h"

#include "add_act.h"
#include "authorization.h"
#include "connection_check.h"
#include "page_manager.h"
#include "photo_page.h"
#include "settings_menu.h"
#include "slider_camera.h"

#include "menu_settings.h"
#include "message_presenter.h"
#include "pedal_programmer.h"
#include "speech_server.h"
#include "voice_grammar.h"

#include <QApplication>
#include <QThreadPool>
#include <QRunnable>
#include <QPointer>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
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
    connect(right_shortcut, &QShortcut::activated, photo_page_, &PhotoPage::fullscreen_galleryImage_next);
    connect(left_shortcut, &QShortcut::activated, photo_page_, &PhotoPage::fullscreen_galleryImage_previous);
    connect(right_shortcut, &QShortcut::activated, camera_page_, &CameraPage::on_buttonCameraMoveRight_clicked);
    connect(left_shortcut, &QShortcut::activated, camera_page_, &CameraPage::on_buttonCameraMoveLeft_clicked);
    connect(up_shortcut, &QShortcut::activated, camera_page_, &CameraPage::on_buttonCameraMoveUp_clicked);
    connect(down_shortcut, &QShortcut::activated, camera_page_, &CameraPage::on_buttonCameraMoveDown_clicked);
    // The arrows move the camera's crop only on the camera page, also before
    // the first page change.
    if (pages)
        route_arrow_shortcuts(pages->currentPage());
}

void MainWindow::route_arrow_shortcuts(int page)
{
    if (!right_shortcut)
        return;
    const auto camera_moves = {std::pair{right_shortcut, &CameraPage::on_buttonCameraMoveRight_clicked},
                               std::pair{left_shortcut, &CameraPage::on_buttonCameraMoveLeft_clicked},
                               std::pair{up_shortcut, &CameraPage::on_buttonCameraMoveUp_clicked},
                               std::pair{down_shortcut, &CameraPage::on_buttonCameraMoveDown_clicked}};
    if (page == 0) {
        disconnect(right_shortcut, &QShortcut::activated, photo_page_, &PhotoPage::fullscreen_galleryImage_next);
        disconnect(left_shortcut, &QShortcut::activated, photo_page_, &PhotoPage::fullscreen_galleryImage_previous);
        for (const auto &move : camera_moves)
            connect(move.first, &QShortcut::activated, camera_page_, move.second, Qt::UniqueConnection);
        return;
    }
    connect(right_shortcut, &QShortcut::activated, photo_page_, &PhotoPage::fullscreen_galleryImage_next,
            Qt::UniqueConnection);
    connect(left_shortcut, &QShortcut::activated, photo_page_, &PhotoPage::fullscreen_galleryImage_previous,
            Qt::UniqueConnection);
    for (const auto &move : camera_moves)
        disconnect(move.first, &QShortcut::activated, camera_page_, move.second);
}

void MainWindow::create_navigation_shortcuts()
{
    if (!fixed_shortcuts.isEmpty())
        return;
    const auto photo_action = [this](KeyDispatch::Action action) {
        return [this, action] { key_dispatch.run(action); };
    };
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence(Qt::SHIFT + Qt::Key_Right), photo_action(KeyDispatch::Action::move_to_next_serie_img)},
        {QKeySequence(Qt::SHIFT + Qt::Key_Left), photo_action(KeyDispatch::Action::move_to_prev_serie_img)},
        {QKeySequence(Qt::CTRL + Qt::Key_Up), [this] { dispatch_key(KeyDispatch::move_up); }},
        {QKeySequence(Qt::CTRL + Qt::Key_Down), [this] { dispatch_key(KeyDispatch::move_down); }},
        {QKeySequence(Qt::CTRL + Qt::Key_Left), [this] { dispatch_key(KeyDispatch::move_left); }},
        {QKeySequence(Qt::CTRL + Qt::Key_Right), [this] { dispatch_key(KeyDispatch::move_right); }},
    };
    for (const auto &key : keys) {
        QShortcut *shortcut = window_shortcut(key.first, this);
        check_connected(connect(shortcut, &QShortcut::activated, this, key.second), Q_FUNC_INFO);
        fixed_shortcuts.append(shortcut);
    }
}

void MainWindow::update_key_combinations(key_combinations *new_key_combinations)
{
    // The table belongs to the shortcut dialog; it is read here, during the
    // emission, and only copies are kept.
    key_table = new_key_combinations;
    if (!new_key_combinations)
        return;
    create_navigation_shortcuts();
    const QString study = QCoreApplication::translate("keyboard_settings", "Окно \"Исследование\"");
    const QString common = QCoreApplication::translate("keyboard_settings", "Общее");
    const QString main_window = QCoreApplication::translate("keyboard_settings", "Главное окно");
    const QString camera_group = QCoreApplication::translate("keyboard_settings", "Камера");
    const QString photo = QCoreApplication::translate("keyboard_settings", "Фото");
    for (int i = 0; i < key_combinations_count; ++i) {
        const key_combinations combination = new_key_combinations[i];
        if (combination.category == study)
            continue;
        if (combination.category == common) {
            check_common_hotkeys(combination);
        } else if (combination.category == main_window) {
            check_main_window_hotkeys(combination);
        } else if (combination.category == camera_group) {
            camera_page_->check_camera_hotkeys(
                combination, [this](const key_combinations &bound, const std::function<void()> &target,
                                    const std::function<void()> &spoken_target) {
                    bind_command(bound, target, spoken_target);
                });
            // The foot switch's pedal 2 takes the snapshot shortcut.
            if (combination.ini_key == QLatin1String("snap_kc"))
                program_pedal(combination.sequence);
        } else if (combination.category == photo && photo_page_) {
            photo_page_->check_photo_hotkeys(combination);
        }
    }
    // The recogniser reads the new phrases when it starts, if it is to run.
    restart_recognizer();
    if (act_dialog)
        act_dialog->check_act_hotkeys(new_key_combinations);
}

void MainWindow::bind_command(const key_combinations &combination, const std::function<void()> &target,
                              const std::function<void()> &spoken_target)
{
    if (spoken_target && voice_server) {
        auto *action = new QAction(combination.voice_command);
        check_connected(connect(action, &QAction::triggered, this, spoken_target), Q_FUNC_INFO);
        voice_actions.append(action);
        newest_voice_actions.insert(combination.ini_key, action);
        // The server rewrites the grammar files for each phrase: in the
        // voice thread, after the shortcut dialog's own list, and before a
        // restart queued behind it reads them.
        SpeechServer *server = voice_server;
        const QString key = combination.ini_key;
        const auto register_phrase = [server, key, action] {
            voice_grammar::wait_for_writes();
            server->setAction(key, action);
        };
        if (voice_thread_ && voice_thread_->isRunning())
            QMetaObject::invokeMethod(server, register_phrase, Qt::QueuedConnection);
        else
            register_phrase();
    }
    const QKeySequence keys(combination.sequence, QKeySequence::PortableText);
    if (QShortcut *existing = command_shortcuts.value(combination.ini_key)) {
        existing->setKey(keys);
        return;
    }
    QShortcut *shortcut = window_shortcut(keys, this);
    // Each press of the snapshot key makes a picture: a held key, not one
    // per repeat.
    if (combination.ini_key == QLatin1String("snap_kc"))
        shortcut->setAutoRepeat(false);
    check_connected(connect(shortcut, &QShortcut::activated, this, target), Q_FUNC_INFO);
    command_shortcuts.insert(combination.ini_key, shortcut);
}

void MainWindow::check_common_hotkeys(key_combinations combination)
{
    using K = KeyDispatch;
    static const QList<std::pair<const char *, K::Key>> commands = {
        {"zoom_in_left_kc", K::zoom_in_left},   {"zoom_out_left_kc", K::zoom_out_left},
        {"zoom_in_right_kc", K::zoom_in_right}, {"zoom_out_right_kc", K::zoom_out_right},
        {"zoom_in_kc", K::zoom_in},             {"zoom_out_kc", K::zoom_out},
        {"green_filter_left_kc", K::green_filter_left}, {"green_filter_right_kc", K::green_filter_right},
        {"green_filter_kc", K::green_filter},   {"add_kc", K::add},
        {"delete_kc", K::remove},               {"update_kc", K::update},
        {"search_kc", K::search},               {"inbounds_kc", K::inbounds},
    };
    for (const auto &command : commands) {
        if (combination.ini_key == QLatin1String(command.first)) {
            const K::Key key = command.second;
            const std::function<void()> target = [this, key] { dispatch_key(key); };
            bind_command(combination, target, key == K::green_filter ? target : std::function<void()>());
            return;
        }
    }
}

void MainWindow::check_main_window_hotkeys(key_combinations combination)
{
    using Slot = void (MainWindow::*)();
    using KindSlot = void (CameraPage::*)();
    // A command runs a slot of the window or a camera-kind slot of the camera page.
    struct Command
    {
        const char *ini_key;
        Slot window_slot;
        KindSlot camera_slot;
    };
    static const QList<Command> commands = {
        {"reference_kc", &MainWindow::show_reference, nullptr},
        {"authorization_kc", &MainWindow::log_in_again, nullptr},
        {"zenit_kc", nullptr, &CameraPage::on_action_cameraZenit_triggered},
        {"microscope_kc", nullptr, &CameraPage::on_action_cameraToupcam_triggered},
        {"wirelessdm_kc", nullptr, &CameraPage::on_action_cameraWirelessDM_triggered},
        {"dm_kc", nullptr, &CameraPage::on_action_cameraDM_triggered},
        {"otoscope_kc", nullptr, &CameraPage::on_action_cameraOtoscope_triggered},
        {"endoscope_kc", nullptr, &CameraPage::onActionCameraUVCSAMTriggered},
        {"scmcam_kc", nullptr, &CameraPage::onActionCameraSCMCAMTriggered},
        {"hdmi_kc", nullptr, &CameraPage::onActionHDMICameraTriggered},
        {"shutdown_kc", &MainWindow::systemShutDown, nullptr},
    };
    for (int i = 0; i < commands.size(); ++i) {
        const Command &command = commands.at(i);
        if (combination.ini_key != QLatin1String(command.ini_key))
            continue;
        const bool spoken = i >= 2;
        std::function<void()> target;
        if (const KindSlot kind_slot = command.camera_slot) {
            target = [this, kind_slot] {
                if (camera_page_)
                    (camera_page_->*kind_slot)();
            };
        } else {
            const Slot slot = command.window_slot;
            target = [this, slot] { (this->*slot)(); };
        }
        // The key powers off at once; a phrase heard by mistake must not,
        // so a spoken shutdown asks first.
        std::function<void()> spoken_target;
        if (spoken)
            spoken_target = command.window_slot == &MainWindow::systemShutDown
                                ? std::function<void()>([this] { confirm_spoken_shutdown(); })
                                : target;
        bind_command(combination, target, spoken_target);
        return;
    }
}

void MainWindow::confirm_spoken_shutdown()
{
    if (ask_question(this, tr("Отключение"), tr("Выключить компьютер?")) == QMessageBox::Yes)
        systemShutDown();
}

void MainWindow::dispatch_key(KeyDispatch::Key key)
{
    // Each page registered its actions; a page not built yet does nothing.
    key_dispatch.dispatch(key, pages ? pages->currentPage() : -1);
}

void MainWindow::show_reference()
{
    ui->buttonRef->click();
}

void MainWindow::log_in_again()
{
    // Unlike the settings' re-login.
    run_login_on_top();
}

void MainWindow::handleVoiceCommand(QAction *command)
{
    if (voice_control_on && command)
        command->trigger();
}

void MainWindow::toggle_voice_control()
{
    // The switch keeps its own state; the button, the panel's box and the
    // menu entry only show it. A click while it waits switches it off.
    if (voice_control_on || voice_switch_waiting)
        switch_voice_off();
    else
        switch_voice_on();
    show_voice_state();
}

void MainWindow::switch_voice_on()
{
    const bool quiet = menu_settings_being_restored();
    const quint64 request = ++voice_switch_request;
    if (!voice_server) {
        voice_switch_answered(request, QStringLiteral("нет сервера голосовых команд"), quiet);
        return;
    }
    // Shown as on only when something can be heard: the voice thread asks
    // the recogniser (up to ten seconds, after a device listing it may be
    // running) and starts it; the window waits for nothing meanwhile.
    voice_switch_waiting = true;
    SpeechServer *server = voice_server;
    const int microphone = microphone_number;
    QMetaObject::invokeMethod(
        server,
        [this, server, microphone, request, quiet] {
            const QString problem = server->recognitionProblem(microphone);
            if (problem.isEmpty())
                server->startRecognizer(microphone);
            QMetaObject::invokeMethod(
                this, [this, request, problem, quiet] { voice_switch_answered(request, problem, quiet); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    // Asked after the recogniser's check, which the listing would delay.
    refresh_audiodevices_list();
}

void MainWindow::switch_voice_off()
{
    ++voice_switch_request;
    voice_control_on = false;
    voice_switch_waiting = false;
    // Queued after any start still on its way, so it ends that one too.
    if (SpeechServer *server = voice_server)
        QMetaObject::invokeMethod(server, [server] { server->stopRecognizer(); }, Qt::QueuedConnection);
}

void MainWindow::voice_switch_answered(quint64 request, const QString &problem, bool quiet)
{
    // Switched off (or on again) since: that request's answer counts.
    if (request != voice_switch_request)
        return;
    voice_switch_waiting = false;
    voice_control_on = problem.isEmpty();
    if (!voice_control_on) {
        const QString text = tr("Голосовое управление не включено: %1.").arg(problem);
        // Restored from the settings at start-up: a box would greet the
        // doctor before anything was asked.
        if (quiet)
            toast(text);
        else
            show_warning(this, tr("Голосовое управление"), text);
    }
    show_voice_state();
}

void MainWindow::voice_recognizer_failed(const QString &reason)
{
    if (!voice_control_on && !voice_switch_waiting)
        return;
    // Through the stop as well: a switch-on still waiting has a start queued
    // that would otherwise leave a recogniser running behind a switch shown off.
    switch_voice_off();
    show_voice_state();
    show_warning(this, tr("Голосовое управление"), tr("Голосовое управление выключено: %1.").arg(reason));
}

void MainWindow::show_voice_state()
{
    // While it waits the switch shows on, greyed, and says what it waits for.
    const bool shown_on = voice_control_on || voice_switch_waiting;
    const QString waiting_hint = tr("Голосовое управление включается…");
    ui->buttonVoiceControl->setChecked(shown_on);
    ui->buttonVoiceControl->setEnabled(!voice_switch_waiting);
    ui->buttonVoiceControl->setToolTip(voice_switch_waiting ? waiting_hint : tr("Голосовое управление"));
    if (settings_menu_) {
        QAction *entry = settings_menu_->voice_enabled_action();
        const QSignalBlocker quiet(entry);
        entry->setChecked(shown_on);
        entry->setEnabled(!voice_switch_waiting);
    }
    if (camera_page_) {
        QCheckBox *box = camera_page_->camera_panel()->get_checkBoxVoiceComandsOnOff();
        const QSignalBlocker quiet(box);
        box->setChecked(shown_on);
    }
}

void MainWindow::restart_recognizer()
{
    if (!voice_control_on || !voice_server)
        return;
    SpeechServer *server = voice_server;
    const int microphone = microphone_number;
    QMetaObject::invokeMethod(server, [server, microphone] { server->startRecognizer(microphone); },
                              Qt::QueuedConnection);
}

void MainWindow::refresh_audiodevices_list()
{
    // The menu shows the last list as soon as it is read; the recogniser's
    // listing takes up to ten seconds, so it runs in the voice thread and the
    // list is read again when it answers.
    if (device_listing_running) {
        // One listing at a time; the one asked for meanwhile follows it, and
        // the list is read when the running one answers.
        device_listing_wanted = true;
        return;
    }
    read_microphone_list_later();
    if (!voice_server)
        return;
    device_listing_running = true;
    device_listing_wanted = false;
    SpeechServer *server = voice_server;
    QMetaObject::invokeMethod(
        server,
        [this, server] {
            server->listAudioDevices();
            QMetaObject::invokeMethod(
                this,
                [this] {
                    device_listing_running = false;
                    if (device_listing_wanted)
                        refresh_audiodevices_list();
                    else
                        read_microphone_list_later();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

int MainWindow::get_micnumber_fromstring(QString audiostring)
{
    return microphone_number_in(audiostring);
}

void MainWindow::read_microphone_list_later()
{
    const quint64 asked = ++microphone_lists_asked;
    const QString path = SpeechServer::audioDevicesFile();
    const QPointer<MainWindow> window(this);
    // The file may be a FIFO or a device by now: it is opened without
    // waiting and refused, but never on this thread.
    QThreadPool::globalInstance()->start(QRunnable::create([window, asked, path] {
        QString fault;
        const QVector<microphone_entry> entries = read_microphone_list(path, &fault);
        QMetaObject::invokeMethod(
            qApp,
            [window, asked, entries, path, fault] {
                if (!window || asked < window->microphone_list_shown)
                    return;
                window->microphone_list_shown = asked;
                window->microphone_list_faults.tell(path, fault);
                window->fill_microphone_menu(entries);
            },
            Qt::QueuedConnection);
    }));
}

void MainWindow::fill_microphone_menu(const QVector<microphone_entry> &entries)
{
    if (!settings_menu_)
        return;
    QComboBox *box = camera_page_ ? camera_page_->camera_panel()->get_comboBoxMicrophones() : nullptr;
    if (box) {
        disconnect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                   &MainWindow::voiceboxCurrentIndexChanged);
        box->clear();
    }
    QMenu *menu = settings_menu_->microphone_menu();
    delete microphone_group;
    menu->clear();
    microphone_group = new QActionGroup(menu);
    microphone_group->setExclusive(true);

    const auto add_entry = [this, menu, box](const QString &text, int number) {
        QAction *entry = menu->addAction(text);
        entry->setCheckable(true);
        entry->setData(number);
        // In the group first: checking a later entry then unchecks the
        // earlier one, so the last match stays checked.
        microphone_group->addAction(entry);
        entry->setChecked(number == microphone_number);
        if (box)
            box->addItem(text, QVariant::fromValue<QObject *>(entry));
    };
    for (const microphone_entry &entry : entries)
        add_entry(entry.text, entry.number);
    if (microphone_group->actions().isEmpty()) {
        QAction *none = menu->addAction(QStringLiteral("Не обнаружено"));
        none->setData(-1);
    }
    bool ok = bool(connect(microphone_group, &QActionGroup::triggered, this, &MainWindow::select_Microphone));
    if (box) {
        // The box shows the checked entry without re-applying it.
        for (int i = 0; i < box->count(); ++i) {
            auto *entry = qobject_cast<QAction *>(box->itemData(i).value<QObject *>());
            if (entry && entry->isChecked())
                box->setCurrentIndex(i);
        }
        ok &= bool(connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                           &MainWindow::voiceboxCurrentIndexChanged));
    }
    check_connected(ok, Q_FUNC_INFO);
}

void MainWindow::select_Microphone(QAction *microphon)
{
    if (!microphon)
        return;
    for (QAction *entry : microphone_group->actions())
        entry->setChecked(false);
    microphon->setCheckable(true);
    microphon->setChecked(true);
    const int number = microphon->data().toInt();
    if (number != -1)
        apply_microphone(number);
}

void MainWindow::voiceboxCurrentIndexChanged(int ind)
{
    if (!camera_page_)
        return;
    auto *entry = qobject_cast<QAction *>(
        camera_page_->camera_panel()->get_comboBoxMicrophones()->itemData(ind).value<QObject *>());
    if (!entry)
        return;
    const int number = entry->data().toInt();
    if (number != -1)
        apply_microphone(number);
}

void MainWindow::apply_microphone(int mic_number)
{
    microphone_number = mic_number;
    restart_recognizer();
}

void MainWindow::step_held_button()
{
    // The repeat's step grew already; the held button's page steps.
    const int page = pages->currentPage();
    if (page == 0)
        camera_page_->step_held_camera_button();
    else if ((page >= 2 && page <= 4) || page == 6)
        step_held_panes(page);
}
