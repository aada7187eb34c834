/*
 * Checks LanguageChooser against translation files that are compiled on the spot. A test fills a
 * temporary program folder with .qm files, stores a language name in the menu settings file and
 * then builds a chooser, whose actionsList() offers the files and loads the one whose name was
 * saved. The order matters: init() has to point ORVANTA_PROGRAM_DIR at the folder before a chooser
 * looks for it. The settings file is shared by the tests and is deleted before each of them, while
 * the global pop-up widget lives for the whole run.
 */
#include "globals.h"
#include "missing_tool.h"
#include "language_chooser.h"
#include "pop_up_widget.h"

#include <QAction>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Compiles a translation whose "Язык" in context "MainWindow" is `name`.
bool write_translation(const QString &folder, const QString &file_name, const QString &name)
{
    const QString ts_path = QDir(folder).filePath(file_name + QStringLiteral(".ts"));
    QFile ts(ts_path);
    if (!ts.open(QIODevice::WriteOnly))
        return false;
    // The name is escaped because it lands inside XML: a name with "&" or "<" would break the
    // file, while "English (Eng)" passes unchanged. The second message gives the tests an ordinary
    // string to translate beside the language name.
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\" language=\"en\">\n"
        "<context><name>MainWindow</name>\n"
        "<message><source>Язык</source><translation>%1</translation></message>\n"
        "<message><source>Камера</source><translation>Camera</translation></message>\n"
        "</context>\n</TS>\n").arg(name.toHtmlEscaped());
    // The bytes must be UTF-8, as the XML header above declares.
    ts.write(text.toUtf8());
    // Closing flushes the buffered text; lrelease runs as another process and reads the file from
    // disk.
    ts.close();
    const QString qm_path = QDir(folder).filePath(file_name + QStringLiteral(".qm"));
    QProcess lrelease;
    lrelease.start(QStringLiteral(ORVANTA_LRELEASE), {QStringLiteral("-silent"), ts_path, QStringLiteral("-qm"), qm_path});
    // A tool that cannot start, a run of more than 30 seconds and a non-zero exit code all end as
    // false, which the QVERIFY around the call turns into a test failure.
    if (!lrelease.waitForFinished(30000) || lrelease.exitCode() != 0)
        return false;
    // Only the .qm is left behind, so the folder holds just the files a test asked for.
    QFile::remove(ts_path);
    return QFile::exists(qm_path);
}

// Opens its own QSettings on each call and so reads what is stored rather than a value held by the
// chooser. A missing key gives an empty string.
QString saved_language()
{
    QSettings settings(menu_settings_file_path(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    return settings.value(QStringLiteral("Other_settings/language")).toString();
}

// The local QSettings writes its changes out when it is destroyed, so the name is in the file by
// the time this returns and a chooser built next finds it.
void save_language(const QString &name)
{
    QSettings settings(menu_settings_file_path(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.setValue(QStringLiteral("Other_settings/language"), name);
}


} // namespace

// Qt Test runs the private slots: initTestCase() and cleanupTestCase() once around the whole run,
// init() and cleanup() around each test and each data row. A slot ending in _data only fills the
// table for its namesake.
class TestLanguageChooser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void initTestCase();
    void cleanupTestCase();

    void files_beside_the_program_are_offered();
    void saved_choice_selects_the_file();
    void no_folder_offers_nothing();
    void broken_file_gives_an_empty_name();
    void choice_is_saved_and_announced();
    void second_list_is_independent();
    void shipped_translation_names_its_language();
    void interface_language_reaches_dates_and_qt_dialogs_data();
    void interface_language_reaches_dates_and_qt_dialogs();

private:
    // Owned here from init() to cleanup(); deleting it also removes the folder and its files from
    // the disk.
    QTemporaryDir *program_dir = nullptr;
    // Path of the subfolder that receives the .qm files, set anew by init() because the temporary
    // folder differs for each test.
    QString translations;
};

void TestLanguageChooser::initTestCase()
{
    // The global that announces a language choice; choice_is_saved_and_announced() reads the
    // message back from it.
    popup_widget = new PopUpWidget();
}

void TestLanguageChooser::cleanupTestCase()
{
    delete popup_widget;
    // The pointer is global, so it must not keep the address of the deleted widget.
    popup_widget = nullptr;
}

void TestLanguageChooser::init()
{
    program_dir = new QTemporaryDir();
    QVERIFY(program_dir->isValid());
    translations = QDir(program_dir->path()).filePath(QStringLiteral("translations"));
    QVERIFY(QDir().mkpath(translations));
    qputenv("ORVANTA_PROGRAM_DIR", program_dir->path().toUtf8());
    // A choice saved by the test before would otherwise select a file here. The result is ignored,
    // since having no file to remove is fine.
    QFile::remove(menu_settings_file_path());
}

void TestLanguageChooser::cleanup()
{
    // Runs after a failed test too, because a failing QVERIFY only returns from the test function.
    qunsetenv("ORVANTA_PROGRAM_DIR");
    delete program_dir;
    program_dir = nullptr;
}

void TestLanguageChooser::files_beside_the_program_are_offered()
{
    QVERIFY(write_translation(translations, QStringLiteral("i18n_en"), QStringLiteral("English (Eng)")));
    QVERIFY(write_translation(translations, QStringLiteral("i18n_kk"), QStringLiteral("Қазақ (Қаз)")));
    // A file of another kind in the same folder: three files lie there, yet two actions are
    // expected.
    QFile other(QDir(translations).filePath(QStringLiteral("readme.txt")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();

    // Not from the working directory: run from elsewhere.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(QDir::tempPath());
    LanguageChooser chooser;
    const QMap<QAction *, QString> actions = chooser.actionsList();
    // Restored before the checks, since a failing one returns at once and would leave the later
    // tests in the wrong directory.
    QDir::setCurrent(cwd);

    QCOMPARE(actions.size(), 2);
    // The map is ordered by its keys, which are action pointers, so the names come out in no fixed
    // order. After sorting, the Latin "E" stands before the Cyrillic "Қ".
    QStringList names = actions.values();
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("English (Eng)"), QStringLiteral("Қазақ (Қаз)")}));
    for (auto it = actions.begin(); it != actions.end(); ++it) {
        QCOMPARE(it.key()->text(), it.value());
        QVERIFY(it.key()->isCheckable());
        QVERIFY(!it.key()->isChecked());
    }
    // The list, unlike the map, has a defined order: i18n_en.qm comes before i18n_kk.qm.
    const QList<QAction *> ordered = chooser.actionsInFileOrder();
    QCOMPARE(ordered.size(), 2);
    QCOMPARE(ordered[0]->text(), QStringLiteral("English (Eng)"));
    QCOMPARE(ordered[1]->text(), QStringLiteral("Қазақ (Қаз)"));
    // The default choice "Rus (Рус)" names no file.
    QCOMPARE(chooser.currentLanguageFile(), QString());
    QVERIFY(chooser.translator.isEmpty());
    QVERIFY(chooser.windowFlags() & Qt::WindowStaysOnTopHint);
}

void TestLanguageChooser::saved_choice_selects_the_file()
{
    // Two files with one name: the later in name order wins.
    QVERIFY(write_translation(translations, QStringLiteral("i18n_a"), QStringLiteral("English (Eng)")));
    QVERIFY(write_translation(translations, QStringLiteral("i18n_b"), QStringLiteral("English (Eng)")));
    QVERIFY(write_translation(translations, QStringLiteral("i18n_c"), QStringLiteral("Deutsch (Deu)")));
    save_language(QStringLiteral("English (Eng)"));

    LanguageChooser chooser;
    const QMap<QAction *, QString> actions = chooser.actionsList();
    QCOMPARE(actions.size(), 3);
    // Equal names do not merge, because the map is keyed by action: i18n_a and i18n_b each keep
    // their own entry.
    QCOMPARE(actions.values().count(QStringLiteral("English (Eng)")), 2);
    QCOMPARE(chooser.currentLanguageFile(), QDir(translations).absoluteFilePath(QStringLiteral("i18n_b.qm")));
    // The chooser's translator is asked directly, so this holds without installing it in the
    // application. The context and the Russian source text must match those in
    // write_translation().
    QCOMPARE(chooser.translator.translate("MainWindow", "Камера"), QStringLiteral("Camera"));
    QCOMPARE(chooser.translator.translate("MainWindow", "Язык"), QStringLiteral("English (Eng)"));

    // A saved name that no longer matches empties the translator again.
    save_language(QStringLiteral("Français (Fra)"));
    // The same chooser is asked again: actionsList() reads the saved name anew and drops the file
    // it loaded before.
    chooser.actionsList();
    QCOMPARE(chooser.currentLanguageFile(), QString());
    QVERIFY(chooser.translator.isEmpty());
}

void TestLanguageChooser::no_folder_offers_nothing()
{
    // init() has made the folder, so it is taken away here. A name is saved all the same, so that
    // the empty result comes from the missing folder and not from a missing choice.
    QVERIFY(QDir(translations).removeRecursively());
    save_language(QStringLiteral("English (Eng)"));
    LanguageChooser chooser;
    QVERIFY(chooser.actionsList().isEmpty());
    QCOMPARE(chooser.currentLanguageFile(), QString());
    QVERIFY(chooser.translator.isEmpty());
}

void TestLanguageChooser::broken_file_gives_an_empty_name()
{
    // The suffix is right but the content cannot be loaded. Such a file is still offered, under an
    // empty name, and does not keep i18n_en.qm, which sorts after it, from being listed.
    QFile broken(QDir(translations).filePath(QStringLiteral("i18n_broken.qm")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a translation file");
    broken.close();
    QVERIFY(write_translation(translations, QStringLiteral("i18n_en"), QStringLiteral("English (Eng)")));

    LanguageChooser chooser;
    const QMap<QAction *, QString> actions = chooser.actionsList();
    QCOMPARE(actions.size(), 2);
    QVERIFY(actions.values().contains(QString()));
    QVERIFY(actions.values().contains(QStringLiteral("English (Eng)")));
}

void TestLanguageChooser::choice_is_saved_and_announced()
{
    QVERIFY(write_translation(translations, QStringLiteral("i18n_en"), QStringLiteral("English (Eng)")));
    QVERIFY(write_translation(translations, QStringLiteral("i18n_kk"), QStringLiteral("Қазақ (Қаз)")));

    {
        // The inner block destroys this chooser before the next one is built, which stands for a
        // restart of the program.
        LanguageChooser chooser;
        const QMap<QAction *, QString> actions = chooser.actionsList();
        // key() gives a null pointer when no action has the name, so both are checked before they
        // are triggered.
        QAction *kazakh = actions.key(QStringLiteral("Қазақ (Қаз)"));
        QAction *english = actions.key(QStringLiteral("English (Eng)"));
        QVERIFY(kazakh && english);

        // Two choices in a row: the second must uncheck the first and overwrite its saved name.
        english->trigger();
        kazakh->trigger();
        QVERIFY(kazakh->isChecked());
        QVERIFY(!english->isChecked());
        QCOMPARE(saved_language(), QStringLiteral("Қазақ (Қаз)"));
        QVERIFY(popup_widget->isVisible());
        QCOMPARE(popup_widget->popupText(),
                 QStringLiteral("Языковой пакет Қазақ (Қаз) применится после перезапуска программы"));
        // Applies at the next start only.
        QCOMPARE(chooser.currentLanguageFile(), QString());
        QVERIFY(chooser.translator.isEmpty());
    }

    // Stored as UTF-8 text, readable by any program.
    QFile file(menu_settings_file_path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(QStringLiteral("Қазақ (Қаз)").toUtf8()));

    // The next start loads the chosen file and checks nothing.
    LanguageChooser restarted;
    const QMap<QAction *, QString> actions = restarted.actionsList();
    QCOMPARE(restarted.currentLanguageFile(), QDir(translations).absoluteFilePath(QStringLiteral("i18n_kk.qm")));
    QCOMPARE(restarted.translator.translate("MainWindow", "Язык"), QStringLiteral("Қазақ (Қаз)"));
    for (QAction *action : actions.keys())
        QVERIFY(!action->isChecked());
}

void TestLanguageChooser::second_list_is_independent()
{
    QVERIFY(write_translation(translations, QStringLiteral("i18n_de"), QStringLiteral("Deutsch (Deu)")));
    QVERIFY(write_translation(translations, QStringLiteral("i18n_en"), QStringLiteral("English (Eng)")));

    LanguageChooser chooser;
    const QMap<QAction *, QString> first = chooser.actionsList();
    // Builds a second set while the first is still held; both must stay alive, since actions of
    // each are triggered below.
    const QMap<QAction *, QString> second = chooser.actionsList();
    QCOMPARE(second.size(), 2);
    for (QAction *action : second.keys())
        QVERIFY(!first.contains(action));

    second.key(QStringLiteral("Deutsch (Deu)"))->trigger();
    QVERIFY(second.key(QStringLiteral("Deutsch (Deu)"))->isChecked());

    // An action of the first set still works: it saves its name, unchecks the
    // current set and checks itself.
    QAction *old_english = first.key(QStringLiteral("English (Eng)"));
    old_english->trigger();
    QCOMPARE(saved_language(), QStringLiteral("English (Eng)"));
    QVERIFY(old_english->isChecked());
    for (QAction *action : second.keys())
        QVERIFY(!action->isChecked());
}

void TestLanguageChooser::shipped_translation_names_its_language()
{
    // This test needs the program's real build folder, named by the environment, and replaces the
    // temporary folder with it. cleanup() unsets the variable afterwards.
    const QString bin = qEnvironmentVariable("ORVANTA_BIN_DIR");
    if (bin.isEmpty() || !QFile::exists(QDir(bin).filePath(QStringLiteral("translations/i18n_en.qm"))))
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("the shipped English translation is not built"));
    qputenv("ORVANTA_PROGRAM_DIR", bin.toUtf8());
    LanguageChooser chooser;
    const QMap<QAction *, QString> actions = chooser.actionsList();
    QVERIFY(!actions.isEmpty());
    bool named = false;
    // One file with a name is enough; others may have an empty one.
    for (const QString &name : actions.values())
        named = named || !name.isEmpty();
    QVERIFY(named);
}

void TestLanguageChooser::interface_language_reaches_dates_and_qt_dialogs_data()
{
    // "chosen" is the name put in the settings and "language" the QLocale language expected
    // afterwards; the rest are visible texts without their "&" marks. The streamed types must
    // match the columns, hence the int() around the enum values.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("date");
    // No file bears this name, so the program falls back to Russian, whose short date has
    // two-digit days and months and a full year: 01.01.2000. The English row gives 1/1/00 for the
    // same day.
    QTest::newRow("Russian, the program's own") << "Rus (Рус)" << int(QLocale::Russian) << "Сохранить" << "Отмена"
                                                << "Открыть" << "01.01.2000";
    QTest::newRow("English file chosen") << "English (Eng)" << int(QLocale::English) << "Save" << "Cancel"
                                         << "Open" << "1/1/00";
}

void TestLanguageChooser::interface_language_reaches_dates_and_qt_dialogs()
{
    QFETCH(QString, chosen);
    // The English file exists in both rows, so only the saved name decides the outcome.
    QVERIFY(write_translation(translations, QStringLiteral("i18n_en"), QStringLiteral("English (Eng)")));
    save_language(chosen);
    // A bare station's process locale, whose dates read "1 Jan 2000".
    QLocale::setDefault(QLocale::c());
    LanguageChooser chooser;
    chooser.actionsList();
    const bool qt_translated = chooser.applyInterfaceLanguage();
    QTEST(int(QLocale().language()), "language");
    // Only Russian needs Qt's own translation files; Qt's built-in texts are already English, so
    // the other row does not look at the result.
    if (QLocale().language() == QLocale::Russian)
        QVERIFY2(qt_translated, "Qt's Russian translations (qttranslations5-l10n) are missing");

    // Built after applyInterfaceLanguage(), so the captions are fetched with the translator in
    // place. The "&" that marks a keyboard mnemonic is removed before comparing: "&Save" becomes
    // "Save".
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Cancel);
    QTEST(box.button(QMessageBox::Save)->text().remove(QLatin1Char('&')), "save");
    QTEST(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), "cancel");

    QFileDialog dialog;
    // A native dialog has no Qt child widgets, and findChild() below would find no button box.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QDialogButtonBox *buttons = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QTEST(buttons->button(QDialogButtonBox::Open)->text().remove(QLatin1Char('&')), "open");

    // The field takes the default locale and its short date format when it is built, so it too has
    // to come after the language was applied.
    QDateEdit field(QDate(2000, 1, 1));
    QTEST(field.text(), "date");

    // The installed translator and the default locale belong to the whole process, so both are put
    // back before the next row.
    QCoreApplication::removeTranslator(&chooser.qtTranslator);
    QLocale::setDefault(QLocale::c());
}

// Supplies main() with a QApplication, which the widgets need. The .moc include has to follow
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestLanguageChooser)
#include "test_language_chooser.moc"
