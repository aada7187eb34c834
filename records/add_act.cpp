#include "add_act.h"
#include "ui_add_act.h"

#include "dialog_frame.h"
#include "thumbnails.h"

#include <QPixmap>
#include <QStandardItemModel>
#include <memory>

add_act::add_act(QWidget *parent) : QDialog(parent), ui(new Ui::add_act)
{
    ui->setupUi(this);
    frame = make_dialog_frame(this, ui->widgetInterface, ui->widgetCaption, tr("Добавить новое исследование"));
    act_media = new QStandardItemModel;
    hide_description_pane();
}

add_act::~add_act()
{
    delete act_media;
    delete ui;
}

void add_act::check_act_hotkeys(key_combinations *table)
{
    // The report the hot key starts is not built yet, so there is nothing
    // to bind it to.
    Q_UNUSED(table)
}

void add_act::build_report_file(QVector<QImage> *imgs)
{
    // The data layer hands the vector over; it is ours to free.
    const std::unique_ptr<QVector<QImage>> pictures(imgs);
}

void add_act::on_get_act_succeed(QList<QVariant> study, QList<QVariant> specific_study)
{
    act_data = study;
    specific_act_data = specific_study;
}

void add_act::on_get_img_res(bool result, database::TargetName target)
{
    if (target != database::act_media)
        return;
    if (!result || shown_image.isNull())
        shown_image.load(QString::fromLatin1(no_image_resource));
    show_shown_image();
    ui->labelActImageName->setText(shown_item ? shown_item->text() : QString());
}

void add_act::on_get_description_image(bool result, QString description, database::TargetName target)
{
    if (target != database::act_image_description)
        return;
    if (result && !description.isEmpty()) {
        ui->editDescriptionActImage->setText(description);
        show_description_pane();
    } else {
        hide_description_pane();
    }
}

void add_act::on_get_doc_res(bool succeed, QString name, QString institution, database::TargetName target)
{
    if (!succeed || target != database::act_doctor_info)
        return;
    act_doctor.name = name;
    act_doctor.institution = institution;
    ui->labelDoctorName->setText(name);
    ui->labelMedicalInstitution->setText(institution);
    ui->labelInfo->setText(tr("Запись добавил: ") + name + QStringLiteral(", ID: ") + QString::number(act_doctor.id) +
                           QStringLiteral(" SRC: ") + QString::number(act_doctor.src) + QLatin1Char(' '));
}

void add_act::on_acts_data_procceed()
{
    show_toast(edit_mode ? tr("Данные исследования обновлены") : tr("Новое исследование добавлено в базу"));
    // The data layer is done with the study's media.
    act_media->clear();
    emit need_widgets_upd();
    data_saved = true;
    close();
}

void add_act::show_description_pane()
{
    ui->editDescriptionActImage->show();
}

void add_act::hide_description_pane()
{
    ui->editDescriptionActImage->clear();
    ui->editDescriptionActImage->hide();
}

void add_act::show_shown_image()
{
    const QSize size = ui->labelActImage->size();
    ui->labelActImage->setPixmap(
        QPixmap::fromImage(shown_image.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation)));
}
