/*
 * Shows one picture in a maximized dialog and keeps it fitted to the window until the user picks
 * 100 %. show_Image hands the item to fetch, which either has something to display at once or
 * sends a request out through getting_img; on_get_img_res then brings the result to display. The
 * check mark of the fit action is the only record of the scale mode, and resizes and delayed fits
 * both consult it.
 */
#include "preview.h"
#include "ui_preview.h"

#include "connection_check.h"
#include "data_preview_item.h"
#include "frameless_window_manager.h"
#include "globals.h"
#include "scene_display.h"
#include "thumbnails.h"
#include "zoomed_graphics_view.h"

#include <QAction>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsScene>
#include <QMenu>
#include <QTimer>

Preview::Preview(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::Preview)
    , fetch(database::preview_view, [this](DataPreviewItem *item, QImage *picture, database::TargetName target) {
        emit getting_img(item, picture, target);
    })
{
    ui->setupUi(this);
    frame = new FramelessWindowManager(this);
    frame->setContentWidget(ui->widgetInterface, true, true);
    frame->setCaptionWidget(ui->widgetCaption, 3);
    frame->setWindowTitle(tr("Просмотр"));

    scale_menu = new QMenu(this);
    scale_menu->setStyleSheet(menu_style_sheet);
    scale100 = scale_menu->addAction(tr("Масштаб 100%"));
    fit = scale_menu->addAction(tr("По размеру окна"));
    fit->setCheckable(true);
    fit->setChecked(true);
    bool ok = connect(scale100, &QAction::triggered, this, &Preview::on_action_scale100_triggered);
    ok &= bool(connect(fit, &QAction::triggered, this, &Preview::on_action_scaleFitWindow_triggered));
    check_connected(ok, Q_FUNC_INFO);
    ui->buttonScale->setMenu(scale_menu);

    auto *shadow = new QGraphicsDropShadowEffect(ui->widgetPreviewToolbar);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 0);
    ui->widgetPreviewToolbar->setGraphicsEffect(shadow);

    zoom = new ZoomedGraphicsView(ui->graphicsView);
    zoom->set_zoom_modifiers(Qt::NoModifier);
    zoom->set_zoom_limited(true);
    ui->graphicsView->setDragMode(QGraphicsView::ScrollHandDrag);
    scene = new QGraphicsScene(this);
    ui->graphicsView->setFrameShape(QFrame::NoFrame);
    ui->graphicsView->setScene(scene);
}

Preview::~Preview()
{
    // Only the form object needs deleting by hand; the menu and the scene are children of the
    // dialog and go with it.
    delete ui;
}

void Preview::show_Image(DataPreviewItem *info)
{
    frame->showMaximized();
    // A stored picture keeps the earlier one on screen until it arrives.
    if (fetch.open(info))
        display();
}

void Preview::on_get_img_res(bool result, database::TargetName target)
{
    if (fetch.answer(result, target))
        display();
}

void Preview::display()
{
    show_image_in_scene(fetch.picture(), scene, ui->graphicsView);
    ui->labelImageName->setText(fetch.name());
    // Each newly displayed picture goes back to fitting, even if the one before was viewed at 100
    // %.
    on_action_scaleFitWindow_triggered();
}

void Preview::fit_now()
{
    // Measured from the items, since a scene rectangle that Qt maintains by itself grows with a
    // large picture and never shrinks for a smaller one.
    ui->graphicsView->fitInView(scene->itemsBoundingRect(), Qt::KeepAspectRatio);
}

void Preview::on_action_scaleFitWindow_triggered()
{
    // Choosing a checkable entry that is already checked unchecks it, so the mark is set again
    // here.
    fit->setChecked(true);
    // Once the window has its final size.
    QTimer::singleShot(1, this, [this] {
        // Asked again because the user may have switched to 100 % before the timer fired.
        if (fit->isChecked())
            fit_now();
    });
}

void Preview::on_action_scale100_triggered()
{
    fit->setChecked(false);
    ui->graphicsView->resetTransform();
    ui->graphicsView->update();
}

void Preview::resizeEvent(QResizeEvent *)
{
    // fit is null until the constructor has built the menu; a resize before that is ignored.
    if (fit && fit->isChecked())
        fit_now();
}
