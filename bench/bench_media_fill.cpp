// Filling the gallery with the most it takes (2000 pictures, 500 videos),
// with a view and both proxies attached, against selecting the same icon
// columns with one binary libpq statement each and decoding the icons.

#include "bench_database.h"
#include "flat_gallery_view.h"
#include "hierarchical_list_item_delegate.h"
#include "hierarchical_list_sort_filter_proxy_model.h"
#include "non_hierarchical_proxy_model.h"

#include <QApplication>
#include <QBuffer>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>

namespace {

// Gives an icon as the hex text that decode(..., 'hex') takes in the INSERT statements. The number
// varies hue and circle: 370 gives hue 10 and a circle starting at x = 40.
QString icon_hex(int n)
{
    QImage icon(150, 112, QImage::Format_RGB32);
    icon.fill(QColor::fromHsv(n % 360, 160, 200));
    {
        // The inner block ends the painter before the icon is saved.
        QPainter painter(&icon);
        painter.drawEllipse(20 + n % 50, 10, 60, 60);
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    icon.save(&buffer, "JPEG", 100);
    return QString::fromLatin1(data.toHex());
}

// Asks for binary results (the last argument, 1), so the icon bytes go to the decoder without
// unescaping. Returns how many icons decoded; a failed query has no rows and gives 0.
int decode_icons(PGconn *conn, const char *sql, int icon_column)
{
    PGresult *res = PQexecParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 1);
    int decoded = 0;
    for (int r = 0; r < PQntuples(res); ++r) {
        QImage icon;
        decoded += icon.loadFromData(reinterpret_cast<const uchar *>(PQgetvalue(res, r, icon_column)),
                                     PQgetlength(res, r, icon_column));
    }
    PQclear(res);
    return decoded;
}

} // namespace

int main(int argc, char **argv)
{
    bench::use_offscreen_platform();
    QApplication app(argc, argv);
    bench::worker w;
    if (!bench::start_worker(w, "bench_media_fill"))
        return 1;

    // 2000 pictures, every fourth group of four a series, and 500 videos,
    // each with its own icon.
    const int pictures = bench::sized(2000, 20);
    const int videos = bench::sized(500, 5);
    w.sql("DELETE FROM pictures");
    w.sql("DELETE FROM video_previews");
    // One transaction spares a commit for each row, and now() stands still within it, so the
    // pictures lie exactly one minute apart, number 1 the newest.
    w.sql("BEGIN");
    for (int n = 1; n <= pictures; ++n) {
        // Integer division makes the groups: pictures 1 to 4 get series 1, 5 to 16 get NULL, 17 to
        // 20 get series 5.
        const QString serie = (n - 1) / 4 % 4 == 0 ? QString::number((n - 1) / 4 + 1) : QStringLiteral("NULL");
        const QByteArray statement =
            QStringLiteral("INSERT INTO pictures (id, src, id_serie, date_time, name, p_1, parts_count, icon) VALUES "
                           "(%1, 1, %2, now() - interval '%1 minutes', 'picture %1', '\\x00', 1, decode('%3', 'hex'))")
                .arg(n)
                .arg(serie, icon_hex(n))
                .toUtf8();
        w.sql(statement.constData());
    }
    for (int n = 1; n <= videos; ++n) {
        // The icons are shifted by seven, so video 1 carries the icon of picture 8.
        const QByteArray statement =
            QStringLiteral("INSERT INTO video_previews (id, name, date_time, icon, filepath) VALUES "
                           "(%1, 'video %1', now(), decode('%2', 'hex'), '/videos/%1.mp4')")
                .arg(n)
                .arg(icon_hex(n + 7))
                .toUtf8();
        w.sql(statement.constData());
    }
    w.sql("COMMIT");

    FlatGalleryView gallery(QSize(1200, 800));
    QStandardItemModel &model = gallery.model;
    HierarchicalListSortFilterProxyModel &proxy = gallery.proxy;

    int rows = 0;
    const bench::comparison fill = bench::compare(
        [&] {
            // run() returns only when the fill has ended in the worker's thread; the events
            // processed after it let the view catch up inside the measured time.
            w.run([&model](database *db) { db->fill_recent_media_data(&model, 2000, 500); });
            QCoreApplication::processEvents();
            rows = proxy.rowCount();
        },
        [&] {
            // The last argument is the icon's column counted from zero: 7 here, 4 in the videos'
            // statement.
            decode_icons(w.baseline,
                         "SELECT id, src, id_serie, date_time, name, id_act, src_act, icon FROM pictures "
                         "ORDER BY src DESC, id DESC, id_serie LIMIT 2000",
                         7);
            decode_icons(w.baseline, "SELECT id, name, date_time, filepath, icon FROM video_previews ORDER BY id DESC LIMIT 500", 4);
        },
        9, 1, [&model] { model.clear(); }, {});
    // The row count is that of the last run, since each run overwrites it.
    std::fprintf(stderr, "media fill: %d rows shown; ours %.3f s, baseline %.3f s\n", rows, fill.ours, fill.baseline);
    model.clear();
    bench::print_ratio("media_fill", fill.ratio());
    return 0;
}
