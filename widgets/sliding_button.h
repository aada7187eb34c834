#pragma once

#include <QPoint>
#include <QPushButton>
#include <QString>

// Click mode (true) or drag mode (false) of the sliding panel buttons and of
// the panels they slide. Starts true.
extern bool sliding_click_mode;

// The handle of a sliding side panel. It reacts only inside its visible
// shape (a transparent margin on the side away from the panel is not part of
// it), shows a white icon that turns orange while the pointer is over the
// shape, and filters its own events.
//
// Click mode: a left release inside the shape emits released(); moved() is
// never emitted. Drag mode: after a press inside the shape every mouse move
// emits moved(previous, current) in screen coordinates, and every left
// release emits released().
class SlidingButton : public QPushButton
{
    Q_OBJECT

public:
    int margin() const { return margin_px; }
    bool isHovered() const { return hovered; }
    QString currentIconPath() const { return hovered ? hovered_icon : normal_icon; }
    virtual bool insideShape(const QPoint &pos) const = 0;

signals:
    void moved(QPoint oldPos, QPoint newPos);
    void released();

protected:
    SlidingButton(QWidget *parent, const QString &normal_icon, const QString &hovered_icon, const QSize &icon_size);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show_icon(bool orange);
    bool is_pressed() const;

    QPoint last_press_position;
    bool hovered = false;
    const int margin_px = 10;
    QString normal_icon;
    QString hovered_icon;
};
