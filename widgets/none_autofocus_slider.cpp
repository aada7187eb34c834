/*
 * Only forwards the parent; the template base switches the focus policy.
 */
#include "none_autofocus_slider.h"

NoneAutofocusSlider::NoneAutofocusSlider(QWidget *parent)
    : NoneAutofocusField<QSlider>(parent)
{
}
