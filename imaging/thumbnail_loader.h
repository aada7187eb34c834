#pragma once

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

// A file as it was when looked at: a thumbnail read from it stays good while
// its modification time and size are unchanged.
struct FileStamp
{
    QString path;
    QDateTime modified;
    qint64 size = -1;

    static FileStamp of(const QString &path);
    bool same_file_state(const FileStamp &other) const { return modified == other.modified && size == other.size; }
};

// Reads thumbnails of files that come from outside the program (a removable
// drive's pictures) on a thread of its own, one file at a time, under the
// pixel limit of the bounded reader; the window's thread only takes the
// results. A file read once is not read again while it is unchanged.
class ThumbnailLoader : public QObject
{
    Q_OBJECT

public:
    // How one file is read: the bounded fitted read unless a check puts
    // its own in place; it runs on the loader's thread.
    using Reader = std::function<QImage(const QString &file, const QSize &box, QString *reason)>;

    explicit ThumbnailLoader(const QSize &box, QObject *parent = nullptr, Reader reader = {});
    // Waits for the file being read: no result arrives after this.
    ~ThumbnailLoader() override;

    // The thumbnail read earlier from the file in this state (a null picture
    // and the reason when it could not be read); false when there is none.
    bool cached(const FileStamp &file, QImage *thumbnail, QString *reason = nullptr) const;

    // Reads these files, in this order, in place of whatever was still
    // waiting; files already cached in their state are skipped. The cache
    // keeps only the files of the latest call, so it holds no more than one
    // folder's thumbnails, and no more than its byte bound of them: a
    // thumbnail that fell out is read again when it is asked for again.
    void load(const QVector<FileStamp> &files);

    // Forgets every thumbnail and every file still waiting (the drive they
    // came from is gone); a file being read is answered but not kept.
    void clear();

    // The bytes of thumbnails the cache may keep, and keeps now.
    static constexpr qint64 default_cache_bytes = 48LL * 1024 * 1024;
    void set_cache_bytes(qint64 bytes);
    qint64 cached_bytes() const;

    // Files decoded so far (for the checks: an unchanged file counts once).
    int decoded_count() const { return decoded.load(); }
    bool idle() const;

signals:
    // One file read: its thumbnail, or a null picture and the reason.
    void thumbnail_ready(const QString &path, const QImage &thumbnail, const QString &reason);

private:
    struct Entry
    {
        FileStamp stamp;
        QImage thumbnail;
        QString reason;
    };
    struct Queue;

    void drain();
    void take(const FileStamp &stamp, const QImage &thumbnail, const QString &reason);

    const QSize box;
    const Reader read;
    // Costs in KiB; cached() refreshes an entry's place, hence mutable.
    mutable QCache<QString, Entry> entries;
    // Files given by the latest load(): an answer for another is not kept.
    QHash<QString, FileStamp> wanted;
    std::shared_ptr<Queue> queue;
    std::atomic<int> decoded{0};
    QThreadPool pool;
};
