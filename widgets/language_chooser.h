#pragma once

#include <QDialog>
#include <QLocale>
#include <QMap>
#include <QTranslator>

class QAction;

// Offers the languages of the translation files shipped in the "translations"
// folder beside the program, one checkable action per file, and remembers
// the user's choice in menu_settings.ini. A choice applies at the next start;
// meanwhile the translator holds the language chosen earlier. Never shown.
class LanguageChooser : public QDialog
{
    Q_OBJECT

public:
    explicit LanguageChooser(QWidget *parent = nullptr);

    // Full path of the file whose language is the saved choice; empty when none.
    QString currentLanguageFile() const;
    // The actions of the last actionsList() call in file name order, for menus.
    QList<QAction *> actionsInFileOrder() const { return ordered_actions; }

    // The locale of the interface language: Russian, the program's own,
    // unless a translation file is the saved choice.
    QLocale interfaceLocale() const;
    // Makes the interface language the default locale (dates, numbers and
    // the widgets made from now on) and installs Qt's own translations of
    // it, from the system's Qt translations folder, for the toolkit's
    // dialogs and buttons. False when Qt has none for the language.
    bool applyInterfaceLanguage();

    // Translations of the chosen language, for texts translated in code.
    QTranslator translator;
    // Qt's own texts (file dialogs, message box buttons) in that language.
    QTranslator qtTranslator;

public slots:
    // Builds a new set of actions (earlier ones stay alive and working, owned
    // by the chooser) and returns the action -> language name map.
    QMap<QAction *, QString> actionsList();

private:
    void on_language_chosen(QAction *action, const QString &name);

    QMap<QAction *, QString> actions;
    QList<QAction *> ordered_actions;
    QString current_language_file;
};
