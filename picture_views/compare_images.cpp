/*
 * Overlays two pictures in one graphics scene and lets each be turned, scaled, faded, raised and
 * reset on its own. set_images rebuilds the scene and leaves the placement to a short timer, after
 * which the button and slider slots work on the items through picture(number). Held buttons repeat
 * by re-arming a single-shot timer from hold_step, with step sizes that both pictures share.
 * Timers carry the generation they were armed for, so one left over from earlier pictures does
 * nothing.
 */
#include "compare_images.h"
#include "ui_compare_images.h"

#include "frameless_window_manager.h"
#include "zoomed_graphics_view.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QTimer>

namespace {

const qreal half_transparent = 0.5;
const int scene_side = 5000;

} // namespace

compare_images::compare_images(QWidget *parent) : QDialog(parent), ui(new Ui::compare_images)
{
    ui->setupUi(this);
    frame_manager = new FramelessWindowManager(this);
    frame_manager->setContentWidget(ui->widgetInterface, true, true);
    frame_manager->setCaptionWidget(ui->widgetCaption, 3);
    frame_manager->setWindowTitle(tr("Сравнение изображений"));

    zoom = new ZoomedGraphicsView(ui->graphicsView);
    zoom->set_zoom_modifiers(Qt::NoModifier);
    zoom->set_zoom_limited(false);
    // A drag that starts on a picture moves that picture, since the items are movable and take the
    // press first; a drag on empty space scrolls the view.
    ui->graphicsView->setDragMode(QGraphicsView::ScrollHandDrag);
    scene = new QGraphicsScene(this);
    ui->graphicsView->setFrameShape(QFrame::NoFrame);
    ui->graphicsView->setScene(scene);

    auto *shadow = new QGraphicsDropShadowEffect(ui->widgetTabbar);
    shadow->setBlurRadius(5);
    shadow->setOffset(0);
    shadow->setColor(QColor(0, 0, 0, 160));
    ui->widgetTabbar->setGraphicsEffect(shadow);

    ui->labelInstruction->setText(
        tr("Меняйте <b>масштаб</b> рабочей области колесиком мыши<br><b>Перемещайте</b>  изображение, удерживая его "
           "левой кнопкой мыши<br><b>Вращайте</b> изображение, изменяйте его <b>прозрачность</b> и <b>размер</b> с "
           "помощью соответствующих кнопок на панели управления"));
}

compare_images::~compare_images()
{
    delete ui;
}

void compare_images::set_images(QImage *first, QImage *second)
{
    if (!first || !second || first->isNull() || second->isNull())
        return;
    // Comes after the null check, so a refused call leaves the shown pictures and their running
    // timers as they were.
    ++generation;
    frame_manager->showMaximized();
    // A fixed area leaves room to drag the pictures about. Without it the scrollable area would be
    // worked out from the items and change as they move.
    ui->graphicsView->setSceneRect(0, 0, scene_side, scene_side);
    // clear() deletes the items, so both pointers are reset at once; the slots take null to mean
    // that there is no picture.
    scene->clear();
    picture1 = nullptr;
    picture2 = nullptr;

    // Both pixmaps get the width of the wider picture.
    QImage one = *first;
    // With pictures of 800x600 and 400x400, the second becomes 800x800 and the first stays as it
    // is. The equal pixmap widths are relied on later by set_initial_placement and
    // on_buttonScaledToWidth_clicked.
    QImage two = *second;
    if (first->width() > second->width())
        two = second->scaledToWidth(first->width(), Qt::FastTransformation);
    else
        one = first->scaledToWidth(second->width(), Qt::FastTransformation);
    picture1 = scene->addPixmap(QPixmap::fromImage(one));
    picture2 = scene->addPixmap(QPixmap::fromImage(two));
    for (QGraphicsPixmapItem *item : {picture1, picture2}) {
        item->setFlag(QGraphicsItem::ItemIsMovable);
        // Scaling and rotation go about this point; the default would be the top left corner, and
        // the picture would swing away from its place.
        item->setTransformOriginPoint(item->boundingRect().center());
    }
    picture1->setZValue(1);
    picture2->setZValue(0);

    ui->buttonPutUp1->setChecked(true);
    // The sliders are moved without their valueChanged slots running, so the opacity is set
    // directly below. Both blockers last until the function ends.
    const QSignalBlocker block1(ui->sliderOpacity1);
    const QSignalBlocker block2(ui->sliderOpacity2);
    ui->sliderOpacity1->setValue(50);
    ui->sliderOpacity2->setValue(50);
    set_opacity(picture1, half_transparent);
    set_opacity(picture2, half_transparent);

    const int armed_for = generation;
    // The delay lets the event loop run first, so the maximised view can take its size before the
    // placement measures it. Passing this as context drops the call if the dialog is destroyed.
    QTimer::singleShot(1, this, [this, armed_for] {
        if (armed_for == generation)
            set_initial_placement();
    });
}

// Fits both pictures into the view, then centres them across the visible part of the scene and
// puts them at its top edge. With a visible part starting at 0 and 1000 wide and a picture 800
// wide, left is 0 + (1000 - 800) / 2 = 100. One left value serves both because their pixmaps are
// equally wide.
void compare_images::set_initial_placement()
{
    if (!picture1 || !picture2)
        return;
    QGraphicsView *view = ui->graphicsView;
    view->fitInView(scene->itemsBoundingRect(), Qt::KeepAspectRatio);
    const QRectF visible = view->mapToScene(view->viewport()->rect()).boundingRect();
    const qreal left = visible.left() + (visible.width() - picture1->boundingRect().width()) / 2;
    picture1->setPos(left, visible.top());
    picture2->setPos(left, visible.top());
}

void compare_images::set_opacity(QGraphicsPixmapItem *item, qreal opacity)
{
    // The slider slots pass the pointer on unchecked, so null must be accepted here for a slider
    // moved before there are pictures.
    if (!item)
        return;
    // The item owns its effect and drops the one it had.
    auto *effect = new QGraphicsOpacityEffect;
    effect->setOpacity(opacity);
    item->setGraphicsEffect(effect);
}

void compare_images::on_buttonPutUp1_clicked()
{
    if (!picture1 || !picture2)
        return;
    picture1->setZValue(1);
    picture2->setZValue(0);
}

void compare_images::on_buttonPutUp2_clicked()
{
    if (!picture1 || !picture2)
        return;
    picture1->setZValue(0);
    picture2->setZValue(1);
}

void compare_images::on_sliderOpacity1_valueChanged(int value)
{
    // The slider counts transparency, not opacity: a value of 30 gives (100 - 30) / 100.0 = 0.7,
    // and 0 is fully opaque.
    set_opacity(picture1, (100 - value) / 100.0);
}

void compare_images::on_sliderOpacity2_valueChanged(int value)
{
    set_opacity(picture2, (100 - value) / 100.0);
}

// Numbers other than 1 mean the second picture, as in picture(). A new hold kind needs its own
// case here, because hold_step uses the result without a null check.
QAbstractButton *compare_images::hold_button(int number, hold kind) const
{
    const bool first = number == 1;
    switch (kind) {
    case hold::rotate_left:
        return first ? ui->buttonRotateLeft1 : ui->buttonRotateLeft2;
    case hold::rotate_right:
        return first ? ui->buttonRotateRight1 : ui->buttonRotateRight2;
    case hold::increase:
        return first ? ui->buttonIncrease1 : ui->buttonIncrease2;
    case hold::decrease:
        return first ? ui->buttonDecrease1 : ui->buttonDecrease2;
    }
    return nullptr;
}

// Runs first from a pressed slot, when the button already counts as down, and then from its own
// timer. The step is used first and enlarged afterwards, so a hold speeds up: from scale 1 the
// sizes are 1.01, 1.03, 1.06, until the step reaches its maximum of 0.1. Rotation grows the same
// way from 1 to 10 degrees.
void compare_images::hold_step(int number, hold kind)
{
    QGraphicsPixmapItem *item = picture(number);
    // This check ends the repetition: once the button is up, the pending call returns without
    // arming another timer.
    if (!item || !hold_button(number, kind)->isDown())
        return;
    switch (kind) {
    case hold::increase:
        item->setScale(item->scale() + scale_step);
        scale_step = qMin(scale_step + initial_scale_step, max_scale_step);
        break;
    case hold::decrease: {
        const double smaller = item->scale() - scale_step;
        // A scale of zero or less would make the picture vanish or mirror it. At scale 0.05 with
        // step 0.1 the result would be -0.05, so 0.01 is used instead.
        item->setScale(smaller <= 0 ? initial_scale_step : smaller);
        scale_step = qMin(scale_step + initial_scale_step, max_scale_step);
        break;
    }
    case hold::rotate_left: {
        // One correction is enough because a step is at most 10 degrees: 0 - 1 gives -1, which
        // becomes 359.
        qreal angle = item->rotation() - rotation_step;
        if (angle < 0)
            angle += 360;
        item->setRotation(angle);
        rotation_step = qMin(rotation_step + 1, max_rotation_step);
        break;
    }
    case hold::rotate_right: {
        // 355 + 10 gives 365, which becomes 5. Exactly 360 is left as it is.
        qreal angle = item->rotation() + rotation_step;
        if (angle > 360)
            angle -= 360;
        item->setRotation(angle);
        rotation_step = qMin(rotation_step + 1, max_rotation_step);
        break;
    }
    }
    const int armed_for = generation;
    QTimer::singleShot(repeat_ms, this, [this, number, kind, armed_for] {
        // New pictures end the hold of the old ones.
        if (armed_for == generation)
            hold_step(number, kind);
    });
}

void compare_images::on_buttonRotateLeft1_pressed() { hold_step(1, hold::rotate_left); }
void compare_images::on_buttonRotateLeft2_pressed() { hold_step(2, hold::rotate_left); }
void compare_images::on_buttonRotateRight1_pressed() { hold_step(1, hold::rotate_right); }
void compare_images::on_buttonRotateRight2_pressed() { hold_step(2, hold::rotate_right); }
void compare_images::on_buttonIncrease1_pressed() { hold_step(1, hold::increase); }
void compare_images::on_buttonIncrease2_pressed() { hold_step(2, hold::increase); }
void compare_images::on_buttonDecrease1_pressed() { hold_step(1, hold::decrease); }
void compare_images::on_buttonDecrease2_pressed() { hold_step(2, hold::decrease); }

// A completed click ends a hold: the next press starts with the first step.
void compare_images::on_buttonRotateLeft1_clicked() { rotation_step = initial_rotation_step; }
void compare_images::on_buttonRotateLeft2_clicked() { rotation_step = initial_rotation_step; }
void compare_images::on_buttonRotateRight1_clicked() { rotation_step = initial_rotation_step; }
void compare_images::on_buttonRotateRight2_clicked() { rotation_step = initial_rotation_step; }
// The scale buttons reset just scale_step; the rotation step grows separately and has its own
// resets above.
void compare_images::on_buttonIncrease1_clicked() { scale_step = initial_scale_step; }
void compare_images::on_buttonIncrease2_clicked() { scale_step = initial_scale_step; }
void compare_images::on_buttonDecrease1_clicked() { scale_step = initial_scale_step; }
void compare_images::on_buttonDecrease2_clicked() { scale_step = initial_scale_step; }

// Makes the picture opaque, upright and of scale 1, but leaves its position and its place in the
// stack. The slider is reset even without a picture; its signal is blocked, so the opacity is set
// by hand.
void compare_images::reset_picture(int number)
{
    QGraphicsPixmapItem *item = picture(number);
    QSlider *slider = number == 1 ? ui->sliderOpacity1 : ui->sliderOpacity2;
    const QSignalBlocker block(slider);
    slider->setValue(0);
    if (!item)
        return;
    set_opacity(item, 1.0);
    item->setRotation(0);
    item->setScale(1);
}

void compare_images::on_buttonCancel1_clicked() { reset_picture(1); }
void compare_images::on_buttonCancel2_clicked() { reset_picture(2); }

// Enlarges the lower picture to the height of the other, counting the current scales but not the
// rotation. Pixmap heights 600 at scale 1 and 800 at scale 0.5 show as 600 and 400, so the second
// gets scale 600 / 800 = 0.75.
void compare_images::on_buttonScaledToHeight_clicked()
{
    if (!picture1 || !picture2)
        return;
    const qreal h1 = picture1->pixmap().height() * picture1->scale();
    const qreal h2 = picture2->pixmap().height() * picture2->scale();
    if (h1 > h2)
        picture2->setScale(h1 / picture2->pixmap().height());
    else
        picture1->setScale(h2 / picture1->pixmap().height());
}

void compare_images::on_buttonScaledToWidth_clicked()
{
    if (!picture1 || !picture2)
        return;
    const qreal w1 = picture1->pixmap().width() * picture1->scale();
    const qreal w2 = picture2->pixmap().width() * picture2->scale();
    // Copying the scale is enough since set_images gave both pixmaps the same width: at 800
    // pixels, scales 1.2 and 1 show as 960 and 800, and the second picture becomes 1.2.
    if (w1 > w2)
        picture2->setScale(picture1->scale());
    else
        picture1->setScale(picture2->scale());
}
