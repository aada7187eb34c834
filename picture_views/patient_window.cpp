/*
 * Takes camera frames through a worker's scaling to the scene, which holds one pixmap at a time.
 * While a frame is being scaled, a newer one takes the single waiting slot, and the finishing
 * callback starts it. The worker's part uses only its copies of the frame and the view size, none
 * of the window's members.
 */
#include "patient_window.h"
#include "ui_patient_window.h"

#include "ordered_worker.h"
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
    scaler = new OrderedWorker(QStringLiteral("patient screen"), this);
}

patient_window::~patient_window()
{
    delete ui;
}

void patient_window::show_frame(QImage *frame)
{
    if (!frame || frame->isNull())
        return;
    if (scaling) {
        // Replaces an older waiting frame: if 2 and 3 arrive while 1 is scaled, only 3 follows.
        waiting = *frame;
        return;
    }
    scale(*frame);
}

void patient_window::scale(const QImage &frame)
{
    scaling = true;
    const QSize area = ui->graphicsView_patient_screen->size();
    // Compared again at the end: if clear_screen() has raised the counter from 4 to 5 meanwhile,
    // the result is dropped.
    const int cleared = clearings;
    scaler->run(
        this,
        [frame, area] {
            // The fast smooth scaling of the live view, in the format the
            // screen's pixmap takes without another conversion.
            QImage scaled = scaled_to_fit(frame, area);
            if (!scaled.isNull() && scaled.format() != QImage::Format_RGB32)
                scaled = scaled.convertToFormat(QImage::Format_RGB32);
            return scaled;
        },
        [this, cleared](QImage scaled) {
            scaling = false;
            if (cleared == clearings)
                put(scaled);
            // clear_screen() empties the slot, so a frame found here came after the last clearing
            // and is shown even when the finished one was dropped.
            if (waiting) {
                const QImage next = *waiting;
                waiting.reset();
                scale(next);
            }
        });
}

void patient_window::put(const QImage &scaled)
{
    // The previous frame's pixmap goes before the new one comes.
    scene->clear();
    if (scaled.isNull())
        return;
    // Left unset, the scene's rectangle would only grow, and a smaller frame after a larger one
    // would sit off centre.
    scene->setSceneRect(0, 0, scaled.width(), scaled.height());
    scene->addPixmap(QPixmap::fromImage(scaled));
}

void patient_window::clear_screen()
{
    ++clearings;
    waiting.reset();
    scene->clear();
}
