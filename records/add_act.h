#pragma once

#include "database.h"
#include "doctor_info.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

namespace Ui {
class add_act;
}
class FramelessWindowManager;
class QStandardItemModel;
struct key_combinations;

// The study window: files a new study of a patient or opens a stored one,
// with its questionnaire and pictures. Studies, pictures, descriptions and
// the study's doctor come from the data layer; what is lent to a request
// (the shown picture's buffer and item, the study's media) belongs to it
// until its answer.
class add_act : public QDialog
{
    Q_OBJECT

public:
    explicit add_act(QWidget *parent = nullptr);
    ~add_act() override;

    // Binds the report hot key from the table of key combinations.
    void check_act_hotkeys(key_combinations *table);

signals:
    // A study was saved; the main window refreshes its studies and media.
    void need_widgets_upd();
    // act_data carries the study's id and src at 0 and 1.
    void getting_act(QList<QVariant> act_data, QList<QVariant> specific_act_data);
    // The shown picture (act_media) and its description (act_image_description).
    void getting_img(DataPreviewItem *img_info, QImage *img, database::TargetName target);
    void getting_description_img(DataPreviewItem *img_info, database::TargetName target);
    // The study's doctor (act_doctor_info).
    void getting_doc(int id, int src, database::TargetName target);
    // The pictures chosen for the report; answered by build_report_file.
    void getting_report_imgs(QVector<DataPreviewItem *> *selected_imgs);
    void adding_act(QList<QVariant> act_data, QList<QVariant> specific_act_data, QStandardItemModel *act_media);
    void editing_act(QList<QVariant> act_data, QList<QVariant> specific_act_data, QStandardItemModel *act_media);

public slots:
    // Takes the pictures of the report (none: null) and frees the vector.
    void build_report_file(QVector<QImage> *imgs = nullptr);

public:
    // Answers of the data layer, reached through functor connects only: as
    // plain members they are not offered to the form's by-name connection.
    // The picture, description and doctor answers are shared with other
    // receivers; each acts on this window's own target only.
    void on_get_act_succeed(QList<QVariant> study, QList<QVariant> specific_study);
    void on_get_img_res(bool result, database::TargetName target);
    void on_get_description_image(bool result, QString description, database::TargetName target);
    void on_get_doc_res(bool succeed, QString name, QString institution, database::TargetName target);
    // Answer to adding_act and editing_act.
    void on_acts_data_procceed();

private:
    void show_description_pane();
    void hide_description_pane();
    // Shows shown_image fitted into the picture pane.
    void show_shown_image();

    Ui::add_act *ui;
    FramelessWindowManager *frame = nullptr;
    QList<QVariant> act_data;
    QList<QVariant> specific_act_data;
    // Filled by the data layer for act_media requests.
    QImage shown_image;
    DataPreviewItem *shown_item = nullptr;
    QVector<DataPreviewItem *> report_items;
    // The study's pictures and series; owned.
    QStandardItemModel *act_media = nullptr;
    // The study's doctor: display name, institution, id and src.
    doctor_info act_doctor = doctor_info::nobody();
    bool edit_mode = false;
    bool data_saved = false;
};
