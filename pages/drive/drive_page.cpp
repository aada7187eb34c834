#include "drive_page.h"

#include "add_description.h"
#include "bounded_picture_reader.h"
#include "clicked_graphics_scene.h"
#include "connection_check.h"
#include "contrast_enhancement.h"
#include "data_preview_item.h"
#include "date_text.h"
#include "filter_photo.h"
#include "globals.h"
#include "height_animation.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "image_viewer_pane.h"
#include "message_presenter.h"
#include "mount_table.h"
#include "ordered_worker.h"
#include "picture_import.h"
#include "scene_display.h"
#include "thumbnail_loader.h"
#include "thumbnails.h"
#include "wavelength_filter.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QStandardItemModel>
#include <QStorageInfo>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

const int usb_icon_side = 150;
// The red-level slider opens as high as in the other picture panes.
constexpr int open_slider_height = ImageViewerPane::red_level_open_height;
// A burst of changes on the drive (pictures saved one after another) is
// listed once for all of them, at most this often.
constexpr int usb_relist_delay_ms = 300;

QIcon waiting_icon()
{
    // A white square until the thumbnail has been read; made once and
    // shared by every waiting row, as a drive may list thousands at once.
    QImage blank(1, 1, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QIcon icon;
    image_to_icon(&blank, &icon, usb_icon_side, usb_icon_side);
    return icon;
}

// A drive's file as the opening worker read it, with the filtered copy the
// page showed when the file was clicked (wavelength 0: none).
struct opened_usb_picture
{
    QImage picture;
    QString reason;
    int wavelength = 0;
    QImage filtered;
};

QImage filtered_copy(const QImage &picture, int wavelength)
{
    QImage copy = picture;
    apply_wavelength_filter(&copy, wavelength);
    apply_clahe(&copy);
    return copy;
}

// The no-image picture with a note across its lower part: a file the page
// refused (cut off, damaged, no picture) must not pass for an empty one.
QImage draw_refused_picture()
{
    QImage marked = no_image_picture().convertToFormat(QImage::Format_RGB32);
    if (marked.isNull())
        return marked;
    QPainter painter(&marked);
    const QRect band(0, marked.height() * 2 / 3, marked.width(), marked.height() / 3);
    painter.fillRect(band, QColor(160, 20, 20));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(qMax(8, band.height() / 3));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(band, Qt::AlignCenter | Qt::TextWordWrap, DrivePage::tr("Файл повреждён или не читается"));
    return marked;
}

// Drawn once; every refused file shares it.
const QImage &refused_picture()
{
    static const QImage marked = draw_refused_picture();
    return marked;
}

void set_thumbnail(DataPreviewItem *item, const QImage &thumbnail, const QString &reason)
{
    QImage picture = thumbnail.isNull() ? refused_picture() : thumbnail;
    QIcon icon;
    image_to_icon(&picture, &icon, usb_icon_side, usb_icon_side);
    item->setIcon(icon);
    item->setToolTip(reason);
}

} // namespace

DrivePage::DrivePage(const Widgets &widgets, const Services &services)
    : QObject(services.host),
      w(widgets),
      hold(services.hold),
      filter_dialog(services.editor),
      description_dialog_(services.describer),
      host(services.host)
{
    customize_pageUsb();
}

QList<DrivePage::drive_volume> DrivePage::mounted_drive_volumes()
{
    // Removable volumes as the kernel lists them, in its order.
    QList<drive_volume> volumes;
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return volumes;
    for (const MountEntry &entry : parse_mount_table(mounts.readAll())) {
        if (is_removable_mount(entry))
            volumes.append({entry.mount_path, QStorageInfo(entry.mount_path).bytesTotal()});
    }
    return volumes;
}

QString DrivePage::drive_label(const drive_volume &volume)
{
    const qint64 gib = volume.bytes_total > 0 ? volume.bytes_total / (qint64(1) << 30) : 0;
    return volume.root + QLatin1Char(' ') + QString::number(gib) + QStringLiteral(" Gb");
}

void DrivePage::create_usb_pane()
{
    // The toolbar's zoom, move and scale buttons act as in the other picture
    // panes; the colour filters stay the page's own.
    ImageViewerPaneWidgets widgets;
    widgets.view = w.viewGalleryImageUsb;
    widgets.zoom_in = w.buttonZoomInUsb;
    widgets.zoom_out = w.buttonZoomOutUsb;
    widgets.move_up = w.buttonMoveUpUsb;
    widgets.move_down = w.buttonDownUsb;
    widgets.move_left = w.buttonMoveLeftUsb;
    widgets.move_right = w.buttonMoveRightUsb;
    widgets.scale = w.buttonGalleryUsb;
    widgets.gate = w.usbImageTree;
    ImageViewerPaneOptions options;
    usb_scene = new clickedGraphicsScene(this);
    options.scene = usb_scene;
    usb_pane = new ImageViewerPane(widgets, hold, options, this);
}

void DrivePage::customize_pageUsb()
{
    create_usb_pane();
    usb_thumbnails = new ThumbnailLoader(QSize(usb_icon_side, usb_icon_side), this);
    usb_waiting_icon = waiting_icon();
    usb_opener = new OrderedWorker(QStringLiteral("drive pictures"), this);
    usb_relist.setSingleShot(true);
    usb_relist.setInterval(usb_relist_delay_ms);
    bool ok = true;
    ok &= bool(connect(usb_thumbnails, &ThumbnailLoader::thumbnail_ready, this, &DrivePage::take_usb_thumbnail));
    ok &= bool(connect(&usb_relist, &QTimer::timeout, this, &DrivePage::relist_changed_usb_folder));
    ok &= bool(connect(w.buttonEditGalleryUsb, &QAbstractButton::clicked, this, &DrivePage::edit_usb_picture));
    ok &= bool(connect(w.buttonMeasureUsb, &QAbstractButton::toggled, this,
                       [this](bool on) { emit measure_toggled(usb_pane, on); }));
    ok &= bool(connect(w.buttonFilterGUsb, &QAbstractButton::clicked, this, &DrivePage::on_buttonFilterGUsb_clicked));
    ok &= bool(connect(w.buttonFilterBUsb, &QAbstractButton::clicked, this, &DrivePage::on_buttonFilterBUsb_clicked));
    ok &= bool(connect(w.buttonFilterRUsb, &QAbstractButton::clicked, this, &DrivePage::on_buttonFilterRUsb_clicked));
    ok &= bool(connect(w.sliderRedFilterUsb, &QAbstractSlider::sliderReleased, this,
                       &DrivePage::on_sliderRedFilterUsb_sliderReleased));

    updateUsbDrives();
    ok &= bool(connect(w.comboBoxUsbDrives, &QComboBox::currentTextChanged, this, [this] {
        const QString root = w.comboBoxUsbDrives->currentData().toString();
        if (!root.isEmpty())
            showUsbImages(root);
    }));
    w.usbImageTree->setContextMenuPolicy(Qt::CustomContextMenu);
    ok &= bool(connect(w.usbImageTree, &QWidget::customContextMenuRequested, this, &DrivePage::usb_context_menu));
    ok &= bool(connect(&drive_watcher, &QFileSystemWatcher::directoryChanged, this, &DrivePage::dirChanged));
    check_connected(ok, Q_FUNC_INFO);
}

QString DrivePage::shown_picture_name() const
{
    return usb_current_item ? usb_current_item->text() : QString();
}

void DrivePage::let_go_of_measure()
{
    if (w.buttonMeasureUsb->isChecked())
        w.buttonMeasureUsb->setChecked(false);
}

void DrivePage::updateUsbDrives()
{
    const QList<drive_volume> volumes = volume_lister ? volume_lister() : mounted_drive_volumes();
    const QStringList watched = drive_watcher.directories();
    if (!watched.isEmpty())
        drive_watcher.removePaths(watched);
    {
        // The combo is filled whole before its current entry is listed.
        const QSignalBlocker quiet(w.comboBoxUsbDrives);
        w.comboBoxUsbDrives->clear();
        for (const drive_volume &volume : volumes) {
            w.comboBoxUsbDrives->addItem(drive_label(volume), volume.root);
            drive_watcher.addPath(volume.root);
        }
    }
    // The listing of a drive no longer there goes with it, thumbnails and
    // shown picture included: nothing of it stays in memory.
    const QString shown = usb_images_model ? usb_shown_root : QString();
    bool still_there = false;
    for (const drive_volume &volume : volumes)
        still_there |= volume.root == shown;
    if (!shown.isEmpty() && !still_there)
        forget_usb_listing();
    // Only the volume that ends up current is listed: its thumbnails are
    // the ones read.
    if (!volumes.isEmpty()) {
        if (w.comboBoxUsbDrives->currentIndex() == volumes.size() - 1)
            showUsbImages(volumes.last().root);
        else
            w.comboBoxUsbDrives->setCurrentIndex(volumes.size() - 1);
    }
}

void DrivePage::showUsbImages(const QString &path)
{
    QDir folder(path);
    const QStringList patterns = {QStringLiteral("*.jpg"), QStringLiteral("*.JPG"), QStringLiteral("*.jpeg"),
                                  QStringLiteral("*.JPEG"), QStringLiteral("*.bmp"), QStringLiteral("*.BMP")};
    // Regular files only, matched with their letter case as written.
    const QStringList names =
        folder.entryList(patterns, QDir::Files | QDir::NoSymLinks | QDir::CaseSensitive | QDir::Hidden, QDir::Unsorted);

    auto *model = new QStandardItemModel(this);
    const QDateTime listed = QDateTime::currentDateTime();
    QVector<FileStamp> files;
    QHash<QString, DataPreviewItem *> by_path;
    for (const QString &name : names) {
        const QString file = folder.filePath(name);
        if (!QFileInfo(file).isFile())
            continue;
        auto *item = new DataPreviewItem(name, listed, media_picture, false);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->file_path = file;
        // Thumbnails are read off the window's thread, at thumbnail size, and
        // only for files that are new or changed since they were last read.
        const FileStamp stamp = FileStamp::of(file);
        QImage thumbnail;
        QString reason;
        if (usb_thumbnails->cached(stamp, &thumbnail, &reason))
            set_thumbnail(item, thumbnail, reason);
        else
            item->setIcon(usb_waiting_icon);
        files.append(stamp);
        by_path.insert(file, item);
        model->appendRow(item);
    }

    auto *filter = new HierarchicalListSortFilterProxyModel;
    filter->setParent(this);
    filter->show_videos = true;
    filter->sort(0, Qt::AscendingOrder);
    filter->setSourceModel(model);
    w.usbImageTree->setModel(filter);
    // The old listing goes once the view has let it go.
    delete usb_images_filter;
    delete usb_images_model;
    usb_images_model = model;
    usb_images_filter = filter;
    usb_current_item = nullptr;
    usb_listed = by_path;
    usb_shown_root = path;
    usb_thumbnails->load(files);
    check_connected(connect(w.usbImageTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                            &DrivePage::treeindexChanged),
                    Q_FUNC_INFO);
}

void DrivePage::forget_usb_listing()
{
    // A click still being read is answered for nothing.
    ++*usb_open_serial;
    w.usbImageTree->setModel(nullptr);
    delete usb_images_filter;
    delete usb_images_model;
    usb_images_filter = nullptr;
    usb_images_model = nullptr;
    usb_current_item = nullptr;
    usb_listed.clear();
    usb_shown_root.clear();
    usb_thumbnails->clear();
    usb_image = QImage();
    usb_image_green = QImage();
    usb_image_blue = QImage();
    usb_image_red = QImage();
    usb_pane->picture() = QImage();
    usb_scene->clear();
}

void DrivePage::take_usb_thumbnail(const QString &path, const QImage &thumbnail, const QString &reason)
{
    // A thumbnail of a file no longer listed has no row to go to.
    if (DataPreviewItem *item = usb_listed.value(path))
        set_thumbnail(item, thumbnail, reason);
}

void DrivePage::show_usb_picture(QImage *picture)
{
    show_image_in_scene(picture, usb_scene, w.viewGalleryImageUsb);
}

QImage *DrivePage::usb_filtered(QImage *copy, int wavelength)
{
    // A filtered copy is made when it is first shown, not for every file.
    if (copy->isNull() && !usb_image.isNull())
        *copy = filtered_copy(usb_image, wavelength);
    return copy;
}

std::pair<QImage *, int> DrivePage::usb_chosen_filter()
{
    if (w.buttonFilterGUsb->isChecked())
        return {&usb_image_green, green_filter_wavelength};
    if (w.buttonFilterRUsb->isChecked())
        return {&usb_image_red, w.sliderRedFilterUsb->value()};
    if (w.buttonFilterBUsb->isChecked())
        return {&usb_image_blue, blue_filter_wavelength};
    return {nullptr, 0};
}

void DrivePage::treeindexChanged(const QModelIndex &current, const QModelIndex &previous)
{
    Q_UNUSED(previous)
    if (!usb_images_filter || !current.isValid())
        return;
    auto *item = dynamic_cast<DataPreviewItem *>(usb_images_model->itemFromIndex(usb_images_filter->mapToSource(current)));
    if (!item)
        return;
    usb_current_item = item;
    // The file is decoded, and filtered as the page shows it now, on a
    // worker: a drive's picture may be up to the pixel bound. Only the file
    // clicked last is shown; an earlier click still waiting is not read, and
    // one already read is dropped when it arrives.
    const int serial = ++*usb_open_serial;
    const std::shared_ptr<std::atomic<int>> latest = usb_open_serial;
    const QString path = item->file_path;
    const int wavelength = usb_chosen_filter().second;
    const auto reader = usb_picture_reader;
    usb_opener->run(
        this,
        [latest, serial, path, wavelength, reader] {
            opened_usb_picture opened;
            if (latest->load() != serial)
                return opened;
            opened.picture = reader ? reader(path, &opened.reason) : read_outside_picture(path, &opened.reason);
            if (!opened.picture.isNull() && wavelength != 0 && latest->load() == serial) {
                opened.wavelength = wavelength;
                opened.filtered = filtered_copy(opened.picture, wavelength);
            }
            return opened;
        },
        [this, latest, serial](opened_usb_picture opened) {
            if (latest->load() == serial)
                show_opened_usb_picture(std::move(opened.picture), opened.reason, opened.wavelength,
                                        std::move(opened.filtered));
        });
}

void DrivePage::show_opened_usb_picture(QImage picture, const QString &reason, int wavelength, QImage filtered)
{
    const bool refused = picture.isNull();
    usb_image = refused ? refused_picture() : std::move(picture);
    usb_image_green = QImage();
    usb_image_blue = QImage();
    usb_image_red = QImage();
    usb_pane->picture() = usb_image;

    // The worker's filtered copy serves when the page still shows that filter.
    const std::pair<QImage *, int> chosen = usb_chosen_filter();
    if (chosen.first && chosen.second == wavelength && !filtered.isNull())
        *chosen.first = std::move(filtered);
    show_usb_picture(chosen.first ? usb_filtered(chosen.first, chosen.second) : &usb_image);
    // Every new picture is shown whole, as in the other picture panes.
    usb_pane->fit_window();
    w.viewGalleryImageUsb->update();
    // Said once the page shows the no-image picture: while the message is
    // open, a later click's picture may already be shown.
    if (refused)
        show_warning(host, tr("Изображение не открыто"), reason);
}

bool DrivePage::is_opening_usb_picture() const
{
    return usb_opener && usb_opener->pending() > 0;
}

void DrivePage::collapse_usb_red_slider()
{
    animate_maximum_height(w.sliderRedFilterUsb, w.sliderRedFilterUsb->height(), 0);
}

void DrivePage::on_buttonFilterGUsb_clicked()
{
    if (w.buttonFilterRUsb->isChecked())
        collapse_usb_red_slider();
    w.buttonFilterRUsb->setChecked(false);
    w.buttonFilterBUsb->setChecked(false);
    if (!usb_image.isNull())
        show_usb_picture(w.buttonFilterGUsb->isChecked() ? usb_filtered(&usb_image_green, green_filter_wavelength)
                                                           : &usb_image);
}

void DrivePage::on_buttonFilterBUsb_clicked()
{
    if (w.buttonFilterRUsb->isChecked())
        collapse_usb_red_slider();
    w.buttonFilterRUsb->setChecked(false);
    w.buttonFilterGUsb->setChecked(false);
    if (!usb_image.isNull())
        show_usb_picture(w.buttonFilterBUsb->isChecked() ? usb_filtered(&usb_image_blue, blue_filter_wavelength)
                                                           : &usb_image);
}

void DrivePage::on_buttonFilterRUsb_clicked()
{
    animate_maximum_height(w.sliderRedFilterUsb, w.sliderRedFilterUsb->height(), open_slider_height);
    w.buttonFilterGUsb->setChecked(false);
    w.buttonFilterBUsb->setChecked(false);
    if (!usb_image.isNull())
        show_usb_picture(w.buttonFilterRUsb->isChecked()
                             ? usb_filtered(&usb_image_red, w.sliderRedFilterUsb->value())
                             : &usb_image);
}

void DrivePage::on_sliderRedFilterUsb_sliderReleased()
{
    if (usb_image.isNull())
        return;
    usb_image_red = QImage();
    show_usb_picture(usb_filtered(&usb_image_red, w.sliderRedFilterUsb->value()));
}

void DrivePage::edit_usb_picture()
{
    if (!usb_current_item)
        return;
    // The dialog reads the file itself, under the same bound.
    delete usb_edit_item;
    usb_edit_item = new DataPreviewItem(*usb_current_item);
    usb_edit_item->setParent(this);
    filter_dialog->open_item(usb_edit_item);
    filter_dialog->exec();
}

void DrivePage::dirChanged(const QString &path)
{
    // Notices are gathered: the first starts the wait, the others join it.
    usb_changed_folders.insert(path);
    if (!usb_relist.isActive())
        usb_relist.start();
}

void DrivePage::relist_changed_usb_folder()
{
    // Only the shown volume is listed again.
    const QString shown = w.comboBoxUsbDrives->currentData().toString();
    const bool changed = usb_changed_folders.contains(shown);
    usb_changed_folders.clear();
    if (changed)
        showUsbImages(shown);
}

DataPreviewItem *DrivePage::usb_item(const QModelIndex &index) const
{
    if (!usb_images_filter || !index.isValid() || index.model() != usb_images_filter)
        return nullptr;
    return dynamic_cast<DataPreviewItem *>(usb_images_model->itemFromIndex(usb_images_filter->mapToSource(index)));
}

void DrivePage::usb_context_menu(const QPoint &position)
{
    const QPersistentModelIndex index = w.usbImageTree->indexAt(position);
    if (!usb_item(index))
        return;
    auto *menu = new QMenu(host);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(menu_style_sheet);
    // The entries act on the file clicked, while its listing still holds it.
    bool ok = bool(
        connect(menu->addAction(tr("Добавить описание")), &QAction::triggered, this, &DrivePage::addDescrUsbImg));
    ok &= bool(connect(menu->addAction(tr("Сохранить в БД")), &QAction::triggered, this,
                       [this, index] { save_usb_file_to_db(index); }));
    ok &= bool(connect(menu->addAction(tr("Удалить файл")), &QAction::triggered, this,
                       [this, index] { delete_usb_file(index); }));
    check_connected(ok, Q_FUNC_INFO);
    menu->popup(w.usbImageTree->viewport()->mapToGlobal(position));
}

void DrivePage::addDescrUsbImg()
{
    DataPreviewItem *item = usb_item(w.usbImageTree->currentIndex());
    if (!item || item->type() != media_picture)
        return;
    emit show_description_form(item);
    description_dialog_->exec();
}

void DrivePage::save_usb_file_to_db(const QPersistentModelIndex &index)
{
    DataPreviewItem *listed = usb_item(index);
    if (!listed)
        return;
    const QString path = listed->file_path;
    const QDateTime now = QDateTime::currentDateTime();
    import_picture_file(this, host, path, [this, path, now](QImage whole) {
        auto *image = new QImage(std::move(whole));
        auto *item = new DataPreviewItem(path, now, media_picture, false);
        item->setCheckable(true);
        item->setCheckState(Qt::Unchecked);
        item->setText(date_text::imported_picture_name(now));
        emit importing_picture(item, image);
    });
}

void DrivePage::delete_usb_file(const QPersistentModelIndex &index)
{
    DataPreviewItem *listed = usb_item(index);
    if (!listed)
        return;
    const QString path = listed->file_path;
    const auto answer = ask_question(host, tr("Удаление файла"),
                                     tr("Вы уверены, что хотите удалить файл %1 с носителя?").arg(QFileInfo(path).fileName()));
    if (answer != QMessageBox::Yes)
        return;
    QFile file(path);
    if (!file.remove()) {
        show_warning(host, tr("Не удалось удалить файл"), tr("Файл %1 не удалён: %2").arg(path, file.errorString()));
        return;
    }
    // The watcher's notice lists the folder again; until then the row goes.
    if (DataPreviewItem *gone = usb_item(index)) {
        usb_listed.remove(gone->file_path);
        if (usb_current_item == gone)
            usb_current_item = nullptr;
        usb_images_model->removeRow(usb_images_filter->mapToSource(index).row());
    }
}

QGraphicsScene *DrivePage::usb_picture_scene() const
{
    return usb_scene;
}
