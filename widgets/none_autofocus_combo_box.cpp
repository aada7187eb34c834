/*
 * Only forwards the parent; NoneAutofocusField holds the wheel and focus handling.
 */
#include "none_autofocus_combo_box.h"

NoneAutofocusComboBox::NoneAutofocusComboBox(QWidget *parent)
    : NoneAutofocusField<QComboBox>(parent)
{
}
