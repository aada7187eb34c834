/*
 * Edits one atlas record in a dialog: its texts, its atlas and one picture taken from a file, a
 * study or the gallery. prepare_add_form and prepare_edit_form reset the shared picture state, and
 * an edit fills and opens the dialog only once the stored record arrives. A choice sets
 * image_source and leads either to a file read or to a database fetch; both end in shown_image,
 * which aspect_ratio draws. wanted_file names the file read still awaited, and fetches_outdated
 * makes late database answers harmless. Data handed out by pointer stays in queues until an answer
 * shows that it is finished with.
 */
#include "add_atlas_record.h"
#include "atlas_names.h"
#include "bounded_picture_reader.h"
#include "ui_add_atlas_record.h"

#include "connection_check.h"
#include "data_preview_item.h"
#include "dialog_frame.h"
#include "frameless_window_manager.h"
#include "globals.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "message_presenter.h"
#include "picture_fetch.h"
#include "thumbnails.h"

#include <QCloseEvent>
#include <algorithm>
#include <QFileDialog>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QStandardItemModel>
#include <QTimer>

namespace {

// Positions of the record list the data layer fills.
enum record_field { index_field = 0, diagnosis_field = 1, note_field = 2, picture_field = 3, atlas_field = 4 };
// Columns of the atlas table row.
enum atlas_column { id_column = 0, src_column = 1, atlas_number_column = 4 };

// Besides being the target of the animation, this is the width select_last_row and aspect_ratio
// wait for before they treat the panel as open.
const int panel_width = 170;
const int panel_animation_ms = 250;

QImage no_image()
{
    return QImage(QString::fromLatin1(no_image_resource));
}

} // namespace

add_atlas_record::add_atlas_record(QWidget *parent) : QDialog(parent), ui(new Ui::add_atlas_record)
{
    ui->setupUi(this);

    media_proxy = new HierarchicalListSortFilterProxyModel;
    media_proxy->setParent(this);
    ui->treeGalleryMedia->setModel(media_proxy);
    // Taken after setModel, because the view creates a new selection model there. Later changes of
    // source happen inside the proxy, so this pointer and its connection stay valid.
    media_selection = ui->treeGalleryMedia->selectionModel();

    ui->treeGalleryMedia->setItemDelegate(make_media_tile_delegate(ui->treeGalleryMedia->iconSize(), false, this));

    // The results of the connections are gathered in ok and checked together once the menu is
    // complete.
    bool ok = bool(connect(media_selection, &QItemSelectionModel::currentRowChanged, this,
                           &add_atlas_record::on_treeGalleryMedia_currentChanged));

    window_manager = make_dialog_frame(this, ui->widgetInterface, ui->widgetCaption, tr("Добавить новую запись"));

    auto *menu = new QMenu(this);
    menu->setStyleSheet(menu_style_sheet);
    ok &= bool(connect(menu->addAction(tr("Загрузить изображение из файла")), &QAction::triggered, this,
                       &add_atlas_record::on_action_addImageFromFile_triggered));
    ok &= bool(connect(menu->addAction(tr("Загрузить изображение из исследования")), &QAction::triggered, this,
                       &add_atlas_record::on_action_addImageFromAct_triggered));
    ok &= bool(connect(menu->addAction(tr("Загрузить изображение из галереи")), &QAction::triggered, this,
                       &add_atlas_record::on_action_addImageFromGallery_triggered));
    ui->buttonAddImage->setMenu(menu);
    check_connected(ok, Q_FUNC_INFO);

    scene = new QGraphicsScene(this);
    ui->viewImage->setScene(scene);
    read_atlas_names();

    // Creates file_pictures, which read_file_picture uses without a null check, so this has to run
    // before a file can be chosen.
    set_file_reader({});

    // Held as a replaceable function. An empty path, which the file dialog returns on cancel,
    // means nothing was chosen.
    choose_file = [this] {
        return QFileDialog::getOpenFileName(nullptr, tr("Загрузка снимка с диска"), images_path,
                                            QStringLiteral("*.png *.jpg *.bmp"));
    };
}

add_atlas_record::~add_atlas_record()
{
    delete ui;
}

void add_atlas_record::read_atlas_names()
{
    // An atlas's number is its position plus one.
    ui->atlas_change_comboBox->clear();
    for (int number = 1; number <= atlas_count; ++number)
        ui->atlas_change_comboBox->addItem(configured_atlas_name(number));
    ui->atlas_change_comboBox->setCurrentIndex(0);
}

// The model is only borrowed. A null one is accepted: show_list_source then reports that there are
// no pictures.
void add_atlas_record::set_recent_media_source(QStandardItemModel *source_model)
{
    recent_model = source_model;
}

void add_atlas_record::set_patient_media_source(QStandardItemModel *source_model)
{
    patient_model = source_model;
}

// Only remembers the study; the proxy gets the values when show_list_source next switches to a
// source.
void add_atlas_record::set_act_id_media_filter(int id, int src)
{
    act_id = id;
    act_src = src;
}

// Brings the picture side back to nothing chosen. Database fetches cannot be withdrawn, so they
// are marked outdated and their answers are dropped, while clearing wanted_file does the same for
// a file read.
void add_atlas_record::reset_picture_panel()
{
    ui->labelMessage->clear();
    ui->labelMessage->hide();
    ui->treeGalleryMedia->hide();
    // Starting from a limit of 0 lets the next opening animation grow from a closed panel.
    ui->widgetGalleryImages->setMaximumWidth(0);
    ui->widgetGalleryImages->hide();
    gallery_shown = false;
    image_source = source_none;
    record_image = QImage();
    file_image = QImage();
    fetches_outdated = true;
    wanted_file.clear();
    save_waits = false;
}

// Replaces the loader. The connection to the old one ends with its deletion, so it has to be made
// again for each new loader.
void add_atlas_record::set_file_reader(ThumbnailLoader::Reader reader)
{
    delete file_pictures;
    file_pictures = new ThumbnailLoader(QSize(), this, std::move(reader));
    check_connected(connect(file_pictures, &ThumbnailLoader::thumbnail_ready, this,
                            [this](const QString &path, const QImage &picture, const QString &reason) {
                                // If file A is chosen and then B, wanted_file holds B, and the
                                // answer for A is ignored here.
                                if (!wanted_file.isEmpty() && path == wanted_file)
                                    take_file_picture(picture, reason);
                            }),
                    Q_FUNC_INFO);
}

void add_atlas_record::read_file_picture(const QString &path)
{
    // A camera's picture may take seconds to decode: the view stays empty
    // until it arrives, and a picture chosen meanwhile takes its place.
    const FileStamp file = FileStamp::of(path);
    QImage picture;
    QString reason;
    // A picture already in the cache is taken at once, without going through wanted_file.
    if (file_pictures->cached(file, &picture, &reason)) {
        take_file_picture(picture, reason);
        return;
    }
    // Set before the load starts, since the answer is recognised by this path.
    wanted_file = path;
    shown_image = QImage();
    scene->clear();
    file_pictures->load({file});
}

// Common end of file reads, both for a file picked from disk and for a list entry not yet stored.
// A null picture means the read failed, and reason says why.
void add_atlas_record::take_file_picture(const QImage &picture, const QString &reason)
{
    // Cleared first: the save resumed at the end would otherwise find a read still pending and
    // wait again.
    wanted_file.clear();
    if (image_source == source_file) {
        // Read once: the save takes this picture, not the file again. A file
        // that is no picture, or is too large, is refused with its reason.
        file_image = picture;
        // Noted now, because the placeholder set below makes file_image non-null and would hide
        // the failure from the save.
        file_picture_unread = file_image.isNull();
        if (file_image.isNull()) {
            show_warning(this, tr("Изображение не добавлено"), reason);
            file_image = no_image();
        }
        shown_image = file_image;
        QTimer::singleShot(1, this, &add_atlas_record::aspect_ratio);
    } else {
        show_gallery_picture(picture);
    }
    if (save_waits) {
        // Reset before the resumed click, which reads the widgets afresh, so text typed during the
        // wait is saved as well. An unread picture is refused there.
        save_waits = false;
        on_buttonAddRecord_clicked();
    }
}

// The checked flag tells whether a study is selected; show_list_source asks for one when it is
// false.
void add_atlas_record::prepare_add_form(bool checked)
{
    act_checked = checked;
    ui->editIndex->clear();
    ui->editDiagnosis->clear();
    ui->editNote->clear();
    reset_picture_panel();
    shown_image = QImage();
    scene->clear();
    ui->editDiagnosis->setFocus();
    add_mode = true;
    ui->buttonAddRecord->setText(tr("Добавить"));
    window_manager->setWindowTitle(tr("Добавить новую запись"));
}

void add_atlas_record::set_diagnosis_name(const QString &name, bool checked)
{
    // Has to come first, since preparing the form empties the diagnosis field.
    prepare_add_form(checked);
    ui->editDiagnosis->setText(name);
}

// Only sends the request; on_get_illustration_atlas_succeed fills the form. Each request gets a
// list of its own on the heap, whose address stays the same while opening_lists grows or shrinks.
void add_atlas_record::prepare_edit_form(const QSqlRecord &row, bool checked)
{
    atlas_row = row;
    act_checked = checked;
    reset_picture_panel();
    record_data.clear();
    opening_lists.push_back(std::make_unique<QList<QVariant>>());
    emit getting_illustration_atlas(atlas_row.value(id_column).toInt(), atlas_row.value(src_column).toInt(),
                                    atlas_row.value(atlas_number_column).toInt(), opening_lists.back().get(),
                                    database::atlas_record_open);
}

// Null or unreadable bytes give the placeholder. The result is only shown and never put into
// record_image, so an edit without a new choice does not write it back.
QImage add_atlas_record::stored_picture() const
{
    const QByteArray bytes = record_data.value(picture_field).toByteArray();
    QImage picture;
    if (!bytes.isNull())
        picture = read_outside_picture_data(bytes);
    if (picture.isNull())
        picture = no_image();
    return picture;
}

void add_atlas_record::on_get_illustration_atlas_succeed(database::TargetName target)
{
    if (target != database::atlas_record_open)
        return;
    // The data layer fills a list only when it finds the record: the oldest
    // filled list is this answer's, and the requests before it are done.
    auto filled = std::find_if(opening_lists.begin(), opening_lists.end(),
                               [](const std::unique_ptr<QList<QVariant>> &list) { return !list->isEmpty(); });
    if (filled == opening_lists.end())
        return;
    // Copied before the erase, which destroys the list. With three requests waiting and the second
    // list filled, the first two go and the third stays.
    record_data = **filled;
    opening_lists.erase(opening_lists.begin(), filled + 1);
    ui->editIndex->setText(record_data.value(index_field).toString());
    ui->editDiagnosis->setText(record_data.value(diagnosis_field).toString());
    ui->editNote->setText(record_data.value(note_field).toString());
    shown_image = stored_picture();
    // A number outside 1 to 5 leaves no atlas chosen.
    ui->atlas_change_comboBox->setCurrentIndex(record_data.value(atlas_field).toInt() - 1);
    QTimer::singleShot(1, this, &add_atlas_record::aspect_ratio);
    ui->editDiagnosis->setFocus();
    add_mode = false;
    ui->buttonAddRecord->setText(tr("Сохранить"));
    window_manager->setWindowTitle(tr("Запись атласа болезней"));
    // exec blocks until the dialog closes, so the form is filled before it. A dialog already open
    // just shows the new record.
    if (!isVisible())
        exec();
}

void add_atlas_record::animate_panel(int width)
{
    auto *animation = new QPropertyAnimation(ui->widgetGalleryImages, "maximumWidth", this);
    animation->setDuration(panel_animation_ms);
    // Starts from the present limit, so a panel caught halfway moves on from there instead of
    // jumping.
    animation->setStartValue(ui->widgetGalleryImages->maximumWidth());
    animation->setEndValue(width);
    if (width == 0) {
        check_connected(connect(animation, &QPropertyAnimation::finished, this,
                                &add_atlas_record::on_hideGalleryImageAnimation_finished),
                        Q_FUNC_INFO);
    }
    // Each run creates a new animation, which deletes itself when it stops.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void add_atlas_record::on_hideGalleryImageAnimation_finished()
{
    // Checked again on arrival: a panel that has been opened again in the meantime has neither
    // value at 0 and stays visible.
    if (ui->widgetGalleryImages->width() == 0 || ui->widgetGalleryImages->maximumWidth() == 0)
        ui->widgetGalleryImages->hide();
}

void add_atlas_record::on_action_addImageFromFile_triggered()
{
    scene->clear();
    image_source = source_file;
    // A gallery picture still being fetched must not replace the file chosen now.
    fetches_outdated = true;
    if (gallery_shown) {
        gallery_shown = false;
        animate_panel(0);
    }
    file_path = choose_file ? choose_file() : QString();
    file_image = QImage();
    wanted_file.clear();
    if (!file_path.isEmpty())
        read_file_picture(file_path);
}

void add_atlas_record::on_action_addImageFromAct_triggered()
{
    show_list_source(source_act);
}

void add_atlas_record::on_action_addImageFromGallery_triggered()
{
    show_list_source(source_gallery);
}

void add_atlas_record::show_list_source(picture_source source)
{
    // Choosing the source already on show changes nothing, so the current selection survives.
    if (gallery_shown && image_source == source)
        return;
    wanted_file.clear();
    scene->clear();
    // A null rectangle returns the scene to following its items; otherwise the size of the last
    // picture would remain.
    scene->setSceneRect(QRectF());
    image_source = source;
    gallery_shown = true;

    QStandardItemModel *model = source == source_act ? patient_model : recent_model;
    if (model) {
        media_proxy->setSourceModel(model);
        // Only the study source filters by study; the gallery shows the recent pictures whatever
        // act_id holds.
        media_proxy->filter_by_act = source == source_act;
        media_proxy->filter_act_id = act_id;
        media_proxy->filter_act_src = act_src;
        // The filter settings are plain fields the proxy does not notice, so it has to be told to
        // filter again.
        media_proxy->invalidate();
    }
    ui->widgetGalleryImages->show();
    animate_panel(panel_width);

    // Without a selected study the filter ids mean nothing, so the doctor is asked to choose one
    // instead of being told that it has no pictures.
    if (source == source_act && !act_checked) {
        ui->treeGalleryMedia->hide();
        ui->labelMessage->setText(tr("Укажите исследование на вкладке \"Пациенты\""));
        ui->labelMessage->show();
        return;
    }
    if (model && media_proxy->rowCount() > 0) {
        ui->labelMessage->clear();
        ui->labelMessage->hide();
        ui->treeGalleryMedia->show();
        QTimer::singleShot(1, this, &add_atlas_record::select_last_row);
    } else {
        ui->treeGalleryMedia->hide();
        ui->labelMessage->setText(source == source_act ? tr("Изображения для указанного исследования отсутствуют")
                                                       : tr("Изображения в галерее отсутствуют"));
        ui->labelMessage->show();
    }
}

// Selects the newest position once the panel is open, trying again every millisecond: at a width
// of 80 against 170 it waits. Closing the panel or emptying the list ends the attempts.
void add_atlas_record::select_last_row()
{
    if (media_proxy->rowCount() == 0 || !gallery_shown)
        return;
    // A panel that cannot grow (the dialog is hidden) is not waited for.
    if (ui->widgetGalleryImages->width() < panel_width && isVisible()) {
        QTimer::singleShot(1, this, &add_atlas_record::select_last_row);
        return;
    }
    // Changing the current row triggers on_treeGalleryMedia_currentChanged, which is what loads
    // the picture.
    ui->treeGalleryMedia->setCurrentIndex(media_proxy->index(media_proxy->rowCount() - 1, 0));
}

// Draws shown_image fitted to the view. The panel takes width from the view, so fitting during the
// animation would give the wrong scale.
void add_atlas_record::aspect_ratio()
{
    const int width = ui->widgetGalleryImages->isVisible() ? ui->widgetGalleryImages->width() : 0;
    const bool list_source = image_source == source_gallery || image_source == source_act;
    // With a list source the panel must have reached 170, otherwise it must be at 0. A hidden
    // dialog is drawn without waiting.
    const bool settled = list_source ? width >= panel_width : width == 0;
    if (!settled && isVisible()) {
        QTimer::singleShot(1, this, &add_atlas_record::aspect_ratio);
        return;
    }
    scene->clear();
    scene->setSceneRect(0, 0, shown_image.width(), shown_image.height());
    scene->addPixmap(QPixmap::fromImage(shown_image));
    ui->viewImage->update();
    ui->viewImage->fitInView(scene->itemsBoundingRect(), Qt::KeepAspectRatio);
}

// Loads the picture of the newly selected entry. Changes that arrive while neither list is the
// source, such as those made as the panel closes, are ignored.
void add_atlas_record::on_treeGalleryMedia_currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    Q_UNUSED(previous)
    if (!current.isValid() || (image_source != source_gallery && image_source != source_act))
        return;
    DataPreviewItem *item = media_proxy->source_item(media_proxy->mapToSource(current));
    if (!item)
        return;
    wanted_file.clear();
    if (item->stored_in_db) {
        // The worker writes into this image later, so it lives on the heap, and the queue keeps it
        // and the lent item until on_get_img_res takes them off.
        picture_buffers.push_back({std::make_unique<QImage>(), std::make_unique<LentItem>(item)});
        const gallery_fetch &fetch = picture_buffers.back();
        // The newest fetch counts again. Older ones still waiting need no mark, because their
        // answers find this one behind them in the queue.
        fetches_outdated = false;
        emit getting_img(fetch.lent->copy(), fetch.picture.get(), database::atlas_record_gallery);
        return;
    }
    // An entry not yet stored is a file the doctor imported: read under the
    // pixel bound. The fetches still at the worker keep their buffers;
    // their answers no longer change the picture.
    fetches_outdated = true;
    read_file_picture(item->file_path);
}

// One answer removes one fetch. After three quick choices the queue holds 2, 1 and 0 entries after
// the successive answers, and only the third picture is shown.
void add_atlas_record::on_get_img_res(bool result, database::TargetName target)
{
    // The worker answers every picture request, in order: the oldest fetch
    // is this answer's, and only now are its buffers no longer read.
    if (target != database::atlas_record_gallery || picture_buffers.empty())
        return;
    const std::unique_ptr<QImage> picture = std::move(picture_buffers.front().picture);
    if (picture_buffers.front().lent)
        picture_buffers.front().lent->give_back();
    picture_buffers.pop_front();
    // Only the newest choice's picture is shown.
    if (!picture_buffers.empty() || fetches_outdated)
        return;
    // A failed fetch is passed on as a null picture, which shows the placeholder and marks the
    // choice as unread.
    show_gallery_picture(result ? *picture : QImage());
}

void add_atlas_record::show_gallery_picture(const QImage &picture)
{
    // Recorded before the placeholder takes over, so that the save can refuse a picture that was
    // not read.
    gallery_picture_unread = picture.isNull();
    record_image = picture.isNull() ? no_image() : picture;
    shown_image = record_image;
    QTimer::singleShot(1, this, &add_atlas_record::aspect_ratio);
}

// Checks the form, settles which picture goes with the record and hands both to the data layer as
// an addition or a change. It may stop early to wait for a file; take_file_picture then calls it
// again.
void add_atlas_record::on_buttonAddRecord_clicked()
{
    index_text = ui->editIndex->text();
    diagnosis_text = ui->editDiagnosis->text();
    note_text = ui->editNote->toPlainText();
    // The reverse of the opening step: position 2 is atlas 3, and no selection (-1) becomes 0.
    atlas_number = ui->atlas_change_comboBox->currentIndex() + 1;
    if (!require_text(ui->editDiagnosis))
        return;
    // The chosen picture is still being read: the record is saved with it.
    if (!wanted_file.isEmpty()) {
        save_waits = true;
        return;
    }
    save_format = QStringLiteral("JPEG");

    // A source alone is not enough: a cancelled file dialog leaves the path empty, and a list may
    // have no rows.
    const bool from_file = image_source == source_file && !file_path.isEmpty();
    const bool from_list = (image_source == source_gallery || image_source == source_act) && media_proxy->rowCount() > 0;
    if ((from_file && file_picture_unread) || (from_list && gallery_picture_unread)) {
        show_warning(this, tr("Запись не добавлена"),
                     tr("Выбранное изображение не прочитано: запись атласа из него не делается. Выберите другое."));
        return;
    }
    if (from_file) {
        record_image = file_image;
    } else if (from_list) {
        record_image = shown_image;
    }
    // This order differs from a loaded record: the atlas number is at 3 here, where the
    // record_field positions have the picture, with the atlas at 4.
    record_data = {index_text, diagnosis_text, note_text, atlas_number};

    // Each save gets its own copy on the heap, so reusing the form cannot change data the data
    // layer still reads through the pointers.
    save_lists.push_back(std::make_unique<save_buffers>(save_buffers{record_data, record_image}));
    save_buffers *save = save_lists.back().get();
    if (add_mode) {
        emit adding_atlas_record(&save->data, &save->image, save_format);
        return;
    }
    // Without a new picture only the texts change: the stored picture stays
    // as it is, neither decoded nor encoded again.
    emit editting_atlas_record(atlas_row.value(id_column).toInt(), atlas_row.value(src_column).toInt(),
                               atlas_row.value(atlas_number_column).toInt(), &save->data,
                               save->image.isNull() ? nullptr : &save->image, save_format);
}

// With three saves in the list the two oldest are freed and one remains, so the list shrinks to a
// single entry rather than to none.
void add_atlas_record::release_finished_saves()
{
    // A save answered: the saves before the newest are done; the newest may
    // be the one answered or still waiting, so it is kept.
    while (save_lists.size() > 1)
        save_lists.pop_front();
}

void add_atlas_record::on_add_atlas_record_succeed()
{
    release_finished_saves();
    show_toast(tr("Новая запись атласа добавлена в базу"));
    // The signal goes out before the dialog closes, so its receivers learn of the new record
    // first.
    emit send_data_to_add_record_atlas();
    close();
}

void add_atlas_record::on_edit_atlas_record_succeed()
{
    // Edits share save_lists with additions, so both kinds of answer clear it by the same rule.
    release_finished_saves();
    show_toast(tr("Данные записи были обновлены"));
    emit send_data_to_edit_record_atlas();
    close();
}

// Runs for every close, also after a successful save. The remaining picture state is reset when
// the form is next prepared.
void add_atlas_record::closeEvent(QCloseEvent *event)
{
    // A picture still read for a record left unsaved is not waited for.
    wanted_file.clear();
    save_waits = false;
    scene->clear();
    QDialog::closeEvent(event);
}
