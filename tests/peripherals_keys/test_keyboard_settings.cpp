/*
 * Checks the keyboard_settings dialog from its built-in command table to its files and receivers.
 * Tests seed or omit the settings file, build a dialog, and read its table directly or drive its
 * widgets through Form, while EmissionLog copies what the dialog publishes. The tests share two
 * files on disk, the settings file and the voice grammar file, so init() clears both before each
 * test. The grammar is written on another thread, so a test must call
 * voice_grammar::wait_for_writes() before it compares that file's contents.
 */
#include "connection_check.h"
#include "globals.h"
#include "ini_file.h"
#include "key_combination_settings.h"
#include "keyboard_settings.h"
#include "recording_presenter.h"
#include "shortcut_entry_edit.h"
#include "held_grammar_writer.h"
#include "voice_grammar.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRunnable>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// These texts serve twice: as the expected category of a table row and as the item text that
// Form::choose() looks up in the category tree. They must match the dialog's own names exactly.
const QString common = QStringLiteral("Общее");
const QString main_window = QStringLiteral("Главное окно");
const QString camera = QStringLiteral("Камера");
const QString photo = QStringLiteral("Фото");

// Returns the first row with this key, or null if there is none. The pointer leads into the table
// passed in, so it shows later changes of that row and must not outlive the table.
const key_combinations *row_of(const key_combinations *table, const QString &ini_key)
{
    for (int i = 0; i < key_combinations_count; ++i) {
        if (table[i].ini_key == ini_key)
            return &table[i];
    }
    return nullptr;
}

// A file that cannot be opened gives the same empty result as an empty file, so tests that care
// about absence ask QFile::exists() instead.
QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole file with raw bytes. The file is closed on return, so a dialog built
// afterwards finds the complete contents.
void write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// The default "<missing>" keeps a key that was never written apart from one stored with an empty
// value. The restore test needs both: an emptied phrase compares equal to QString(), an untouched
// row to "<missing>".
QString stored(const QString &group, const QString &key)
{
    orvanta::IniFile settings(menu_settings_file_path());
    return settings.value(group + QLatin1Char('/') + key, QStringLiteral("<missing>")).toString();
}

// Every emission of the dialog, with a copy of the table as it was then.
struct EmissionLog
{
    // The lambda holds the address of this log, so the log must not be moved or copied while the
    // dialog can still emit. With the dialog as context object, the connection ends when the
    // dialog does.
    explicit EmissionLog(keyboard_settings &dialog)
    {
        check_connected(
            QObject::connect(&dialog, &keyboard_settings::key_combinations_have_been_updated, &dialog,
                             [this](key_combinations *table) {
                                 pointers.push_back(table);
                                 // The rows are copied because the pointer leads to the live
                                 // table, which the next step of the same button press may change.
                                 // The copy takes key_combinations_count rows from the pointer, so
                                 // the signal has to pass the first row of the full table.
                                 tables.emplace_back(table, table + key_combinations_count);
                             }),
            Q_FUNC_INFO);
    }

    // Kept beside the copies to check identity: two emissions must carry the same address, not
    // merely equal rows.
    std::vector<key_combinations *> pointers;
    std::vector<std::vector<key_combinations>> tables;
};

// The dialog's widgets by their form names.
struct Form
{
    // findChild() gives null when no child has both the name and the type, so a renamed or retyped
    // widget shows up here as a null member.
    explicit Form(keyboard_settings &dialog)
        : categories(dialog.findChild<QTreeWidget *>(QStringLiteral("treeCategories"))),
          commands(dialog.findChild<QTreeWidget *>(QStringLiteral("treeCommands"))),
          current(dialog.findChild<QLineEdit *>(QStringLiteral("editCurrentKeyCombination"))),
          phrase(dialog.findChild<QLineEdit *>(QStringLiteral("voiceCommandTextEdit"))),
          entry(dialog.findChild<ShortcutEntryEdit *>(QStringLiteral("editNewKeyCombination"))),
          to_set(dialog.findChild<QPushButton *>(QStringLiteral("buttonToSet"))),
          by_default(dialog.findChild<QPushButton *>(QStringLiteral("buttonByDefault")))
    {
    }

    // To be checked before other members are used, since they dereference the pointers without a
    // test of their own.
    bool complete() const { return categories && commands && current && phrase && entry && to_set && by_default; }

    // Searches the first column of the top-level items. Two items with the same text give null
    // just as none does, so a test cannot go on with an ambiguous choice.
    QTreeWidgetItem *find(QTreeWidget *tree, const QString &text) const
    {
        const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly);
        return found.size() == 1 ? found.first() : nullptr;
    }

    // Chooses a category and one of its commands as the user would.
    bool choose(const QString &category, const QString &command)
    {
        QTreeWidgetItem *category_item = find(categories, category);
        if (!category_item)
            return false;
        // The category has to come first: the command list is empty until a category is current,
        // and it then holds that category's commands only.
        categories->setCurrentItem(category_item);
        // An empty command means that only the category is chosen, which leaves the command list
        // filled with nothing picked by this call.
        if (command.isEmpty())
            return true;
        QTreeWidgetItem *command_item = find(commands, command);
        if (!command_item)
            return false;
        commands->setCurrentItem(command_item);
        return true;
    }

    QTreeWidget *categories;
    QTreeWidget *commands;
    QLineEdit *current;
    QLineEdit *phrase;
    ShortcutEntryEdit *entry;
    QPushButton *to_set;
    QPushButton *by_default;
};

// The built-in phrases in table order, in lower case: "Видео старт" in the table is "видео старт"
// here. The tests compare bytes, so the separators, the quotes and the UTF-8 encoding count as
// well as the words.
const QByteArray default_grammar = QStringLiteral("[\"зенит\", \"микроскоп\", \"беспроводный\", \"цифровой\", "
                                                  "\"камера\", \"эндоскоп\", \"атомный\", \"захват\", \"фото\", "
                                                  "\"видео старт\"]")
                                       .toUtf8();

} // namespace

// Qt Test runs init() before each test function and again before each data row. A slot whose name
// ends in _data is not a test itself but fills the rows for the slot of the same name without the
// ending.
class TestKeyboardSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void defaults_without_file();
    void selected_keys_are_in_their_groups_data();
    void selected_keys_are_in_their_groups();
    void default_grammar_file();
    void stored_values_replace_built_in_data();
    void stored_values_replace_built_in();
    void written_phrases_round_trip_and_reach_the_grammar();
    void send_publishes_the_dialogs_table();

    void form_lists_categories_and_commands();
    void command_names_fit_at_the_smallest_size();
    void assign_sets_phrase_and_combination();
    void unsaved_assignment_is_said_once();
    void assign_refusals_data();
    void assign_refusals();
    void assign_own_combination_again();
    void assign_needs_both_choices();
    void restore_defaults_of_one_category();
    void changes_survive_a_new_start();
};

void TestKeyboardSettings::init()
{
    // Must precede the removals: a write still queued by the previous test's dialog could
    // otherwise bring the grammar file back after it was deleted.
    voice_grammar::wait_for_writes();
    // The result is ignored because the file is often absent. QFile::remove() does not delete a
    // folder, so a test that puts a folder at this path has to clear it away itself.
    QFile::remove(menu_settings_file_path());
    QFile::remove(voice_grammar::file_path());
}

void TestKeyboardSettings::defaults_without_file()
{
    keyboard_settings dialog;
    const key_combinations *table = dialog.table();

    // The groups hold consecutive rows, in the dialog's order.
    const QStringList order{common, main_window, camera, photo, QStringLiteral("Окно \"Исследование\"")};
    // The sizes add up to 14 + 11 + 10 + 2 + 1 = 38 rows. The camera group, for example, takes
    // rows 25 to 34. A command added to a group needs its number raised here, and the rows after
    // it move by one.
    const QList<int> sizes{14, 11, 10, 2, 1};
    int row = 0;
    for (int group = 0; group < order.size(); ++group) {
        for (int n = 0; n < sizes.at(group); ++n, ++row)
            QCOMPARE(table[row].category, order.at(group));
    }
    // Shows that the groups cover the table to its end, with no row left over after the last
    // group.
    QCOMPARE(row, key_combinations_count);

    QSet<QString> keys;
    QSet<QString> sequences;
    for (int i = 0; i < key_combinations_count; ++i) {
        QVERIFY(!table[i].command_name.isEmpty());
        QVERIFY(table[i].ini_key.endsWith(QStringLiteral("_kc")));
        keys.insert(table[i].ini_key);
        // Every built-in sequence is a key combination, each a different one.
        const QString portable = key_combination_settings::portable_key_text(table[i].sequence);
        QVERIFY2(!portable.isEmpty(), qPrintable(table[i].sequence));
        // The portable text goes into the set, not the raw one, so two spellings of the same keys
        // count as one. "Delete" and "Del" would otherwise pass as different sequences.
        sequences.insert(portable);
    }
    // A set drops duplicates, so it reaches the row count only if no key and no sequence occurs
    // twice. The keys name entries in the settings file, where two rows with one key would share a
    // value.
    QCOMPARE(keys.size(), key_combinations_count);
    QCOMPARE(sequences.size(), key_combinations_count);

    const key_combinations *snap = row_of(table, QStringLiteral("snap_kc"));
    QVERIFY(snap);
    QCOMPARE(snap->command_name, QStringLiteral("Снимок"));
    QCOMPARE(snap->sequence, QStringLiteral("F2"));
    QCOMPARE(snap->voice_command, QStringLiteral("Фото"));
    QCOMPARE(table[key_combinations_count - 1].ini_key, QStringLiteral("report_kc"));
    QCOMPARE(table[key_combinations_count - 1].command_name, QStringLiteral("Сформировать отчет"));

    // Loading writes nothing to the settings.
    QVERIFY(!QFile::exists(menu_settings_file_path()));
}

void TestKeyboardSettings::selected_keys_are_in_their_groups_data()
{
    QTest::addColumn<QString>("ini_key");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("sequence");
    // The category is a QString because it refers to the Cyrillic constants above, while keys and
    // sequences are plain ASCII and can go through fromLatin1().
    const struct
    {
        const char *key;
        QString category;
        const char *sequence;
    } rows[] = {
        {"zoom_in_left_kc", common, "Ctrl+Z"},       {"zoom_out_left_kc", common, "Ctrl+X"},
        {"zoom_in_right_kc", common, "Shift+Z"},     {"zoom_out_right_kc", common, "Shift+X"},
        {"zoom_in_kc", common, "Z"},                 {"zoom_out_kc", common, "X"},
        {"green_filter_left_kc", common, "Ctrl+G"},  {"green_filter_right_kc", common, "Shift+G"},
        {"green_filter_kc", common, "G"},            {"add_kc", common, "Ctrl+A"},
        {"delete_kc", common, "Delete"},             {"update_kc", common, "Ctrl+U"},
        {"search_kc", common, "Ctrl+F"},             {"inbounds_kc", common, "Alt+X"},
        {"reference_kc", main_window, "F11"},        {"authorization_kc", main_window, "F10"},
        {"zenit_kc", main_window, "Ctrl+1"},         {"microscope_kc", main_window, "Ctrl+2"},
        {"wirelessdm_kc", main_window, "Ctrl+3"},    {"dm_kc", main_window, "Ctrl+4"},
        {"otoscope_kc", main_window, "Ctrl+5"},      {"endoscope_kc", main_window, "Ctrl+6"},
        {"scmcam_kc", main_window, "Ctrl+7"},        {"hdmi_kc", main_window, "Ctrl+8"},
        {"shutdown_kc", main_window, "Ctrl+Q"},      {"turn_camerastring_kc", camera, "Ctrl+R"},
        {"reflect_camerastring_kc", camera, "Alt+R"}, {"open_camerastring_profile_kc", camera, "Ctrl+O"},
        {"save_camerastring_profile_kc", camera, "Ctrl+S"}, {"photo_add_commentary_kc", photo, "Ctrl+C"},
        {"photo_start_slideshow_kc", photo, "Ctrl+N"},
    };
    // The key doubles as the row's tag, so a failure names the command it concerns.
    for (const auto &row : rows)
        QTest::newRow(row.key) << QString::fromLatin1(row.key) << row.category << QString::fromLatin1(row.sequence);
}

void TestKeyboardSettings::selected_keys_are_in_their_groups()
{
    QFETCH(QString, ini_key);
    QFETCH(QString, category);
    QFETCH(QString, sequence);
    // No settings file exists at this point, so the values compared are the built-in ones.
    keyboard_settings dialog;
    const key_combinations *row = row_of(dialog.table(), ini_key);
    QVERIFY(row);
    QCOMPARE(row->category, category);
    QCOMPARE(row->sequence, sequence);
}

void TestKeyboardSettings::default_grammar_file()
{
    // Written off the window's thread: the dialog is built while the
    // grammar files' writer is still busy.
    {
        // Declared before the dialog and therefore destroyed after it: the dialog is already gone
        // when the writer is let go, and the file must still appear. The write may not depend on
        // the dialog being alive.
        const held_grammar_writer held;
        keyboard_settings dialog;
        QVERIFY(!QFile::exists(voice_grammar::file_path()));
    }
    // Waits outside the block, after the writer has been released. Waiting while it is held could
    // not bring the file about.
    voice_grammar::wait_for_writes();
    QCOMPARE(file_bytes(voice_grammar::file_path()), default_grammar);

    // A longer list from an earlier start is replaced, not overwritten in part.
    write_file(voice_grammar::file_path(), QByteArray(500, 'x'));
    keyboard_settings again;
    voice_grammar::wait_for_writes();
    // The default list takes 191 bytes. Written over the old file without truncation, it would
    // leave 309 of the 500 x bytes behind it, and this comparison would fail.
    QCOMPARE(file_bytes(voice_grammar::file_path()), default_grammar);
}

void TestKeyboardSettings::stored_values_replace_built_in_data()
{
    // The file is given as raw text, not written through IniFile, so the rows pin down how
    // hand-edited lines are read. Sequences and phrases sit in two groups under the same key
    // names.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("ini_key");
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QString>("phrase");

    // The rows that change only the sequence expect this built-in phrase, which shows that the two
    // groups are applied independently.
    const QString snap_phrase = QStringLiteral("Фото");
    QTest::newRow("lower-case sequence becomes portable text")
        << QByteArray("[key_combinations_settings]\nsnap_kc=ctrl+shift+f5\n") << "snap_kc" << "Ctrl+Shift+F5"
        << snap_phrase;
    // A key present with an empty value is not the same as a missing key: it takes the combination
    // away instead of falling back to F2.
    QTest::newRow("empty sequence replaces the built-in one")
        << QByteArray("[key_combinations_settings]\nsnap_kc=\n") << "snap_kc" << "" << snap_phrase;
    // QSettings' own INI format would split this value at the comma into a list. Here it has to
    // arrive as the single text "Ctrl+,".
    QTest::newRow("unquoted comma key") << QByteArray("[key_combinations_settings]\nsnap_kc=Ctrl+,\n")
                                         << "snap_kc"
                                         << "Ctrl+," << snap_phrase;
    QTest::newRow("text that is no key stays for the user to replace")
        << QByteArray("[key_combinations_settings]\nsnap_kc=Pedal Two\n") << "snap_kc" << "Pedal Two" << snap_phrase;
    QTest::newRow("Russian phrase in UTF-8")
        << QStringLiteral("[voiceCommandsSettings]\nsnap_kc=Сделать снимок\n").toUtf8() << "snap_kc"
        << "F2" << QStringLiteral("Сделать снимок");
    QTest::newRow("quoted phrase with a comma")
        << QStringLiteral("[voiceCommandsSettings]\nzoom_in_kc=\"ближе, ещё\"\n").toUtf8() << "zoom_in_kc"
        << "Z" << QStringLiteral("ближе, ещё");
    QTest::newRow("empty phrase silences a spoken command")
        << QByteArray("[voiceCommandsSettings]\nzenit_kc=\n") << "zenit_kc" << "Ctrl+1" << "";
    // Two near misses in one file: a known key in a foreign group, and an unknown key in the
    // phrase group. Neither may alter a row, so snap_kc stays at F2.
    QTest::newRow("keys of other groups are ignored")
        << QByteArray("[Other_settings]\nsnap_kc=F9\n[voiceCommandsSettings]\nunknown_kc=x\n") << "snap_kc" << "F2"
        << snap_phrase;
}

void TestKeyboardSettings::stored_values_replace_built_in()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, ini_key);
    QFETCH(QString, sequence);
    QFETCH(QString, phrase);
    // Written before the dialog is built, because the table is checked straight after construction
    // with no reload in between.
    write_file(menu_settings_file_path(), file);

    keyboard_settings dialog;
    const key_combinations *row = row_of(dialog.table(), ini_key);
    QVERIFY(row);
    QCOMPARE(row->sequence, sequence);
    QCOMPARE(row->voice_command, phrase);

    // Rows the file does not name keep their built-in values.
    const key_combinations *video = row_of(dialog.table(), QStringLiteral("video_kc"));
    QCOMPARE(video->sequence, QStringLiteral("F4"));
    QCOMPARE(video->voice_command, QStringLiteral("Видео старт"));
}

void TestKeyboardSettings::written_phrases_round_trip_and_reach_the_grammar()
{
    {
        // As another program of the station writes the file.
        orvanta::IniFile settings(menu_settings_file_path());
        // zoom_in_kc has no built-in phrase, so this adds a word to the list, while the emptied
        // zenit_kc below removes one. The capitals matter too: the table has to keep them, the
        // grammar has to lower them.
        settings.setValue(QStringLiteral("voiceCommandsSettings/zoom_in_kc"), QStringLiteral("Увеличить Изображение"));
        settings.setValue(QStringLiteral("voiceCommandsSettings/hdmi_kc"), QStringLiteral("Захват, HDMI"));
        settings.setValue(QStringLiteral("voiceCommandsSettings/zenit_kc"), QString());
        settings.setValue(QStringLiteral("key_combinations_settings/snap_kc"), QStringLiteral("Ctrl+F12"));
    }
    keyboard_settings dialog;
    QCOMPARE(row_of(dialog.table(), QStringLiteral("zoom_in_kc"))->voice_command,
             QStringLiteral("Увеличить Изображение"));
    QCOMPARE(row_of(dialog.table(), QStringLiteral("hdmi_kc"))->voice_command, QStringLiteral("Захват, HDMI"));
    QCOMPARE(row_of(dialog.table(), QStringLiteral("snap_kc"))->sequence, QStringLiteral("Ctrl+F12"));

    // A phrase of a command that is not spoken is still a word of the list,
    // in table order; an emptied phrase is left out.
    voice_grammar::wait_for_writes();
    // zoom_in_kc is the first row, so its phrase leads the list. "зенит" is gone, and "захват,
    // hdmi" stands in the place of "захват" as one entry despite its comma. With one word added
    // and one dropped there are ten again.
    QCOMPARE(file_bytes(voice_grammar::file_path()),
             QStringLiteral("[\"увеличить изображение\", \"микроскоп\", \"беспроводный\", \"цифровой\", \"камера\", "
                            "\"эндоскоп\", \"атомный\", \"захват, hdmi\", \"фото\", \"видео старт\"]")
                 .toUtf8());
}

void TestKeyboardSettings::send_publishes_the_dialogs_table()
{
    auto dialog = std::make_unique<keyboard_settings>();
    EmissionLog log(*dialog);
    // The log was connected after construction, so this only shows that nothing has been published
    // since then. The call below is what triggers an emission.
    QVERIFY(log.pointers.empty());

    dialog->send_key_combinations();
    QCOMPARE(log.pointers.size(), size_t(1));
    // The cast gives both sides the same pointer type, which QCOMPARE requires.
    QCOMPARE(static_cast<const key_combinations *>(log.pointers.front()), dialog->table());
    // The receiver walked 38 consecutive rows (the sanitizer checks the reach)
    // and found the whole table, first to last.
    const std::vector<key_combinations> &seen = log.tables.front();
    QCOMPARE(seen.front().ini_key, QStringLiteral("zoom_in_kc"));
    QCOMPARE(seen.back().ini_key, QStringLiteral("report_kc"));
    // The common and main window groups take 14 + 11 = 25 rows, so the camera group starts at
    // index 25 with freeze_kc, and snap_kc follows at 26.
    QCOMPARE(seen.at(26).ini_key, QStringLiteral("snap_kc"));

    // The same table each time, so a receiver may compare with its last walk.
    dialog->send_key_combinations();
    QCOMPARE(log.pointers.size(), size_t(2));
    QCOMPARE(log.pointers.at(1), log.pointers.at(0));
}

void TestKeyboardSettings::form_lists_categories_and_commands()
{
    keyboard_settings dialog;
    Form form(dialog);
    QVERIFY(form.complete());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Настройка клавиатуры"));
    QCOMPARE(dialog.minimumSize(), QSize(1200, 470));
    // Minimum and maximum share the height of 470, so the dialog can be resized in width only,
    // from 1200 to 1800.
    QCOMPARE(dialog.maximumSize(), QSize(1800, 470));
    QVERIFY(form.current->isReadOnly());
    QVERIFY(!form.phrase->isReadOnly());
    // Enter presses a default or auto-default button in a Qt dialog, so with either flag set,
    // Enter in the phrase field could assign a combination by accident.
    QVERIFY(!form.to_set->isDefault() && !form.to_set->autoDefault());

    QCOMPARE(form.categories->topLevelItemCount(), 5);
    QCOMPARE(form.categories->topLevelItem(4)->text(0), QStringLiteral("Окно \"Исследование\""));
    QVERIFY(form.commands->isHeaderHidden());
    QCOMPARE(form.commands->topLevelItemCount(), 0);

    QVERIFY(form.choose(camera, QString()));
    QVERIFY(!form.commands->isHeaderHidden());
    QCOMPARE(form.commands->topLevelItemCount(), 10);
    QCOMPARE(form.commands->topLevelItem(0)->text(0), QStringLiteral("Freeze"));
    // Fourth in the camera group, after Freeze, the snapshot and the series. The item belongs to
    // the current list, so it must not be used once another category has been chosen.
    QTreeWidgetItem *video = form.commands->topLevelItem(3);
    QCOMPARE(video->text(0), QStringLiteral("Видео"));
    QCOMPARE(video->text(1), QStringLiteral("F4"));
    QCOMPARE(video->text(2), QStringLiteral("Видео старт"));

    form.commands->setCurrentItem(video);
    QCOMPARE(form.current->text(), QStringLiteral("F4"));
    QCOMPARE(form.phrase->text(), QStringLiteral("Видео старт"));

    // Another category empties the field of the combination and shows its own
    // commands only.
    QVERIFY(form.choose(photo, QString()));
    // The two photo commands replace the ten camera commands and are not added to them.
    QCOMPARE(form.commands->topLevelItemCount(), 2);
    QVERIFY(form.current->text().isEmpty());
}

void TestKeyboardSettings::command_names_fit_at_the_smallest_size()
{
    keyboard_settings dialog;
    Form form(dialog);
    QVERIFY(form.complete());
    QVERIFY(!form.commands->rootIsDecorated());
    // The smallest width leaves the columns the least room, so names that fit here are checked at
    // the tightest layout.
    dialog.resize(dialog.minimumSize());
    dialog.show();
    // The layout settles when the window is shown, so the column width is read only after the
    // window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (int c = 0; c < form.categories->topLevelItemCount(); ++c) {
        const QString category = form.categories->topLevelItem(c)->text(0);
        // The command list holds one category at a time, so each has to be chosen in turn to have
        // its names measured.
        QVERIFY(form.choose(category, QString()));
        const QFontMetrics metrics(form.commands->font());
        const int column = form.commands->columnWidth(0);
        // A floor that holds whatever the names are. It does not replace the check below: a name
        // 260 pixels wide needs 266 and would not fit a column of 250.
        QVERIFY2(column >= 250, qPrintable(category));
        for (int i = 0; i < form.commands->topLevelItemCount(); ++i) {
            const QString name = form.commands->topLevelItem(i)->text(0);
            // The text and its margins on both sides (the list's items have no
            // indentation: its root is not decorated).
            const int needed = metrics.horizontalAdvance(name) + 6;
            QVERIFY2(column >= needed, qPrintable(QStringLiteral("%1: %2 px for %3 px").arg(name).arg(column).arg(needed)));
        }
    }
}

void TestKeyboardSettings::assign_sets_phrase_and_combination()
{
    keyboard_settings dialog;
    Form form(dialog);
    QVERIFY(form.complete());
    EmissionLog log(dialog);
    QVERIFY(form.choose(camera, QStringLiteral("Серия снимков")));

    form.phrase->setText(QStringLiteral("Серия"));
    // Sent as a real key event, so that the entry field itself has to turn the press into
    // "Ctrl+F9".
    QTest::keyClick(form.entry, Qt::Key_F9, Qt::ControlModifier);
    QCOMPARE(form.entry->text(), QStringLiteral("Ctrl+F9"));
    QTest::mouseClick(form.to_set, Qt::LeftButton);

    // First the phrase is published, then the combination.
    QCOMPARE(log.tables.size(), size_t(2));
    QCOMPARE(row_of(log.tables.at(0).data(), QStringLiteral("snap_serie_kc"))->voice_command, QStringLiteral("Серия"));
    // The first copy still has the built-in F3, which proves that the phrase went out before the
    // combination was changed. Reading the live table here would show Ctrl+F9 for both emissions.
    QCOMPARE(row_of(log.tables.at(0).data(), QStringLiteral("snap_serie_kc"))->sequence, QStringLiteral("F3"));
    QCOMPARE(row_of(log.tables.at(1).data(), QStringLiteral("snap_serie_kc"))->sequence, QStringLiteral("Ctrl+F9"));

    QTreeWidgetItem *item = form.commands->currentItem();
    QCOMPARE(item->text(1), QStringLiteral("Ctrl+F9"));
    QCOMPARE(item->text(2), QStringLiteral("Серия"));
    QCOMPARE(form.current->text(), QStringLiteral("Ctrl+F9"));
    // The entry field is emptied only after success. After a refusal its text stays, as
    // assign_refusals() checks.
    QVERIFY(form.entry->text().isEmpty());
    QCOMPARE(stored(key_combination_settings::sequences_group, QStringLiteral("snap_serie_kc")),
             QStringLiteral("Ctrl+F9"));
    QCOMPARE(stored(key_combination_settings::phrases_group, QStringLiteral("snap_serie_kc")), QStringLiteral("Серия"));
    // Only the command that was set is written.
    QCOMPARE(stored(key_combination_settings::sequences_group, QStringLiteral("snap_kc")), QStringLiteral("<missing>"));
}

// A settings file that is a folder is neither read nor written: the
// combination holds for this run, and the doctor is told once, in the
// dialog, that it was not saved and why.
void TestKeyboardSettings::unsaved_assignment_is_said_once()
{
    RecordingPresenter presenter;
    // A folder at the path of the file makes both reading and writing fail without any change of
    // access rights.
    QVERIFY(QDir().mkdir(menu_settings_file_path()));
    // Runs on an early return from a failed check too. Without it the folder would stay for the
    // following tests, since init() removes files only. Being declared before the dialog, it acts
    // after the dialog is destroyed.
    const auto cleanup = qScopeGuard([] { QDir(menu_settings_file_path()).removeRecursively(); });
    keyboard_settings dialog;
    Form form(dialog);
    QVERIFY(form.complete());
    QVERIFY(form.choose(camera, QStringLiteral("Серия снимков")));
    // Two presses, each with a phrase and a combination to store, so that the single message
    // counted below means something. Both combinations must be free: plain F10 is taken by
    // authorization_kc, Ctrl+F10 is not.
    for (Qt::Key key : {Qt::Key_F9, Qt::Key_F10}) {
        form.phrase->setText(QStringLiteral("Серия"));
        QTest::keyClick(form.entry, key, Qt::ControlModifier);
        QTest::mouseClick(form.to_set, Qt::LeftButton);
    }
    QCOMPARE(form.commands->currentItem()->text(1), QStringLiteral("Ctrl+F10"));
    QCOMPARE(presenter.messages.size(), 1);
    QCOMPARE(presenter.messages.first().title, QStringLiteral("Настройки клавиатуры не сохранены"));
    QVERIFY2(presenter.messages.first().text.contains(QStringLiteral("устройство, канал или папка")),
             qPrintable(presenter.messages.first().text));
    QVERIFY(QDir(menu_settings_file_path()).isEmpty());
}

void TestKeyboardSettings::assign_refusals_data()
{
    // QTestData turns plain literals into QString as UTF-8, so Cyrillic names can be streamed
    // without QStringLiteral.
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("ini_key");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    // The title tells the two refusals apart: this one for an entry that is empty or no key
    // combination, the next for keys that another command already holds.
    const QString missing_title = QStringLiteral("Не удалось изменить сочетание клавиш");
    const QString taken_title = QStringLiteral("Не удалось изменить комбинацию клавиш");
    QTest::newRow("no new combination")
        << camera << "Видео" << "video_kc" << "" << missing_title
        << QStringLiteral("Укажите новое сочетание клавиш для команды\"Видео\"");
    QTest::newRow("text that is no key combination")
        << camera << "Видео" << "video_kc" << "no such key" << missing_title
        << QStringLiteral("Укажите новое сочетание клавиш для команды\"Видео\"");
    QTest::newRow("snapshot key in the same group")
        << camera << "Видео" << "video_kc" << "F2" << taken_title
        << QStringLiteral("Данная комбинация клавиш уже установлена для команды \"Снимок\"");
    // Combinations are unique over the whole table, not within a group: Ctrl+Z of a common command
    // is refused for a command of another window.
    QTest::newRow("combination of another group")
        << QStringLiteral("Окно \"Исследование\"") << "Сформировать отчет" << "report_kc" << "Ctrl+Z" << taken_title
        << QStringLiteral("Данная комбинация клавиш уже установлена для команды \"Приблизить левое изображение\"");
    // The Delete key as the key field writes it ("Del") is the built-in "Delete".
    QTest::newRow("Delete key in its portable name")
        << camera << "Freeze" << "freeze_kc" << "Del" << taken_title
        << QStringLiteral("Данная комбинация клавиш уже установлена для команды \"Удалить\"");
    // Letter case does not make a second binding of the same keys.
    QTest::newRow("same keys in other letter case")
        << photo << "Слайдшоу" << "photo_start_slideshow_kc" << "shift+z" << taken_title
        << QStringLiteral("Данная комбинация клавиш уже установлена для команды \"Приблизить правое изображение\"");
}

void TestKeyboardSettings::assign_refusals()
{
    QFETCH(QString, category);
    QFETCH(QString, command);
    QFETCH(QString, ini_key);
    QFETCH(QString, entry);
    QFETCH(QString, title);
    QFETCH(QString, text);

    RecordingPresenter presenter;
    keyboard_settings dialog;
    Form form(dialog);
    QVERIFY(form.complete());
    EmissionLog log(dialog);
    QVERIFY(form.choose(category, command));
    // Taken before the press as a separate string, since the row itself is live and would show a
    // wrongly accepted combination.
    const QString before = row_of(dialog.table(), ini_key)->sequence;

    form.phrase->setText(QStringLiteral("новая фраза"));
    // Set as text because entries such as "no such key" or lower-case "shift+z" could not be
    // produced by key presses.
    form.entry->setText(entry);
    form.to_set->click();

    QCOMPARE(presenter.messages.size(), 1);
    QCOMPARE(presenter.messages.first().icon, QMessageBox::Warning);
    QCOMPARE(presenter.messages.first().title, title);
    QCOMPARE(presenter.messages.first().text, text);

    // The phrase of the same press is kept and published all the same.
    QCOMPARE(log.tables.size(), size_t(1));
    const key_combinations *row = row_of(dialog.table(), ini_key);
    QCOMPARE(row->voice_command, QStringLiteral("новая фраза"));
    QCOMPARE(stored(key_combination_settings::phrases_group, ini_key), QStringLiteral("новая фраза"));
    QCOMPARE(form.commands->currentItem()->text(2), QStringLiteral("новая фраза"));

    QCOMPARE(row->sequence, before);
    QCOMPARE(stored(key_combination_settings::sequences_group, ini_key), QStringLiteral("<missing>"));
    QCOMPARE(form.commands->currentItem()->text(1), before);
    QCOMPARE(form.entry->text(), entry);
}

// The search for a combination already in use has to pass over the command's own row, otherwise
// setting F2 for the snapshot again would be refused. It is not skipped as unchanged either: both
// values are stored and published.
void TestKeyboardSettings::assign_own_combination_again()
{
    RecordingPresenter presenter;
    keyboard_settings dialog;
    Form form(dialog);
    QVERIFY(form.complete());
    EmissionLog log(dialog);
    QVERIFY(form.choose(camera, QStringLiteral("Снимок")));
    form.entry->setText(QStringLiteral("F2"));
    form.to_set->click();

    QVERIFY(presenter.messages.isEmpty());
    QCOMPARE(log.tables.size(), size_t(2));
    QCOMPARE(stored(key_combination_settings::sequences_group, QStringLiteral("snap_kc")), QStringLiteral("F2"));
    // The phrase field is unchanged, so the phrase is stored as it was.
    QCOMPARE(stored(key_combination_settings::phrases_group, QStringLiteral("snap_kc")), QStringLiteral("Фото"));
}

void TestKeyboardSettings::assign_needs_both_choices()
{
    RecordingPresenter presenter;
    keyboard_settings dialog;
    Form form(dialog);
    QVERIFY(form.complete());
    EmissionLog log(dialog);

    // A valid combination that no command uses, so only the missing choice can hold the press
    // back.
    form.entry->setText(QStringLiteral("Ctrl+F9"));
    form.to_set->click();
    form.by_default->click();
    QVERIFY(form.choose(camera, QString()));
    // A category alone is not enough for setting. The default button is not pressed in this state,
    // because it works on a whole category.
    form.to_set->click();

    QVERIFY(log.tables.empty());
    QVERIFY(presenter.messages.isEmpty());
    QVERIFY(!QFile::exists(menu_settings_file_path()));
}

void TestKeyboardSettings::restore_defaults_of_one_category()
{
    {
        orvanta::IniFile settings(menu_settings_file_path());
        settings.setValue(QStringLiteral("key_combinations_settings/snap_kc"), QStringLiteral("F9"));
        settings.setValue(QStringLiteral("voiceCommandsSettings/snap_kc"), QStringLiteral("Снять"));
        settings.setValue(QStringLiteral("voiceCommandsSettings/freeze_kc"), QStringLiteral("Стоп"));
        // A changed row of another category, there to show that restoring the camera group does
        // not reach it.
        settings.setValue(QStringLiteral("key_combinations_settings/photo_start_slideshow_kc"), QStringLiteral("F7"));
    }
    keyboard_settings dialog;
    Form form(dialog);
    QVERIFY(form.complete());
    EmissionLog log(dialog);
    QVERIFY(form.choose(camera, QStringLiteral("Снимок")));
    // Confirms that the stored F9 was loaded. Without this, the F2 found after restoring could
    // simply be the value the dialog started with.
    QCOMPARE(form.current->text(), QStringLiteral("F9"));

    form.by_default->click();

    // The whole group is published once, after its ten rows, not once for each row.
    QCOMPARE(log.tables.size(), size_t(1));
    const key_combinations *snap = row_of(dialog.table(), QStringLiteral("snap_kc"));
    QCOMPARE(snap->sequence, QStringLiteral("F2"));
    QCOMPARE(snap->voice_command, QStringLiteral("Фото"));
    QCOMPARE(row_of(dialog.table(), QStringLiteral("freeze_kc"))->voice_command, QString());
    QCOMPARE(stored(key_combination_settings::sequences_group, QStringLiteral("snap_kc")), QStringLiteral("F2"));
    // An empty value here means that the key is present and empty, since an absent one would read
    // "<missing>". The built-in phrase of this command is empty, and it replaces the stored
    // "Стоп".
    QCOMPARE(stored(key_combination_settings::phrases_group, QStringLiteral("freeze_kc")), QString());
    // Every row of the group is written, the others are left alone.
    QCOMPARE(stored(key_combination_settings::sequences_group, QStringLiteral("patient_screen_kc")), QStringLiteral("P"));
    QCOMPARE(row_of(dialog.table(), QStringLiteral("photo_start_slideshow_kc"))->sequence, QStringLiteral("F7"));
    QCOMPARE(stored(key_combination_settings::sequences_group, QStringLiteral("photo_start_slideshow_kc")),
             QStringLiteral("F7"));
    // This row was neither seeded nor part of the restored group, so it must still be absent from
    // the file.
    QCOMPARE(stored(key_combination_settings::sequences_group, QStringLiteral("zoom_in_kc")), QStringLiteral("<missing>"));

    // The command list shows the restored values; no command is chosen.
    QCOMPARE(form.commands->topLevelItemCount(), 10);
    // Index 1 is the snapshot, the second command of the camera group.
    QCOMPARE(form.commands->topLevelItem(1)->text(1), QStringLiteral("F2"));
    QCOMPARE(form.commands->topLevelItem(1)->text(2), QStringLiteral("Фото"));
    QVERIFY(form.current->text().isEmpty());
}

void TestKeyboardSettings::changes_survive_a_new_start()
{
    {
        // The block destroys the first dialog before the second is built, so the values can reach
        // the second one only through the settings file.
        keyboard_settings dialog;
        Form form(dialog);
        QVERIFY(form.complete());
        QVERIFY(form.choose(common, QStringLiteral("Приблизить")));
        form.phrase->setText(QStringLiteral("Ближе"));
        // Z, Ctrl+Z and Shift+Z belong to the three built-in zoom-in commands. Ctrl+Shift+Z is
        // free, so the assignment is not refused.
        form.entry->setText(QStringLiteral("Ctrl+Shift+Z"));
        form.to_set->click();
    }
    keyboard_settings dialog;
    const key_combinations *zoom = row_of(dialog.table(), QStringLiteral("zoom_in_kc"));
    QCOMPARE(zoom->sequence, QStringLiteral("Ctrl+Shift+Z"));
    QCOMPARE(zoom->voice_command, QStringLiteral("Ближе"));
    voice_grammar::wait_for_writes();
    // The command is the table's first row and had no phrase before, so its new word has to come
    // ahead of "зенит". Only the start is compared, as the rest of the list is covered by other
    // tests.
    QVERIFY(file_bytes(voice_grammar::file_path()).startsWith(QStringLiteral("[\"ближе\", \"зенит\"").toUtf8()));
}

// The tests create widgets, so they need the QApplication that this macro sets up. The guiless
// variant would not do.
QTEST_MAIN(TestKeyboardSettings)
#include "test_keyboard_settings.moc"
