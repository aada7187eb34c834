#include "mainwindow.h"

#include "clicked_graphics_view.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>

void MainWindow::prepare_first_cam_scene()
{
    auto *scene = new QGraphicsScene(first_cam_view);
    first_cam_view->setScene(scene);
    first_cam_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    first_cam_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void MainWindow::display_first_cam_frame(QImage frame, bool frames_stabilization, cv::Mat image)
{
    Q_UNUSED(frames_stabilization)
    first_cam_frame = frame;
    first_cam_mat = image;
    QGraphicsScene *scene = first_cam_view->scene();
    QGraphicsPixmapItem *item = nullptr;
    for (QGraphicsItem *candidate : scene->items()) {
        if (candidate->data(0).toString() == QLatin1String("frameItem"))
            item = dynamic_cast<QGraphicsPixmapItem *>(candidate);
    }
    if (!item) {
        item = scene->addPixmap(QPixmap());
        item->setData(0, QStringLiteral("frameItem"));
    }
    item->setPixmap(QPixmap::fromImage(frame));
    first_cam_view->fitInView(item, Qt::KeepAspectRatio);
    // The worker passes on the next frame only after this one is shown.
    emit send_first_cam_frame_procceed();
}

void MainWindow::get_cam_snap(QImage *snap, DataPreviewItem *snap_info, QString camera_info)
{
    Q_UNUSED(camera_info)
    // Both belong to this side. Until the snapshot road to the gallery and
    // the database is in place, they are released here.
    delete snap;
    delete snap_info;
}
