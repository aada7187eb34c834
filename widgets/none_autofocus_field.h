#pragma once

#include <QFocusEvent>
#include <QWheelEvent>

// Input fields that take the mouse wheel only while they have the keyboard
// focus, so that scrolling a page never changes a value by accident: without
// the focus the wheel event is left unaccepted and travels on to the parent
// (a scroll area, for example).
template <class Base>
class NoneAutofocusField : public Base
{
public:
    explicit NoneAutofocusField(QWidget *parent = nullptr)
        : Base(parent)
    {
        this->setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        if (this->focusPolicy() == Qt::WheelFocus)
            Base::wheelEvent(event);
        else
            event->ignore();
    }

    void focusInEvent(QFocusEvent *event) override
    {
        Base::focusInEvent(event);
        this->setFocusPolicy(Qt::WheelFocus);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        Base::focusOutEvent(event);
        this->setFocusPolicy(Qt::StrongFocus);
    }
};
