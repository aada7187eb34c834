#pragma once

#include <QString>

class FramelessWindowManager;
class QDialog;
class QWidget;

// The frame of the records dialogs: the content is not resizable and casts a
// shadow, the caption has the close button only. The manager is a child of
// the dialog.
FramelessWindowManager *make_dialog_frame(QDialog *dialog, QWidget *content, QWidget *caption,
                                          const QString &title);

// Shows the text in the program's toast; does nothing before the main window
// has made the toast.
void show_toast(const QString &text);

class QComboBox;
class QLineEdit;

// The white strip under the caption of the editors casts a soft shadow.
void add_strip_shadow(QWidget *strip);

// A plain styled delegate, so the dialog's style sheet reaches the items of
// the combo box's pop-up list.
void style_combo_items(QComboBox *combo);

// The creator line of the editors: "Запись добавил: " followed by the
// creator's short name, ", ID: ", id, " SRC: ", src and one blank; for a new
// record "Запись добавил: - ".
QString creator_line(const QString &name, const QString &id, const QString &src);
QString no_creator_line();

// True when the field holds text (blanks count); an empty field flashes.
template <class Field>
bool require_text(Field *field)
{
    if (!field->text().isEmpty())
        return true;
    field->animateError();
    return false;
}
