// Storing a 5 MP picture as a capture of the station's outbox (encoding it
// and its icon as the outbox keeps them, then the worker's store: parts and
// statements) and reading it back, against encoding the same picture the
// same way and moving its bytes with one binary libpq statement.

#include "bench_database.h"
#include "capture_keeper.h"
#include "outbox.h"
#include "picture_encoding.h"

#include <QApplication>
#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>

#include <atomic>

namespace {

// Something like a photograph: smooth shading with fine grain.
QImage test_picture()
{
    QImage image(bench::sized(2592, 64), bench::sized(1944, 48), QImage::Format_RGB32);
    // The fixed seed gives the same grain in each run of the program, so the encoders get the same
    // work.
    QRandomGenerator random(42);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(random.bounded(24));
            // The clamp is only a guard: at the right edge of the full size red reaches at most
            // 120 + 99 + 23 = 242.
            const int r = qBound(0, 120 + (x * 100) / image.width() + grain, 255);
            const int g = qBound(0, 60 + (y * 120) / image.height() + grain, 255);
            const int b = qBound(0, 90 + ((x + y) % 256) / 4 + grain, 255);
            line[x] = qRgb(r, g, b);
        }
    }
    return image;
}

// Encodes into memory, so no disk time enters the baseline.
QByteArray encode(const QImage &image, const char *format, int quality, int compression)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setCompression(compression);
    writer.write(image);
    return data;
}

// Sends the bytes as a binary parameter (format 1), without escaping. The explicit length is
// needed because encoded pictures contain zero bytes, which would end a text value.
bool insert_bytes(PGconn *conn, const QByteArray &bytes)
{
    const char *values[1] = {bytes.constData()};
    const int lengths[1] = {bytes.size()};
    const int formats[1] = {1};
    PGresult *res = PQexecParams(conn, "INSERT INTO bench_blobs (data) VALUES ($1)", 1, nullptr, values, lengths, formats, 1);
    const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    PQclear(res);
    return ok;
}

// Gives a null image when the query fails or finds no row; its size differs from the picture's, so
// the caller's size check reports it.
QImage select_and_decode(PGconn *conn)
{
    PGresult *res = PQexecParams(conn, "SELECT data FROM bench_blobs LIMIT 1", 0, nullptr, nullptr, nullptr, nullptr, 1);
    QImage image;
    if (PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1)
        image.loadFromData(reinterpret_cast<const uchar *>(PQgetvalue(res, 0, 0)), PQgetlength(res, 0, 0));
    PQclear(res);
    return image;
}

// Encodes the picture and its icon as the outbox keeps them and stores the
// capture through the worker.
void store_capture(bench::worker &w, const QImage &picture)
{
    // Both encodings run in the calling thread and only the store goes to the worker. The lambda
    // may hold references to these locals because run() returns after the worker is done with
    // them.
    const capture_row row = Outbox::new_row(QStringLiteral("bench"), QDateTime::currentDateTime(), media_picture);
    const QByteArray data = picture_encoding::encode(picture, row.format, current_compression_level);
    const QByteArray icon = capture_keeper::encoded_icon(capture_keeper::icon_of(picture));
    w.run([&row, &data, &icon](database *db) { db->store_capture(row, data, icon); });
}

} // namespace

int main(int argc, char **argv)
{
    bench::use_offscreen_platform();
    QApplication app(argc, argv);
    bench::worker w;
    // The order matters: the table is created over the baseline connection, which exists only once
    // the worker has started.
    if (!bench::start_worker(w, "bench_picture_store") || !w.sql("CREATE TABLE IF NOT EXISTS bench_blobs (data bytea NOT NULL)"))
        return 1;
    // Answered in the worker's thread: the key of the last stored capture,
    // and whether any store failed.
    std::atomic<int> stored_id{-1};
    std::atomic<int> stored_src{-1};
    std::atomic<bool> store_failed{false};
    // Connected without a receiver object, the lambda runs in whichever thread emits the signal,
    // hence the atomics.
    QObject::connect(w.db, &database::capture_stored,
                     [&](const QString &, capture_store_result result, int id, int src, const QString &reason) {
                         // A failure leaves the previous key in place and is remembered until the
                         // end of main, so the remaining rounds still run.
                         if (result != capture_store_result::stored) {
                             store_failed = true;
                             std::fprintf(stderr, "a store failed: %s\n", qPrintable(reason));
                         }
                         stored_id = id;
                         stored_src = src;
                     });

    const QImage picture = test_picture();
    // Runs untimed before each side of the store comparison, so no round meets rows left by an
    // earlier one.
    const auto clear_tables = [&w] { w.sql("DELETE FROM pictures"); w.sql("TRUNCATE bench_blobs"); };

    // Pairs the application's format setting with the writer arguments that the baseline uses for
    // the same format.
    struct variant
    {
        const char *name;
        int image_format; // 0 JPEG, 1 PNG
        const char *format;
        int quality;
        int compression;
    };
    const variant variants[] = {{"jpeg", 0, "JPEG", 100, 100}, {"png", 1, "PNG", 100, 0}};
    // Only the slower format counts in the result: ratios of 1.2 for JPEG and 1.5 for PNG would
    // print 1.5.
    double worst_store = 0;
    double worst_read = 0;
    for (const variant &v : variants) {
        // Set before the first store of the variant, since store_capture() reads the compression
        // level at each call.
        current_image_format = v.image_format;
        current_compression_level = 0;
        const bench::comparison store = bench::compare(
            [&] { store_capture(w, picture); },
            [&] {
                const QByteArray bytes = encode(picture, v.format, v.quality, v.compression);
                insert_bytes(w.baseline, bytes);
            },
            11, 1, clear_tables, clear_tables);
        std::fprintf(stderr, "store %s: ours %.3f s, baseline %.3f s\n", v.name, store.ours, store.baseline);
        worst_store = std::max(worst_store, store.ratio());

        // One stored copy of each for reading.
        clear_tables();
        store_capture(w, picture);
        // The rows of the timed stores are deleted by now, so the key comes from the single store
        // made just above.
        DataPreviewItem key(QStringLiteral("key"), QDateTime(), media_picture, false);
        key.id = stored_id;
        key.src = stored_src;
        key.stored_in_db = true;
        insert_bytes(w.baseline, encode(picture, v.format, v.quality, v.compression));
        const bench::comparison read = bench::compare(
            [&] {
                // A fresh image in each round, so a failed read cannot pass with the picture of
                // the round before.
                QImage back;
                w.run([&key, &back](database *db) { db->get_img(&key, &back); });
                // Compares sizes only, as JPEG does not give back exact pixels. A mismatch is
                // printed but does not stop the run.
                if (back.size() != picture.size())
                    std::fprintf(stderr, "read back a wrong picture\n");
            },
            [&] {
                const QImage back = select_and_decode(w.baseline);
                if (back.size() != picture.size())
                    std::fprintf(stderr, "baseline read a wrong picture\n");
            },
            15, 2);
        std::fprintf(stderr, "read %s (%d bytes): ours %.3f s, baseline %.3f s\n", v.name, key.stored_size, read.ours,
                     read.baseline);
        worst_read = std::max(worst_read, read.ratio());
    }
    clear_tables();
    // After a failed store the figures mean nothing, so the program ends with 1 and prints no
    // ratio.
    if (store_failed)
        return 1;
    bench::print_ratio("picture_store", worst_store);
    bench::print_ratio("picture_read", worst_read);
    return 0;
}
