#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// A widget with a graphics effect (the camera toolbar's drop shadow) is
// painted by Qt through the effect over whatever lies above it each time one
// of its buttons repaints, so pieces of it showed through the open side
// panel. While `cover` overlaps `covered`, the effect is switched off and
// the widget paints in its place in the stacking order.
class effect_overlap_guard : public QObject
{
    Q_OBJECT

public:
    effect_overlap_guard(QWidget *covered, QWidget *cover, QObject *parent = nullptr);

    bool overlapping() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update_effect();

    QPointer<QWidget> covered;
    QPointer<QWidget> cover;
};
