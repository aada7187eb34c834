#pragma once

#include "database.h"
#include "doctor_info.h"
#include "report_engine.h"
#include "thumbnail_loader.h"

#include <QDateTime>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

namespace Ui {
class add_act;
}
class FramelessWindowManager;
class HierarchicalListSortFilterProxyModel;
class LentItem;
class OrderedWorker;
class MultiListWidget;
class PageManager;
class Preview;
class QComboBox;
class QLineEdit;
class QModelIndex;
class QPersistentModelIndex;
class QShortcut;
class QStandardItem;
class QStandardItemModel;
struct key_combinations;

// The study window: files a new study of a patient or opens a stored one,
// with its questionnaire and pictures, and makes the study's report. Studies,
// pictures, descriptions and the study's doctor come from the data layer;
// what is lent to a request (the shown picture's buffer and item, the
// study's media, the report's chosen pictures) belongs to it until its answer.
class add_act : public QDialog
{
    Q_OBJECT

public:
    explicit add_act(QWidget *parent = nullptr);
    ~add_act() override;

    // Puts the window into add mode for the patient; the caller runs it.
    // There is one study window: a study still open is closed first, with
    // the question closing asks; false when the doctor keeps it open.
    bool prepare_add_form(QSqlRecord patient, int serie_id);
    // Puts the window into edit mode and asks for the study; the window
    // shows itself when the study has arrived. False as above.
    bool prepare_edit_form(QSqlRecord patient, QSqlRecord act, int serie_id);

    // The main window's gallery and patient media; each is taken once.
    void set_recent_media_source(QStandardItemModel *model);
    void set_patient_media_source(QStandardItemModel *model);

    // Binds the report hot key from the table of key combinations.
    void check_act_hotkeys(key_combinations *table);

    // The window's own preview dialog, bound to the data layer by the owner.
    Preview *preview_dialog() const { return preview; }
    // The study's pictures and series.
    QStandardItemModel *study_media() const { return act_media; }
    // The report made last (null before the first one).
    ReportEngine *last_report() const { return report; }

    // The record of the questionnaire as it is stored (act_contents order).
    QVariantList collect_specific_act_data() const;
    // Shows a stored questionnaire; clears the form first.
    void fill_form(const QVariantList &specific);
    // The empty questionnaire.
    void clear_form();
    // Whether the date of the last menstruation was given by the doctor (or
    // read back from a study where it was); one never given shows its start
    // date and is stored as the study's date, but no report prints it.
    bool menstruation_date_given() const { return menstruation_date_set; }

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
    void show_preview(DataPreviewItem *img_info);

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
    // Answer to adding_act and editing_act, and the data layer's report
    // that the study could not be stored.
    void on_acts_data_procceed();
    void on_study_save_failed();

    // The window's commands, public so the owner and tests reach them as the
    // buttons and menus do.
    void on_buttonAddAct_clicked();
    void on_action_generateReport_triggered();
    void on_action_setEmblem_triggered();
    void on_action_addImageFromFile_triggered();
    void on_action_addImageFromGallery_triggered();
    void on_buttonHideGalleryImages_clicked();
    void on_action_addImageToAct_triggered();
    void on_buttonDeleteCheckedActImages_clicked();
    void on_buttonActImagePreview_clicked();
    // Takes the pictures checked in the gallery into the study and shows them.
    void add_checked_gallery_images();
    // Adds the files as pictures of the study (what the file dialog gives).
    void add_image_files(const QStringList &paths);
    // Saves the picture as the report's emblem, off the window's thread; a
    // file that is no picture, or is too large, is refused with its reason.
    void set_emblem_from_file(const QString &path);
    // How the window reads a picture file from outside (a file not yet
    // stored for the pane, the emblem), on threads of its own; tests put a
    // reader of their own here.
    void set_picture_file_reader(ThumbnailLoader::Reader reader);
    // The report's 35 texts, in the template's order, without the pictures.
    QList<QPair<QString, QVariant>> report_text_variables() const;

    // Escape closes the window as its close button does, with the question.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct choice_field
    {
        MultiListWidget *list = nullptr;
        QLineEdit *other = nullptr; // null for the surveys list
    };
    struct finding_pair
    {
        QComboBox *first = nullptr;
        QComboBox *second = nullptr;
    };

    // construction (add_act.cpp)
    void build_pages();
    void build_picture_menu();
    void build_media_views();
    void connect_change_reports();
    void set_menstruation_date(const QDate &date, bool given);
    void collect_field_lists();

    // opening and saving (add_act.cpp)
    void data_has_been_changed();
    void data_is_unchanged();
    void set_doctor_from_current_user();
    void set_act_doctor(int id, int src);
    void show_patient_label();
    void collapse_gallery_panel();
    // True when nothing unsaved is lost or the doctor agrees to lose it.
    bool may_discard_study();
    // Closes a study still shown; false when the doctor keeps it.
    bool leave_open_study();

    // questionnaire (add_act_questionnaire.cpp)
    void init_multi_lists();
    void on_multiListItem_changed(MultiListWidget *list, QStandardItem *item);
    void update_other_fields();
    void on_widgetPages_currentChanged(int index);

    // study record (add_act_record.cpp)
    QVariantList build_act_data() const;
    void load_act_media(int act_id, int act_src);

    // pictures (add_act_media.cpp)
    DataPreviewItem *copy_media_item(DataPreviewItem *source);
    void reset_serie_check_flags(QStandardItem *item);
    void show_item(DataPreviewItem *item);
    void on_treeActMedia_currentChanged();
    void on_treeGalleryMedia_currentChanged();
    void menu_treeGalleryMedia(const QPoint &pos);
    void on_hideGalleryImageAnimation_finished();
    void on_hideDescription_finished();
    void show_description_pane();
    void hide_description_pane();
    void preview_aspect_ratio();
    void schedule_aspect_ratio();
    void show_shown_image();
    void make_last_act_row_current();
    // Makes the report once its emblem is known.
    void finish_report(std::unique_ptr<QVector<QImage>> pictures, const QImage &emblem);
    // The pane's picture of a file, read on the pane reader's thread.
    void take_file_picture(const QImage &picture);
    // A picture file taken into the study, as its worker checked it: the
    // picture fitted to the icon when whole, otherwise the reason and
    // whether the file is there at all.
    struct study_file_check
    {
        QImage icon_picture;
        QString fault;
        bool file_there = false;
    };
    static constexpr int file_icon_side = 150;
    // False when the file was refused and its row removed.
    bool take_file_check(const QPersistentModelIndex &row, const QString &path, study_file_check checked);
    // Frees an item taken out of the study, or keeps it until the data
    // layer has answered for it.
    void discard_item(QStandardItem *item);
    void empty_act_media();
    bool lent_to_data_layer(QStandardItem *item) const;
    void release_lent_shown();
    void release_parked_items();
    // A save of the study before still holds act_media: that model stays
    // the data layer's, and the next study gets a model of its own.
    void leave_media_to_save();
    void free_study_media(QStandardItemModel *media);
    void bind_study_media();

    Ui::add_act *ui;
    FramelessWindowManager *frame = nullptr;
    PageManager *page_manager = nullptr;
    QList<QVariant> act_data;
    QList<QVariant> specific_act_data;
    // Filled by the data layer for act_media requests.
    QImage shown_image;
    // The gallery may drop the shown item (or one waiting to be shown).
    QPointer<DataPreviewItem> shown_item;
    // Reads the files shown in the pane; the file the pane waits for, empty
    // while it shows anything else.
    ThumbnailLoader *file_pictures = nullptr;
    QString wanted_file;
    ThumbnailLoader::Reader read_picture_file;
    // Writes and reads the emblem file in turn; the emblem as last read, the
    // file's state then, and the newest report asked for.
    OrderedWorker *emblem_files = nullptr;
    QImage emblem;
    FileStamp emblem_stamp;
    int reports_asked = 0;
    QVector<DataPreviewItem *> report_items;
    QMap<int, int> serie_id_map;
    QStandardItemModel *recent_model = nullptr;
    QStandardItemModel *patient_model = nullptr;
    // The study's pictures and series; owned.
    QStandardItemModel *act_media = nullptr;
    HierarchicalListSortFilterProxyModel *act_media_proxy = nullptr;
    HierarchicalListSortFilterProxyModel *gallery_proxy = nullptr;
    bool gallery_shown = false;
    bool check_guard = false;
    bool choice_guard = false;
    bool data_changed = false;
    // The date of the last menstruation was given; set_menstruation_date
    // places one without giving it.
    bool menstruation_date_set = false;
    bool placing_menstruation_date = false;
    // Counts every change, so an import refused whole can tell whether
    // anything else changed while its files were read.
    int changes_made = 0;
    bool edit_mode = false;
    bool data_saved = false;
    // A save request is with the data layer: act_media is lent to it.
    bool saving = false;
    // Saves the data layer has not answered yet, oldest first; it answers
    // them in order. A save whose study was closed and replaced meanwhile
    // keeps its own media model until its answer.
    struct pending_save
    {
        QStandardItemModel *media = nullptr;
        bool edit = false;
    };
    QList<pending_save> pending_saves;
    // The stored study asked for in edit mode: its answer alone opens it.
    QPair<int, int> requested_study{-1, -1};
    // The second the last picture copy was filed under: the next copy takes
    // a later one.
    QDateTime last_copy_filed;
    int next_serie_id = 0;
    QShortcut *report_shortcut = nullptr;
    // The study's doctor: display name, institution, id and src.
    doctor_info act_doctor = doctor_info::nobody();
    QSqlRecord patient_record;
    QSqlRecord act_record;
    Preview *preview = nullptr;
    QPointer<ReportEngine> report;
    QPointer<QPropertyAnimation> gallery_animation;
    QPointer<QPropertyAnimation> description_animation;

    // Requests lent to the data layer: the copy of the shown item whose
    // picture and whose description are being read (both read the same
    // copy, freed once both answered), and the report's pictures.
    std::unique_ptr<LentItem> lent_shown;
    DataPreviewItem *picture_request = nullptr;
    DataPreviewItem *description_request = nullptr;
    QPointer<DataPreviewItem> wanted_picture;
    bool wanted_picture_set = false;
    bool report_pictures_requested = false;
    // Items taken out of the study while lent; freed after the answers.
    QList<QStandardItem *> parked_items;

    QVector<choice_field> choice_fields;       // complaints … treatment
    QVector<QComboBox *> label_combos;         // cervix and colposcopy
    QVector<finding_pair> finding_pairs;       // transformation zone … iodine zone
    QComboBox *endometriosis = nullptr;
};
