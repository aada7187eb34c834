#pragma once

#include "database.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class DataPreviewItem;

// The picture buffer of a dialog that shows media items: filled from the
// item's file, or by the data layer for a picture stored in the database.
// Between a request and its answer the buffer belongs to the worker's thread,
// so nothing here reads or writes it then; an item opened meanwhile waits
// for the answer and is opened after it (only the latest one). The worker
// gets a copy of the item, never the item itself: the gallery may delete
// or refill its items while the worker reads.
class PictureFetch
{
public:
    using Request = std::function<void(DataPreviewItem *, QImage *, database::TargetName)>;

    PictureFetch(database::TargetName target, Request request);
    ~PictureFetch();
    PictureFetch(const PictureFetch &) = delete;
    PictureFetch &operator=(const PictureFetch &) = delete;

    // True when the buffer holds the item's picture now; false while the
    // data layer fetches it or an earlier fetch is still under way.
    bool open(DataPreviewItem *item);
    // True when the answer was this buffer's and the buffer now holds the
    // picture to show: the "no image" picture when the read failed or gave
    // nothing. Another requester's answer, or one nobody here waits for,
    // changes nothing.
    bool answer(bool result, database::TargetName target);

    QImage *picture() { return &buffer; }
    // The name of the item whose picture the buffer holds or awaits; it
    // stays when the gallery drops the item.
    QString name() const { return current_name; }
    bool waiting() const { return in_flight; }

private:
    void load_file(DataPreviewItem *item);

    const database::TargetName own_target;
    const Request request;
    QImage buffer;
    // The worker's copy of the item while it fetches, and the item itself
    // (null once the gallery dropped it).
    std::unique_ptr<DataPreviewItem> lent_copy;
    QPointer<DataPreviewItem> fetched_item;
    QString current_name;
    // The item opened during a fetch; null once the gallery dropped it.
    QPointer<DataPreviewItem> wanted;
    bool wanted_set = false;
    bool in_flight = false;
};
