/*
 * Only forwards the parent; wheel and focus rules come from NoneAutofocusField.
 */
#include "none_autofocus_double_spin_box.h"

NoneAutofocusDoubleSpinBox::NoneAutofocusDoubleSpinBox(QWidget *parent)
    : NoneAutofocusField<QDoubleSpinBox>(parent)
{
}
