#pragma once

#include "camera_type.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>

class ActionComboBoxWidget;
class LanguageChooser;
class QAction;
class QActionGroup;
class QMenu;
class QWidget;
class SpinBoxAction;

// The one drop-down menu of the main window's settings button. It builds the
// tree of entries and answers the entries that only change the measuring
// tool's look; the window connects every other entry to its own slots.
class SettingsMenu : public QObject
{
    Q_OBJECT

public:
    // window parents the atlas group's menu; chooser gives the language
    // entries (a fresh set of its actions).
    SettingsMenu(QWidget *window, LanguageChooser *chooser);
    ~SettingsMenu() override;

    QMenu *menu() const { return menu_; }

    QAction *database_settings_action() const { return database_settings_; }
    QAction *keyboard_settings_action() const { return keyboard_settings_; }
    // The checkable camera-kind entry of a kind (1 to 9), else null.
    QAction *camera_action(camera_type kind) const { return camera_actions_.value(kind); }
    // Camera kinds in the order of their entries in the menu.
    static const QList<camera_type> &camera_entry_order();
    ActionComboBoxWidget *port_entry() const { return port_entry_; }
    QAction *format_jpg_action() const { return format_jpg_; }
    QAction *format_bmp_action() const { return format_bmp_; }
    QAction *save_disk_action() const { return save_disk_; }
    QAction *save_datetime_action() const { return save_datetime_; }
    QList<QAction *> colour_actions() const { return colour_actions_; }
    SpinBoxAction *coefficient_entry() const { return coefficient_; }
    QAction *updates_auto_check_action() const { return updates_auto_check_; }
    QAction *voice_enabled_action() const { return voice_enabled_; }
    QAction *refresh_devices_action() const { return refresh_devices_; }
    QMenu *microphone_menu() const { return microphone_menu_; }
    QActionGroup *first_atlas_group() const { return atlas_group_; }
    QAction *email_action() const { return email_; }
    QAction *auto_login_action() const { return auto_login_; }

    // "Общий Атлас" and the five named atlases, in menu order.
    static QStringList atlas_names();

private:
    void add_camera_entries(QMenu *parent);
    void add_image_entries(QMenu *parent);
    void add_voice_entries(QMenu *parent);
    void add_atlas_entries(QMenu *parent, QWidget *window);
    QAction *add_checkable(QMenu *parent, const QString &text);

    QMenu *menu_;
    QPointer<QMenu> atlas_menu_; // parented by the window
    QAction *database_settings_ = nullptr;
    QAction *keyboard_settings_ = nullptr;
    QMap<camera_type, QAction *> camera_actions_;
    ActionComboBoxWidget *port_entry_ = nullptr;
    QAction *format_jpg_ = nullptr;
    QAction *format_bmp_ = nullptr;
    QAction *save_disk_ = nullptr;
    QAction *save_datetime_ = nullptr;
    QList<QAction *> colour_actions_;
    SpinBoxAction *coefficient_ = nullptr;
    QAction *updates_auto_check_ = nullptr;
    QAction *voice_enabled_ = nullptr;
    QAction *refresh_devices_ = nullptr;
    QMenu *microphone_menu_ = nullptr;
    QActionGroup *atlas_group_ = nullptr;
    QAction *email_ = nullptr;
    QAction *auto_login_ = nullptr;
};
