#pragma once

#include <QList>
#include <QMutex>
#include <QPointer>

class QObject;

// Table models the database worker fills and hands to the window through a
// queued answer. Until the window's slot takes one (gives it a parent), the
// answer waiting in the queue is its only owner; a window that goes first
// drops that answer, and the model with it. Each model is noted here when it
// is answered, in the worker's thread, and what was never taken is deleted
// once the worker has stopped.
class ModelHandoffs
{
public:
    void note(QObject *model);
    // Only after the worker thread has ended and the waiting answers are
    // dropped: nothing can take a model any more.
    void delete_untaken();

private:
    QMutex mutex;
    QList<QPointer<QObject>> models;
};
