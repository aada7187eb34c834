/*
 * Opens and closes a thumbnail panel by changing nothing but the widget's minimum height, between
 * button_height and full_height. Dragging the handle moves that height directly, releasing it
 * starts an animation to one of the two ends, and setShown jumps there. As all of them work on the
 * same value, a slide continues from wherever the drag left the panel.
 */
#include "slider_images.h"
#include "ui_slider_images.h"

#include "connection_check.h"
#include "sliding_button.h"
#include "up_sliding_button.h"

#include <QEvent>
#include <QPropertyAnimation>
#include <QVBoxLayout>

slider_images::slider_images(QWidget *parent) : QWidget(parent), ui(new Ui::slider_images)
{
    ui->setupUi(this);
    setWindowOpacity(1);
    ui->panel->installEventFilter(this);

    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    sliding_button = new UpSlidingButton;
    layout->addWidget(sliding_button);
    layout->addWidget(ui->panel);
    setLayout(layout);
    bool ok = bool(connect(sliding_button, &SlidingButton::released, this, &slider_images::on_upSlidingButton_release));
    ok &= bool(connect(sliding_button, &SlidingButton::moved, this, &slider_images::on_upSlidingButton_move));
    check_connected(ok, Q_FUNC_INFO);

    // The handle's height comes from its style sheet: settle it before it is
    // taken, so the closed panel shows exactly the handle.
    sliding_button->ensurePolished();
    button_height = sliding_button->sizeHint().height();
    panel_height = ui->panel->height();
    // height() is still the form's own height without the handle: a form of 120 and a handle of 20
    // give 140 open and 20 closed.
    full_height = height() + button_height;
    resize(width(), full_height);
}

slider_images::~slider_images()
{
    delete ui;
}

QListView *slider_images::list_view() const
{
    return ui->listImages;
}

void slider_images::setShown(bool show)
{
    shown = show;
    setMinimumHeight(shown ? full_height : button_height);
}

void slider_images::on_upSlidingButton_move(QPoint oldPos, QPoint newPos)
{
    // Screen y grows downwards, so a drag from 50 up to 40 adds 10 pixels.
    const int height = minimumHeight() + (oldPos.y() - newPos.y());
    setMinimumHeight(qBound(button_height, height, full_height));
}

void slider_images::on_upSlidingButton_release()
{
    if (slide_animation)
        slide_animation->stop(); // a click during a slide starts from where it is
    auto *animation = new QPropertyAnimation(this, "minimumHeight", this);
    animation->setDuration(slide_duration_ms);
    animation->setStartValue(minimumHeight());
    const int panel_now = qMax(0, minimumHeight() - button_height);
    // In click mode only a fully closed panel opens. Otherwise the nearer end wins: with a
    // panel_height of 100, 50 visible pixels open it and 49 close it.
    if (sliding_click_mode)
        shown = panel_now < 1;
    else
        shown = panel_now >= panel_height / 2;
    animation->setEndValue(shown ? full_height : button_height);
    slide_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    // Sent as the slide starts, so listeners learn the final state before the height has reached
    // it.
    emit stateChanged(shown);
}

bool slider_images::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->panel && event->type() == QEvent::Resize) {
        const QRect list = ui->listImages->geometry();
        // Only the width follows the panel, less two pixels; position and height stay as they
        // were.
        ui->listImages->setGeometry(list.x(), list.y(), ui->panel->width() - 2, list.height());
    }
    return QWidget::eventFilter(watched, event);
}
