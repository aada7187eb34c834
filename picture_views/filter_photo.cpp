/*
 * Edits a working copy of one picture: colour filtering, length measuring, previewing, and passing
 * the result on as a new picture. The source comes through PictureFetch, either at once in
 * open_item or later through on_get_img_res, and both ways end in display. Filters and
 * measurements start again from the source and overwrite shown_picture, which is what the preview
 * and the gallery receive. While the source is awaited the toolbar is disabled and the working
 * methods refuse to touch the buffer.
 */
#include "filter_photo.h"
#include "ui_filter_photo.h"

#include "connection_check.h"
#include "contrast_enhancement.h"
#include "data_preview_item.h"
#include "frameless_window_manager.h"
#include "globals.h"
#include "height_animation.h"
#include "ini_file.h"
#include "measurement.h"
#include "message_presenter.h"
#include "preview.h"
#include "scene_display.h"
#include "wavelength_filter.h"
#include "zoomed_graphics_view.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QTemporaryFile>

namespace {

const QString settings_group = QStringLiteral("cameraSettings_menu");
const QString red_key = QStringLiteral("red_wave_length_filter");

} // namespace

filter_photo::filter_photo(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::filter_photo)
    , source(database::filter_photo_view, [this](DataPreviewItem *item, QImage *picture, database::TargetName target) {
        // PictureFetch asks for a picture through this callback, which turns the request into the
        // dialog's own signal.
        emit getting_img(item, picture, target);
    })
    , cursor_position([] { return QCursor::pos(); })
{
    ui->setupUi(this);
    frame_manager = new FramelessWindowManager(this);
    frame_manager->setContentWidget(ui->widgetInterface, false, true);
    frame_manager->setCaptionWidget(ui->widgetCaption, 1);
    frame_manager->setWindowTitle(tr("Редактировать изображение"));
    // Must follow setupUi, because it writes to the slider.
    read_red_wave_length();

    auto *shadow = new QGraphicsDropShadowEffect(ui->widgetImageToolbar);
    shadow->setBlurRadius(10);
    shadow->setOffset(0);
    ui->widgetImageToolbar->setGraphicsEffect(shadow);

    zoom = new ZoomedGraphicsView(ui->graphicsView);
    zoom->set_zoom_modifiers(Qt::NoModifier);
    zoom->set_zoom_limited(true);
    ui->graphicsView->setDragMode(QGraphicsView::ScrollHandDrag);
    scene = new QGraphicsScene(this);
    ui->graphicsView->setScene(scene);

    // Created without a parent, so the destructor has to delete it.
    preview = new Preview;
    check_connected(connect(this, &filter_photo::show_preview, preview, &Preview::show_Image), Q_FUNC_INFO);

    measure_timer.setInterval(measure_interval_ms);
    check_connected(connect(&measure_timer, &QTimer::timeout, this, &filter_photo::measure_tick), Q_FUNC_INFO);
    // The ticks have no effect until measure mode is on and exactly one point is held.
    measure_timer.start();
}

filter_photo::~filter_photo()
{
    delete preview;
    delete ui;
}

void filter_photo::read_red_wave_length()
{
    orvanta::IniFile settings(menu_settings_file_path());
    settings.beginGroup(settings_group);
    const int stored = settings.value(red_key, default_red_wave_length).toInt();
    settings.endGroup();
    // The slider keeps the value within its range.
    ui->sliderRedWaveLength->setValue(stored);
    // Set here as well as in the valueChanged slot: when the stored value equals the slider's
    // current one, no signal is sent and the slot does not run. The text is read back from the
    // slider, so it shows the value after limiting.
    ui->sliderRedWaveLength->setToolTip(QString::number(ui->sliderRedWaveLength->value()) + tr(" нм"));
}

void filter_photo::closeEvent(QCloseEvent *event)
{
    // The wavelength is saved whether or not the red filter is on.
    orvanta::write_ini_value(menu_settings_file_path(), settings_group, red_key, ui->sliderRedWaveLength->value());
    event->accept();
}

void filter_photo::open_item(DataPreviewItem *item)
{
    // True means that the picture can be shown now; otherwise the display waits for
    // on_get_img_res.
    const bool ready = source.open(item);
    // Nothing may work on the buffer while the data layer writes it.
    ui->widgetImageToolbar->setEnabled(!source.waiting());
    if (ready)
        display();
}

void filter_photo::on_get_img_res(bool result, database::TargetName target)
{
    const bool ready = source.answer(result, target);
    ui->widgetImageToolbar->setEnabled(!source.waiting());
    if (ready)
        display();
}

void filter_photo::display()
{
    // QImage shares its pixels until one side is modified, so this assignment is cheap and later
    // edits of shown_picture detach from the source.
    shown_picture = *source.picture();
    show_image_in_scene(&shown_picture, scene, ui->graphicsView);
    ui->labelImageName->setText(source.name());
    // setChecked does not emit clicked, so the filter slots do not run and the new picture stays
    // unfiltered.
    for (QAbstractButton *button : filter_buttons())
        button->setChecked(false);
    ui->sliderRedWaveLength->setMaximumHeight(0);
    // Postponed so that pending layout work can give the view its size before the picture is
    // fitted into it.
    QTimer::singleShot(1, this, [this] { ui->graphicsView->fitInView(scene->itemsBoundingRect(), Qt::KeepAspectRatio); });
}

void filter_photo::set_image_original()
{
    shown_picture = *source.picture();
    show_image_in_scene(&shown_picture, scene, ui->graphicsView);
}

// Starts from the source and not from the shown picture, so filters replace one another: red
// followed by green gives the green result alone. The contrast step works on the filtered pixels,
// so the order of the two calls matters.
void filter_photo::set_image_filtered(int wavelength)
{
    if (source.picture()->isNull() || source.waiting())
        return;
    shown_picture = *source.picture();
    apply_wavelength_filter(&shown_picture, wavelength);
    apply_clahe(&shown_picture);
    show_image_in_scene(&shown_picture, scene, ui->graphicsView);
}

void filter_photo::close_red_slider()
{
    // Starts from the present height, so a slider caught halfway through opening closes from there
    // without a jump.
    animate_maximum_height(ui->sliderRedWaveLength, ui->sliderRedWaveLength->height(), 0);
}

// The button has already changed state when clicked arrives, so isChecked tells the new state: a
// first click applies the filter, a second one brings the original back.
void filter_photo::on_buttonImageFilter_R_clicked()
{
    ui->buttonImageFilter_G->setChecked(false);
    ui->buttonImageFilter_B->setChecked(false);
    if (ui->buttonImageFilter_R->isChecked()) {
        animate_maximum_height(ui->sliderRedWaveLength, ui->sliderRedWaveLength->height(), open_slider_height);
        set_image_filtered(ui->sliderRedWaveLength->value());
    } else {
        close_red_slider();
        set_image_original();
    }
}

QList<QAbstractButton *> filter_photo::filter_buttons() const
{
    return {ui->buttonImageFilter_R, ui->buttonImageFilter_G, ui->buttonImageFilter_B};
}

void filter_photo::choose_fixed_filter(QAbstractButton *clicked, int wavelength)
{
    // Has to be asked before the loop below, which unchecks the red button.
    if (ui->buttonImageFilter_R->isChecked())
        close_red_slider();
    for (QAbstractButton *other : filter_buttons()) {
        if (other != clicked)
            other->setChecked(false);
    }
    if (clicked->isChecked())
        set_image_filtered(wavelength);
    else
        set_image_original();
}

void filter_photo::on_buttonImageFilter_G_clicked()
{
    choose_fixed_filter(ui->buttonImageFilter_G, green_filter_wavelength);
}

void filter_photo::on_buttonImageFilter_B_clicked()
{
    choose_fixed_filter(ui->buttonImageFilter_B, blue_filter_wavelength);
}

// Dragging updates just the tooltip; the picture is filtered again on release, which spares a full
// pass over it for each value on the way.
void filter_photo::on_sliderRedWaveLength_valueChanged(int value)
{
    ui->sliderRedWaveLength->setToolTip(QString::number(value) + tr(" нм"));
}

void filter_photo::on_sliderRedWaveLength_sliderReleased()
{
    const int value = ui->sliderRedWaveLength->value();
    ui->sliderRedWaveLength->setToolTip(QString::number(value) + tr(" нм"));
    if (ui->buttonImageFilter_R->isChecked())
        set_image_filtered(value);
}

void filter_photo::on_buttonImagePreview_clicked()
{
    // A private file of our own, gone when the preview closes; nothing
    // else's file is overwritten and nothing is left behind.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/orvanta_preview_XXXXXX.bmp"));
    // The preview is not opened when the file cannot be created or written, or when there is no
    // picture to save.
    if (!file.open() || !shown_picture.save(&file, "BMP")) {
        return;
    }
    // Closing flushes the data so that the preview can read it. The file stays on disk until the
    // QTemporaryFile object is destroyed at the end of this function.
    file.close();
    DataPreviewItem item(QStringLiteral("filter_image"), QDateTime::currentDateTime(), media_picture, false);
    item.stored_in_db = false;
    item.file_path = file.fileName();
    // The item lives on the stack; that is enough because exec() does not return until the preview
    // is closed.
    emit show_preview(&item);
    preview->exec();
}

// Calling this uses the name up, since it changes the stored state. Three calls within one second
// give "..._filter", "..._filter_2" and "..._filter_3"; a call in another second starts again
// without a number. Just the latest base name is remembered.
QString filter_photo::filtered_name(const QDateTime &moment)
{
    const QString base = moment.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")) + QStringLiteral("_filter");
    QString name = base;
    if (base == last_filtered_name) {
        // A second picture within the same second must not overwrite the first.
        ++same_name_count;
        name = base + QLatin1Char('_') + QString::number(same_name_count);
    } else {
        last_filtered_name = base;
        same_name_count = 1;
    }
    return name;
}

void filter_photo::on_buttonAddImageToGallery_clicked()
{
    if (source.waiting() || shown_picture.isNull())
        return;
    // The "no image" picture stands in for one that could not be read:
    // nothing made of it goes into the gallery.
    if (!source.holds_picture()) {
        show_warning(this, tr("Внимание"),
                     tr("Изображение «%1» не прочитано, добавлять в галерею нечего.").arg(source.name()));
        return;
    }
    // One moment serves both the name and the item's time, so the two cannot fall into different
    // seconds.
    const QDateTime now = QDateTime::currentDateTime();
    auto *item = new DataPreviewItem(filtered_name(now), now, media_picture, false);
    // The new QImage keeps the present pixels: a later filter or measurement detaches
    // shown_picture and does not alter it.
    emit send_img_to_add(item, new QImage(shown_picture));
}

void filter_photo::on_buttonImageMeasure_toggled(bool checked)
{
    measure_mode = checked;
    if (checked)
        measure_timer.start(measure_interval_ms);
    else
        measure_timer.stop();
}

// Goes from global to viewport to scene coordinates, so the point is right at any zoom or scroll
// position. Presses and timer ticks both use it and so share one pointer source.
QPointF filter_photo::cursor_in_scene() const
{
    const QPoint in_view = ui->graphicsView->viewport()->mapFromGlobal(cursor_position());
    return ui->graphicsView->mapToScene(in_view);
}

// Redraws from the source, so an earlier measurement does not remain under the new one.
// measure_length gets a copy of the points by address, which leaves the caller's list as it was
// pressed. A negative length adds no overlay.
void filter_photo::draw_measurement(const QList<QPointF> &points)
{
    shown_picture = *source.picture();
    QList<QPointF> drawn = points;
    const double length = measure_length(&shown_picture, &drawn);
    const QString name = source.name();
    ui->labelImageName->setText(name + tr(", длина %1").arg(measured_length_text(length)));
    show_image_in_scene(&shown_picture, scene, ui->graphicsView);
    if (length >= 0)
        add_measure_overlay(scene, drawn, false);
}

void filter_photo::mousePressEvent(QMouseEvent *event)
{
    QDialog::mousePressEvent(event);
    if (!measure_mode || source.waiting())
        return;
    // The first press sets the start, the second fixes the end, and a third clears both and
    // becomes a new start.
    if (measure_points.size() >= 2)
        measure_points.clear();
    measure_points.append(cursor_in_scene());
    draw_measurement(measure_points);
}

void filter_photo::measure_tick()
{
    if (!measure_mode || measure_points.size() != 1 || source.waiting())
        return;
    // The second point follows the pointer until a press fixes it.
    draw_measurement({measure_points.first(), cursor_in_scene()});
}
