// The removable-drive page: the pictures in the top folder of a mounted
// volume, shown with a zoom and three colour filters, and stored in the
// database, described or deleted from its context menu. The page follows
// volumes coming and going and changes in the shown volume's top folder.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "add_description.h"
#include "clicked_graphics_scene.h"
#include "common_helpers.h"
#include "connection_check.h"
#include "contrast_enhancement.h"
#include "data_preview_item.h"
#include "globals.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "image_viewer_pane.h"
#include "message_presenter.h"
#include "mount_table.h"
#include "picture_integrity.h"
#include "scene_display.h"
#include "thumbnails.h"
#include "wavelength_filter.h"
#include "zoomed_graphics_view.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMenu>
#include <QStandardItemModel>
#include <QStorageInfo>
#include <QTimer>

namespace {

// Side in pixels of the square a thumbnail is fitted into. The reading and the icon both use it,
// so no picture is decoded larger than its icon needs.
const int usb_icon_side = 150;
// The red-level slider opens as high as in the other picture panes.
constexpr int open_slider_height = ImageViewerPane::red_level_open_height;

} // namespace

// Gives an empty list when the mount table cannot be opened, just as when no drive is mounted;
// callers cannot tell the two apart.
QList<MainWindow::drive_volume> MainWindow::mounted_drive_volumes()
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

// The size is in whole units of 2^30 bytes with the fraction dropped: a drive of 16000000000 bytes
// holds 14.9 of them and is labelled 14, and one below 2^30 bytes is labelled 0. QStorageInfo
// answers -1 for a volume it cannot query, which also gives 0.
QString MainWindow::drive_label(const drive_volume &volume)
{
    const qint64 gib = volume.bytes_total > 0 ? volume.bytes_total / (qint64(1) << 30) : 0;
    return volume.root + QLatin1Char(' ') + QString::number(gib) + QStringLiteral(" Gb");
}

void MainWindow::customize_pageUsb()
{
    updateUsbDrives();
    bool ok = true;
    ok &= bool(connect(this, &MainWindow::usbDrivePlugUnplug, this, &MainWindow::updateUsbDrives));
    // The entry's data holds the bare mount path. The visible text cannot serve as a path, since
    // drive_label adds the size to it.
    ok &= bool(connect(ui->comboBoxUsbDrives, &QComboBox::currentTextChanged, this, [this] {
        const QString root = ui->comboBoxUsbDrives->currentData().toString();
        if (!root.isEmpty())
            showUsbImages(root);
    }));
    // Without this policy the tree does not emit customContextMenuRequested, and usb_context_menu
    // would not run.
    ui->usbImageTree->setContextMenuPolicy(Qt::CustomContextMenu);
    ok &= bool(connect(ui->usbImageTree, &QWidget::customContextMenuRequested, this, &MainWindow::usb_context_menu));
    ok &= bool(connect(&drive_watcher, &QFileSystemWatcher::directoryChanged, this, &MainWindow::dirChanged));
    check_connected(ok, Q_FUNC_INFO);
}

// Rebuilds the combo and the set of watched folders from the volumes present now. An earlier
// choice in the combo is not kept: the last volume of the list becomes the current one.
void MainWindow::updateUsbDrives()
{
    // A volume_lister, when set, takes the place of the kernel's mount table.
    const QList<drive_volume> volumes = volume_lister ? volume_lister() : mounted_drive_volumes();
    // The old watches are dropped first, so that the watched folders match the entries added
    // below. QFileSystemWatcher prints a warning when asked to remove an empty list, hence the
    // test.
    const QStringList watched = drive_watcher.directories();
    if (!watched.isEmpty())
        drive_watcher.removePaths(watched);
    {
        // The combo is filled whole before its current entry is listed.
        const QSignalBlocker quiet(ui->comboBoxUsbDrives);
        ui->comboBoxUsbDrives->clear();
        for (const drive_volume &volume : volumes) {
            ui->comboBoxUsbDrives->addItem(drive_label(volume), volume.root);
            drive_watcher.addPath(volume.root);
        }
    }
    // Only the volume that ends up current is read: listing one decodes
    // every picture in its top folder.
    if (!volumes.isEmpty()) {
        // The combo makes its first entry current by itself while its signals are blocked. With
        // one volume the index is therefore already 0, setting it again would signal nothing, and
        // the folder is listed directly. With three volumes the index moves from 0 to 2, and the
        // change signal leads to the listing.
        if (ui->comboBoxUsbDrives->currentIndex() == volumes.size() - 1)
            showUsbImages(volumes.last().root);
        else
            ui->comboBoxUsbDrives->setCurrentIndex(volumes.size() - 1);
    }
}

// Lists the folder into a new model and proxy, gives them to the view and only then deletes the
// old pair. Indexes and items of the former listing are dead afterwards, so code that may run
// across a new listing must look its item up again through usb_item.
void MainWindow::showUsbImages(const QString &path)
{
    QDir folder(path);
    // Because case counts, both spellings of each extension are named; a mixed one such as
    // "photo.Jpg" is left out.
    const QStringList patterns = {QStringLiteral("*.jpg"), QStringLiteral("*.JPG"), QStringLiteral("*.jpeg"),
                                  QStringLiteral("*.JPEG"), QStringLiteral("*.bmp"), QStringLiteral("*.BMP")};
    // Regular files only, matched with their letter case as written.
    const QStringList names =
        folder.entryList(patterns, QDir::Files | QDir::NoSymLinks | QDir::CaseSensitive | QDir::Hidden, QDir::Unsorted);

    auto *model = new QStandardItemModel(this);
    const QDateTime listed = QDateTime::currentDateTime();
    for (const QString &name : names) {
        const QString file = folder.filePath(name);
        // A file can vanish between the listing and this look, for example when the drive is
        // pulled out.
        if (!QFileInfo(file).isFile())
            continue;
        auto *item = new DataPreviewItem(name, listed, media_picture, false);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->file_path = file;
        // Only the thumbnail is needed: a full decode of every photo on the
        // drive would hold up the window for seconds.
        QImage picture = read_fitted_picture(file, usb_icon_side, usb_icon_side);
        QIcon icon;
        image_to_icon(&picture, &icon, usb_icon_side, usb_icon_side);
        item->setIcon(icon);
        model->appendRow(item);
    }

    // The folder was read unsorted, so the order of the rows is left to this proxy. Row numbers in
    // the view may therefore differ from those in the model and have to go through mapToSource.
    auto *filter = new HierarchicalListSortFilterProxyModel;
    filter->setParent(this);
    filter->show_videos = true;
    filter->sort(0, Qt::AscendingOrder);
    filter->setSourceModel(model);
    ui->usbImageTree->setModel(filter);
    // The old listing goes once the view has let it go.
    delete usb_images_filter;
    // The source model is deleted after the proxy that refers to it.
    delete usb_images_model;
    usb_images_model = model;
    usb_images_filter = filter;
    // The pointer led to an item of the model just deleted.
    usb_current_item = nullptr;
    // setModel gives the view a new selection model each time, so this connection has to be made
    // again for every listing.
    check_connected(connect(ui->usbImageTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                            &MainWindow::treeindexChanged),
                    Q_FUNC_INFO);
}

void MainWindow::show_usb_picture(QImage *picture)
{
    show_image_in_scene(picture, usb_scene, ui->viewGalleryImageUsb);
}

// Loads the chosen file at full size, prepares its three filtered copies and shows the one whose
// button is checked. The filter buttons afterwards only switch between these stored pictures.
void MainWindow::treeindexChanged(const QModelIndex &current, const QModelIndex &previous)
{
    Q_UNUSED(previous)
    if (!usb_images_filter || !current.isValid())
        return;
    auto *item = dynamic_cast<DataPreviewItem *>(usb_images_model->itemFromIndex(usb_images_filter->mapToSource(current)));
    if (!item)
        return;
    usb_current_item = item;
    // An unreadable file is replaced by the no_image_picture picture, so the scene and the filters
    // below still have an image to work on.
    if (!usb_image.load(item->file_path))
        usb_image = no_image_picture();

    // The view gets the new scene before the old one is deleted, so it is not left without a scene
    // in between.
    auto *scene = new clickedGraphicsScene(this);
    ui->viewGalleryImageUsb->setScene(scene);
    delete usb_scene;
    usb_scene = scene;
    usb_scene->setSceneRect(0, 0, usb_image.width(), usb_image.height());
    usb_scene->addPixmap(QPixmap::fromImage(usb_image));

    // QImage shares its pixels until one copy is written to, so the filters change the copy and
    // usb_image stays as loaded.
    const auto filtered = [this](int wavelength) {
        QImage copy = usb_image;
        apply_wavelength_filter(&copy, wavelength);
        apply_clahe(&copy);
        return copy;
    };
    usb_image_green = filtered(green_filter_wavelength);
    usb_image_blue = filtered(blue_filter_wavelength);
    // Red is the one filter with an adjustable wavelength; it starts from where the slider stands,
    // and a later release of the slider computes only this copy again.
    usb_image_red = filtered(ui->sliderRedFilterUsb->value());
    // The filter chosen for the previous picture stays in force for the next one.
    if (ui->buttonFilterGUsb->isChecked())
        show_usb_picture(&usb_image_green);
    else if (ui->buttonFilterRUsb->isChecked())
        show_usb_picture(&usb_image_red);
    else if (ui->buttonFilterBUsb->isChecked())
        show_usb_picture(&usb_image_blue);
    else
        show_usb_picture(&usb_image);

    delete usb_zoom;
    usb_zoom = new ZoomedGraphicsView(ui->viewGalleryImageUsb);
    usb_zoom->set_zoom_modifiers(Qt::NoModifier);
    usb_zoom->set_zoom_limited(true);
    ui->viewGalleryImageUsb->update();
}

void MainWindow::collapse_usb_red_slider()
{
    animate_maximum_height(ui->sliderRedFilterUsb, ui->sliderRedFilterUsb->height(), 0);
}

// The signal comes after the button has toggled, so isChecked gives the new state: checked shows
// the green copy, unchecked the unfiltered picture. The three buttons exclude each other by hand,
// which allows all of them to be off. setChecked does not emit clicked, so the handlers do not
// call one another.
void MainWindow::on_buttonFilterGUsb_clicked()
{
    // Must be asked before the red button is unchecked below, or the slider would stay open.
    if (ui->buttonFilterRUsb->isChecked())
        collapse_usb_red_slider();
    ui->buttonFilterRUsb->setChecked(false);
    ui->buttonFilterBUsb->setChecked(false);
    // Until a first picture has been chosen there is no scene, and a click changes only the
    // buttons.
    if (usb_scene)
        show_usb_picture(ui->buttonFilterGUsb->isChecked() ? &usb_image_green : &usb_image);
}

void MainWindow::on_buttonFilterBUsb_clicked()
{
    if (ui->buttonFilterRUsb->isChecked())
        collapse_usb_red_slider();
    ui->buttonFilterRUsb->setChecked(false);
    ui->buttonFilterGUsb->setChecked(false);
    if (usb_scene)
        show_usb_picture(ui->buttonFilterBUsb->isChecked() ? &usb_image_blue : &usb_image);
}

void MainWindow::on_buttonFilterRUsb_clicked()
{
    animate_maximum_height(ui->sliderRedFilterUsb, ui->sliderRedFilterUsb->height(), open_slider_height);
    ui->buttonFilterGUsb->setChecked(false);
    ui->buttonFilterBUsb->setChecked(false);
    if (usb_scene)
        show_usb_picture(ui->buttonFilterRUsb->isChecked() ? &usb_image_red : &usb_image);
}

void MainWindow::on_sliderRedFilterUsb_sliderReleased()
{
    if (usb_image.isNull() || !usb_scene)
        return;
    // Starts again from the unfiltered picture; filtering the last red copy would pile one
    // wavelength on another with each release.
    usb_image_red = usb_image;
    apply_wavelength_filter(&usb_image_red, ui->sliderRedFilterUsb->value());
    apply_clahe(&usb_image_red);
    show_usb_picture(&usb_image_red);
}

// The work is put off until the watcher's signal has been handled. The combo is read only then, so
// a volume the user has left in the meantime is not listed.
void MainWindow::dirChanged(const QString &path)
{
    QTimer::singleShot(1, this, [this, path] {
        // Only the shown volume is listed again.
        if (path == ui->comboBoxUsbDrives->currentData().toString())
            showUsbImages(path);
    });
}

// Finds the item behind a view index, or null when the index is invalid or belongs to another
// model than the present proxy. A persistent index into a replaced listing turns invalid with its
// proxy, so a menu entry chosen too late does nothing.
DataPreviewItem *MainWindow::usb_item(const QModelIndex &index) const
{
    if (!usb_images_filter || !index.isValid() || index.model() != usb_images_filter)
        return nullptr;
    return dynamic_cast<DataPreviewItem *>(usb_images_model->itemFromIndex(usb_images_filter->mapToSource(index)));
}

void MainWindow::usb_context_menu(const QPoint &position)
{
    // popup returns at once and the folder may be listed again while the menu is open; the
    // persistent index follows its row or becomes invalid, where a plain one would dangle.
    const QPersistentModelIndex index = ui->usbImageTree->indexAt(position);
    if (!usb_item(index))
        return;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(menu_style_sheet);
    // The entries act on the file clicked, while its listing still holds it.
    bool ok = bool(
        connect(menu->addAction(tr("Добавить описание")), &QAction::triggered, this, &MainWindow::addDescrUsbImg));
    ok &= bool(connect(menu->addAction(tr("Сохранить в БД")), &QAction::triggered, this,
                       [this, index] { save_usb_file_to_db(index); }));
    ok &= bool(connect(menu->addAction(tr("Удалить файл")), &QAction::triggered, this,
                       [this, index] { delete_usb_file(index); }));
    check_connected(ok, Q_FUNC_INFO);
    // The position refers to the viewport, not to the tree's outer frame, as indexAt above also
    // expects.
    menu->popup(ui->usbImageTree->viewport()->mapToGlobal(position));
}

void MainWindow::addDescrUsbImg()
{
    DataPreviewItem *item = usb_item(ui->usbImageTree->currentIndex());
    if (!item || item->type() != media_picture)
        return;
    // exec returns only once the dialog is closed, so the item has to be announced before it.
    emit show_description_form(item);
    description_dialog_->exec();
}

// Reads the whole file anew instead of using the thumbnail or usb_image, then hands a picture and
// an item of its own to the data layer.
void MainWindow::save_usb_file_to_db(const QPersistentModelIndex &index)
{
    DataPreviewItem *listed = usb_item(index);
    if (!listed)
        return;
    const QString path = listed->file_path;
    const QDateTime now = QDateTime::currentDateTime();
    // A cut-off file decodes with a grey lower part: refused, never stored.
    QImage whole;
    QString fault;
    if (!picture_integrity::read_whole_file(path, &whole, &fault)) {
        show_warning(this, tr("Снимок не добавлен"),
                     tr("Файл %1 не добавлен в базу данных: %2.").arg(QDir::toNativeSeparators(path), fault));
        return;
    }
    auto *image = new QImage(std::move(whole));
    // A separate item is needed because the listed one belongs to usb_images_model and dies with
    // the next listing.
    auto *item = new DataPreviewItem(path, now, media_picture, false);
    item->setCheckable(true);
    item->setCheckState(Qt::Unchecked);
    // Colons in the time become underscores: 14:07:09 is shown as 14_07_09.
    item->setText(now.toString(Qt::TextDate).replace(QLatin1Char(':'), QLatin1Char('_')));
    // The disk copy is written first: once handed over, the picture belongs
    // to the data layer until its answer.
    save_img_to_disk(item, image);
    emit saving_img_to_db(item, image, QString(), false, true);
}

// The path is copied before the question, because the dialog runs its own event loop, in which the
// folder may be listed again and the listed item deleted. For the same reason the index is looked
// up again before its row is removed.
void MainWindow::delete_usb_file(const QPersistentModelIndex &index)
{
    DataPreviewItem *listed = usb_item(index);
    if (!listed)
        return;
    const QString path = listed->file_path;
    const auto answer = ask_question(this, tr("Удаление файла"),
                                     tr("Вы уверены, что хотите удалить файл %1 с носителя?").arg(QFileInfo(path).fileName()));
    if (answer != QMessageBox::Yes)
        return;
    // The QFile object is kept past the removal so that its errorString can tell the user the
    // cause.
    QFile file(path);
    if (!file.remove()) {
        show_warning(this, tr("Не удалось удалить файл"), tr("Файл %1 не удалён: %2").arg(path, file.errorString()));
        return;
    }
    // The watcher's notice lists the folder again; until then the row goes.
    if (usb_item(index))
        usb_images_model->removeRow(usb_images_filter->mapToSource(index).row());
}

// Null until a first picture has been chosen.
QGraphicsScene *MainWindow::usb_picture_scene() const
{
    return usb_scene;
}
