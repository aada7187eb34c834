/*
 * Holds the built-in shortcut commands as a constant table of literals and turns them into Qt
 * strings on request. The literals are only marked for translation here; the lookup happens each
 * time one of the two public functions runs, so a translator has to be installed before the call
 * for its texts to appear. Both functions take the group names from the same list, which makes a
 * row's category equal, character for character, to one of the listed categories. The dialog
 * relies on that equality to filter its rows.
 */
#include "key_combination_table.h"

#include <QCoreApplication>

namespace {

// Has to equal the literal written in each QT_TRANSLATE_NOOP below. The macro needs a literal for
// the extraction tool, so this constant cannot be used there, and a mismatch would make the lookup
// miss and show the source text.
const char *const context = "keyboard_settings";

struct builtin_row
{
    // Index into category_texts, given by one of the enumerators below.
    int category;
    const char *command_name;
    const char *sequence;
    const char *ini_key;
    // Empty where the command has no phrase. The phrase is not marked for translation, so it stays
    // the same in every interface language.
    const char *voice_command;
};

// The position of a text is its group number, so a text inserted or moved here needs the same
// change in the enum below.
const char *const category_texts[] = {
    QT_TRANSLATE_NOOP("keyboard_settings", "Общее"),
    QT_TRANSLATE_NOOP("keyboard_settings", "Главное окно"),
    QT_TRANSLATE_NOOP("keyboard_settings", "Камера"),
    QT_TRANSLATE_NOOP("keyboard_settings", "Фото"),
    QT_TRANSLATE_NOOP("keyboard_settings", "Окно \"Исследование\""),
};

// Counts from 0 in the order of category_texts: common is 0 and picks "Общее", study is 4 and
// picks the fifth text.
enum { common, main_window, camera, photo, study };

// The order of the rows is the order of every walk over the table and of the
// commands in the dialog; the rows of one group stay together.
const builtin_row builtin_rows[] = {
    {common, QT_TRANSLATE_NOOP("keyboard_settings", "Приблизить"), "Z", "zoom_in_kc", ""},
    {common, QT_TRANSLATE_NOOP("keyboard_settings", "Приблизить левое изображение"), "Ctrl+Z", "zoom_in_left_kc", ""},
    {common, QT_TRANSLATE_NOOP("keyboard_settings", "Приблизить правое изображение"), "Shift+Z", "zoom_in_right_kc", ""},
    {common, QT_TRANSLATE_NOOP("keyboard_settings", "Отдалить"), "X", "zoom_out_kc", ""},
    {common, QT_TRANSLATE_NOOP("keyboard_settings", "Отдалить левое изображение"), "Ctrl+X", "zoom_out_left_kc", ""},
    {common, QT_TRANSLATE_NOOP("keyboard_settings", "Отдалить правое изображение"), "Shift+X", "zoom_out_right_kc", ""},
    {common, QT_TRANSLATE_NOOP("keyboard_settings", "Зеленый фильтр"), "G", "green_filter_kc", ""},
    {common, QT_TRANSLATE_NOOP("keyboard_settings", "Зеленый фильтр левое изображение"), "Ctrl+G", "green_filter_left_kc", ""},
    {common, QT_TRANSLATE_NOOP("keyboard_settings", "Зеленый фильтр правое изображение"), "Shift+G", "green_filter_right_kc", ""},
    {common, QT_TRANSLATE_NOOP("keyboard_settings", "Добавить"), "Ctrl+A", "add_kc", ""},
    {common, QT_TRANSLATE_NOOP("keyboard_settings", "Удалить"), "Delete", "delete_kc", ""},
    {common, QT_TRANSLATE_NOOP("keyboard_settings", "Обновить"), "Ctrl+U", "update_kc", ""},
    {common, QT_TRANSLATE_NOOP("keyboard_settings", "Поиск"), "Ctrl+F", "search_kc", ""},
    {common, QT_TRANSLATE_NOOP("keyboard_settings", "По размеру окна"), "Alt+X", "inbounds_kc", ""},
    {main_window, QT_TRANSLATE_NOOP("keyboard_settings", "Справка"), "F11", "reference_kc", ""},
    {main_window, QT_TRANSLATE_NOOP("keyboard_settings", "Авторизация"), "F10", "authorization_kc", ""},
    {main_window, QT_TRANSLATE_NOOP("keyboard_settings", "Zenit Camera"), "Ctrl+1", "zenit_kc", "Зенит"},
    {main_window, QT_TRANSLATE_NOOP("keyboard_settings", "ToupCam"), "Ctrl+2", "microscope_kc", "Микроскоп"},
    {main_window, QT_TRANSLATE_NOOP("keyboard_settings", "Wireless Digital Microscope"), "Ctrl+3", "wirelessdm_kc", "Беспроводный"},
    {main_window, QT_TRANSLATE_NOOP("keyboard_settings", "Digital Microscope"), "Ctrl+4", "dm_kc", "Цифровой"},
    {main_window, QT_TRANSLATE_NOOP("keyboard_settings", "Otoscope"), "Ctrl+5", "otoscope_kc", "Камера"},
    {main_window, QT_TRANSLATE_NOOP("keyboard_settings", "UVCSAM"), "Ctrl+6", "endoscope_kc", "Эндоскоп"},
    {main_window, QT_TRANSLATE_NOOP("keyboard_settings", "SCMCAM"), "Ctrl+7", "scmcam_kc", "атомный"},
    {main_window, QT_TRANSLATE_NOOP("keyboard_settings", "HDMI"), "Ctrl+8", "hdmi_kc", "захват"},
    {main_window, QT_TRANSLATE_NOOP("keyboard_settings", "Отключение"), "Ctrl+Q", "shutdown_kc", ""},
    {camera, QT_TRANSLATE_NOOP("keyboard_settings", "Freeze"), "F", "freeze_kc", ""},
    {camera, QT_TRANSLATE_NOOP("keyboard_settings", "Снимок"), "F2", "snap_kc", "Фото"},
    {camera, QT_TRANSLATE_NOOP("keyboard_settings", "Серия снимков"), "F3", "snap_serie_kc", ""},
    {camera, QT_TRANSLATE_NOOP("keyboard_settings", "Видео"), "F4", "video_kc", "Видео старт"},
    {camera, QT_TRANSLATE_NOOP("keyboard_settings", "Автобаланс белого"), "A", "bw_autobalance_kc", ""},
    {camera, QT_TRANSLATE_NOOP("keyboard_settings", "Повернуть изображение"), "Ctrl+R", "turn_camerastring_kc", ""},
    {camera, QT_TRANSLATE_NOOP("keyboard_settings", "Отразить изображение"), "Alt+R", "reflect_camerastring_kc", ""},
    {camera, QT_TRANSLATE_NOOP("keyboard_settings", "Открыть профиль"), "Ctrl+O", "open_camerastring_profile_kc", ""},
    {camera, QT_TRANSLATE_NOOP("keyboard_settings", "Сохранить профиль"), "Ctrl+S", "save_camerastring_profile_kc", ""},
    {camera, QT_TRANSLATE_NOOP("keyboard_settings", "Экран пацниента"), "P", "patient_screen_kc", ""},
    {photo, QT_TRANSLATE_NOOP("keyboard_settings", "Добавить комментарий"), "Ctrl+C", "photo_add_commentary_kc", ""},
    {photo, QT_TRANSLATE_NOOP("keyboard_settings", "Слайдшоу"), "Ctrl+N", "photo_start_slideshow_kc", ""},
    {study, QT_TRANSLATE_NOOP("keyboard_settings", "Сформировать отчет"), "R", "report_kc", ""},
};

// The loop in default_key_combination_table runs to key_combinations_count, not to the size of
// this array. With fewer rows it would read past the end, and with more the last ones would be
// dropped silently.
static_assert(sizeof(builtin_rows) / sizeof(builtin_rows[0]) == key_combinations_count,
              "the shortcut table has a fixed number of rows");

// Returns the source text itself when no installed translator knows it, so the result is never
// empty for the non-empty literals used here.
QString translated(const char *text)
{
    return QCoreApplication::translate(context, text);
}

} // namespace

QStringList key_combination_categories()
{
    QStringList categories;
    for (const char *text : category_texts)
        categories.append(translated(text));
    return categories;
}

key_combination_table default_key_combination_table()
{
    // Fetched once for all rows, ahead of the loop, instead of translating the group name again
    // for each row.
    const QStringList categories = key_combination_categories();
    key_combination_table table;
    for (int i = 0; i < key_combinations_count; ++i) {
        const builtin_row &row = builtin_rows[i];
        // Sequences and settings keys are plain ASCII, so Latin-1 is enough; phrases contain
        // Cyrillic and have to be read as UTF-8. Row 14, for example, has category main_window = 1
        // and becomes {"Главное окно", "Справка", "F11", "reference_kc", ""} when no translation
        // is installed.
        table[i] = {categories.at(row.category), translated(row.command_name), QString::fromLatin1(row.sequence),
                    QString::fromLatin1(row.ini_key), QString::fromUtf8(row.voice_command)};
    }
    return table;
}
