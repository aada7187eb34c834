#include "add_atlas_record.h"
#include "atlas_names.h"
#include "ui_add_atlas_record.h"

#include "dialog_frame.h"
#include "globals.h"
#include "thumbnails.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPixmap>

namespace {

// Positions of the record list the data layer fills.
enum record_field { index_field = 0, diagnosis_field = 1, note_field = 2, picture_field = 3, atlas_field = 4 };


} // namespace

add_atlas_record::add_atlas_record(QWidget *parent) : QDialog(parent), ui(new Ui::add_atlas_record)
{
    ui->setupUi(this);
    window_manager = make_dialog_frame(this, ui->widgetInterface, ui->widgetCaption, tr("Добавить новую запись"));
    scene = new QGraphicsScene(this);
    ui->viewImage->setScene(scene);
    read_atlas_names();
}

add_atlas_record::~add_atlas_record()
{
    delete ui;
}

void add_atlas_record::read_atlas_names()
{
    // An atlas's number is its position plus one.
    ui->atlas_change_comboBox->clear();
    for (int i = 0; i < atlas_count; ++i) {
        const QString key = QStringLiteral("atlas%1").arg(i + 1);
        ui->atlas_change_comboBox->addItem(
            settings_value(key, QString::fromUtf8(built_in_atlas_names[size_t(i)]), QStringLiteral("db_settings")).toString());
    }
    ui->atlas_change_comboBox->setCurrentIndex(0);
}

QImage add_atlas_record::stored_picture() const
{
    const QByteArray bytes = record_data.value(picture_field).toByteArray();
    QImage picture;
    if (!bytes.isNull())
        picture = QImage::fromData(bytes);
    if (picture.isNull())
        picture.load(QString::fromLatin1(no_image_resource));
    return picture;
}

void add_atlas_record::show_picture(const QImage &picture)
{
    shown_image = picture;
    scene->clear();
    scene->setSceneRect(0, 0, shown_image.width(), shown_image.height());
    scene->addPixmap(QPixmap::fromImage(shown_image));
    ui->viewImage->fitInView(scene->itemsBoundingRect(), Qt::KeepAspectRatio);
}

void add_atlas_record::on_get_illustration_atlas_succeed(database::TargetName target)
{
    switch (target) {
    case database::atlas_record_open:
        ui->editIndex->setText(record_data.value(index_field).toString());
        ui->editDiagnosis->setText(record_data.value(diagnosis_field).toString());
        ui->editNote->setText(record_data.value(note_field).toString());
        // A number outside 1 to 5 leaves no atlas chosen.
        ui->atlas_change_comboBox->setCurrentIndex(record_data.value(atlas_field).toInt() - 1);
        show_picture(stored_picture());
        break;
    case database::atlas_record_add:
        // The stored picture of a record saved without a new one.
        record_image = stored_picture();
        break;
    default:
        break;
    }
}

void add_atlas_record::on_get_img_res(bool result, database::TargetName target)
{
    if (target != database::atlas_record_gallery)
        return;
    if (!result || record_image.isNull())
        record_image.load(QString::fromLatin1(no_image_resource));
    show_picture(record_image);
}

void add_atlas_record::on_add_atlas_record_succeed()
{
    show_toast(tr("Новая запись атласа добавлена в базу"));
    emit send_data_to_add_record_atlas();
    close();
}

void add_atlas_record::on_edit_atlas_record_succeed()
{
    show_toast(tr("Данные записи были обновлены"));
    emit send_data_to_edit_record_atlas();
    close();
}
