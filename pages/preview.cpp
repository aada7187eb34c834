#include "preview.h"
#include "ui_preview.h"

#include "data_preview_item.h"
#include "scene_display.h"
#include "thumbnails.h"

#include <QGraphicsScene>

PictureFetch::PictureFetch(database::TargetName target, Request request_picture)
    : own_target(target)
    , request(std::move(request_picture))
{
}

bool PictureFetch::open(DataPreviewItem *item)
{
    if (in_flight) {
        // The worker still writes the buffer.
        wanted = item;
        wanted_set = true;
        return false;
    }
    current = item;
    if (item && item->stored_in_db) {
        in_flight = true;
        request(item, &buffer, own_target);
        return false;
    }
    load_file(item);
    return true;
}

void PictureFetch::load_file(DataPreviewItem *item)
{
    if (!item || item->file_path.isEmpty() || !buffer.load(item->file_path))
        buffer.load(QString::fromLatin1(no_image_resource));
}

bool PictureFetch::answer(bool result, database::TargetName target)
{
    if (target != own_target || !in_flight)
        return false;
    in_flight = false;
    if (wanted_set) {
        // Only the latest choice is worth showing.
        wanted_set = false;
        return open(wanted);
    }
    if (!result || buffer.isNull())
        buffer.load(QString::fromLatin1(no_image_resource));
    return true;
}

Preview::Preview(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::Preview)
    , fetch(database::preview_view, [this](DataPreviewItem *item, QImage *picture, database::TargetName target) {
        emit getting_img(item, picture, target);
    })
{
    ui->setupUi(this);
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

void Preview::display()
{
    show_image_in_scene(fetch.picture(), scene, ui->graphicsView);
    ui->labelImageName->setText(fetch.item() ? fetch.item()->text() : QString());
}
