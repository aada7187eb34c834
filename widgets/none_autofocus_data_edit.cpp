/*
 * Only forwards the parent; the template base decides about the wheel.
 */
#include "none_autofocus_data_edit.h"

NoneAutofocusDataEdit::NoneAutofocusDataEdit(QWidget *parent)
    : NoneAutofocusField<QDateEdit>(parent)
{
}
