#pragma once

// Where a picture request is read. A capture still waiting in the station's
// outbox is on the station's own disk: its picture (or its series' collage)
// is read from its files on the pictures' worker, off the GUI thread and
// never queued behind the database worker, which a hung server may hold for
// a minute. Everything else goes to the database worker, and so does a
// waiting capture whose file the uploader took away meanwhile (it reads the
// stored row then).

#include "picture_requests.h"

#include <QStringList>

class OrderedWorker;
class QObject;

class PictureRoute
{
public:
    // The answer of a request read from the station's disk, in the GUI
    // thread, with its buffer filled (the database worker answers its own).
    using Answered = std::function<void(database::TargetName target, bool result)>;

    PictureRoute(OrderedWorker &disk, QObject *receiver, PictureRequests::Send database, Answered answered);

    // The item and the buffer are the request's own until it is answered.
    void send(PictureRequests::Kind kind, DataPreviewItem *item, QImage *buffer, database::TargetName target);

    // The files the entry's picture (or a series root's collage) is read
    // from, when each is a capture waiting on the station's disk; empty
    // otherwise.
    static QStringList files_on_station_disk(const DataPreviewItem &item, PictureRequests::Kind kind);
    // Reads them, in any thread; false when one is gone or does not read
    // whole.
    static bool read(const QStringList &files, PictureRequests::Kind kind, QImage *picture);

private:
    OrderedWorker &disk;
    QObject *receiver;
    PictureRequests::Send database;
    Answered answered;
};
