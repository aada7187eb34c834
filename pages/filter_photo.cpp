/*
 * Shows one gallery picture in a dialog, with its name and a red wavelength slider set from the
 * settings file. Opening an item and the data layer's answer both go to source, and the view is
 * redrawn only when source returns true. A request that source makes leaves the dialog as
 * getting_img.
 */
#include "filter_photo.h"
#include "ui_filter_photo.h"

#include "data_preview_item.h"
#include "globals.h"
#include "ini_file.h"
#include "scene_display.h"

#include <QGraphicsScene>

filter_photo::filter_photo(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::filter_photo)
    , source(database::filter_photo_view, [this](DataPreviewItem *item, QImage *picture, database::TargetName target) {
        emit getting_img(item, picture, target);
    })
{
    ui->setupUi(this);
    read_red_wave_length();
    scene = new QGraphicsScene(this);
    ui->graphicsView->setScene(scene);
}

filter_photo::~filter_photo()
{
    delete ui;
}

void filter_photo::read_red_wave_length()
{
    orvanta::IniFile settings(menu_settings_file_path());
    settings.beginGroup(QStringLiteral("cameraSettings_menu"));
    // Text that is no number becomes 0 here, and the slider clamps that too.
    const int stored = settings.value(QStringLiteral("red_wave_length_filter"), default_red_wave_length).toInt();
    settings.endGroup();
    // The slider keeps the value within its range.
    ui->sliderRedWaveLength->setValue(stored);
    // Read back from the slider, so the tip shows the value after clamping.
    ui->sliderRedWaveLength->setToolTip(QString::number(ui->sliderRedWaveLength->value()) + tr(" нм"));
}

void filter_photo::open_item(DataPreviewItem *item)
{
    if (source.open(item))
        display();
}

void filter_photo::on_get_img_res(bool result, database::TargetName target)
{
    if (source.answer(result, target))
        display();
}

void filter_photo::display()
{
    show_image_in_scene(source.picture(), scene, ui->graphicsView);
    ui->labelImageName->setText(source.item() ? source.item()->text() : QString());
}
