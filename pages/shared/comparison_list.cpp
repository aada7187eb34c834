// The comparison lists of the atlas and comparison pages. Each list shows,
// at the user's choice, the gallery's pictures or those of the patient
// chosen on the patients page as one date-ordered strip in which a series
// opens and closes with a double click; the current picture goes full size
// into the list's pane.

#include "comparison_list.h"

#include "bounded_picture_reader.h"
#include "connection_check.h"
#include "data_preview_item.h"
#include "date_text.h"
#include "elided_label.h"
#include "hierarchical_list_item_delegate.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "image_viewer_pane.h"
#include "non_hierarchical_proxy_model.h"
#include "thumbnails.h"

#include <QAbstractButton>
#include <QGraphicsScene>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

ComparisonList::ComparisonList(const ComparisonListWidgets &widgets, ImageViewerPane *pane,
                               database::TargetName target, int page, bool right_hand,
                               const ComparisonSources &sources, QObject *parent)
    : QObject(parent), ui(widgets), pane_(pane), target(target), page(page), right_hand(right_hand), sources(sources)
{
    proxy_ = new HierarchicalListSortFilterProxyModel;
    proxy_->setParent(this);
    proxy_->only_expanded_series = true;
    proxy_->source_is_flat = true;
    proxy_->setSourceModel(sources.gallery_flat);
    proxy_->sort(0, Qt::AscendingOrder);
    ui.list->setModel(proxy_);
    bool ok = bool(connect(ui.list->selectionModel(), &QItemSelectionModel::currentChanged, this,
                           [this](const QModelIndex &current) { current_changed(current); }));
    ok &= bool(connect(ui.list, &QAbstractItemView::doubleClicked, this,
                       [this](const QModelIndex &index) { double_clicked(index); }));
    check_connected(ok, Q_FUNC_INFO);
    ui.list->setItemDelegate(sources.delegate);
    // The requests outlive the list: an answer after it is gone ends here.
    if (sources.take_answers)
        sources.take_answers(target, [list = QPointer<ComparisonList>(this)](bool, const QImage &picture,
                                                                            DataPreviewItem *item) {
            if (list)
                list->show_item_picture(picture, item);
        });
}

void ComparisonList::clear_pane()
{
    pane_->clear();
    pane_->scene()->setSceneRect(QRectF());
}

void ComparisonList::show_list(bool shown)
{
    ui.message->setVisible(!shown);
    ui.list->setVisible(shown);
    ui.left->setEnabled(shown);
    ui.right->setEnabled(shown);
}

// Makes the last row current and shows its picture. The gallery's refills
// keep the lists' current rows, so the row may be current already while the
// pane was emptied: then its picture is fetched all the same.
void ComparisonList::select_last_row()
{
    const QModelIndex wanted = proxy_->index(proxy_->rowCount() - 1, 0);
    if (ui.list->currentIndex() == wanted)
        current_changed(wanted);
    else
        ui.list->setCurrentIndex(wanted);
}

void ComparisonList::load_gallery()
{
    source_ = gallery_source;
    proxy_->setSourceModel(sources.gallery_flat);
    proxy_->invalidate();
    if (proxy_->rowCount() > 0) {
        show_list(true);
        select_last_row();
        return;
    }
    ui.name->setText(QString());
    ui.date->setText(tr("Дата создания снимка: "));
    ui.patient->setText(QString());
    clear_pane();
    ui.message->setText(tr("Изображения в галлерее отсутствуют"));
    show_list(false);
}

bool ComparisonList::load_patient()
{
    source_ = patient_source;
    ui.message->setText(QString());
    ui.name->setText(QString());
    ui.date->setText(tr("Дата создания снимка: "));
    ui.patient->setText(tr("Пациент: "));
    ui.left->setEnabled(false);
    ui.right->setEnabled(false);
    clear_pane();
    const std::optional<QString> patient = sources.chosen_patient_name();
    if (!patient) {
        ui.message->setText(tr("Укажите пациента на вкладке \"Пациенты\""));
        ui.list->hide();
        ui.message->show();
        return false;
    }
    ui.patient->setText(tr("Пациент: ") + *patient);
    proxy_->setSourceModel(sources.patient_flat);
    proxy_->invalidate();
    if (proxy_->rowCount() == 0) {
        // While his pictures are being read, nothing is claimed about them.
        if (!sources.patient_media_pending())
            ui.message->setText(tr("Изображения для указанного пациента отсутствуют"));
        ui.list->hide();
        ui.message->show();
        return true;
    }
    show_list(true);
    select_last_row();
    return true;
}

void ComparisonList::gallery_button()
{
    if (sources.current_page() != page)
        return;
    ui.add->setEnabled(true);
    ui.gallery->setChecked(true);
    ui.patient_button->setChecked(false);
    if (source_ != gallery_source)
        load_gallery();
}

void ComparisonList::patient_button()
{
    if (sources.current_page() != page)
        return;
    ui.add->setEnabled(false);
    ui.gallery->setChecked(false);
    ui.patient_button->setChecked(true);
    // The right-hand list reloads every time, also when it shows the patient.
    if (source_ != patient_source || right_hand)
        load_patient();
}

DataPreviewItem *ComparisonList::item(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    const bool gallery = source_ == gallery_source;
    NonHierarchicalProxyModel *flat = gallery ? sources.gallery_flat : sources.patient_flat;
    QStandardItemModel *media = gallery ? sources.gallery : sources.patient_media;
    const QModelIndex source = flat->mapToSource(proxy_->mapToSource(index));
    return dynamic_cast<DataPreviewItem *>(media->itemFromIndex(source));
}

void ComparisonList::current_changed(const QModelIndex &current)
{
    if (toggling_serie || sources.fetch_suppressed())
        return;
    // The right-hand pane keeps its picture when its list loses the current item.
    if (right_hand && !current.isValid())
        return;
    pane_->clear();
    ui.name->setText(QString());
    ui.date->setText(tr("Дата создания снимка: "));
    DataPreviewItem *chosen = item(current);
    if (!chosen)
        return;
    fetch(chosen);
}

void ComparisonList::double_clicked(const QModelIndex &index)
{
    DataPreviewItem *chosen = item(index);
    if (!chosen || chosen->type() != media_serie)
        return;
    toggling_serie = true;
    const QPersistentModelIndex kept = index;
    proxy_->toggleExpandedSerie(chosen->serie_id, chosen->src);
    proxy_->invalidate();
    if (kept.isValid())
        ui.list->setCurrentIndex(kept);
    toggling_serie = false;
}

void ComparisonList::step(int step)
{
    const QModelIndex current = ui.list->currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row() + step;
    if (row < 0 || row >= proxy_->rowCount())
        return;
    ui.list->setCurrentIndex(proxy_->index(row, 0));
}

void ComparisonList::show_patient_pictures(bool any, const QString &message)
{
    // Loaded anew: the patient line, the list and the pane all show the
    // patient these pictures are of, and an empty list leaves no picture of
    // another patient in the pane.
    if (source_ != patient_source)
        return;
    if (load_patient() && !any)
        ui.message->setText(message);
}

void ComparisonList::reload_patient()
{
    if (source_ == patient_source)
        load_patient();
}

void ComparisonList::fetch(DataPreviewItem *chosen)
{
    // A stored picture is shown with its name and date when the worker
    // answers the request; one kept only as a file is read from it.
    sources.ask_picture(target, chosen);
    if (chosen->stored_in_db)
        return;
    QImage picture = chosen->file_path.isEmpty() ? QImage() : read_outside_picture(chosen->file_path);
    if (picture.isNull())
        picture = no_image_picture();
    show_item_picture(picture, chosen);
}

void ComparisonList::show_item_picture(const QImage &picture, const DataPreviewItem *item)
{
    // An item gone meanwhile leaves its picture without a name or date.
    show_picture(picture, item ? item->text() : QString(),
                 tr("Дата создания снимка: ") + (item ? date_text::shown_moment(item->date_time) : QString()));
}

void ComparisonList::reset_list_pane()
{
    if (source_ != gallery_source)
        return;
    ui.left->setEnabled(false);
    ui.right->setEnabled(false);
    ui.list->hide();
    ui.name->setText(QString());
    ui.date->setText(QStringLiteral("Дата создания снимка: "));
    ui.message->setText(tr("Изображения в галерее отсутствуют"));
    ui.message->show();
    pane_->clear();
}

void ComparisonList::select_last_list_row()
{
    if (source_ != gallery_source)
        return;
    if (auto *proxy = qobject_cast<QSortFilterProxyModel *>(ui.list->model()))
        proxy->invalidate();
    if (QAbstractItemModel *model = ui.list->model()) {
        if (model->rowCount() > 0)
            ui.list->setCurrentIndex(model->index(model->rowCount() - 1, 0));
    }
    ui.left->setEnabled(true);
    ui.right->setEnabled(true);
    ui.message->setText(QString());
    ui.message->hide();
    ui.list->show();
}

void ComparisonList::show_picture(const QImage &picture, const QString &name, const QString &date_line)
{
    pane_->show_picture(picture);
    ui.name->setText(name);
    ui.date->setText(date_line);
}
