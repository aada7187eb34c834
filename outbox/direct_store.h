#pragma once

// A capture the station's disk cannot keep (a full disk, an outbox folder
// that cannot be written, a journal that cannot open) goes straight to the
// database: the same idempotent store under the capture's own id. Nothing of
// it waits on the disk, so nothing is tried later: the answer says at once
// whether the capture is stored. A try whose answer was lost is tried once
// more, which finds a row it committed. Lives in the outbox's thread.

#include "capture_row.h"
#include "outbox_core.h"

#include <QHash>
#include <QObject>

class DirectStore : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // disk_fault: why the station's disk did not keep it, said with the
    // server's answer when the database does not take it either. request:
    // the store's number (capture_withdrawals::new_request), by which the
    // close withdraws it; every try of it goes under that number.
    void store_picture(const capture_row &row, const shared_picture &picture, int compression_level,
                       const QString &disk_fault, quint64 request);
    // The recording's file is row.file_path; its row gets the icon.
    void store_recording(const capture_row &row, const QImage &icon, const QString &disk_fault, quint64 request);

signals:
    // Request to the database worker.
    void storing_capture(capture_row row, QByteArray data, QByteArray icon, quint64 request);
    // Outcomes.
    void stored(capture_row row, shared_picture icon, shared_picture picture, int id, int src);
    void not_stored(capture_row row, QString fault);

public slots:
    void on_capture_stored(QString capture_id, capture_store_result result, int id, int src, QString reason,
                           quint64 request);

private:
    struct in_flight
    {
        capture_row row;
        QByteArray data;
        QByteArray icon;
        shared_picture icon_picture;
        shared_picture picture;
        QString disk_fault;
        quint64 request = 0;
        int tries = 0;
    };
    void send(in_flight capture);
    void give_up(const in_flight &capture, const QString &server_reason);

    QHash<QString, in_flight> waiting;
};
