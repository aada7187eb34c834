#pragma once

#include "sliding_button.h"

// The half-disc handle sticking out of the right edge of the camera settings
// panel; its shape is a half-disc centred on the middle of its left side.
class RightSlidingButton : public SlidingButton
{
    Q_OBJECT

public:
    explicit RightSlidingButton(QWidget *parent = nullptr);
    bool insideShape(const QPoint &pos) const override;
};
