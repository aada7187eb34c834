/*
 * Reads thumbnails on one pool thread and caches them on the loader's own. load() keeps the cached
 * entries that still match, queues the other files and starts drain() unless it is running;
 * drain() posts each answer back through the event loop to take(), which caches it and emits the
 * signal. The queue is shared under its mutex, whereas entries and wanted have no lock and belong
 * to the loader's thread.
 */
#include "thumbnail_loader.h"

#include "bounded_picture_reader.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRunnable>

FileStamp FileStamp::of(const QString &path)
{
    const QFileInfo info(path);
    // The size of -1 tells a missing file from an empty one.
    return {path, info.lastModified(), info.exists() ? info.size() : -1};
}

// The files waiting to be read, shared with the reading thread.
struct ThumbnailLoader::Queue
{
    QMutex mutex;
    QVector<FileStamp> waiting;
    // Files taken by the reading thread whose answer has not yet been
    // taken in: a listing meanwhile must not queue them a second time.
    QHash<QString, FileStamp> unanswered;
    bool running = false;
};

ThumbnailLoader::ThumbnailLoader(const QSize &thumbnail_box, QObject *parent, Reader reader)
    : QObject(parent)
    , box(thumbnail_box)
    , read(reader ? std::move(reader) : Reader(&read_outside_picture_fitted))
    , queue(std::make_shared<Queue>())
{
    pool.setMaxThreadCount(1);
    set_cache_bytes(default_cache_bytes);
}

namespace {

int cost_kib(const QImage &thumbnail)
{
    // The minimum of 1 makes failed reads, which have no pixels, count towards the limit too. A
    // thumbnail of 40,000 bytes costs 39.
    return int(qMax<qint64>(1, thumbnail.sizeInBytes() / 1024));
}

} // namespace

void ThumbnailLoader::set_cache_bytes(qint64 bytes)
{
    entries.setMaxCost(int(qMax<qint64>(1, bytes / 1024)));
}

qint64 ThumbnailLoader::cached_bytes() const
{
    return qint64(entries.totalCost()) * 1024;
}

void ThumbnailLoader::clear()
{
    entries.clear();
    // With nothing wanted, take() will not cache a late answer. The unanswered files stay listed,
    // since take() still has to strike them off.
    wanted.clear();
    QMutexLocker lock(&queue->mutex);
    queue->waiting.clear();
}

ThumbnailLoader::~ThumbnailLoader()
{
    {
        // The lock must be released before the wait: drain() needs it to find the list empty and
        // finish.
        QMutexLocker lock(&queue->mutex);
        queue->waiting.clear();
    }
    pool.waitForDone();
}

bool ThumbnailLoader::cached(const FileStamp &file, QImage *thumbnail, QString *reason) const
{
    const Entry *found = entries.object(file.path);
    if (!found || !found->stamp.same_file_state(file))
        return false;
    if (thumbnail)
        *thumbnail = found->thumbnail;
    if (reason)
        *reason = found->reason;
    return true;
}

bool ThumbnailLoader::idle() const
{
    QMutexLocker lock(&queue->mutex);
    // Answers already posted but not yet taken in count as work, even after the thread has
    // stopped.
    return !queue->running && queue->waiting.isEmpty() && queue->unanswered.isEmpty();
}

void ThumbnailLoader::load(const QVector<FileStamp> &files)
{
    QVector<FileStamp> unread;
    QVector<QPair<QString, Entry *>> kept;
    wanted.clear();
    for (const FileStamp &file : files) {
        wanted.insert(file.path, file);
        Entry *found = entries.take(file.path);
        if (found && found->stamp.same_file_state(file)) {
            kept.append({file.path, found});
        } else {
            delete found;
            unread.append(file);
        }
    }
    // The kept entries were taken out beforehand, so this deletes just those of files no longer
    // listed; insert() then gives the cache ownership again.
    entries.clear();
    for (const auto &entry : qAsConst(kept))
        entries.insert(entry.first, entry.second, cost_kib(entry.second->thumbnail));

    QMutexLocker lock(&queue->mutex);
    QVector<FileStamp> to_read;
    for (const FileStamp &file : qAsConst(unread)) {
        const auto taken = queue->unanswered.constFind(file.path);
        if (taken == queue->unanswered.constEnd() || !taken->same_file_state(file))
            to_read.append(file);
    }
    queue->waiting = to_read;
    // drain() clears running under this same mutex once the list is empty, so either it will see
    // the new list or a new run is started here.
    if (queue->running || to_read.isEmpty())
        return;
    queue->running = true;
    pool.start(QRunnable::create([this] { drain(); }));
}

void ThumbnailLoader::drain()
{
    // Runs on the pool's thread; the destructor waits for it.
    for (;;) {
        FileStamp file;
        {
            QMutexLocker lock(&queue->mutex);
            if (queue->waiting.isEmpty()) {
                queue->running = false;
                return;
            }
            // Both steps share one lock, so load() and idle() cannot find the file in neither
            // place.
            file = queue->waiting.takeFirst();
            queue->unanswered.insert(file.path, file);
        }
        QString reason;
        const QImage thumbnail = read(file.path, box, &reason);
        ++decoded;
        // The queued call runs take() on the loader's thread.
        QMetaObject::invokeMethod(
            this, [this, file, thumbnail, reason] { take(file, thumbnail, reason); }, Qt::QueuedConnection);
    }
}

void ThumbnailLoader::take(const FileStamp &stamp, const QImage &thumbnail, const QString &reason)
{
    // The file may have changed while it was read: its state as listed is
    // what the thumbnail stands for, and a later listing reads it again.
    {
        QMutexLocker lock(&queue->mutex);
        const auto taken = queue->unanswered.constFind(stamp.path);
        // A newer state of the same path may have been taken for reading since; that record
        // belongs to the later answer and must stay.
        if (taken != queue->unanswered.constEnd() && taken->same_file_state(stamp))
            queue->unanswered.erase(taken);
    }
    // Kept only for a file still listed, as it was listed.
    const auto listed = wanted.constFind(stamp.path);
    if (listed != wanted.constEnd() && listed->same_file_state(stamp))
        entries.insert(stamp.path, new Entry{stamp, thumbnail, reason}, cost_kib(thumbnail));
    emit thumbnail_ready(stamp.path, thumbnail, reason);
}
