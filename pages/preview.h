#pragma once

#include "database.h"
#include "picture_fetch.h"

#include <QDialog>
#include <QImage>

namespace Ui {
class Preview;
}
class DataPreviewItem;
class QGraphicsScene;

// Shows one picture of the media lists at the size of the screen.
class Preview : public QDialog
{
    Q_OBJECT

public:
    explicit Preview(QWidget *parent = nullptr);
    ~Preview() override;

    // The data layer's answer to getting_img, reached through a functor
    // connect: a plain member, so the form's by-name wiring does not look for
    // a widget of this name. Acts only on its own request (preview_view).
    void on_get_img_res(bool result, database::TargetName target);

signals:
    // Always this dialog's own buffer and preview_view; the item and the
    // buffer stay alive and untouched until on_get_img_res.
    void getting_img(DataPreviewItem *img_inf, QImage *img, database::TargetName target);

public slots:
    void show_Image(DataPreviewItem *info);

private:
    void display();

    Ui::Preview *ui;
    QGraphicsScene *scene;
    PictureFetch fetch;
};
