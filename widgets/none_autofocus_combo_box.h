#pragma once

#include "none_autofocus_field.h"

#include <QComboBox>

// A combo box that takes the mouse wheel only while it has the focus.
class NoneAutofocusComboBox : public NoneAutofocusField<QComboBox>
{
    Q_OBJECT

public:
    explicit NoneAutofocusComboBox(QWidget *parent = nullptr);
};
