/*
 * Makes the flash's style rule select QLineEdit, the field's widget type.
 */
#include "error_animated_line_edit.h"

ErrorAnimatedLineEdit::ErrorAnimatedLineEdit(QWidget *parent)
    : ErrorAnimatedField<QLineEdit>(parent, "QLineEdit")
{
}
