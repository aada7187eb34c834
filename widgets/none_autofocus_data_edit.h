#pragma once

#include "none_autofocus_field.h"

#include <QDateEdit>

// A date field that takes the mouse wheel only while it has the focus.
class NoneAutofocusDataEdit : public NoneAutofocusField<QDateEdit>
{
    Q_OBJECT

public:
    explicit NoneAutofocusDataEdit(QWidget *parent = nullptr);
};
