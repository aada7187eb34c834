/*
 * Finds the translation files, offers an action for each and keeps the chosen language's name in
 * the menu settings file. actionsList() does the groundwork: it picks the file whose own language
 * name equals the saved one and loads it into translator. interfaceLocale() and
 * applyInterfaceLanguage() build on that result, so before actionsList() has run they find no
 * chosen file and settle on Russian. A click saves the new name but leaves the loaded translator
 * alone.
 */
#include "language_chooser.h"

#include "data_folder.h"
#include "globals.h"
#include "ini_file.h"
#include "pop_up_widget.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

namespace {

const char *const language_group = "Other_settings";
const char *const language_key = "language";
const char *const default_language = "Rus (Рус)";

QString saved_language()
{
    orvanta::IniFile settings(menu_settings_file_path());
    settings.beginGroup(QLatin1String(language_group));
    return settings.value(QLatin1String(language_key), QString::fromUtf8(default_language)).toString();
}

void save_language(const QString &name)
{
    orvanta::IniFile settings(menu_settings_file_path());
    settings.beginGroup(QLatin1String(language_group));
    settings.setValue(QLatin1String(language_key), name);
    settings.endGroup();
    settings.sync();
}

} // namespace

LanguageChooser::LanguageChooser(QWidget *parent)
    : QDialog(parent, Qt::WindowStaysOnTopHint)
{
}

QString LanguageChooser::currentLanguageFile() const
{
    return current_language_file;
}

QMap<QAction *, QString> LanguageChooser::actionsList()
{
    // The containers hold plain pointers, so clearing them deletes no action.
    actions.clear();
    ordered_actions.clear();
    current_language_file.clear();

    const QDir folder(orvanta::program_file(QStringLiteral("translations")));
    const QFileInfoList files =
        folder.entryInfoList(QStringList{QStringLiteral("*.qm")}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        // Each file names its own language: its translation of "Язык" in the MainWindow context is
        // both the action's text and the value saved.
        const QString path = file.absoluteFilePath();
        const QString chosen = saved_language();
        QTranslator reader;
        QString name;
        if (reader.load(path))
            name = reader.translate("MainWindow", "Язык");
        // There is no break, so if two files give the same name, the last in file name order wins.
        if (name == chosen)
            current_language_file = path;

        auto *action = new QAction(name, this);
        action->setCheckable(true);
        action->setChecked(false);
        actions.insert(action, name);
        ordered_actions.append(action);
        connect(action, &QAction::triggered, this, [this, action, name] { on_language_chosen(action, name); });
    }

    if (current_language_file.isEmpty())
        translator.load(static_cast<const uchar *>(nullptr), 0); // empties it: no file has the saved language
    else
        translator.load(current_language_file);
    return actions;
}

QLocale LanguageChooser::interfaceLocale() const
{
    const QLocale own(QLocale::Russian, QLocale::Russia);
    if (current_language_file.isEmpty())
        return own;
    // The language the file declares, else the one its name ends with (i18n_en).
    QString language = translator.language();
    if (language.isEmpty()) {
        // For i18n_en.qm the base name is i18n_en with the last underscore at 4, so mid(5) gives
        // "en". Without an underscore lastIndexOf() is -1 and the whole base name is taken.
        const QString base = QFileInfo(current_language_file).completeBaseName();
        language = base.mid(base.lastIndexOf(QLatin1Char('_')) + 1);
    }
    const QLocale locale(language);
    // QLocale turns a name it cannot interpret into the C locale; Russian takes its place.
    return locale.language() == QLocale::C ? own : locale;
}

bool LanguageChooser::applyInterfaceLanguage()
{
    const QLocale locale = interfaceLocale();
    QLocale::setDefault(locale);
    // Taken out before loading, so a repeated call does not install it twice, and Qt's built-in
    // texts apply when neither file loads.
    QCoreApplication::removeTranslator(&qtTranslator);
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    // "qt" gathers every Qt module's file of the language; "qtbase" alone
    // still holds the dialogs and buttons.
    const bool loaded = qtTranslator.load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder) ||
                        qtTranslator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder);
    if (loaded)
        QCoreApplication::installTranslator(&qtTranslator);
    return loaded;
}

void LanguageChooser::on_language_chosen(QAction *action, const QString &name)
{
    for (QAction *other : actions.keys())
        other->setChecked(false);
    // The click has already toggled the action, so choosing the ticked one again would untick it
    // without this line.
    action->setChecked(true);

    // The choice is saved below even when there is no toast to announce it.
    if (popup_widget) {
        popup_widget->setPopupText(tr("Языковой пакет %1 применится после перезапуска программы").arg(name));
        popup_widget->show();
    }
    save_language(name);
}
