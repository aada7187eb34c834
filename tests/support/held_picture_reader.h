#pragma once

// A picture file reader for the windows that read files off their thread:
// it holds every read until the test lets it go (or 20 s pass), then reads
// as the program does, and notes the threads it read on. Declare it before
// the window and let it go (open) before the window goes: the window waits
// for a read in progress.

#include "bounded_picture_reader.h"
#include "thumbnail_loader.h"

#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>

struct HeldPictureReader
{
    std::atomic<int> entered{0};
    std::atomic<bool> open{false};
    QMutex mutex;
    QList<QThread *> threads;

    ThumbnailLoader::Reader reader()
    {
        return [this](const QString &file, const QSize &box, QString *reason) {
            {
                QMutexLocker lock(&mutex);
                threads << QThread::currentThread();
            }
            ++entered;
            QDeadlineTimer limit(20000);
            while (!open && !limit.hasExpired())
                QThread::msleep(5);
            return read_outside_picture_fitted(file, box, reason);
        };
    }

    bool read_on(QThread *thread)
    {
        QMutexLocker lock(&mutex);
        return threads.contains(thread);
    }
};
