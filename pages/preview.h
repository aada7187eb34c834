#pragma once

#include "database.h"

#include <QDialog>
#include <QImage>
#include <functional>

namespace Ui {
class Preview;
}
class DataPreviewItem;
class QGraphicsScene;

// The picture buffer of a dialog that shows media items: filled from the
// item's file, or by the data layer for a picture stored in the database.
// Between a request and its answer the buffer belongs to the worker's thread,
// so nothing here reads or writes it then; an item opened meanwhile waits
// for the answer and is opened after it (only the latest one).
class PictureFetch
{
public:
    using Request = std::function<void(DataPreviewItem *, QImage *, database::TargetName)>;

    PictureFetch(database::TargetName target, Request request);

    // True when the buffer holds the item's picture now; false while the
    // data layer fetches it or an earlier fetch is still under way.
    bool open(DataPreviewItem *item);
    // True when the answer was this buffer's and the buffer now holds the
    // picture to show: the "no image" picture when the read failed or gave
    // nothing. Another requester's answer, or one nobody here waits for,
    // changes nothing.
    bool answer(bool result, database::TargetName target);

    QImage *picture() { return &buffer; }
    DataPreviewItem *item() const { return current; }
    bool waiting() const { return in_flight; }

private:
    void load_file(DataPreviewItem *item);

    const database::TargetName own_target;
    const Request request;
    QImage buffer;
    DataPreviewItem *current = nullptr;
    DataPreviewItem *wanted = nullptr;
    bool wanted_set = false;
    bool in_flight = false;
};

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
