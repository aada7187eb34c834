#pragma once

#include "image_viewer_pane.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class DataPreviewItem;
class HierarchicalListSortFilterProxyModel;
class OrderedWorker;
class QComboBox;
class QGraphicsScene;
class QGraphicsView;
class QModelIndex;
class QPersistentModelIndex;
class QPoint;
class QSlider;
class QStandardItemModel;
class QToolButton;
class QTreeView;
class QWidget;
class ThumbnailLoader;
class add_description;
class clickedGraphicsScene;
class filter_photo;

// The removable-drive page: the pictures in the top folder of a mounted
// volume, shown with a zoom and three colour filters, and stored in the
// database, described or deleted from its context menu. The page follows
// volumes coming and going and changes in the shown volume's top folder.
class DrivePage : public QObject
{
    Q_OBJECT

public:
    // The form's widgets of the drive's own page.
    struct Widgets
    {
        QComboBox *comboBoxUsbDrives = nullptr;
        QTreeView *usbImageTree = nullptr;
        QGraphicsView *viewGalleryImageUsb = nullptr;
        QToolButton *buttonZoomInUsb = nullptr;
        QToolButton *buttonZoomOutUsb = nullptr;
        QToolButton *buttonMoveUpUsb = nullptr;
        QToolButton *buttonDownUsb = nullptr;
        QToolButton *buttonMoveLeftUsb = nullptr;
        QToolButton *buttonMoveRightUsb = nullptr;
        QToolButton *buttonGalleryUsb = nullptr;
        QToolButton *buttonEditGalleryUsb = nullptr;
        QToolButton *buttonMeasureUsb = nullptr;
        QToolButton *buttonFilterRUsb = nullptr;
        QToolButton *buttonFilterGUsb = nullptr;
        QToolButton *buttonFilterBUsb = nullptr;
        QSlider *sliderRedFilterUsb = nullptr;
    };
    // The window's dialogs the page opens on its pictures, and the window
    // itself as the parent of its menus and messages.
    struct Services
    {
        PaneHoldState hold;
        filter_photo *editor = nullptr;
        add_description *describer = nullptr;
        QWidget *host = nullptr;
    };
    // Lists the volumes at once, as the page opens with the window.
    DrivePage(const Widgets &widgets, const Services &services);

    // The page's listing and picture.
    QStandardItemModel *usb_images() const { return usb_images_model; }
    HierarchicalListSortFilterProxyModel *usb_images_proxy() const { return usb_images_filter; }
    QGraphicsScene *usb_picture_scene() const;
    ImageViewerPane *usb_image_pane() const { return usb_pane; }
    const QImage &usb_picture() const { return usb_image; }
    ThumbnailLoader *usb_thumbnail_loader() const { return usb_thumbnails; }
    // The file last clicked in the listing, while it is listed.
    DataPreviewItem *current_item() const { return usb_current_item; }
    // The name of that file, or nothing.
    QString shown_picture_name() const;
    // A clicked file is still being read; how the page reads one (the
    // bounded reader unless a check puts its own; it runs on a worker).
    bool is_opening_usb_picture() const;
    using UsbPictureReader = std::function<QImage(const QString &file, QString *reason)>;
    void set_usb_picture_reader(UsbPictureReader reader) { usb_picture_reader = std::move(reader); }
    // Gathers the drive's change notices into one listing.
    QTimer *usb_relist_timer() { return &usb_relist; }
    // A removable volume: its root folder and total size in bytes.
    struct drive_volume
    {
        QString root;
        qint64 bytes_total = 0;
    };
    // Seam for the checks: the volumes the page lists (the system's
    // removable volumes when unset).
    void set_volume_lister(std::function<QList<drive_volume>()> lister) { volume_lister = std::move(lister); }
    static QString drive_label(const drive_volume &volume);

public slots:
    // A removable volume came or went.
    void updateUsbDrives();
    // Measuring moved elsewhere: the page's measure button lets go.
    void let_go_of_measure();

signals:
    // The measure button of the page: measuring on the page's pane starts or ends.
    void measure_toggled(ImageViewerPane *pane, bool on);
    // Opening the description dialog for a file of the drive.
    void show_description_form(DataPreviewItem *info);
    // A file of the drive imported: the window files it as any picture from
    // outside; both belong to the receiver from here on.
    void importing_picture(DataPreviewItem *img_info, QImage *img);

private slots:
    // the page's form widgets, connected in customize_pageUsb
    void on_buttonFilterGUsb_clicked();
    void on_buttonFilterBUsb_clicked();
    void on_buttonFilterRUsb_clicked();
    void on_sliderRedFilterUsb_sliderReleased();

private:
    void customize_pageUsb();
    static QList<drive_volume> mounted_drive_volumes();
    void showUsbImages(const QString &path);
    void treeindexChanged(const QModelIndex &current, const QModelIndex &previous);
    void dirChanged(const QString &path);
    void usb_context_menu(const QPoint &position);
    void addDescrUsbImg();
    void save_usb_file_to_db(const QPersistentModelIndex &index);
    void delete_usb_file(const QPersistentModelIndex &index);
    DataPreviewItem *usb_item(const QModelIndex &index) const;
    void show_usb_picture(QImage *picture);
    void collapse_usb_red_slider();
    void create_usb_pane();
    void relist_changed_usb_folder();
    void forget_usb_listing();
    void take_usb_thumbnail(const QString &path, const QImage &thumbnail, const QString &reason);
    QImage *usb_filtered(QImage *copy, int wavelength);
    // The filtered copy the checked filter shows and its wavelength, or none.
    std::pair<QImage *, int> usb_chosen_filter();
    void show_opened_usb_picture(QImage picture, const QString &reason, int wavelength, QImage filtered);
    void edit_usb_picture();

    Widgets w;
    PaneHoldState hold;
    filter_photo *filter_dialog = nullptr;
    add_description *description_dialog_ = nullptr;
    QWidget *host = nullptr;
    QFileSystemWatcher drive_watcher;
    std::function<QList<drive_volume>()> volume_lister;
    QStandardItemModel *usb_images_model = nullptr;
    HierarchicalListSortFilterProxyModel *usb_images_filter = nullptr;
    DataPreviewItem *usb_current_item = nullptr;
    clickedGraphicsScene *usb_scene = nullptr;
    QImage usb_image;
    QImage usb_image_green;
    QImage usb_image_blue;
    QImage usb_image_red;
    ImageViewerPane *usb_pane = nullptr;
    ThumbnailLoader *usb_thumbnails = nullptr;
    // What a row shows until its thumbnail comes: one picture for all rows.
    QIcon usb_waiting_icon;
    // Clicked files are read here; the serial of the last click decides
    // which answer is shown.
    OrderedWorker *usb_opener = nullptr;
    std::shared_ptr<std::atomic<int>> usb_open_serial = std::make_shared<std::atomic<int>>(0);
    UsbPictureReader usb_picture_reader;
    // The listed files by path, for the thumbnails that arrive later.
    QHash<QString, DataPreviewItem *> usb_listed;
    // The volume root the listing shows.
    QString usb_shown_root;
    QTimer usb_relist;
    QSet<QString> usb_changed_folders;
    // The copy the edit dialog works on (a child of the page): a relisting
    // may free the listed one while the dialog is open.
    DataPreviewItem *usb_edit_item = nullptr;
};
