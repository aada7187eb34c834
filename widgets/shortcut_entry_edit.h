#pragma once

#include <QLineEdit>

// A line edit in which the user presses a key combination instead of typing.
// The field shows the combination in portable text ("Ctrl+Shift+F5",
// "Delete", "Alt+Left"); a modifier pressed on its own changes nothing.
class ShortcutEntryEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit ShortcutEntryEdit(QWidget *parent = nullptr);

    // The text of a key press: empty for a lone modifier or an unknown key.
    static QString combination_text(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
