#pragma once

#include "connection_check.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class DataPreviewItem;
class ElidedLabel;
class QFont;
class HierarchicalListItemDelegate;
class HierarchicalListSortFilterProxyModel;
class KeyDispatch;
class NonHierarchicalProxyModel;
class PatientSortFilterProxyModel;
class PatientsTableModel;
class Preview;
class QAbstractItemModel;
class QAbstractItemView;
class QFrame;
class QLineEdit;
class QModelIndex;
class QPoint;
class QPushButton;
class QSqlRecord;
class QStandardItemModel;
class QTableView;
class QWidget;
class SearchFilterButton;
class StudiesTableModel;
class add_act;
class add_patient;
class database;
class post_client;
class slider_images;

// The patients page: the patients and studies tables with their search, the
// two picture strips of the chosen patient and study, the patient and study
// editors, and mail to the patient. Every database access is a queued
// request to the worker; records are named to it by their keys (id, src)
// read here, never by a row number that a change still on its way could
// shift.
class PatientsPage : public QObject
{
    Q_OBJECT

public:
    // The form's widgets of the patients' own page.
    struct Widgets
    {
        QFrame *widgetPatients = nullptr;
        QTableView *tablePatients = nullptr;
        QLineEdit *editSearchPatient = nullptr;
        SearchFilterButton *buttonMenuSearchPatient = nullptr;
        QPushButton *buttonAddPatient = nullptr;
        QPushButton *buttonUpdatePatientsTable = nullptr;
        QFrame *widgetActs = nullptr;
        ElidedLabel *labelPatientInfo = nullptr;
        QTableView *tableActs = nullptr;
        QPushButton *buttonAddAct = nullptr;
        QPushButton *buttonUpdateActsTable = nullptr;
    };
    // What the page is given: the chosen patient's picture model
    // (filled by the worker), the two record editors and the preview.
    struct Services
    {
        // The worker the requests go to, whose queue tells which request an
        // answer was for.
        database *db_worker = nullptr;
        QStandardItemModel *patient_media_model = nullptr;
        add_patient *patient_dialog = nullptr;
        add_act *act_dialog = nullptr;
        Preview *preview_dialog = nullptr;
        // The series number a new study takes its pictures from.
        std::function<int()> current_serie;
        // The window's mail service; null while there is none.
        std::function<post_client *()> mail_client;
        // Owns the strips' delegate: the comparison lists of other pages draw
        // with it too, so it must outlive all of them.
        QObject *strip_delegate_owner = nullptr;
    };
    PatientsPage(const Widgets &widgets, Services services, QObject *parent = nullptr);
    ~PatientsPage() override;

    // Sends the page's requests to a worker and its answers to the page.
    void connect_database(database *db);
    // The page's hot-key actions, which the keys dispatch.
    void register_key_actions(KeyDispatch &keys);

    // The chosen patient, by key, or (-1, -1) when none is chosen or his row
    // is hidden by the search.
    QPair<int, int> chosen_patient() const;
    // The study current in the studies table, by key, or none.
    std::optional<QPair<int, int>> chosen_study() const;
    // The patient chosen in the table and not hidden by the search, as the
    // comparison lists title his pictures: his key and full name.
    struct ShownPatient
    {
        QPair<int, int> key;
        QString full_name;
    };
    std::optional<ShownPatient> shown_patient() const;
    // The font of the patients and studies tables.
    void set_tables_font(const QFont &font);
    // His pictures are being read: nothing is to be claimed about them yet.
    bool patient_media_pending() const
    {
        return !patient_media_in_flight.isEmpty() && patient_media_in_flight.last() == patient_media_wanted;
    }
    // Another user signed in: nothing of the patient chosen before stays on
    // show, nor is he chosen again when the table comes back.
    void forget_chosen_patient();

    // The views' models, as the page shows them.
    PatientsTableModel *patients_table() const { return patients_table_model; }
    PatientSortFilterProxyModel *patients_filter() const { return patients_filter_model; }
    StudiesTableModel *acts_table() const { return acts_table_model; }
    NonHierarchicalProxyModel *patient_media_flat() const { return patient_media_flat_model; }
    HierarchicalListSortFilterProxyModel *patient_images() const { return patient_images_filter; }
    HierarchicalListSortFilterProxyModel *act_images() const { return act_images_filter; }
    HierarchicalListItemDelegate *strip_delegate() const { return strip_item_delegate; }
    slider_images *patient_images_panel() const { return patient_images_panel_; }
    slider_images *act_images_panel() const { return act_images_panel_; }

    // The file chooser of the mail (the toolkit's dialog when unset).
    using FileChooser = std::function<QStringList(QWidget *, const QString &, const QString &, const QString &)>;
    void set_file_chooser(FileChooser chooser) { file_chooser = std::move(chooser); }

    // A table row as a record of its columns, as the record editors take it.
    static QSqlRecord table_row_record(const QAbstractItemModel *model, int row);

    // Fills asked of the worker.
    void update_tablePatients();
    void update_tableActs();
    void update_patient_media();
    void on_tablePatients_resize();
    // A study was stored: the studies list and the patient's pictures are
    // read again, and the gallery follows.
    void on_actData_update();

signals:
    // Requests to the database worker.
    void filling_patient_media_data(QStandardItemModel *model, int patient_id, int patient_src);
    void filling_table_patients();
    void filling_table_acts(QString type_act, QString user_id, QString user_src);
    void adding_patient(PatientsTableModel *model, QStringList data);
    // Patients are named by their key (id, src), read in this thread.
    void editing_patient(PatientsTableModel *model, int id, int src, QStringList data);
    void deleting_patient(PatientsTableModel *model, int id, int src);
    void deleting_act(int act_id, int act_src, int contents_id, int contents_src);
    // Opening the preview dialog for an item.
    void show_preview_form(DataPreviewItem *info);
    // Another patient is chosen, or none.
    void patient_changed();
    // The chosen patient's pictures came: whether there are any, and what
    // to say in their place when there are none.
    void patient_pictures_arrived(bool any, const QString &message);
    // The gallery is to be read again.
    void media_data_outdated();
    // A strip's picture is to be saved where the user chooses.
    void saving_strip_picture(DataPreviewItem *item);
    // A short result for the window's toast.
    void toast_requested(const QString &text);
    // The mail service failed; the window lets it go.
    void mail_service_failed();

public slots:
    // bound to the form's widgets in the constructor
    void on_buttonAddPatient_clicked();
    void on_buttonAddAct_clicked();
    void on_buttonUpdatePatientsTable_clicked();
    void on_buttonUpdateActsTable_clicked();
    void on_tablePatients_doubleClicked(const QModelIndex &index);
    void on_tableActs_doubleClicked(const QModelIndex &index);
    void on_editSearchPatient_textEdited(const QString &text);
    // hot keys
    void add_act_or_patient();
    void update_act_or_patient();
    void delete_act_or_patient();
    void search_patient();

public:
    // Answers of the worker and the editors, and the page's menu entries.
    void on_patient_media_data_filled(bool result);
    void on_tablePatients_fill(bool result, PatientsTableModel *table_model);
    void on_tableActs_fill(bool result, StudiesTableModel *new_model);
    void on_patient_addSucceed();
    void on_patient_editSucceed();
    void on_patient_deleteSucceed();
    void on_act_deleteSucceed();
    void on_patient_add(QStringList data_patient);
    void on_patient_edit(QStringList data_patient);
    void on_SendEmail();

private:
    void connect_widgets();
    void make_strips();
    void choose_patient(const QModelIndex &current);
    // The patient the data layer has just added, as the table shows him;
    // invalid when there is none.
    QModelIndex added_patient_index();
    void on_buttonMenuSearchPatient_filterChanged(int index);
    void on_tablePatients_currentRowChanged(const QModelIndex &current, const QModelIndex &previous);
    void on_tableActs_currentRowChanged(const QModelIndex &current, const QModelIndex &previous);
    void on_action_editPatientRecord_triggered();
    void on_action_deletePatientRecord_triggered();
    void on_action_editActRecord_triggered();
    void on_action_deleteActRecord_triggered();
    void on_action_savePatientImageToDisk_triggered();
    void on_action_saveActImageToDisk_triggered();
    void on_listPatientsImages_doubleClicked(const QModelIndex &index);
    void on_listWidgetActImages_doubleClicked(const QModelIndex &index);
    void custom_menu_tablePatients(const QPoint &position);
    void custom_menu_tableActs(const QPoint &position);
    void custom_menu_listPatientImages(const QPoint &position);
    void custom_menu_listActImages(const QPoint &position);
    // A context menu of a view's rows, opened only over a row.
    void popup_menu(QAbstractItemView *view, const QPoint &position,
                    const QList<QPair<QString, void (PatientsPage::*)()>> &entries);
    QStringList choose_files(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
    int current_patient_source_row() const;
    QVariant current_patient_value(int column) const;
    DataPreviewItem *strip_item(HierarchicalListSortFilterProxyModel *filter, const QModelIndex &index) const;
    void preview_strip_item(DataPreviewItem *item);
    // record editors
    void open_patient_form(const QSqlRecord *patient);
    void open_act_form(const QSqlRecord &patient, const QSqlRecord *study);
    // The chosen patient: his views emptied, his pictures' requests told
    // apart from those of the patient before (each request's notice comes
    // back through the worker behind its answer).
    void clear_patient_views();
    void forget_patient_media();
    bool patient_media_answer_is_stale() const;
    void on_patient_media_settled(int request);

    Widgets w;
    Services services;
    QStandardItemModel *patient_media_model = nullptr;
    database *db_worker = nullptr;
    // The worker hands over a new table model with every fill; the page
    // owns it from then on.
    PatientsTableModel *patients_table_model = nullptr;
    PatientSortFilterProxyModel *patients_filter_model = nullptr;
    StudiesTableModel *acts_table_model = nullptr;
    NonHierarchicalProxyModel *patient_media_flat_model = nullptr;
    HierarchicalListSortFilterProxyModel *patient_images_filter = nullptr;
    HierarchicalListSortFilterProxyModel *act_images_filter = nullptr;
    HierarchicalListItemDelegate *strip_item_delegate = nullptr;
    slider_images *patient_images_panel_ = nullptr;
    slider_images *act_images_panel_ = nullptr;
    QPair<int, int> patient_to_reselect{-1, -1};
    // The last fill of the patients table failed (the server away): it is
    // asked again when the worker is connected once more.
    bool patients_fill_failed = false;
    int patient_media_wanted = 0;
    QList<int> patient_media_in_flight;
    // The card in the patient editor, by key: its answer changes this one.
    QPair<int, int> edited_patient{-1, -1};
    FileChooser file_chooser;
};
