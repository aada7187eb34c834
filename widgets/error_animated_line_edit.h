#pragma once

#include "error_animated_field.h"
#include <QLineEdit>

// A line edit that can flash its background red when its content is rejected.
class ErrorAnimatedLineEdit : public ErrorAnimatedField<QLineEdit>
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    explicit ErrorAnimatedLineEdit(QWidget *parent = nullptr);
};
