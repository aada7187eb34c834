#pragma once

#include "none_autofocus_field.h"

#include <QDoubleSpinBox>

// A decimal spin box that takes the mouse wheel only while it has the focus.
class NoneAutofocusDoubleSpinBox : public NoneAutofocusField<QDoubleSpinBox>
{
    Q_OBJECT

public:
    explicit NoneAutofocusDoubleSpinBox(QWidget *parent = nullptr);
};
