#pragma once

#include "database.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>

namespace Ui {
class add_atlas_record;
}
class FramelessWindowManager;
class QGraphicsScene;

// The atlas record editor: adds an entry to one of the five diagnosis
// atlases or edits one. Records and pictures are read and written through
// the data layer; the list and the pictures lent to a request belong to it
// until its answer.
class add_atlas_record : public QDialog
{
    Q_OBJECT

public:
    explicit add_atlas_record(QWidget *parent = nullptr);
    ~add_atlas_record() override;

    static const int atlas_count = 5; // built_in_atlas_names

signals:
    // A record was stored; the main window reloads the atlas table.
    void send_data_to_add_record_atlas();
    void send_data_to_edit_record_atlas();
    // Fills data with index, diagnosis, description, picture bytes and atlas
    // number (atlas_record_open or atlas_record_add).
    void getting_illustration_atlas(int id, int src, int atlas_number, QList<QVariant> *data,
                                    database::TargetName target);
    // A stored picture of a list item (atlas_record_gallery).
    void getting_img(DataPreviewItem *img_inf, QImage *img, database::TargetName target);
    // data: index, diagnosis name, description, atlas number (1 to 5, 0 with
    // no atlas chosen); format is the name the picture is encoded in.
    void adding_atlas_record(QList<QVariant> *data, QImage *image, QString format);
    void editting_atlas_record(int id, int src, int atlas_number, QList<QVariant> *data, QImage *image,
                               QString format);

public:
    // Answers of the data layer, reached through functor connects only: as
    // plain members they are not offered to the form's by-name connection.
    // The picture and record answers are shared with other receivers; only
    // the atlas_record_* targets are this editor's.
    void on_get_illustration_atlas_succeed(database::TargetName target);
    void on_get_img_res(bool result, database::TargetName target);
    void on_add_atlas_record_succeed();
    void on_edit_atlas_record_succeed();

private:
    void read_atlas_names();
    // The picture stored in a record list, or the "no image" picture.
    QImage stored_picture() const;
    void show_picture(const QImage &picture);

    Ui::add_atlas_record *ui;
    FramelessWindowManager *window_manager = nullptr;
    QGraphicsScene *scene = nullptr;
    // Lent to the data layer from a request until its answer.
    QList<QVariant> record_data;
    QImage record_image;
    QImage shown_image;
};
