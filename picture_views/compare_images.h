#pragma once

#include <QDialog>

namespace Ui {
class compare_images;
}
class FramelessWindowManager;
class QAbstractButton;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QImage;
class QSlider;
class ZoomedGraphicsView;

// Lays two pictures over each other so the doctor can match them by eye:
// each can be dragged, made transparent, rotated and scaled about its
// centre, brought to the front and reset.
class compare_images : public QDialog
{
    Q_OBJECT

public:
    explicit compare_images(QWidget *parent = nullptr);
    ~compare_images() override;

    // Copies both pictures at once (the caller may release them) and shows
    // them maximised, the narrower scaled to the wider one's width, picture
    // 1 on top, both half transparent. The caller runs exec() after it.
    void set_images(QImage *first, QImage *second);

    QGraphicsPixmapItem *picture(int number) const { return number == 1 ? picture1 : picture2; }
    QGraphicsScene *overlay_scene() const { return scene; }
    double current_scale_step() const { return scale_step; }
    int current_rotation_step() const { return rotation_step; }
    // Seam for the checks: the period of a held button's repeats.
    void set_repeat_interval(int ms) { repeat_ms = ms; }
    int repeat_interval() const { return repeat_ms; }

    static constexpr double initial_scale_step = 0.01;
    static constexpr double max_scale_step = 0.1;
    static constexpr int initial_rotation_step = 1;
    static constexpr int max_rotation_step = 10;

private slots:
    void set_initial_placement();
    void on_buttonPutUp1_clicked();
    void on_buttonPutUp2_clicked();
    void on_buttonScaledToHeight_clicked();
    void on_buttonScaledToWidth_clicked();
    void on_sliderOpacity1_valueChanged(int value);
    void on_sliderOpacity2_valueChanged(int value);
    void on_buttonRotateLeft1_pressed();
    void on_buttonRotateLeft2_pressed();
    void on_buttonRotateRight1_pressed();
    void on_buttonRotateRight2_pressed();
    void on_buttonIncrease1_pressed();
    void on_buttonIncrease2_pressed();
    void on_buttonDecrease1_pressed();
    void on_buttonDecrease2_pressed();
    void on_buttonRotateLeft1_clicked();
    void on_buttonRotateLeft2_clicked();
    void on_buttonRotateRight1_clicked();
    void on_buttonRotateRight2_clicked();
    void on_buttonIncrease1_clicked();
    void on_buttonIncrease2_clicked();
    void on_buttonDecrease1_clicked();
    void on_buttonDecrease2_clicked();
    void on_buttonCancel1_clicked();
    void on_buttonCancel2_clicked();

private:
    enum class hold { rotate_left, rotate_right, increase, decrease };
    // One step of a held button, then the next after the repeat interval
    // while that button stays down and the pictures are the same.
    void hold_step(int number, hold kind);
    QAbstractButton *hold_button(int number, hold kind) const;
    void set_opacity(QGraphicsPixmapItem *item, qreal opacity);
    void reset_picture(int number);

    Ui::compare_images *ui;
    FramelessWindowManager *frame_manager;
    ZoomedGraphicsView *zoom;
    QGraphicsScene *scene;
    QGraphicsPixmapItem *picture1 = nullptr;
    QGraphicsPixmapItem *picture2 = nullptr;
    double scale_step = initial_scale_step;
    int rotation_step = initial_rotation_step;
    int repeat_ms = 100;
    // Bumped by every set_images, so a timer armed for earlier pictures
    // finds them gone and does nothing.
    int generation = 0;
};
