#pragma once

#include <QWidget>

namespace Ui {
class slider_images;
}
class UpSlidingButton;

// A strip of picture thumbnails under a handle at the bottom of a page:
// open, the list shows; closed, only the handle does. Its owner fills the
// list and remembers the open state between runs.
class slider_images : public QWidget
{
    Q_OBJECT

public:
    explicit slider_images(QWidget *parent = nullptr);
    ~slider_images() override;

    // Opens or closes the panel at once, without a slide.
    void setShown(bool shown);
    bool isShown() const { return shown; }

private:
    Ui::slider_images *ui;
    UpSlidingButton *sliding_button;
    bool shown = false;
    int full_height = 0;   // open: the list and the handle
    int button_height = 0; // closed: the handle alone
};
