#include "patient_window.h"
#include "ui_patient_window.h"

#include "scaled_to_fit.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPixmap>

patient_window::patient_window(QWidget *parent) : QDialog(parent), ui(new Ui::patient_window)
{
    ui->setupUi(this);
    scene = new QGraphicsScene(this);
    QGraphicsView *view = ui->graphicsView_patient_screen;
    view->setScene(scene);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setAlignment(Qt::AlignCenter);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

patient_window::~patient_window()
{
    delete ui;
}

void patient_window::show_frame(QImage *frame)
{
    if (!frame || frame->isNull())
        return;
    const QSize area = ui->graphicsView_patient_screen->size();
    // Every shown frame comes here: the fast smooth scaling of the live view.
    const QImage scaled = scaled_to_fit(*frame, area);
    // The previous frame's pixmap goes before the new one comes.
    scene->clear();
    if (scaled.isNull())
        return;
    scene->setSceneRect(0, 0, scaled.width(), scaled.height());
    scene->addPixmap(QPixmap::fromImage(scaled));
}

void patient_window::clear_screen()
{
    scene->clear();
}
