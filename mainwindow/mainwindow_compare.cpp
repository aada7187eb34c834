// The comparison lists of the atlas and comparison pages and the
// comparison page itself. Each list shows, at the user's choice, the
// gallery's pictures or those of the patient chosen on the patients page as
// one date-ordered strip in which a series opens and closes with a double
// click; the current picture goes full size into the list's pane.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "bounded_picture_reader.h"
#include "connection_check.h"
#include "data_preview_item.h"
#include "date_text.h"
#include "elided_label.h"
#include "hierarchical_list_item_delegate.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "image_viewer_pane.h"
#include "non_hierarchical_proxy_model.h"
#include "patient_sort_filter_proxy_model.h"
#include "thumbnails.h"

#include <QGraphicsScene>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <functional>

namespace {

const QString date_prefix = QStringLiteral("Дата создания снимка: ");

// Makes a row of a comparison list current and shows its picture. The
// gallery's refills keep the lists' current rows, so the row may be current
// already while the pane was emptied: then its picture is fetched all the same.
void select_row(QAbstractItemView *list, const QModelIndex &wanted,
                const std::function<void(const QModelIndex &)> &fetch)
{
    // Setting an index that is already current emits no currentChanged, so fetch has to be called
    // directly there. In the other branch the signal leads to cmp_current_changed by itself, and
    // calling fetch as well would request the picture twice.
    if (list->currentIndex() == wanted)
        fetch(wanted);
    else
        list->setCurrentIndex(wanted);
}

} // namespace

// Gathers what belongs to one list, so the functions below can serve all three. The struct is a
// copy, but source points at the window's own member: writing *list.source changes the window's
// state, and the const_cast is there because this method is const. The values are matched by
// position, and several neighbours are of the same kind, so two swapped labels or buttons could go
// unnoticed by the compiler.
MainWindow::comparison_list MainWindow::cmp_list(cmp_list_kind kind) const
{
    switch (kind) {
    case cmp_list_kind::atlas:
        return {ui->listAtlasCmpImages,  atlasCmp_list_proxy, const_cast<int *>(&atlas_cmp_source),
                ui->buttonGalleryImagesToAtlasCmp, ui->buttonActImagesToAtlasCmp, ui->buttonAddAtlasCmpImage,
                ui->labelAtlasCmpImageMessage, ui->labelAtlasCmpImageName, ui->labelAtlasCmpImageDate,
                ui->labelAtlasCmpImagePatient, ui->buttonAtlasCmpImageGoLeft, ui->buttonAtlasCmpImageGoRight,
                atlas_cmp_pane, database::atlas_page, 3};
    // This list and the second one share page 4, so the page check in the button handlers does not
    // tell them apart; only kind does.
    case cmp_list_kind::first:
        return {ui->listCmpImages1, cmp1_list_proxy, const_cast<int *>(&cmp1_source), ui->buttonGalleryImagesToCmp1,
                ui->buttonActImagesToCmp1, ui->buttonAddCmpImage1, ui->labelCmpImage1Message, ui->labelCmpImage1Name,
                ui->labelCmpImage1Date, ui->labelCmpImage1Patient, ui->buttonCmpImage1GoLeft,
                ui->buttonCmpImage1GoRight, cmp1_pane, database::compare_first, 4};
    case cmp_list_kind::second:
        break;
    }
    // The second list is returned after the switch, so each path through the function ends in a
    // return.
    return {ui->listCmpImages2, cmp2_list_proxy, const_cast<int *>(&cmp2_source), ui->buttonGalleryImagesToCmp2,
            ui->buttonActImagesToCmp2, ui->buttonAddCmpImage2, ui->labelCmpImage2Message, ui->labelCmpImage2Name,
            ui->labelCmpImage2Date, ui->labelCmpImage2Patient, ui->buttonCmpImage2GoLeft, ui->buttonCmpImage2GoRight,
            cmp2_pane, database::compare_second, 4};
}

// Puts a filtering and sorting proxy of its own between the shared flat model and one list.
// recent_media_flat_model must exist already, which is why customize_pageAtlas has to run before
// customize_pageCompare.
HierarchicalListSortFilterProxyModel *MainWindow::make_cmp_list(QListView *list, cmp_list_kind kind)
{
    auto *proxy = new HierarchicalListSortFilterProxyModel;
    proxy->setParent(this);
    proxy->only_expanded_series = true;
    proxy->source_is_flat = true;
    proxy->setSourceModel(recent_media_flat_model);
    proxy->sort(0, Qt::AscendingOrder);
    list->setModel(proxy);
    // Must come after setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one. The lambda keeps kind rather than a comparison_list,
    // because the proxy member is assigned only after this function returns and is therefore
    // looked up at each signal.
    bool ok = bool(connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
                           [this, kind](const QModelIndex &current) { cmp_current_changed(kind, current); }));
    ok &= bool(connect(list, &QAbstractItemView::doubleClicked, this,
                       [this, kind](const QModelIndex &index) { cmp_double_clicked(kind, index); }));
    check_connected(ok, Q_FUNC_INFO);
    list->setItemDelegate(strip_item_delegate);
    return proxy;
}

void MainWindow::customize_pageAtlas()
{
    // The two picture panes were made with the others (create_image_panes).
    recent_media_flat_model = new NonHierarchicalProxyModel(this);
    // The flat model is shared by all three lists, while filtering, sorting and opened series
    // belong to each list's own proxy.
    recent_media_flat_model->setSourceModel(recent_media_model);
    atlasCmp_list_proxy = make_cmp_list(ui->listAtlasCmpImages, cmp_list_kind::atlas);
    ui->tableAtlas->setContextMenuPolicy(Qt::CustomContextMenu);
    check_connected(
        connect(ui->tableAtlas, &QWidget::customContextMenuRequested, this, &MainWindow::custom_menu_tableAtlas),
        Q_FUNC_INFO);
    ui->labelAtlasCmpImageMessage->hide();
}

void MainWindow::customize_pageCompare()
{
    // The two picture panes were made with the others (create_image_panes).
    cmp1_list_proxy = make_cmp_list(ui->listCmpImages1, cmp_list_kind::first);
    cmp2_list_proxy = make_cmp_list(ui->listCmpImages2, cmp_list_kind::second);
    ui->labelCmpImage1Message->hide();
    ui->labelCmpImage2Message->hide();
}

void MainWindow::clear_cmp_pane(const comparison_list &list)
{
    list.pane->clear();
    // A null rectangle lifts any fixed scene size, so the scene takes its extent from its items
    // again and does not keep the scroll area of the picture just removed.
    list.pane->scene()->setSceneRect(QRectF());
}

// The message and the list take each other's place, and the step buttons work only while the list
// is shown.
void MainWindow::cmp_show_list(const comparison_list &list, bool shown)
{
    list.message->setVisible(!shown);
    list.list->setVisible(shown);
    list.left->setEnabled(shown);
    list.right->setEnabled(shown);
}

void MainWindow::load_gallery_to(cmp_list_kind kind)
{
    const comparison_list list = cmp_list(kind);
    *list.source = 0;
    list.proxy->setSourceModel(recent_media_flat_model);
    // Filters and sorts again, so the row count below is that of the rows now on show.
    list.proxy->invalidate();
    const int rows = list.proxy->rowCount();
    if (rows > 0) {
        cmp_show_list(list, true);
        // The strip is in ascending order, so the last row is the latest picture: of 7 rows, row 6
        // is chosen.
        select_row(list.list, list.proxy->index(rows - 1, 0),
                   [this, kind](const QModelIndex &current) { cmp_current_changed(kind, current); });
        return;
    }
    // With no row to select, no currentChanged will come to reset the labels and the pane, so it
    // is done here.
    list.name->setText(QString());
    list.date->setText(tr("Дата создания снимка: "));
    list.patient->setText(QString());
    clear_cmp_pane(list);
    list.message->setText(tr("Изображения в галлерее отсутствуют"));
    cmp_show_list(list, false);
}

// Returns false only when no usable patient is chosen. A patient without pictures still gives
// true, which lets show_patient_pictures_in_lists put its own message there without overwriting
// the request to choose a patient.
bool MainWindow::load_patient_to(cmp_list_kind kind)
{
    const comparison_list list = cmp_list(kind);
    *list.source = 1;
    list.message->setText(QString());
    list.name->setText(QString());
    list.date->setText(tr("Дата создания снимка: "));
    list.patient->setText(tr("Пациент: "));
    // Both early exits below leave the step buttons off; cmp_show_list turns them on once there
    // are rows.
    list.left->setEnabled(false);
    list.right->setEnabled(false);
    clear_cmp_pane(list);
    const QModelIndex current = ui->tablePatients->currentIndex();
    // A current row that is hidden in the table counts as no choice, so the lists do not show a
    // patient the user cannot see.
    if (!patients_table_model || !patients_filter_model || !current.isValid() ||
        ui->tablePatients->isRowHidden(current.row())) {
        list.message->setText(tr("Укажите пациента на вкладке \"Пациенты\""));
        list.list->hide();
        list.message->show();
        return false;
    }
    list.patient->setText(tr("Пациент: ") + get_patient_full_name(current.row()));
    list.proxy->setSourceModel(patient_media_flat_model);
    list.proxy->invalidate();
    const int rows = list.proxy->rowCount();
    if (rows == 0) {
        // While his pictures are being read, nothing is claimed about them.
        if (!patient_media_pending())
            list.message->setText(tr("Изображения для указанного пациента отсутствуют"));
        list.list->hide();
        list.message->show();
        return true;
    }
    cmp_show_list(list, true);
    select_row(list.list, list.proxy->index(rows - 1, 0),
                   [this, kind](const QModelIndex &current) { cmp_current_changed(kind, current); });
    return true;
}

void MainWindow::cmp_gallery_button(cmp_list_kind kind)
{
    const comparison_list list = cmp_list(kind);
    if (pages_current_index() != list.page)
        return;
    list.add->setEnabled(true);
    // A click on a checkable button that is already down lifts it, so both states are set
    // explicitly and one of the two stays down. setChecked does not emit clicked, so these
    // handlers are not entered again.
    list.gallery->setChecked(true);
    list.patient_button->setChecked(false);
    // Pressing the button of the source already shown keeps the chosen row and its picture.
    if (*list.source != 0)
        load_gallery_to(kind);
}

void MainWindow::cmp_patient_button(cmp_list_kind kind)
{
    const comparison_list list = cmp_list(kind);
    if (pages_current_index() != list.page)
        return;
    // The add button passes on to the gallery's own adding, so it is off while a patient's
    // pictures are listed.
    list.add->setEnabled(false);
    list.gallery->setChecked(false);
    list.patient_button->setChecked(true);
    // The right-hand list reloads every time, also when it shows the patient.
    if (*list.source != 1 || kind == cmp_list_kind::second)
        load_patient_to(kind);
}

// Follows a list row back through both proxies to its item: list proxy, flat model, then media
// model. The source flag picks the last two, so it must agree with the model set on the list
// proxy. Gives null for an invalid index or an item of another class.
DataPreviewItem *MainWindow::cmp_item(const comparison_list &list, const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    const bool gallery = *list.source == 0;
    NonHierarchicalProxyModel *flat = gallery ? recent_media_flat_model : patient_media_flat_model;
    QStandardItemModel *media = gallery ? recent_media_model : patient_media_model;
    const QModelIndex source = flat->mapToSource(list.proxy->mapToSource(index));
    return dynamic_cast<DataPreviewItem *>(media->itemFromIndex(source));
}

void MainWindow::cmp_current_changed(cmp_list_kind kind, const QModelIndex &current)
{
    if (suppress_gallery_fetch)
        return;
    const comparison_list list = cmp_list(kind);
    // The right-hand pane keeps its picture when its list loses the current item.
    if (kind == cmp_list_kind::second && !current.isValid())
        return;
    // Emptied before the item is looked up, since a stored picture arrives later: until then the
    // pane and labels must not show the previous one. For the atlas and first lists, losing the
    // current row leaves them empty.
    list.pane->clear();
    list.name->setText(QString());
    list.date->setText(tr("Дата создания снимка: "));
    DataPreviewItem *item = cmp_item(list, current);
    if (!item)
        return;
    fetch_pane_item(list.target, item);
}

void MainWindow::cmp_double_clicked(cmp_list_kind kind, const QModelIndex &index)
{
    const comparison_list list = cmp_list(kind);
    DataPreviewItem *item = cmp_item(list, index);
    if (!item || item->type() != media_serie)
        return;
    // Opening or closing a series leaves the pane as it is.
    suppress_gallery_fetch = true;
    // Opening or closing a series shifts rows, and a plain index would go on naming the old row
    // number. The persistent one follows its item and turns invalid if the row is filtered out.
    const QPersistentModelIndex kept = index;
    list.proxy->toggleExpandedSerie(item->serie_id, item->src);
    list.proxy->invalidate();
    if (kept.isValid())
        list.list->setCurrentIndex(kept);
    // Nothing between setting and clearing this flag may return early, or cmp_current_changed
    // would go on ignoring selections.
    suppress_gallery_fetch = false;
}

void MainWindow::cmp_step(cmp_list_kind kind, int step)
{
    const comparison_list list = cmp_list(kind);
    const QModelIndex current = list.list->currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row() + step;
    // Stepping stops at the ends without wrapping: from row 0, step -1 gives -1, and from row 6 of
    // 7, step 1 gives 7; both are refused.
    if (row < 0 || row >= list.proxy->rowCount())
        return;
    list.list->setCurrentIndex(list.proxy->index(row, 0));
}

void MainWindow::show_patient_pictures_in_lists(bool any, const QString &message)
{
    // Loaded anew: the patient line, the list and the pane all show the
    // patient these pictures are of, and an empty list leaves no picture of
    // another patient in the pane.
    for (cmp_list_kind kind : {cmp_list_kind::atlas, cmp_list_kind::first, cmp_list_kind::second}) {
        const comparison_list list = cmp_list(kind);
        // A list whose page is not built yet has no proxy, and one showing the gallery is left
        // alone.
        if (!list.proxy || *list.source != 1)
            continue;
        // load_patient_to stands first in the condition so that it runs whatever any is; with the
        // operands swapped, a patient who has pictures would not be loaded.
        if (load_patient_to(kind) && !any)
            list.message->setText(message);
    }
}

void MainWindow::reload_patient_lists(bool comparison_page_only)
{
    for (cmp_list_kind kind : {cmp_list_kind::atlas, cmp_list_kind::first, cmp_list_kind::second}) {
        if (comparison_page_only && kind == cmp_list_kind::atlas)
            continue;
        if (*cmp_list(kind).source == 1)
            load_patient_to(kind);
    }
}

// The slots of the three lists, by the names their widgets give them.
void MainWindow::on_buttonGalleryImagesToAtlasCmp_clicked() { cmp_gallery_button(cmp_list_kind::atlas); }
// setupUi connects these slots by name, so renaming a widget or a slot breaks the link at run time
// without a compile error.
void MainWindow::on_buttonActImagesToAtlasCmp_clicked() { cmp_patient_button(cmp_list_kind::atlas); }
void MainWindow::on_buttonAtlasCmpImageGoLeft_clicked() { cmp_step(cmp_list_kind::atlas, -1); }
void MainWindow::on_buttonAtlasCmpImageGoRight_clicked() { cmp_step(cmp_list_kind::atlas, 1); }
void MainWindow::on_buttonGalleryImagesToCmp1_clicked() { cmp_gallery_button(cmp_list_kind::first); }
void MainWindow::on_buttonActImagesToCmp1_clicked() { cmp_patient_button(cmp_list_kind::first); }
void MainWindow::on_buttonCmpImage1GoLeft_clicked() { cmp_step(cmp_list_kind::first, -1); }
void MainWindow::on_buttonCmpImage1GoRight_clicked() { cmp_step(cmp_list_kind::first, 1); }
void MainWindow::on_buttonGalleryImagesToCmp2_clicked() { cmp_gallery_button(cmp_list_kind::second); }
void MainWindow::on_buttonActImagesToCmp2_clicked() { cmp_patient_button(cmp_list_kind::second); }
void MainWindow::on_buttonCmpImage2GoLeft_clicked() { cmp_step(cmp_list_kind::second, -1); }
void MainWindow::on_buttonCmpImage2GoRight_clicked() { cmp_step(cmp_list_kind::second, 1); }
// Unlike the button slots, these load whichever page is open and leave the buttons' checked states
// as they are.
void MainWindow::load_galleryImages_to_atlasCmp() { load_gallery_to(cmp_list_kind::atlas); }
void MainWindow::load_actImages_to_atlasCmp() { load_patient_to(cmp_list_kind::atlas); }
void MainWindow::load_galleryImages_to_cmp1() { load_gallery_to(cmp_list_kind::first); }
void MainWindow::load_actImages_to_cmp1() { load_patient_to(cmp_list_kind::first); }
void MainWindow::load_galleryImages_to_cmp2() { load_gallery_to(cmp_list_kind::second); }
void MainWindow::load_actImages_to_cmp2() { load_patient_to(cmp_list_kind::second); }

int MainWindow::pages_current_index() const
{
    // The 3 and 4 in cmp_list are compared with this index, so moving pages in the form means
    // changing them too; otherwise the source buttons return without doing anything.
    return ui->widgetPages->currentIndex();
}

// Shows an item by one of two ways: a stored picture is requested and shown when the answer comes,
// any other is read and shown before this returns. The item must not be null.
void MainWindow::fetch_pane_item(database::TargetName target, DataPreviewItem *item)
{
    current_item = item;
    if (item->stored_in_db) {
        // The answer (on_get_img_res) shows it with its name and date.
        picture_requests.ask(target, item,
                             item->type() == media_serie ? PictureRequests::serie_collage
                                                         : PictureRequests::single_picture);
        return;
    }
    // A picture kept only as a file is read from it.
    picture_requests.drop_waiting(target);
    QImage picture = item->file_path.isEmpty() ? QImage() : read_outside_picture(item->file_path);
    if (picture.isNull())
        picture = no_image_picture();
    // The reverse of the target given in cmp_list; a target other than the first two falls to the
    // second list.
    const comparison_list list = cmp_list(target == database::atlas_page       ? cmp_list_kind::atlas
                                          : target == database::compare_first ? cmp_list_kind::first
                                                                              : cmp_list_kind::second);
    list.pane->show_picture(picture);
    list.name->setText(item->text());
    list.date->setText(tr("Дата создания снимка: ") + date_text::shown_moment(item->date_time));
}

void MainWindow::on_buttonAddAtlasCmpImage_clicked() { on_buttonAddNewGalleryImage_clicked(); }
void MainWindow::on_buttonAddCmpImage1_clicked() { on_buttonAddNewGalleryImage_clicked(); }
void MainWindow::on_buttonAddCmpImage2_clicked() { on_buttonAddNewGalleryImage_clicked(); }
