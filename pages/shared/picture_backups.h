#pragma once

#include "database.h"
#include "picture_backup.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

class DataPreviewItem;
class MediaGallery;
class OrderedWorker;
class QWidget;

// Pictures the database could not take: written whole into the images folder
// as "…_backup" files (on the picture worker), registered, and stored by the
// worker once the server answers again; kept in memory while neither the
// database nor the disk takes them. The doctor is told once when the
// connection goes and when it comes back, without a box between the snapshot
// key and the camera. At close a save the database has not answered in time
// is written as such a backup; while the window closes nothing opens a
// dialog: what must be said is printed and said at the next start.
class PictureBackups : public QObject
{
    Q_OBJECT

public:
    explicit PictureBackups(MediaGallery &gallery, QObject *parent = nullptr);

    // The worker's outage notices and its answers to stored backups.
    void connect_database(database *db);
    // Its answers to picture saves: stored, or to be kept on disk.
    void connect_save_answers(database *db);
    // Where backups are written, off the GUI thread, in order.
    void set_picture_worker(OrderedWorker *worker) { picture_worker = worker; }

    // A picture save leaving for the worker. Called in this thread as the
    // request leaves and before the worker has it: what a backup needs is
    // copied now, so the close can write it while the worker still holds
    // the save.
    void note_save_leaving(DataPreviewItem *item, QImage *img, const QString &description, bool disk_backup);

    // Sends every backup waiting on disk, and every picture kept in memory,
    // to the worker.
    void resend();
    // From here on nothing opens a dialog: what must be said waits for the
    // next start.
    void begin_close() { closing = true; }
    // Saves the database has not answered: written as backups from the
    // copies taken as they left (the worker may still hold the originals).
    void write_unanswered_saves();
    void forget_unanswered_saves() { unanswered_saves.clear(); }

    // A report of the data layer: a box, a toast while a picture save is
    // out (nothing modal stands between the snapshot key and the camera),
    // printed and kept for the next start while the window closes.
    void tell_database_report(QMessageBox::Icon icon, const QString &header, const QString &text);
    // Says what a closing run kept for this start, over the given window.
    static void tell_notes_of_last_run(QWidget *parent);

    // Pictures neither stored nor on disk, kept in memory until one of the
    // two comes back.
    int pictures_only_in_memory() const;
    // How often such a picture is tried on disk again (15 s).
    void set_memory_retry_interval(int ms) { memory_retry_timer.setInterval(ms); }

signals:
    // A short result for the doctor.
    void notice(const QString &text);
    // A picture kept in memory goes the ordinary save road again.
    void saving_picture(DataPreviewItem *img_info, QImage *img, QString description, bool disk_backup,
                        bool wait_query_end);
    // A backup on disk is offered to the worker.
    void storing_picture_backup(picture_backup backup);

private:
    void on_save_answered(DataPreviewItem *item);
    void on_save_refused(DataPreviewItem *img_info, QImage *img);
    void on_backup_stored(const picture_backup &backup, int id, int src);
    void on_backup_refused(const picture_backup &backup, const QString &reason);
    // What a backup of the item would be registered with (no path yet).
    picture_backup backup_of(const DataPreviewItem *item, const QString &description) const;
    // Writes a picture the database could not take into the images folder on
    // the picture worker, whole or not at all, and registers it to be stored
    // later; when it cannot be written the entry keeps the picture in memory.
    void keep_on_disk(DataPreviewItem *item, const QImage &picture);
    void on_kept_on_disk(DataPreviewItem *item, const QImage &picture, const picture_backup &backup,
                         const QString &fault);
    void retry_pictures_in_memory();

    MediaGallery &gallery;
    database *db_worker = nullptr;
    OrderedWorker *picture_worker = nullptr;
    struct unanswered_save
    {
        QImage *img = nullptr;  // the worker's, never touched here
        picture_backup backup;  // taken as the save left
        QImage picture;         // shared copy, read only
        bool written = false;   // written as a backup at close
    };
    // Saves asked with a disk backup and not answered yet.
    QHash<DataPreviewItem *, unanswered_save> unanswered_saves;
    // Entries whose picture is neither stored nor on disk.
    QList<QPointer<DataPreviewItem>> pictures_in_memory;
    QTimer memory_retry_timer;
    bool database_link_lost = false;
    bool memory_only_told = false;
    bool closing = false;
};
