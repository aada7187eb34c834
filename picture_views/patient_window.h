#pragma once

#include <QDialog>
#include <QImage>

#include <optional>

namespace Ui {
class patient_window;
}
class OrderedWorker;
class QGraphicsScene;

// The picture shown to the patient, normally on a second monitor. Showing,
// placing and hiding it is its owner's business; close() only hides it.
class patient_window : public QDialog
{
    Q_OBJECT

public:
    explicit patient_window(QWidget *parent = nullptr);
    ~patient_window() override;

    // Shows one camera frame scaled into the view, aspect kept and centred
    // on black. The frame is neither changed nor kept. The scaling runs on a
    // thread of its own, one frame at a time and in order; a frame that
    // comes meanwhile waits (only the newest), so the screen follows the
    // camera without holding the window's thread.
    void show_frame(QImage *frame);
    // Leaves the window all black; a frame still being scaled is not shown.
    void clear_screen();

    QGraphicsScene *frame_scene() const { return scene; }
    // A frame is being scaled or waits for it.
    bool frame_pending() const { return scaling || waiting.has_value(); }

private:
    void scale(const QImage &frame);
    void put(const QImage &scaled);

    Ui::patient_window *ui;
    QGraphicsScene *scene;
    OrderedWorker *scaler = nullptr;
    bool scaling = false;
    std::optional<QImage> waiting;
    // Raised by each clearing: a frame scaled before it is dropped.
    int clearings = 0;
};
