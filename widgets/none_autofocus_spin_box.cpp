/*
 * Only forwards the parent; NoneAutofocusField supplies the wheel and focus behaviour.
 */
#include "none_autofocus_spin_box.h"

NoneAutofocusSpinBox::NoneAutofocusSpinBox(QWidget *parent)
    : NoneAutofocusField<QSpinBox>(parent)
{
}
