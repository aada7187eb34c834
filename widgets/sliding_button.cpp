/*
 * Runs the handle's hover, click and drag behaviour from a filter on its own events. A left press
 * inside the shape sets the "pressed" property, mouse moves are reported from it in drag mode, and
 * a left release clears it. Events are still passed on, so the usual QPushButton handling goes on
 * as well.
 */
#include "sliding_button.h"

#include <QEvent>
#include <QHoverEvent>
#include <QMouseEvent>

bool sliding_click_mode = true;

SlidingButton::SlidingButton(QWidget *parent, const QString &normal, const QString &orange, const QSize &icon_size)
    : QPushButton(parent)
    , normal_icon(normal)
    , hovered_icon(orange)
{
    // Hover moves are delivered only with this attribute.
    setAttribute(Qt::WA_Hover);
    setIconSize(icon_size);
    setIcon(QIcon(normal_icon));
    installEventFilter(this);
}

void SlidingButton::show_icon(bool orange)
{
    hovered = orange;
    setIcon(QIcon(orange ? hovered_icon : normal_icon));
}

bool SlidingButton::is_pressed() const
{
    // A dynamic property: before the first press it is unset and reads as false.
    return property("pressed").toBool();
}

bool SlidingButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && insideShape(mouse->localPos().toPoint())) {
                setProperty("pressed", true);
                // Screen coordinates stay valid when the button itself moves along with its panel.
                last_press_position = mouse->globalPos();
            }
            break;
        }
        case QEvent::HoverMove: {
            auto *hover = static_cast<QHoverEvent *>(event);
            if (insideShape(hover->posF().toPoint())) {
                if (!hovered)
                    show_icon(true);
            } else if (hovered && !is_pressed()) {
                // Skipped during a press, so the icon stays orange when a drag runs ahead of the
                // shape.
                show_icon(false);
            }
            break;
        }
        case QEvent::Leave:
            show_icon(false);
            break;
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (!sliding_click_mode && is_pressed()) {
                const QPoint now = mouse->globalPos();
                const QPoint before = last_press_position;
                // Each move starts where the last one ended: a press at x 100 followed by moves to
                // 110 and 125 reports 10, then 15.
                last_press_position = now;
                emit moved(before, now);
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                break;
            setProperty("pressed", false);
            show_icon(false);
            // A drag may end anywhere, so the position counts in click mode alone. The signal
            // emitted is this class's own released, which hides the one of QAbstractButton.
            if (!sliding_click_mode || insideShape(mouse->localPos().toPoint()))
                emit released();
            break;
        }
        default:
            break;
        }
    }
    return QPushButton::eventFilter(watched, event);
}
