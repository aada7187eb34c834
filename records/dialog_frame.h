#pragma once

#include "hierarchical_list_item_delegate.h"

#include <QString>

class FramelessWindowManager;
class QDialog;
class QWidget;

// The frame of the records dialogs: the content is not resizable and casts a
// shadow, the caption has the close button only. The manager is a child of
// the dialog.
FramelessWindowManager *make_dialog_frame(QDialog *dialog, QWidget *content, QWidget *caption,
                                          const QString &title);

// Asks the warning "Внимание" with the question and the buttons "Да" and
// "Нет"; true unless the doctor answered "Нет" (typed input may be dropped).
bool may_drop_input(const QString &question);

// Shows the text in the program's toast; does nothing before the main window
// has made the toast.
void show_toast(const QString &text);

class QComboBox;
class QLineEdit;
class QObject;
class QSize;

// The white strip under the caption of the editors casts a soft shadow.
void add_strip_shadow(QWidget *strip);

// A plain styled delegate, so the dialog's style sheet reaches the items of
// the combo box's pop-up list.
void style_combo_items(QComboBox *combo);

// The thumbnail tiles of a picture list, sized after the view's icon size:
// a series 95 % of it, a picture of a series 80 % of that, 12 pixels apart.
HierarchicalListItemDelegate *make_media_tile_delegate(const QSize &icon_size, bool check_boxes, QObject *parent);

// The creator line of the editors: "Запись добавил: " followed by the
// creator's short name, ", ID: ", id, " SRC: ", src and one blank; for a new
// record "Запись добавил: - "; while the creator is being read
// "Запись добавил: ? ".
QString creator_line(const QString &name, const QString &id, const QString &src);
QString no_creator_line();
QString unknown_creator_line();

// True when the field holds text (blanks count); an empty field flashes.
template <class Field>
bool require_text(Field *field)
{
    if (!field->text().isEmpty())
        return true;
    field->animateError();
    return false;
}
