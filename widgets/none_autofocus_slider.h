#pragma once

#include "none_autofocus_field.h"

#include <QSlider>

// A slider that takes the mouse wheel only while it has the focus.
class NoneAutofocusSlider : public NoneAutofocusField<QSlider>
{
    Q_OBJECT

public:
    explicit NoneAutofocusSlider(QWidget *parent = nullptr);
};
