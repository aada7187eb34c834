#pragma once

#include "sliding_button.h"

// The tab with rounded top corners on top of the bottom images panel; its
// shape is everything below the transparent top margin.
class UpSlidingButton : public SlidingButton
{
    Q_OBJECT

public:
    explicit UpSlidingButton(QWidget *parent = nullptr);
    bool insideShape(const QPoint &pos) const override;
};
