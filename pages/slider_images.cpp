#include "slider_images.h"
#include "ui_slider_images.h"

#include "up_sliding_button.h"

#include <QVBoxLayout>

slider_images::slider_images(QWidget *parent) : QWidget(parent), ui(new Ui::slider_images)
{
    ui->setupUi(this);

    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    sliding_button = new UpSlidingButton;
    layout->addWidget(sliding_button);
    layout->addWidget(ui->panel);
    setLayout(layout);

    // The handle's height comes from its style sheet: settle it before it is
    // taken, so the closed panel shows exactly the handle.
    sliding_button->ensurePolished();
    button_height = sliding_button->sizeHint().height();
    full_height = height() + button_height;
}

slider_images::~slider_images()
{
    delete ui;
}

void slider_images::setShown(bool show)
{
    shown = show;
    setMinimumHeight(shown ? full_height : button_height);
}
