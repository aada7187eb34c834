#pragma once

#include <QDialog>

namespace Ui {
class patient_window;
}
class QGraphicsScene;

// The picture shown to the patient, normally on a second monitor. Showing,
// placing and hiding it is its owner's business; close() only hides it.
class patient_window : public QDialog
{
    Q_OBJECT

public:
    explicit patient_window(QWidget *parent = nullptr);
    ~patient_window() override;

    // Leaves the window all black.
    void clear_screen();

private:
    Ui::patient_window *ui;
    QGraphicsScene *scene;
};
