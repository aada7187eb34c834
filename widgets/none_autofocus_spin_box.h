#pragma once

#include "none_autofocus_field.h"

#include <QSpinBox>

// A spin box that takes the mouse wheel only while it has the focus.
class NoneAutofocusSpinBox : public NoneAutofocusField<QSpinBox>
{
    Q_OBJECT

public:
    explicit NoneAutofocusSpinBox(QWidget *parent = nullptr);
};
