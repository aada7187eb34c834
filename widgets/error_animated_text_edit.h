#pragma once

#include "error_animated_field.h"
#include <QTextEdit>

// A text edit that can flash its background red when its content is rejected.
class ErrorAnimatedTextEdit : public ErrorAnimatedField<QTextEdit>
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    explicit ErrorAnimatedTextEdit(QWidget *parent = nullptr);
};
