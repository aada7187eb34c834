/*
 * Shows a media item's picture in a maximized dialog, drawn at once if PictureFetch has it,
 * otherwise when on_get_img_res accepts the answer to getting_img.
 */
#include "preview.h"
#include "ui_preview.h"

#include "data_preview_item.h"
#include "scene_display.h"
#include "thumbnails.h"

#include <QGraphicsScene>

Preview::Preview(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::Preview)
    , fetch(database::preview_view, [this](DataPreviewItem *item, QImage *picture, database::TargetName target) {
        emit getting_img(item, picture, target);
    })
{
    ui->setupUi(this);
    // The dialog must own the scene, as setScene() does not take ownership.
    scene = new QGraphicsScene(this);
    ui->graphicsView->setScene(scene);
}

Preview::~Preview()
{
    delete ui;
}

void Preview::show_Image(DataPreviewItem *info)
{
    showMaximized();
    // A stored picture keeps the earlier one on screen until it arrives.
    if (fetch.open(info))
        display();
}

void Preview::on_get_img_res(bool result, database::TargetName target)
{
    if (fetch.answer(result, target))
        display();
}

// Call only after open() or answer() returned true: at other times the worker may be writing the
// buffer.
void Preview::display()
{
    show_image_in_scene(fetch.picture(), scene, ui->graphicsView);
    ui->labelImageName->setText(fetch.item() ? fetch.item()->text() : QString());
}
