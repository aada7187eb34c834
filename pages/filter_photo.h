#pragma once

#include "database.h"
#include "preview.h"

#include <QDialog>
#include <QImage>

namespace Ui {
class filter_photo;
}
class DataPreviewItem;
class QGraphicsScene;

// Works on a copy of one gallery picture and hands results to the gallery as
// new pictures; the source picture itself is never changed.
class filter_photo : public QDialog
{
    Q_OBJECT

public:
    explicit filter_photo(QWidget *parent = nullptr);
    ~filter_photo() override;

    // Opens a gallery item: a stored picture is asked of the data layer, any
    // other is read from its file.
    void open_item(DataPreviewItem *item);

    // The data layer's answer to getting_img, reached through a functor
    // connect; a plain member, so the form's by-name wiring does not look for
    // a widget of this name. Acts only on its own request (filter_photo_view).
    void on_get_img_res(bool result, database::TargetName target);

    static const int default_red_wave_length = 590;

signals:
    // A new picture for the gallery; the receiver owns both.
    void send_img_to_add(DataPreviewItem *img_info, QImage *img);
    // Always the source-picture buffer and filter_photo_view; the item and the
    // buffer stay alive and untouched until on_get_img_res.
    void getting_img(DataPreviewItem *img_inf, QImage *img, database::TargetName target);

private:
    void read_red_wave_length();
    void display();

    Ui::filter_photo *ui;
    QGraphicsScene *scene;
    PictureFetch source;
};
