/*
 * Keeps at most one request per target with the worker and folds everything asked for in the
 * meantime into one follow-up. A request goes from ask through send to the sender callback; the
 * reply enters at deliver, where answer decides whether it still counts before the registered
 * taker gets the picture. A non-null copy in the target's Slot is what marks the worker as busy,
 * so copy and buffer must stay in place until the answer arrives.
 */
#include "picture_requests.h"

#include "data_preview_item.h"
#include "serie_collage.h"
#include "thumbnails.h"

PictureRequests::PictureRequests(Send send) : sender(std::move(send)) {}

PictureRequests::~PictureRequests() = default;

DataPreviewItem *PictureRequests::detached_copy(const DataPreviewItem &item, Kind kind)
{
    auto *copy = new DataPreviewItem(item);
    if (kind == serie_collage) {
        // Copies serie_collage_pictures children at most, fewer when the series is shorter. A
        // child of another type is skipped, not replaced by a later one.
        for (int k = 0; k < qMin(serie_collage_pictures, item.rowCount()); ++k) {
            if (auto *child = dynamic_cast<DataPreviewItem *>(item.child(k)))
                copy->appendRow(new DataPreviewItem(*child));
        }
    }
    return copy;
}

void PictureRequests::send(database::TargetName target, Slot &line, DataPreviewItem *item, Kind kind)
{
    // The line must be idle here: resetting a copy that the worker still holds would delete it
    // under the worker's hands.
    line.copy.reset(detached_copy(*item, kind));
    line.buffer = std::make_unique<QImage>();
    line.asked_for = item;
    line.kind = kind;
    line.stale = false;
    sender(kind, line.copy.get(), line.buffer.get(), target);
}

void PictureRequests::ask(database::TargetName target, DataPreviewItem *item, Kind kind)
{
    if (!item)
        return;
    Slot &line = lines[target];
    if (line.copy) {
        // The worker still has the earlier request; only the latest wish
        // is worth a picture.
        line.waiting = item;
        line.waiting_kind = kind;
        line.has_waiting = true;
        line.stale = true;
        return;
    }
    send(target, line, item, kind);
}

bool PictureRequests::answer(database::TargetName target, bool result)
{
    auto found = lines.find(target);
    if (found == lines.end() || !found->second.copy)
        return false; // nobody here asked
    Slot &line = found->second;
    // Moving both out marks the line idle, so the send below can fill it again while the old copy
    // and buffer live until this method returns.
    std::unique_ptr<DataPreviewItem> copy = std::move(line.copy);
    std::unique_ptr<QImage> buffer = std::move(line.buffer);
    if (line.stale) {
        line.stale = false;
        if (line.has_waiting) {
            line.has_waiting = false;
            if (line.waiting)
                send(target, line, line.waiting, line.waiting_kind);
        }
        return false;
    }
    // What the worker learnt of the picture belongs to the item on screen.
    if (line.asked_for && line.kind == single_picture)
        line.asked_for->stored_size = copy->stored_size;
    line.shown = *buffer;
    // Noted before the "no image" picture is loaded, because after that shown is no longer null
    // and deliver could not tell an empty read from a real one.
    line.empty_answer = line.shown.isNull();
    if (!result || line.shown.isNull())
        line.shown.load(QString::fromLatin1(no_image_resource));
    line.shown_item = line.asked_for;
    return true;
}

void PictureRequests::take_answers(database::TargetName target, Answer taker)
{
    takers[target] = std::move(taker);
}

void PictureRequests::deliver(database::TargetName target, bool result)
{
    if (!answer(target, result))
        return;
    // A read that gave no picture answered nothing: what the taker gets is
    // the "no image" picture, never to pass for the one asked for.
    const bool read = result && !lines[target].empty_answer;
    const auto taker = takers.find(target);
    if (taker == takers.end() || !taker->second)
        return;
    // A copy: the taker may ask again, which changes the line.
    const Slot &line = lines[target];
    const QImage picture = line.shown;
    taker->second(read, picture, line.shown_item.data());
}

bool PictureRequests::in_flight(database::TargetName target) const
{
    const auto found = lines.find(target);
    return found != lines.end() && found->second.copy != nullptr;
}

void PictureRequests::drop_waiting(database::TargetName target)
{
    auto found = lines.find(target);
    if (found == lines.end())
        return;
    found->second.has_waiting = false;
    // The worker cannot be called back, so a request still out is only marked; answer then
    // discards its result and, with has_waiting cleared, sends nothing after it.
    if (found->second.copy)
        found->second.stale = true;
}

void PictureRequests::drop_all()
{
    for (auto &entry : lines)
        drop_waiting(database::TargetName(entry.first));
}

DataPreviewItem *PictureRequests::item(database::TargetName target) const
{
    const auto found = lines.find(target);
    return found == lines.end() ? nullptr : found->second.shown_item.data();
}
