#pragma once

#include "database.h"
#include "picture_fetch.h"

#include <QDialog>
#include <QImage>

namespace Ui {
class Preview;
}
class DataPreviewItem;
class FramelessWindowManager;
class QAction;
class QGraphicsScene;
class QMenu;
class ZoomedGraphicsView;

// Shows one picture of the media lists at the size of the screen, fitted to
// the window or at 100 %, with wheel zoom and hand-drag panning.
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

    QAction *scale100_action() const { return scale100; }
    QAction *fit_action() const { return fit; }
    ZoomedGraphicsView *zoom_controller() const { return zoom; }

signals:
    // Always this dialog's own buffer and preview_view; the item and the
    // buffer stay alive and untouched until on_get_img_res.
    void getting_img(DataPreviewItem *img_inf, QImage *img, database::TargetName target);
    // Declared for the owners; nothing emits it.
    void close_Preview();

public slots:
    void show_Image(DataPreviewItem *info);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void display();
    void fit_now();
    // The scale menu's entries.
    void on_action_scale100_triggered();
    void on_action_scaleFitWindow_triggered();

    Ui::Preview *ui;
    FramelessWindowManager *frame = nullptr;
    QGraphicsScene *scene;
    QMenu *scale_menu = nullptr;
    QAction *scale100 = nullptr;
    QAction *fit = nullptr;
    ZoomedGraphicsView *zoom = nullptr;
    PictureFetch fetch;
};
