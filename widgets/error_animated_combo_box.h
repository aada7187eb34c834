#pragma once

#include "error_animated_field.h"
#include "none_autofocus_combo_box.h"

// A combo box that can flash its background red when its content is rejected.
class ErrorAnimatedComboBox : public ErrorAnimatedField<NoneAutofocusComboBox>
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    explicit ErrorAnimatedComboBox(QWidget *parent = nullptr);
};
