#pragma once

#include "database.h"

#include <QImage>
#include <functional>

class DataPreviewItem;

// The picture buffer of a dialog that shows media items: filled from the
// item's file, or by the data layer for a picture stored in the database.
// Between a request and its answer the buffer belongs to the worker's thread,
// so nothing here reads or writes it then; an item opened meanwhile waits
// for the answer and is opened after it (only the latest one).
class PictureFetch
{
public:
    using Request = std::function<void(DataPreviewItem *, QImage *, database::TargetName)>;

    PictureFetch(database::TargetName target, Request request);

    // True when the buffer holds the item's picture now; false while the
    // data layer fetches it or an earlier fetch is still under way.
    bool open(DataPreviewItem *item);
    // True when the answer was this buffer's and the buffer now holds the
    // picture to show: the "no image" picture when the read failed or gave
    // nothing. Another requester's answer, or one nobody here waits for,
    // changes nothing.
    bool answer(bool result, database::TargetName target);

    QImage *picture() { return &buffer; }
    DataPreviewItem *item() const { return current; }
    bool waiting() const { return in_flight; }

private:
    void load_file(DataPreviewItem *item);

    const database::TargetName own_target;
    const Request request;
    QImage buffer;
    DataPreviewItem *current = nullptr;
    DataPreviewItem *wanted = nullptr;
    bool wanted_set = false;
    bool in_flight = false;
};
