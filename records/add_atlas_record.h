#pragma once

#include "database.h"
#include "thumbnail_loader.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QModelIndex>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <deque>
#include <functional>
#include <memory>

namespace Ui {
class add_atlas_record;
}
class DataPreviewItem;
class LentItem;
class FramelessWindowManager;
class HierarchicalListSortFilterProxyModel;
class QGraphicsScene;
class QItemSelectionModel;
class QStandardItemModel;

// The atlas record editor: adds an entry to one of the five diagnosis
// atlases or edits one. Its picture comes from a file, from the pictures of
// the study current on the patients page or from the gallery. Records and
// pictures are read and written through the data layer. Every request gets
// a list and a picture of its own, which the editor leaves alone until the
// data layer is certainly done with them: the worker serves requests one
// at a time and in order, so an answer also ends every earlier request of
// the editor. A picture request is answered also when it fails, so each
// answer is matched to its own fetch.
class add_atlas_record : public QDialog
{
    Q_OBJECT

public:
    explicit add_atlas_record(QWidget *parent = nullptr);
    ~add_atlas_record() override;

    static const int atlas_count = 5; // built_in_atlas_names

    enum picture_source { source_none = 0, source_file = 1, source_gallery = 2, source_act = 3 };

    // The main window's media models; kept, never changed.
    void set_recent_media_source(QStandardItemModel *source_model);
    void set_patient_media_source(QStandardItemModel *source_model);
    // The study whose pictures the study source offers.
    void set_act_id_media_filter(int act_id, int act_src);
    // A new record; the caller then runs the dialog modally.
    void prepare_add_form(bool act_checked);
    // A new record with this diagnosis name.
    void set_diagnosis_name(const QString &name, bool act_checked);
    // Opens a record of the atlas table (columns id, src, index, diagnosis,
    // atlas number, atlas name): the dialog runs itself modally once the
    // record has arrived.
    void prepare_edit_form(const QSqlRecord &atlas_row, bool act_checked);

    // Where the file source asks for a file; the default is a file dialog.
    // Tests put a chooser of their own here.
    void set_file_chooser(std::function<QString()> chooser) { choose_file = std::move(chooser); }
    // How a picture file is read, on the editor's reading thread; tests put
    // a reader of their own here.
    void set_file_reader(ThumbnailLoader::Reader reader);

signals:
    // A record was stored; the main window reloads the atlas table.
    void send_data_to_add_record_atlas();
    void send_data_to_edit_record_atlas();
    // Fills data with index, diagnosis, description, picture bytes and atlas
    // number (atlas_record_open).
    void getting_illustration_atlas(int id, int src, int atlas_number, QList<QVariant> *data,
                                    database::TargetName target);
    // A stored picture of a list item (atlas_record_gallery).
    void getting_img(DataPreviewItem *img_inf, QImage *img, database::TargetName target);
    // data: index, diagnosis name, description, atlas number (1 to 5, 0 with
    // no atlas chosen); format is the name the picture is encoded in.
    void adding_atlas_record(QList<QVariant> *data, QImage *image, QString format);
    // image is null when the record keeps its stored picture.
    void editting_atlas_record(int id, int src, int atlas_number, QList<QVariant> *data, QImage *image,
                               QString format);

public:
    // Answers of the data layer, reached through functor connects only: as
    // plain members they are not offered to the form's by-name connection.
    // The picture and record answers are shared with other receivers; only
    // the atlas_record_* targets are this editor's.
    void on_get_illustration_atlas_succeed(database::TargetName target);
    void on_get_img_res(bool result, database::TargetName target);
    void on_add_atlas_record_succeed();
    void on_edit_atlas_record_succeed();

    // The three picture sources of the add-image menu.
    void on_action_addImageFromFile_triggered();
    void on_action_addImageFromAct_triggered();
    void on_action_addImageFromGallery_triggered();
    // The list's current row changed.
    void on_treeGalleryMedia_currentChanged(const QModelIndex &current, const QModelIndex &previous);
    void on_hideGalleryImageAnimation_finished();
    // Run by 1 ms timers until the picture panel has settled.
    void select_last_row();
    void aspect_ratio();

    int current_source() const { return image_source; }
    bool is_add_mode() const { return add_mode; }

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_buttonAddRecord_clicked();

private:
    void read_atlas_names();
    // The picture stored in a record list, or the "no image" picture.
    QImage stored_picture() const;
    void reset_picture_panel();
    void animate_panel(int width);
    void release_finished_saves();
    // The picture of the list's newest choice; the "no image" picture for a
    // null one.
    void show_gallery_picture(const QImage &picture);
    void show_list_source(picture_source source);
    // Reads a picture file off the window's thread; take_file_picture()
    // then shows it for the source that asked.
    void read_file_picture(const QString &path);
    void take_file_picture(const QImage &picture, const QString &reason);
    // A save's own copy of the list and the picture.
    struct save_buffers
    {
        QList<QVariant> data;
        QImage image;
    };

    Ui::add_atlas_record *ui;
    FramelessWindowManager *window_manager = nullptr;
    QSqlRecord atlas_row;
    QString index_text;
    QString diagnosis_text;
    QString note_text;
    QString save_format = QStringLiteral("JPEG");
    QString file_path;
    // The picture read from file_path.
    QImage file_image;
    int atlas_number = 0;
    QStandardItemModel *recent_model = nullptr;
    QStandardItemModel *patient_model = nullptr;
    HierarchicalListSortFilterProxyModel *media_proxy = nullptr;
    QItemSelectionModel *media_selection = nullptr;
    bool act_checked = false;
    bool gallery_shown = false;
    int act_id = -1;
    int act_src = -1;
    bool add_mode = true;
    int image_source = source_none;
    // The record as it was last read or is to be saved.
    QList<QVariant> record_data;
    QGraphicsScene *scene = nullptr;
    QImage shown_image;
    QImage record_image;
    // The picture shown stands in for one that could not be read (the
    // gallery's, or the file's): no record is made of it.
    bool gallery_picture_unread = false;
    bool file_picture_unread = false;

    // The buffers lent to requests not yet known to be done, oldest first.
    std::deque<std::unique_ptr<QList<QVariant>>> opening_lists;
    // A stored picture is fetched through a copy of its gallery item: the
    // gallery may drop the item while the worker reads.
    struct gallery_fetch
    {
        std::unique_ptr<QImage> picture;
        std::unique_ptr<LentItem> lent;
    };
    std::deque<gallery_fetch> picture_buffers;
    // A picture was chosen after the last fetch (a file entry of the list,
    // the file source, a new form): the fetches' answers change nothing.
    bool fetches_outdated = false;
    std::deque<std::unique_ptr<save_buffers>> save_lists;
    std::function<QString()> choose_file;
    // Reads picture files whole (the record stores them); the file awaited,
    // empty when none, and a save asked for meanwhile, made once it is in.
    ThumbnailLoader *file_pictures = nullptr;
    QString wanted_file;
    bool save_waits = false;
};
