/*
 * Encodes a capture in memory, hands it to the database worker by signal and turns the worker's
 * answer into one outcome signal. Both store methods fill an in_flight record and pass it to
 * send(), which parks it in waiting under the capture's id. on_capture_stored() takes the record
 * out again and either reports it stored, sends it once more or lets give_up() report the failure.
 */
#include "direct_store.h"

#include "capture_keeper.h"
#include "data_preview_item.h"
#include "picture_encoding.h"

#include <QCoreApplication>

namespace {

// One try, and one more when the answer was lost: the second finds the
// first's row if it was committed.
constexpr int most_tries = 2;

} // namespace

void DirectStore::store_picture(const capture_row &row, const shared_picture &picture, int compression_level,
                                const QString &disk_fault, quint64 request)
{
    in_flight capture;
    capture.request = request;
    capture.row = row;
    capture.row.file_path.clear(); // nothing of it on the station's disk
    capture.disk_fault = disk_fault;
    capture.picture = picture;
    const QImage icon = capture_keeper::icon_of(*picture);
    capture.icon = capture_keeper::encoded_icon(icon);
    capture.icon_picture = std::make_shared<const QImage>(icon);
    capture.data = picture_encoding::encode(*picture, row.format, compression_level);
    // Checked before send(), so a capture that cannot be encoded never enters waiting and no
    // request goes out for it.
    if (capture.data.isEmpty() || capture.icon.isEmpty()) {
        emit not_stored(capture.row,
                        QCoreApplication::translate("capture_keeper", "изображение не удалось закодировать"));
        return;
    }
    send(std::move(capture));
}

// data and picture stay unset here: the request carries an empty byte array, and stored later
// carries a null picture.
void DirectStore::store_recording(const capture_row &row, const QImage &icon, const QString &disk_fault,
                                  quint64 request)
{
    in_flight capture;
    capture.request = request;
    capture.row = row;
    capture.disk_fault = disk_fault;
    capture.icon = capture_keeper::encoded_icon(icon);
    capture.icon_picture = std::make_shared<const QImage>(icon);
    send(std::move(capture));
}

void DirectStore::send(in_flight capture)
{
    ++capture.tries;
    // Copied out before the record is moved into waiting; the byte arrays are implicitly shared,
    // so no picture bytes are duplicated. The insert precedes the emit because a directly
    // connected receiver could answer before the emit returns.
    const capture_row row = capture.row;
    const QByteArray data = capture.data;
    const QByteArray icon = capture.icon;
    const quint64 request = capture.request;
    waiting.insert(row.capture_id, std::move(capture));
    emit storing_capture(row, data, icon, request);
}

void DirectStore::on_capture_stored(QString capture_id, capture_store_result result, int id, int src,
                                    QString reason, quint64 request)
{
    const auto found = waiting.find(capture_id);
    if (found == waiting.end() || found->request != request)
        return; // another request's: the outbox's uploader's, or an earlier run's
    // Moved out before the erase, which invalidates the iterator; send() puts the record back if
    // it is tried again.
    in_flight capture = std::move(found.value());
    waiting.erase(found);
    switch (result) {
    case capture_store_result::stored:
        emit stored(capture.row, capture.icon_picture, capture.picture, id, src);
        return;
    case capture_store_result::retry:
        // The first send leaves tries at 1, and 1 < 2 sends again; a second retry finds 2 and
        // falls through to give_up().
        if (capture.tries < most_tries) {
            send(std::move(capture));
            return;
        }
        break;
    case capture_store_result::unreached:
    case capture_store_result::refused:
    case capture_store_result::withdrawn: // the close's: it tells the doctor itself
        break;
    }
    give_up(capture, reason);
}

void DirectStore::give_up(const in_flight &capture, const QString &server_reason)
{
    const QString server = server_reason.isEmpty()
                               ? QCoreApplication::translate("DirectStore", "сервер базы данных не ответил")
                               : QCoreApplication::translate("DirectStore", "сервер базы данных: ") + server_reason;
    emit not_stored(capture.row, capture.disk_fault + QStringLiteral("; ") + server);
}
