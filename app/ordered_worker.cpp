#include "ordered_worker.h"

#include <QCoreApplication>
#include <QEvent>

OrderedWorker::OrderedWorker(const QString &thread_name, QObject *parent) : QObject(parent)
{
    setObjectName(thread_name);
    thread.setObjectName(thread_name);
    context = new QObject;
    context->moveToThread(&thread);
    thread.start();
}

OrderedWorker::~OrderedWorker()
{
    stop_thread();
    delete context;
}

void OrderedWorker::finish()
{
    stop_thread();
    // From here on a job is run by its giver, also one an answer below gives.
    finished = true;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void OrderedWorker::stop_thread()
{
    if (!thread.isRunning())
        return;
    // Behind every job already given: the thread ends once they have run.
    QMetaObject::invokeMethod(context, [this] { thread.quit(); }, Qt::QueuedConnection);
    thread.wait();
}
