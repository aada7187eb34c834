#pragma once

#include "database.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class DataPreviewItem;

// A gallery item lent to the database worker: the worker gets a copy, never
// the item itself, since the gallery may delete or refill its items while
// the worker reads on its own thread. The copy lives as long as this object,
// so whoever holds it keeps it until the worker is known to be done.
class LentItem
{
public:
    explicit LentItem(DataPreviewItem *item);
    ~LentItem();
    LentItem(const LentItem &) = delete;
    LentItem &operator=(const LentItem &) = delete;

    // What the worker is handed.
    DataPreviewItem *copy() const { return lent_copy.get(); }
    // The gallery's item; null once the gallery dropped it.
    DataPreviewItem *item() const { return original; }
    // Once the worker answered: what it learnt of the stored picture reaches
    // the gallery's item, if the gallery still has it.
    void give_back();

private:
    std::unique_ptr<DataPreviewItem> lent_copy;
    QPointer<DataPreviewItem> original;
};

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
    // False while the buffer holds the "no image" picture in place of the
    // item's: a picture that could not be read is no picture to build on.
    bool holds_picture() const { return holds_item_picture; }

private:
    void load_file(DataPreviewItem *item);

    const database::TargetName own_target;
    const Request request;
    QImage buffer;
    // The item lent to the worker while it fetches.
    std::unique_ptr<LentItem> lent;
    QString current_name;
    // The item opened during a fetch; null once the gallery dropped it.
    QPointer<DataPreviewItem> wanted;
    bool wanted_set = false;
    bool in_flight = false;
    bool holds_item_picture = false;
};
