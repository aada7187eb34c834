/*
 * Makes the flash's style rule select QDateEdit, the field's widget type.
 */
#include "error_animated_date_edit.h"

ErrorAnimatedDateEdit::ErrorAnimatedDateEdit(QWidget *parent)
    : ErrorAnimatedField<NoneAutofocusDataEdit>(parent, "QDateEdit")
{
}
