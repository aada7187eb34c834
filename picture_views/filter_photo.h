#pragma once

#include "database.h"
#include "picture_fetch.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QTimer>
#include <functional>

namespace Ui {
class filter_photo;
}
class DataPreviewItem;
class FramelessWindowManager;
class Preview;
class QAbstractButton;
class QGraphicsScene;
class ZoomedGraphicsView;

// Works on a copy of one gallery picture (colour filters, a two-point length
// measurement, a full-size preview) and hands results to the gallery as new
// pictures; the source picture itself is never changed.
class filter_photo : public QDialog
{
    Q_OBJECT

public:
    explicit filter_photo(QWidget *parent = nullptr);
    ~filter_photo() override;

    // Opens a gallery item: a stored picture is asked of the data layer, any
    // other is read from its file.
    void open_item(DataPreviewItem *item);

    // The data layer's answer to getting_img, reached through a functor
    // connect; a plain member, so the form's by-name wiring does not look for
    // a widget of this name. Acts only on its own request (filter_photo_view).
    void on_get_img_res(bool result, database::TargetName target);

    static constexpr int default_red_wave_length = 590;
    static constexpr int measure_interval_ms = 100;
    static constexpr int open_slider_height = 85;

    // For the checks: what the scene shows, the points held, the timer, and
    // a seam for the pointer position (global coordinates).
    const QImage &shown() const { return shown_picture; }
    const QList<QPointF> &points() const { return measure_points; }
    const QTimer &measure_ticker() const { return measure_timer; }
    bool measuring() const { return measure_mode; }
    void set_cursor_source(std::function<QPoint()> source) { cursor_position = std::move(source); }
    Preview *preview_dialog() const { return preview; }
    // The name the next added picture would get at the given moment.
    QString filtered_name(const QDateTime &moment);

signals:
    // A new picture for the gallery; the receiver owns both.
    void send_img_to_add(DataPreviewItem *img_info, QImage *img);
    // Always the source-picture buffer and filter_photo_view; the item and the
    // buffer stay alive and untouched until on_get_img_res.
    void getting_img(DataPreviewItem *img_inf, QImage *img, database::TargetName target);
    void show_preview(DataPreviewItem *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_buttonImageFilter_R_clicked();
    void on_buttonImageFilter_G_clicked();
    void on_buttonImageFilter_B_clicked();
    void on_sliderRedWaveLength_sliderReleased();
    void on_sliderRedWaveLength_valueChanged(int value);
    void on_buttonImagePreview_clicked();
    void on_buttonAddImageToGallery_clicked();
    void on_buttonImageMeasure_toggled(bool checked);

private:
    void read_red_wave_length();
    void display();
    void set_image_original();
    void set_image_filtered(int wavelength);
    void close_red_slider();
    // The green and blue buttons: one fixed wavelength each, exclusive with the others.
    void choose_fixed_filter(QAbstractButton *clicked, int wavelength);
    QList<QAbstractButton *> filter_buttons() const;
    QPointF cursor_in_scene() const;
    void draw_measurement(const QList<QPointF> &points);
    void measure_tick();

    QTimer measure_timer;
    Ui::filter_photo *ui;
    FramelessWindowManager *frame_manager;
    ZoomedGraphicsView *zoom;
    QGraphicsScene *scene;
    PictureFetch source;
    QImage shown_picture;
    Preview *preview;
    bool measure_mode = false;
    QList<QPointF> measure_points;
    std::function<QPoint()> cursor_position;
    QString last_filtered_name;
    int same_name_count = 0;
};
