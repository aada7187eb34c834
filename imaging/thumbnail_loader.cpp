#include "thumbnail_loader.h"

#include "bounded_picture_reader.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRunnable>

FileStamp FileStamp::of(const QString &path)
{
    const QFileInfo info(path);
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
}

ThumbnailLoader::~ThumbnailLoader()
{
    {
        QMutexLocker lock(&queue->mutex);
        queue->waiting.clear();
    }
    pool.waitForDone();
}

bool ThumbnailLoader::cached(const FileStamp &file, QImage *thumbnail, QString *reason) const
{
    const auto found = entries.constFind(file.path);
    if (found == entries.constEnd() || !found->stamp.same_file_state(file))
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
    return !queue->running && queue->waiting.isEmpty() && queue->unanswered.isEmpty();
}

void ThumbnailLoader::load(const QVector<FileStamp> &files)
{
    QHash<QString, Entry> kept;
    QVector<FileStamp> wanted;
    for (const FileStamp &file : files) {
        const auto found = entries.constFind(file.path);
        if (found != entries.constEnd() && found->stamp.same_file_state(file))
            kept.insert(file.path, *found);
        else
            wanted.append(file);
    }
    entries.swap(kept);

    QMutexLocker lock(&queue->mutex);
    QVector<FileStamp> to_read;
    for (const FileStamp &file : wanted) {
        const auto taken = queue->unanswered.constFind(file.path);
        if (taken == queue->unanswered.constEnd() || !taken->same_file_state(file))
            to_read.append(file);
    }
    wanted = to_read;
    queue->waiting = wanted;
    if (queue->running || wanted.isEmpty())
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
            file = queue->waiting.takeFirst();
            queue->unanswered.insert(file.path, file);
        }
        QString reason;
        const QImage thumbnail = read(file.path, box, &reason);
        ++decoded;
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
        if (taken != queue->unanswered.constEnd() && taken->same_file_state(stamp))
            queue->unanswered.erase(taken);
    }
    entries.insert(stamp.path, {stamp, thumbnail, reason});
    emit thumbnail_ready(stamp.path, thumbnail, reason);
}
