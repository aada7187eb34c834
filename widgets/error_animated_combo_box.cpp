/*
 * Makes the flash's style rule select QComboBox, the field's widget type.
 */
#include "error_animated_combo_box.h"

ErrorAnimatedComboBox::ErrorAnimatedComboBox(QWidget *parent)
    : ErrorAnimatedField<NoneAutofocusComboBox>(parent, "QComboBox")
{
}
