// Filling the media models (gallery and a patient's pictures), deleting
// their ticked rows, the pictures of a study report and the collage of a
// series. Items are built in the worker's thread; the rows of a model are
// inserted and removed only in the model's own thread.

#include "database.h"

#include "bounded_picture_reader.h"
#include "globals.h"
#include "parallel_for.h"
#include "pg_binary.h"
#include "serie_collage.h"
#include "stored_picture.h"
#include "thread_call.h"
#include "thumbnails.h"

#include <QHash>
#include <QIcon>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>

namespace {

const int max_picture_previews = 2000;
const int max_video_previews = 500;
// A report picture's box: the report draws up to four of them.
const QSize report_picture_size(640, 480);

const QString pictures_failed = QStringLiteral("Не удалось извлечь данные об изображениях: ");

const char *const admin_pictures_sql =
    "SELECT id, src, id_serie, date_time, name, id_act, src_act, icon, capture_id::text FROM pictures "
    "ORDER BY src DESC, id DESC, id_serie LIMIT $1";
// (id, src) is the key of the table, so the rows are distinct as they are.
const char *const user_pictures_sql =
    "SELECT id, src, id_serie, date_time, name, id_act, src_act, icon, capture_id::text FROM pictures "
    "WHERE pictures.src = 0 OR (pictures.id_doctor, pictures.src_doctor) IN "
    "(SELECT id, src FROM doctors WHERE (doctors.id = $1 AND doctors.src = $2) "
    "OR (doctors.id_master = $1 AND doctors.src_master = $2)) "
    "ORDER BY src DESC, id DESC, id_serie LIMIT $3";
const char *const act_pictures_sql =
    "SELECT id, src, id_serie, date_time, name, id_act, src_act, icon, capture_id::text FROM pictures "
    "WHERE id_act = $1 AND src_act = $2";
const char *const admin_videos_sql =
    "SELECT id, name, date_time, filepath, icon, capture_id::text FROM video_previews ORDER BY id DESC LIMIT $1";
const char *const user_videos_sql =
    "SELECT id, name, date_time, filepath, icon, capture_id::text FROM video_previews "
    "WHERE (video_previews.id_doctor, video_previews.src_doctor) IN "
    "(SELECT id, src FROM doctors WHERE (doctors.id = $1 AND doctors.src = $2) "
    "OR (doctors.id_master = $1 AND doctors.src_master = $2)) "
    "ORDER BY id DESC LIMIT $3";

QVector<pg_binary::param> bound(const QVector<QVariant> &values)
{
    QVector<pg_binary::param> params;
    params.reserve(values.size());
    for (const QVariant &value : values)
        params << (value.type() == QVariant::String ? pg_binary::text(value.toString())
                                                    : pg_binary::integer(value.toLongLong()));
    return params;
}

int int_or_minus_one(const pg_binary::result &rows, int row, int column)
{
    return rows.is_null(row, column) ? -1 : int(rows.integer(row, column));
}

// "…video_13.12.2026_10.05.09.mp4" names the moment the recording began.
QDateTime date_from_video_name(const QString &name)
{
    const int at = name.lastIndexOf(QLatin1String("video_"));
    if (at < 0)
        return QDateTime();
    QString stamp = name.mid(at + 6);
    stamp.chop(4);
    return QDateTime::fromString(stamp, QStringLiteral("dd.MM.yyyy_HH.mm.ss"));
}

// A row's icon, taken in as any stored picture is: whole and within the
// icons' bound. One that is not is left null (the list shows the "no image"
// icon) and its reason kept for the word about the row.
struct decoded_icon
{
    QImage picture;
    QString fault;
};

decoded_icon decode_row_icon(const QByteArray &bytes)
{
    decoded_icon icon;
    stored_picture::decode_icon(bytes, &icon.picture, &icon.fault);
    return icon;
}

// Which row's icon was not taken in, and why: in the log, and on the entry
// itself, where the doctor sees the "no image" icon.
void say_icon_refused(QStandardItem *item, const QString &table, int id, int src, const QString &why)
{
    const QString text = src == -1
                             ? QStringLiteral("Значок записи «%1» (%2, номер %3) не показан: %4.")
                                   .arg(item->text(), table)
                                   .arg(id)
                                   .arg(why)
                             : QStringLiteral("Значок записи «%1» (%2, номер %3, узел %4) не показан: %5.")
                                   .arg(item->text(), table)
                                   .arg(id)
                                   .arg(src)
                                   .arg(why);
    qWarning("%s", qUtf8Printable(text));
    item->setToolTip(text);
}

void delete_items(QList<DataPreviewItem *> &items)
{
    qDeleteAll(items);
    items.clear();
}

} // namespace

bool database::build_media_items(QList<DataPreviewItem *> &top_rows, const char *sql, const QVector<QVariant> &params,
                                 QSqlError &error)
{
    pg_binary::result rows = pg_binary::exec(pg_binary::native_handle(working_connection()), sql, bound(params));
    if (!rows.ok()) {
        error = rows.error();
        return false;
    }
    // A series is one station's numbering: the pair (series, src) names it.
    QHash<QPair<int, int>, DataPreviewItem *> roots;
    const int count = rows.rows();
    QVector<decoded_icon> icons(count);
    parallel_for(count, [&rows, &icons](int r) { icons[r] = decode_row_icon(rows.raw_bytes(r, 7)); });
    for (int r = 0; r < count; ++r) {
        const QImage &icon = icons.at(r).picture;
        const QString name = rows.value(r, 4).toString();
        const QDateTime date_time = rows.value(r, 3).toDateTime();
        auto *item = new DataPreviewItem(name, date_time, media_picture, false);
        item->id = int(rows.integer(r, 0));
        item->src = int(rows.integer(r, 1));
        item->serie_id = int_or_minus_one(rows, r, 2);
        item->act_id = int_or_minus_one(rows, r, 5);
        item->act_src = int_or_minus_one(rows, r, 6);
        if (!rows.is_null(r, 8))
            item->capture_id = rows.value(r, 8).toString();
        if (!icon.isNull())
            item->image = new QImage(icon);
        else
            say_icon_refused(item, QStringLiteral("снимки"), item->id, item->src, icons.at(r).fault);
        item->stored_in_db = true;

        if (item->serie_id == -1) {
            top_rows.append(item);
            continue;
        }
        const QPair<int, int> serie(item->serie_id, item->src);
        DataPreviewItem *root = roots.value(serie);
        if (!root) {
            root = new DataPreviewItem(QStringLiteral("serie_") + name, date_time, media_serie, false);
            root->id = item->id;
            root->src = item->src;
            root->serie_id = item->serie_id;
            root->act_id = item->act_id;
            root->act_src = item->act_src;
            root->stored_in_db = true;
            top_rows.append(root);
            roots.insert(serie, root);
        }
        if (date_time < root->date_time) {
            root->setText(QStringLiteral("serie_") + name);
            root->date_time = date_time;
        }
        root->appendRow(item);
    }
    return true;
}

void database::rescale_media_icons(const QList<DataPreviewItem *> &top_rows)
{
    // Every row draws from its own pictures only, so the rows are independent.
    parallel_for(top_rows.size(), [&top_rows](int i) {
        DataPreviewItem *row = top_rows.at(i);
        if (row->item_type == media_serie) {
            make_serie_icon(row, 150, 150);
            for (int k = 0; k < row->rowCount(); ++k) {
                if (auto *child = dynamic_cast<DataPreviewItem *>(row->child(k)))
                    make_item_icon(child, 150, 150);
            }
        } else {
            make_item_icon(row, 150, 150);
        }
    });
}

bool database::fill_video_previews(QList<DataPreviewItem *> &top_rows, int count, QSqlError &error)
{
    const int limit = qBound(1, count, max_picture_previews);
    const doctor_info user = current_user.get();
    const bool admin = user.role == 0;
    pg_binary::result rows =
        pg_binary::exec(pg_binary::native_handle(working_connection()), admin ? admin_videos_sql : user_videos_sql,
                        admin ? bound({limit}) : bound({user.id, user.src, limit}));
    if (!rows.ok()) {
        error = rows.error();
        report_query_failure(QStringLiteral("Не удалось извлечь информацию о сохраненных видеозаписях: "), error);
        return false;
    }
    const int found = rows.rows();
    QVector<QIcon> icons(found);
    QVector<QString> faults(found);
    parallel_for(found, [&rows, &icons, &faults](int r) {
        decoded_icon icon = decode_row_icon(rows.raw_bytes(r, 4));
        faults[r] = icon.fault;
        image_to_icon(&icon.picture, &icons[r], 150, 150);
    });
    for (int r = 0; r < found; ++r) {
        const QString name = rows.value(r, 1).toString();
        const QDateTime stored = rows.value(r, 2).toDateTime();
        auto *item = new DataPreviewItem(name, rows.is_null(r, 2) ? date_from_video_name(name) : stored, media_video, false);
        item->id = int(rows.integer(r, 0));
        item->setData(icons.at(r), Qt::DecorationRole);
        if (!faults.at(r).isEmpty())
            say_icon_refused(item, QStringLiteral("видеозаписи"), item->id, -1, faults.at(r));
        item->stored_in_db = false;
        item->file_path = rows.value(r, 3).toString();
        if (!rows.is_null(r, 5))
            item->capture_id = rows.value(r, 5).toString();
        top_rows.append(item);
    }
    return true;
}

void database::hand_over_rows(QStandardItemModel *model, const QList<DataPreviewItem *> &top_rows)
{
    if (!model || top_rows.isEmpty())
        return;
    QList<QStandardItem *> rows;
    rows.reserve(top_rows.size());
    // A batch insertion makes the model its rows' model, not their
    // children's: a series' pictures go under their root once the root is a
    // row, so they are the model's items too (their changes reach it, the
    // gallery finds them among its rows).
    QVector<QList<QStandardItem *>> children(top_rows.size());
    QThread *target = model->thread();
    for (int i = 0; i < top_rows.size(); ++i) {
        DataPreviewItem *row = top_rows.at(i);
        row->moveToThread(target);
        while (row->rowCount() > 0) {
            QStandardItem *child = row->takeRow(row->rowCount() - 1).value(0);
            if (auto *picture = dynamic_cast<DataPreviewItem *>(child))
                picture->moveToThread(target);
            children[i].prepend(child);
        }
        rows << row;
    }
    // One insertion for the whole batch, so the views and proxies map it once.
    run_in_thread_of(model, [model, &rows, &children] {
        model->invisibleRootItem()->appendRows(rows);
        for (int i = 0; i < rows.size(); ++i) {
            if (!children.at(i).isEmpty())
                rows.at(i)->appendRows(children.at(i));
        }
    });
}

bool database::fill_recent_media_data(QStandardItemModel *model, int img_previews_count, int video_previews_count)
{
    if (!require_connection())
        return false;
    emit query_started();
    const int limit = qBound(1, img_previews_count, max_picture_previews);
    const doctor_info user = current_user.get();
    const bool admin = user.role == 0;

    QList<DataPreviewItem *> top_rows;
    QSqlError error;
    bool ok = build_media_items(top_rows, admin ? admin_pictures_sql : user_pictures_sql,
                                admin ? QVector<QVariant>{limit} : QVector<QVariant>{user.id, user.src, limit}, error);
    if (ok) {
        rescale_media_icons(top_rows);
        ok = fill_video_previews(top_rows, qBound(1, video_previews_count, max_video_previews), error);
    }
    if (!ok) {
        // Nothing of this fill reached the model: what it holds now (the
        // captures the gallery keeps in view while they wait in the outbox)
        // is the gallery's, and stays.
        delete_items(top_rows);
        report_query_failure(pictures_failed, error);
        emit query_finished();
        return false;
    }
    hand_over_rows(model, top_rows);
    emit recent_media_data_filled();
    send_next_serie_id();
    emit query_finished();
    return true;
}

bool database::fill_patient_media_data(QStandardItemModel *model, int patient_id, int patient_src)
{
    if (!require_connection()) {
        emit patient_media_data_filled(false);
        return false;
    }
    emit query_started();
    const doctor_info user = current_user.get();
    QSqlQuery acts(working_connection());
    bool prepared = false;
    if (user.role == 0) {
        prepared = acts.prepare(QStringLiteral("SELECT * FROM acts WHERE id_patient = :patient_id AND src_patient = :patient_src"));
    } else {
        prepared = acts.prepare(QStringLiteral(
            "SELECT * FROM acts WHERE id_patient = :patient_id AND src_patient = :patient_src AND (src = 0 OR "
            "(acts.id_doctor, acts.src_doctor) IN (SELECT id as id_doc, src as src_doc FROM doctors WHERE "
            "(doctors.id = :user_id AND doctors.src = :user_src) OR (doctors.id_master = :master_id AND "
            "doctors.src_master = :master_src)))"));
        acts.bindValue(QStringLiteral(":user_id"), user.id);
        acts.bindValue(QStringLiteral(":user_src"), user.src);
        acts.bindValue(QStringLiteral(":master_id"), user.id);
        acts.bindValue(QStringLiteral(":master_src"), user.src);
    }
    acts.bindValue(QStringLiteral(":patient_id"), patient_id);
    acts.bindValue(QStringLiteral(":patient_src"), patient_src);

    QList<DataPreviewItem *> top_rows;
    QSqlError error;
    bool ok = exec_prepared(acts, prepared);
    if (!ok) {
        error = acts.lastError();
    } else {
        // Series are grouped per study.
        while (ok && acts.next())
            ok = build_media_items(top_rows, act_pictures_sql, {acts.value(0).toInt(), acts.value(1).toInt()}, error);
    }
    rescale_media_icons(top_rows);
    hand_over_rows(model, top_rows);
    if (!ok)
        report_query_failure(pictures_failed, error);
    emit patient_media_data_filled(ok);
    emit query_finished();
    return ok;
}

void database::get_act_report_imgs(QVector<DataPreviewItem *> *selected_imgs)
{
    emit query_started();
    auto *pictures = new QVector<QImage>;
    if (selected_imgs) {
        for (DataPreviewItem *item : qAsConst(*selected_imgs)) {
            if (pictures->size() >= 4)
                break;
            if (!item)
                continue;
            QImage picture;
            bool read = false;
            if (item->stored_in_db)
                read = get_img(item, &picture);
            else // an imported file: header first, decoded at the report's size
                read = !(picture = read_outside_picture_fitted(item->file_path, report_picture_size)).isNull();
            if (!read || picture.isNull())
                picture.load(QString::fromLatin1(no_image_resource));
            pictures->append(picture.scaled(report_picture_size, Qt::KeepAspectRatio, Qt::FastTransformation));
        }
        // The list stays the study window's: it reads it until this answer
        // arrives (the pictures in it are lent), and empties it then.
    }
    emit act_report_imgs_got(pictures);
    emit query_finished();
}

bool database::get_combined_serie_img(DataPreviewItem *root_serie_info, QImage *combined_img, database::TargetName target)
{
    emit query_started();
    QList<QImage> pictures;
    const int count = root_serie_info ? qMin(serie_collage_pictures, root_serie_info->rowCount()) : 0;
    for (int k = 0; k < count; ++k) {
        auto *child = dynamic_cast<DataPreviewItem *>(root_serie_info->child(k));
        QImage picture;
        if (!child || !get_img(child, &picture)) {
            emit img_got(false, target);
            emit query_finished();
            return false;
        }
        pictures << picture;
    }
    if (combined_img)
        *combined_img = serie_collage_of(pictures);
    emit img_got(true, target);
    emit query_finished();
    return true;
}
