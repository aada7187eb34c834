// The patients page made from the form: its models, strips and connections,
// its wiring to the worker, the chosen patient and the record editors.

#include "patients_page.h"

#include "add_act.h"
#include "add_patient.h"
#include "connection_check.h"
#include "database.h"
#include "dialog_frame.h"
#include "header_text_wrap.h"
#include "hierarchical_list_item_delegate.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "key_dispatch.h"
#include "non_hierarchical_proxy_model.h"
#include "patient_sort_filter_proxy_model.h"
#include "patients_table_model.h"
#include "preview.h"
#include "search_filter_button.h"
#include "slider_images.h"
#include "studies_table_model.h"

#include <QFrame>
#include <QItemSelectionModel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSqlField>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// The face of the form's header rule for the two tables ("font: bold Npx
// \"Microsoft YaHei\""): it decides where a header text breaks.
QFont header_font(int pixel_size)
{
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(pixel_size);
    font.setBold(true);
    return font;
}

} // namespace

// In the body the name services means the parameter, which has been moved from by then, so the
// initialisers below read this->services. They also count on services being declared before
// patient_media_model and db_worker in the class, as members are initialised in the order of their
// declaration.
PatientsPage::PatientsPage(const Widgets &widgets, Services services, QObject *parent)
    : QObject(parent),
      w(widgets),
      services(std::move(services)),
      patient_media_model(this->services.patient_media_model),
      db_worker(this->services.db_worker)
{
    // The chosen patient's pictures, flat, and those of the chosen study.
    patient_media_flat_model = new NonHierarchicalProxyModel(this);
    // The strips' data pass through three stages: patient_media_model, which the worker fills,
    // this flat view of it, and one filter for each strip. strip_item goes back through both
    // mappings to find the item behind a tile.
    patient_media_flat_model->setSourceModel(patient_media_model);
    for (HierarchicalListSortFilterProxyModel **filter : {&patient_images_filter, &act_images_filter}) {
        *filter = new HierarchicalListSortFilterProxyModel;
        (*filter)->setParent(this);
        (*filter)->only_expanded_series = true;
        (*filter)->source_is_flat = true;
        (*filter)->setSourceModel(patient_media_flat_model);
    }
    // This strip alone is narrowed to one study. Its filter_act_id and filter_act_src are written
    // by on_tableActs_currentRowChanged, which then calls invalidate() so that they take effect.
    act_images_filter->filter_by_act = true;

    SearchFilterButton *search = w.buttonMenuSearchPatient;
    // The order of the entries is their meaning: on_buttonMenuSearchPatient_filterChanged turns
    // the position into a filter index, so an entry put in between must be followed there.
    // QT_TR_NOOP only marks the texts for the translation tools; tr() looks them up.
    for (const char *text : {QT_TR_NOOP("Поиск по всем полям"), QT_TR_NOOP("Поиск по ID"),
                             QT_TR_NOOP("Поиск по фамилии"), QT_TR_NOOP("Поиск по имени"),
                             QT_TR_NOOP("Поиск по дате рождения")})
        search->addFilter(tr(text));
    search->setCurrentFilter(0);
    w.tablePatients->setContextMenuPolicy(Qt::CustomContextMenu);
    w.tableActs->setContextMenuPolicy(Qt::CustomContextMenu);
    // The columns keep their share of the table's width: on a small window
    // "Дата рождения" and its neighbours break onto two lines instead.
    new HeaderTextWrap(w.tablePatients->horizontalHeader(), header_font(12));
    new HeaderTextWrap(w.tableActs->horizontalHeader(), header_font(10));
    // The strips come before the connections, since connect_widgets asks both panels for their
    // list views.
    make_strips();
    connect_widgets();
}

PatientsPage::~PatientsPage() = default;

void PatientsPage::make_strips()
{
    // The two sliding strips under the tables: the patient's pictures and
    // those of the chosen study, drawn by one delegate. The comparison lists
    // draw with it too, so it stays as long as the pages' widgets.
    patient_images_panel_ = new slider_images;
    w.widgetPatients->layout()->addWidget(patient_images_panel_);
    QListView *patient_list = patient_images_panel_->list_view();
    patient_list->setModel(patient_images_filter);
    // One delegate serves both strips, so the tile size taken from the patient list's icons holds
    // for the study strip too. Without an owner in services it is the page's own and goes with it.
    strip_item_delegate = make_media_tile_delegate(
        patient_list->iconSize(), false, services.strip_delegate_owner ? services.strip_delegate_owner : this);
    strip_item_delegate->source_is_flat = true;
    patient_list->setItemDelegate(strip_item_delegate);
    patient_list->setContextMenuPolicy(Qt::CustomContextMenu);

    act_images_panel_ = new slider_images;
    w.widgetActs->layout()->addWidget(act_images_panel_);
    QListView *act_list = act_images_panel_->list_view();
    act_list->setModel(act_images_filter);
    act_list->setItemDelegate(strip_item_delegate);
    act_list->setContextMenuPolicy(Qt::CustomContextMenu);
}

void PatientsPage::connect_widgets()
{
    bool ok = true;
    // The form's own widgets, once wired by their slots' names.
    ok &= bool(connect(w.buttonAddPatient, &QAbstractButton::clicked, this,
                       &PatientsPage::on_buttonAddPatient_clicked));
    ok &= bool(connect(w.buttonAddAct, &QAbstractButton::clicked, this, &PatientsPage::on_buttonAddAct_clicked));
    ok &= bool(connect(w.buttonUpdatePatientsTable, &QAbstractButton::clicked, this,
                       &PatientsPage::on_buttonUpdatePatientsTable_clicked));
    ok &= bool(connect(w.buttonUpdateActsTable, &QAbstractButton::clicked, this,
                       &PatientsPage::on_buttonUpdateActsTable_clicked));
    ok &= bool(connect(w.tablePatients, &QAbstractItemView::doubleClicked, this,
                       &PatientsPage::on_tablePatients_doubleClicked));
    ok &= bool(connect(w.tableActs, &QAbstractItemView::doubleClicked, this,
                       &PatientsPage::on_tableActs_doubleClicked));
    ok &= bool(connect(w.editSearchPatient, &QLineEdit::textEdited, this,
                       &PatientsPage::on_editSearchPatient_textEdited));
    // The search follows every change of the text, typed or set.
    ok &= bool(connect(w.editSearchPatient, &QLineEdit::textChanged, this,
                       &PatientsPage::on_editSearchPatient_textEdited));
    ok &= bool(connect(w.buttonMenuSearchPatient, &SearchFilterButton::filterChanged, this,
                       &PatientsPage::on_buttonMenuSearchPatient_filterChanged));
    ok &= bool(connect(w.tablePatients, &QWidget::customContextMenuRequested, this,
                       &PatientsPage::custom_menu_tablePatients));
    ok &= bool(connect(w.tableActs, &QWidget::customContextMenuRequested, this,
                       &PatientsPage::custom_menu_tableActs));

    QListView *patient_list = patient_images_panel_->list_view();
    ok &= bool(connect(patient_list, &QWidget::customContextMenuRequested, this,
                       &PatientsPage::custom_menu_listPatientImages));
    ok &= bool(connect(patient_list, &QAbstractItemView::doubleClicked, this,
                       &PatientsPage::on_listPatientsImages_doubleClicked));
    QListView *act_list = act_images_panel_->list_view();
    ok &= bool(connect(act_list, &QWidget::customContextMenuRequested, this,
                       &PatientsPage::custom_menu_listActImages));
    ok &= bool(connect(act_list, &QAbstractItemView::doubleClicked, this,
                       &PatientsPage::on_listWidgetActImages_doubleClicked));

    // The editors' answers.
    ok &= bool(connect(services.patient_dialog, &add_patient::send_data_to_add_patient, this,
                       &PatientsPage::on_patient_add));
    // This answer carries no key: on_patient_edit takes it from edited_patient, noted when the
    // card was opened.
    ok &= bool(connect(services.patient_dialog, &add_patient::send_data_to_edit_patient, this,
                       &PatientsPage::on_patient_edit));
    ok &= bool(connect(services.act_dialog, &add_act::need_widgets_upd, this, &PatientsPage::on_actData_update));
    // The preview gets its picture through this signal just before preview_strip_item runs the
    // dialog, so the connection must be in place before a tile is double-clicked.
    ok &= bool(connect(this, &PatientsPage::show_preview_form, services.preview_dialog, &Preview::show_Image));
    check_connected(ok, Q_FUNC_INFO);
}

// Ties the page's requests to the worker's slots and the worker's answers to the page's. With a
// worker in another thread both ways are queued, so an answer may find another patient chosen than
// when it was asked for. db has to be the worker given in services: update_patient_media queues
// its notices there and relies on their place behind the requests. A second call for the same
// worker would double the connections.
void PatientsPage::connect_database(database *db)
{
    bool ok = true;
    ok &= bool(connect(this, &PatientsPage::filling_patient_media_data, db, &database::fill_patient_media_data));
    ok &= bool(connect(db, &database::patient_media_data_filled, this, &PatientsPage::on_patient_media_data_filled));
    ok &= bool(connect(this, &PatientsPage::filling_table_patients, db, &database::fill_table_patients));
    ok &= bool(connect(db, &database::table_patients_filled, this, &PatientsPage::on_tablePatients_fill));
    // Only a failed fill is repeated; otherwise each return of the connection would empty and
    // reload a table that was filled properly. on_tablePatients_fill sets and clears the flag.
    ok &= bool(connect(db, &database::connection_restored, this, [this] {
        if (patients_fill_failed)
            update_tablePatients();
    }));
    ok &= bool(connect(this, &PatientsPage::filling_table_acts, db, &database::fill_table_acts));
    ok &= bool(connect(db, &database::table_acts_filled, this, &PatientsPage::on_tableActs_fill));
    ok &= bool(connect(this, &PatientsPage::adding_patient, db, &database::add_patient));
    ok &= bool(connect(db, &database::add_patient_succeed, this, &PatientsPage::on_patient_addSucceed));
    ok &= bool(connect(this, &PatientsPage::editing_patient, db, &database::edit_patient));
    ok &= bool(connect(db, &database::edit_patient_succeed, this, &PatientsPage::on_patient_editSucceed));
    ok &= bool(connect(this, &PatientsPage::deleting_patient, db, &database::delete_patient));
    ok &= bool(connect(db, &database::delete_patient_succeed, this, &PatientsPage::on_patient_deleteSucceed));
    ok &= bool(connect(this, &PatientsPage::deleting_act, db, &database::delete_act));
    ok &= bool(connect(db, &database::delete_act_succeed, this, &PatientsPage::on_act_deleteSucceed));
    check_connected(ok, Q_FUNC_INFO);
}

// The actions hold a plain pointer to the page, so the keys must not dispatch them once it is
// gone.
void PatientsPage::register_key_actions(KeyDispatch &keys)
{
    using A = KeyDispatch::Action;
    keys.set_action(A::add_act_or_patient, [this] { add_act_or_patient(); });
    keys.set_action(A::update_act_or_patient, [this] { update_act_or_patient(); });
    keys.set_action(A::delete_act_or_patient, [this] { delete_act_or_patient(); });
    keys.set_action(A::search_patient, [this] { search_patient(); });
}

// Columns 0 and 1 of the patients model hold the key, id and src: a row with 17 and 2 there gives
// (17, 2). The source row is checked too, because the page has no filter between
// update_tablePatients and the worker's answer.
QPair<int, int> PatientsPage::chosen_patient() const
{
    const QModelIndex current = w.tablePatients->currentIndex();
    if (!current.isValid() || w.tablePatients->isRowHidden(current.row()) || current_patient_source_row() < 0)
        return {-1, -1};
    return {current_patient_value(0).toInt(), current_patient_value(1).toInt()};
}

// The row is read from the model the table shows, not from acts_table_model, which stays alive
// when clear_patient_views takes it off the table. An emptied table has no current row and so
// gives no key.
std::optional<QPair<int, int>> PatientsPage::chosen_study() const
{
    if (!w.tableActs->selectionModel() || !w.tableActs->currentIndex().isValid())
        return std::nullopt;
    const QAbstractItemModel *studies = w.tableActs->model();
    const int row = w.tableActs->currentIndex().row();
    return qMakePair(studies->index(row, 0).data().toInt(), studies->index(row, 1).data().toInt());
}

// Unlike chosen_patient it gives the name as well, put together in the column order 3, 2, 4, as on
// the page's label: with A, B and C in columns 2, 3 and 4 the name is "B A C".
std::optional<PatientsPage::ShownPatient> PatientsPage::shown_patient() const
{
    const QModelIndex current = w.tablePatients->currentIndex();
    const QAbstractItemModel *model = w.tablePatients->model();
    if (!patients_table_model || !patients_filter_model || !model || !current.isValid()
        || w.tablePatients->isRowHidden(current.row()))
        return std::nullopt;
    const auto cell = [model, row = current.row()](int column) {
        return model->index(row, column).data(Qt::DisplayRole);
    };
    return ShownPatient{{cell(0).toInt(), cell(1).toInt()},
                        cell(3).toString() + QLatin1Char(' ') + cell(2).toString() + QLatin1Char(' ')
                            + cell(4).toString()};
}

void PatientsPage::set_tables_font(const QFont &font)
{
    w.tablePatients->setFont(font);
    w.tableActs->setFont(font);
}

void PatientsPage::forget_chosen_patient()
{
    // Dropped first, since the next successful fill would choose this key again.
    patient_to_reselect = {-1, -1};
    // If a row was current, this already empties the views through
    // on_tablePatients_currentRowChanged and emits patient_changed. The call after it covers the
    // case of no current row, when the selection model stays silent.
    w.tablePatients->setCurrentIndex(QModelIndex());
    clear_patient_views();
}

// ---- record editors -----------------------------------------------------------------

QSqlRecord PatientsPage::table_row_record(const QAbstractItemModel *model, int row)
{
    QSqlRecord record;
    // A missing model or a row outside it, such as -1 for no current row, gives a record without
    // fields.
    if (!model || row < 0 || row >= model->rowCount())
        return record;
    for (int column = 0; column < model->columnCount(); ++column) {
        const QVariant value = model->index(row, column).data(Qt::EditRole);
        // The column number keeps the names apart when two headers are alike: "ID" in column 0
        // becomes "ID_0", in column 1 "ID_1".
        QSqlField field(model->headerData(column, Qt::Horizontal).toString() + QLatin1Char('_') +
                            QString::number(column),
                        value.type());
        field.setValue(value);
        record.append(field);
    }
    return record;
}

void PatientsPage::open_patient_form(const QSqlRecord *patient)
{
    if (patient)
        services.patient_dialog->prepare_edit_form(*patient);
    else
        services.patient_dialog->prepare_add_form();
    // Blocks until the dialog is closed. What was entered comes back through the dialog's signals,
    // not through this call's result.
    services.patient_dialog->exec();
}

void PatientsPage::open_act_form(const QSqlRecord &patient, const QSqlRecord *study)
{
    const int serie = services.current_serie ? services.current_serie() : 0;
    // One study window: a study still open is closed first, with the
    // question its closing asks; kept open, nothing else is opened.
    if (study) {
        // The study window shows itself once the study has been read.
        services.act_dialog->prepare_edit_form(patient, *study, serie);
        return;
    }
    if (services.act_dialog->prepare_add_form(patient, serie))
        services.act_dialog->exec();
}

void PatientsPage::on_patient_add(QStringList data_patient)
{
    if (!patients_table_model || !patients_filter_model)
        return;
    // The worker is given the model along with the data and appends the new patient to it, which
    // added_patient_index relies on. The request may wait in the queue, so on_tablePatients_fill
    // keeps a replaced model alive.
    emit adding_patient(patients_table_model, data_patient);
}
