#pragma once

#include "database.h"

#include <QImage>
#include <map>
#include <QPointer>
#include <functional>
#include <memory>

class DataPreviewItem;

// The window's picture requests to the data layer, one line per target (the
// photo page, the comparison panes, the two save roads).
//
// What goes to the worker's thread is a request's own: a detached copy of
// the item (a series root with copies of the pictures its collage needs)
// and a buffer of its own. The items on screen may be cleared, refilled or
// deleted meanwhile; the worker never sees them. Each target has at most
// one request out; asking again meanwhile replaces what waits, and when the
// answer comes the stale picture is dropped and the latest wish is sent. An
// answer nobody waits for changes nothing. Whoever asks for a target takes
// its answers: the worker's answers are delivered to the taker of their
// target, none other.
class PictureRequests
{
public:
    enum Kind { single_picture, serie_collage };
    using Send = std::function<void(Kind, DataPreviewItem *, QImage *, database::TargetName)>;
    // The answer to the latest wish: whether the read succeeded and gave a
    // picture, the picture (the "no image" picture when it did not) and the
    // item asked for, if it still exists.
    using Answer = std::function<void(bool result, const QImage &picture, DataPreviewItem *item)>;

    explicit PictureRequests(Send send);
    ~PictureRequests();
    PictureRequests(const PictureRequests &) = delete;
    PictureRequests &operator=(const PictureRequests &) = delete;

    // Asks for the item's picture (or its series collage).
    void ask(database::TargetName target, DataPreviewItem *item, Kind kind = single_picture);
    // The worker's answer. True when it answers the latest wish for that
    // target: then picture() holds it (the "no image" picture when the read
    // failed or gave nothing) and item() the item it was asked for, if that
    // still exists. False when the answer is stale or unasked for.
    bool answer(database::TargetName target, bool result);
    // The answers of a target go to the taker from here on.
    void take_answers(database::TargetName target, Answer taker);
    // The worker's answer, given to the taker of its target when it answers
    // the latest wish.
    void deliver(database::TargetName target, bool result);

    bool in_flight(database::TargetName target) const;
    // Forgets what waits (the current request is still answered, then dropped).
    void drop_waiting(database::TargetName target);
    // Every request out or waiting is dropped: its answer will change nothing.
    void drop_all();

    QImage *picture(database::TargetName target) { return &lines[target].shown; }
    DataPreviewItem *item(database::TargetName target) const;

private:
    struct Slot
    {
        // Owned by the request while the worker has it.
        std::unique_ptr<DataPreviewItem> copy;
        std::unique_ptr<QImage> buffer;
        QPointer<DataPreviewItem> asked_for;
        Kind kind = single_picture;
        bool stale = false;
        // The next wish, sent when the current answer is in.
        QPointer<DataPreviewItem> waiting;
        Kind waiting_kind = single_picture;
        bool has_waiting = false;
        // The last picture answered, and its item.
        QImage shown;
        QPointer<DataPreviewItem> shown_item;
        // The worker answered success with no picture.
        bool empty_answer = false;
    };

    void send(database::TargetName target, Slot &slot, DataPreviewItem *item, Kind kind);
    static DataPreviewItem *detached_copy(const DataPreviewItem &item, Kind kind);

    Send sender;
    std::map<int, Answer> takers;
    std::map<int, Slot> lines;
};
