#pragma once

#include <QColor>
#include <QPropertyAnimation>
#include <QString>

// Fields whose background flashes red and fades back to white in one second
// when the dialog that owns them rejects their content. The flash is drawn
// by a style sheet rule appended to the field's own sheet, which is saved at
// the first flash (even when it is empty) and kept under every later one.
template <class Base>
class ErrorAnimatedField : public Base
{
public:
    ErrorAnimatedField(QWidget *parent, const char *type_selector)
        : Base(parent)
        , selector(QLatin1String(type_selector))
    {
    }

    // Starts a flash; a call during a running flash starts a second one.
    void animateError()
    {
        if (!own_sheet_saved) {
            own_sheet = this->styleSheet();
            own_sheet_saved = true;
        }
        auto *animation = new QPropertyAnimation(this, "color", this);
        animation->setDuration(1000);
        animation->setStartValue(QColor(245, 131, 136));
        animation->setEndValue(QColor(255, 255, 255));
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

    // Only the animation writes the colour; reading it tells nothing.
    QColor color() const { return Qt::black; }

    void setColor(const QColor &color)
    {
        this->setStyleSheet(own_sheet
                            + QStringLiteral(" %1 { background-color: rgb(%2, %3, %4); }")
                                  .arg(selector)
                                  .arg(color.red())
                                  .arg(color.green())
                                  .arg(color.blue()));
    }

    QString savedStyleSheet() const { return own_sheet; }

private:
    QString selector;
    QString own_sheet;
    bool own_sheet_saved = false;
};
