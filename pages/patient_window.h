#pragma once

#include <QDialog>

namespace Ui {
class patient_window;
}
class QGraphicsScene;
class QImage;

// The picture shown to the patient, normally on a second monitor. Showing,
// placing and hiding it is its owner's business; close() only hides it.
class patient_window : public QDialog
{
    Q_OBJECT

public:
    explicit patient_window(QWidget *parent = nullptr);
    ~patient_window() override;

    // Shows one camera frame scaled into the view, aspect kept and centred
    // on black. The frame is neither changed nor kept.
    void show_frame(QImage *frame);
    // Leaves the window all black.
    void clear_screen();

    QGraphicsScene *frame_scene() const { return scene; }

private:
    Ui::patient_window *ui;
    QGraphicsScene *scene;
};
