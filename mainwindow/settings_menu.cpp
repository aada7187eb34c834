/*
 * Builds the settings menu once, in the constructor, and keeps pointers to the entries that the
 * window connects or reads later. The order of calls in the constructor is the order of entries on
 * screen, while the tables of cameras and colours drive their own submenus. Colour and coefficient
 * changes are written straight into the shared measure_draw_settings. Texts are translated while
 * the menu is built, so a later change of translator does not alter them by itself.
 */
#include "settings_menu.h"

#include "action_combo_box_widget.h"
#include "atlas_names.h"
#include "globals.h"
#include "language_chooser.h"
#include "spin_box_action.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QMenu>

namespace {

// The name is only marked for translation in the table and stays the source text; tr_window()
// looks it up when the menu is built.
struct colour_preset
{
    const char *name;
    cv::Scalar colour;
};

// The measuring tool's line colours, in the channel order of its record.
const colour_preset colour_presets[] = {
    {QT_TRANSLATE_NOOP("MainWindow", "красный"), cv::Scalar(255, 10, 10, 0)},
    {QT_TRANSLATE_NOOP("MainWindow", "зеленый"), cv::Scalar(11, 255, 10, 0)},
    {QT_TRANSLATE_NOOP("MainWindow", "синий"), cv::Scalar(11, 11, 255, 0)},
    {QT_TRANSLATE_NOOP("MainWindow", "белый"), cv::Scalar(244, 244, 244, 0)},
    {QT_TRANSLATE_NOOP("MainWindow", "черный"), cv::Scalar(11, 11, 11, 0)},
    {QT_TRANSLATE_NOOP("MainWindow", "авто"), cv::Scalar(255, 0, 0, 0)},
};

struct camera_entry
{
    const char *text;
    camera_type kind;
};

// Row order is both the menu's order and the result of camera_entry_order(). A kind may stand here
// once, since the action map is keyed by kind and a second row would replace the first.
const camera_entry camera_entries[] = {
    {"Zenit Camera", camera_zenit},
    {"ToupCam", camera_toupcam},
    {"Wireless Digital Microscope", camera_wireless_dm},
    {"Digital Microscope", camera_dm},
    {"Otoscope", camera_otoscope},
    {"UVCSAM", camera_uvcsam},
    {"SCMCAM", camera_scmcam},
    {"HDMI", camera_hdmi},
    {"UVCCamera", camera_sg},
};

// The context has to match the "MainWindow" of the marks above, or the lookup falls back to the
// source text.
QString tr_window(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

} // namespace

SettingsMenu::SettingsMenu(QWidget *window, LanguageChooser *chooser) : menu_(new QMenu)
{
    menu_->setStyleSheet(menu_style_sheet);

    database_settings_ = menu_->addAction(tr_window("Настройки базы данных"));
    keyboard_settings_ = menu_->addAction(tr_window("Настройка клавиатуры"));
    add_camera_entries(menu_->addMenu(tr_window("Камера")));
    add_image_entries(menu_->addMenu(tr_window("Изображения")));
    updates_auto_check_ = add_checkable(menu_->addMenu(tr_window("Обновления")), tr_window("Проверять автоматически"));
    add_voice_entries(menu_->addMenu(tr_window("Голосовое управление")));
    add_atlas_entries(menu_->addMenu(tr_window("Выбор Атласа")), window);
    email_ = menu_->addAction(tr_window("Настройка почты"));

    QMenu *languages = menu_->addMenu(tr_window("Язык"));
    // Without a chooser the submenu stays empty.
    if (chooser) {
        chooser->actionsList();
        languages->addActions(chooser->actionsInFileOrder());
    }

    auto_login_ = add_checkable(menu_, tr_window("Автоматический вход"));
}

// If the window went first, it took the atlas menu with it; the QPointer then reads null and the
// delete does nothing.
SettingsMenu::~SettingsMenu()
{
    // The atlas menu has the window as parent; the rest hangs off menu_.
    delete atlas_menu_;
    delete menu_;
}

const QList<camera_type> &SettingsMenu::camera_entry_order()
{
    // Built from the table on the first call and shared afterwards, so the returned reference
    // stays valid between calls.
    static const QList<camera_type> order = [] {
        QList<camera_type> kinds;
        for (const camera_entry &entry : camera_entries)
            kinds << entry.kind;
        return kinds;
    }();
    return order;
}

QStringList SettingsMenu::atlas_names()
{
    QStringList names = {tr_window("Общий Атлас")};
    for (const char *name : built_in_atlas_names)
        names << tr_window(name);
    return names;
}

QAction *SettingsMenu::add_checkable(QMenu *parent, const QString &text)
{
    QAction *action = parent->addAction(text);
    action->setCheckable(true);
    return action;
}

void SettingsMenu::add_camera_entries(QMenu *cameras)
{
    for (const camera_entry &entry : camera_entries)
        camera_actions_.insert(entry.kind, add_checkable(cameras, QString::fromLatin1(entry.text)));

    QMenu *sg = cameras->addMenu(tr_window("Настройки SG"));
    port_entry_ = new ActionComboBoxWidget(sg);
    sg->addAction(port_entry_);
}

void SettingsMenu::add_image_entries(QMenu *images)
{
    QMenu *format = images->addMenu(tr_window("Формат"));
    format_jpg_ = add_checkable(format, QStringLiteral("jpg"));
    format_bmp_ = add_checkable(format, QStringLiteral("bmp"));
    save_disk_ = add_checkable(images, tr_window("Сохранять на диск"));
    save_datetime_ = add_checkable(images, tr_window("Сохранять дату/время"));

    QMenu *measure = images->addMenu(tr_window("Измеритель"));
    QMenu *colours = measure->addMenu(tr_window("Цвет"));
    for (const colour_preset &preset : colour_presets) {
        QAction *action = add_checkable(colours, tr_window(preset.name));
        const cv::Scalar colour = preset.colour;
        // triggered comes from a user's choice, not from setChecked(), so the check mark set after
        // the loop leaves the line colour and thickness as they were.
        connect(action, &QAction::triggered, this, [colour] {
            measure_draw_settings.line_color = colour;
            measure_draw_settings.line_thickness = 2;
        });
        colour_actions_ << action;
    }
    // Relies on this being the last row of colour_presets; a new colour goes before it.
    colour_actions_.last()->setChecked(true); // "авто"

    coefficient_ = new SpinBoxAction(tr_window("Коэффициент"), measure);
    measure->addAction(coefficient_);
    // The box starts at 0.00 while the coefficient keeps its own start value
    // until the first change.
    connect(coefficient_->spinBox(), QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [](double value) { measure_draw_settings.length_coefficient = value; });
}

void SettingsMenu::add_voice_entries(QMenu *voice)
{
    voice_enabled_ = add_checkable(voice, tr_window("Включено"));
    refresh_devices_ = voice->addAction(tr_window("Обновить устройства"));
    microphone_menu_ = voice->addMenu(tr_window("Микрофон"));
}

void SettingsMenu::add_atlas_entries(QMenu *atlases, QWidget *window)
{
    // The actions and their group belong to this menu; adding them to the other one only shows
    // them there too, and deleting this menu removes them from both.
    atlas_menu_ = new QMenu(window);
    atlas_group_ = new QActionGroup(atlas_menu_);
    atlas_group_->setExclusive(true);
    for (const QString &name : atlas_names()) {
        QAction *action = atlas_menu_->addAction(name);
        action->setCheckable(true);
        atlas_group_->addAction(action);
        atlases->addAction(action);
    }
    // atlas_names() starts with a fixed entry, so the list is never empty here.
    atlas_group_->actions().constFirst()->setChecked(true);
}
