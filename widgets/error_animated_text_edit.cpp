/*
 * Makes the flash's style rule select QTextEdit, the field's widget type.
 */
#include "error_animated_text_edit.h"

ErrorAnimatedTextEdit::ErrorAnimatedTextEdit(QWidget *parent)
    : ErrorAnimatedField<QTextEdit>(parent, "QTextEdit")
{
}
