#pragma once

#include "error_animated_field.h"
#include "none_autofocus_data_edit.h"

// A date field that can flash its background red when its content is rejected.
class ErrorAnimatedDateEdit : public ErrorAnimatedField<NoneAutofocusDataEdit>
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    explicit ErrorAnimatedDateEdit(QWidget *parent = nullptr);
};
