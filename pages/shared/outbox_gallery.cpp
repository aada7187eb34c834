/*
 * Turns what the outbox reports about captures into gallery entries and messages for the user. The
 * constructor connects the outbox's signals once; from then on a kept capture is filed, a stored
 * one becomes its database entry, and a discarded or refused one is taken out. Texts leave through
 * notice and warning, but after begin_close on_not_kept writes its message to next_start_notes
 * instead of emitting it. The gallery is held by reference, so it must stay alive while outbox
 * signals can arrive.
 */
#include "outbox_gallery.h"

#include "connection_check.h"
#include "data_preview_item.h"
#include "fault_wording.h"
#include "media_gallery.h"
#include "next_start_notes.h"
#include "outbox.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

OutboxGallery::OutboxGallery(Outbox &outbox, MediaGallery &gallery, QObject *parent)
    : QObject(parent), outbox(outbox), gallery(gallery)
{
    // Results are gathered with &=, which does not short-circuit: one failed connection does not
    // stop the later ones from being made, and check_connected gets the combined result.
    bool ok = bool(connect(&outbox, &Outbox::kept, this, [this](const capture_row &row, const shared_picture &icon,
                                                                const shared_picture &picture) {
        // this->gallery names the member; plain gallery would be the constructor's parameter,
        // which the lambda does not capture. A null icon is passed on as an empty QImage.
        this->gallery.file_capture(row, icon ? *icon : QImage(), picture);
        note_serie(row);
    }));
    ok &= bool(connect(&outbox, &Outbox::not_kept, this, &OutboxGallery::on_not_kept));
    ok &= bool(connect(&outbox, &Outbox::stored, this, [this](const capture_row &row, int id, int src) {
        this->gallery.on_capture_stored(row, id, src);
    }));
    ok &= bool(connect(&outbox, &Outbox::discarded, &gallery, &MediaGallery::on_capture_discarded));
    ok &= bool(connect(&outbox, &Outbox::refused, this, &OutboxGallery::on_refused));
    ok &= bool(connect(&outbox, &Outbox::server_away, this, [this](const QString &reason) {
        if (!reason.isEmpty())
            qWarning("The server did not take a capture: %s", qUtf8Printable(reason));
        emit notice(tr("Сервер базы данных не принимает снимки: они сохранены на диске станции и будут добавлены в "
                       "базу данных, как только сервер ответит."));
    }));
    ok &= bool(connect(&outbox, &Outbox::capture_stuck, this,
                       [this](const capture_row &row, int tries, const QString &reason) {
                           qWarning("A capture keeps failing to be stored: %s", qUtf8Printable(reason));
                           const QString text =
                               row.kind == media_video
                                   ? tr("Видеозапись «%1» не удаётся добавить в базу данных (попыток: %2): %3. Она "
                                        "сохранена на диске станции и будет добавлена позже; остальные снимки "
                                        "добавляются.")
                                   : tr("Снимок «%1» не удаётся добавить в базу данных (попыток: %2): %3. Он сохранён "
                                        "на диске станции и будет добавлен позже; остальные снимки добавляются.");
                           // The three-argument arg fills all places in one pass, so a name that
                           // itself contains %2 keeps it instead of taking the number of tries.
                           emit notice(text.arg(row.name, QString::number(tries), reason));
                       }));
    ok &= bool(connect(&outbox, &Outbox::disk_not_keeping, this, [this](const QString &fault) {
        qWarning("The station's disk does not keep captures: %s", qUtf8Printable(fault));
        emit notice(tr("Диск станции не принимает снимки (%1): снимки и видео сохраняются сразу в базу данных.")
                        .arg(doctor_reason(fault)));
    }));
    ok &= bool(connect(&outbox, &Outbox::server_back, this, [this] {
        emit notice(tr("Сервер базы данных снова принимает снимки: снимки с диска станции добавляются в базу данных."));
    }));
    check_connected(ok, Q_FUNC_INFO);
}

void OutboxGallery::file_held(const QList<held_capture> &held)
{
    for (const held_capture &capture : held) {
        if (!capture.recording)
            gallery.file_capture(capture.row, capture.icon);
        // serie_in_use must be connected before file_held is called: it is emitted inside this
        // loop, and a later connection would miss these numbers. A capture still recording gets no
        // entry but passes through here too.
        note_serie(capture.row);
    }
}

// A serie_id of -1 means no series and emits nothing. Repeats are not filtered: two pictures of
// series 7 emit serie_in_use(7) twice, so a receiver must accept that.
void OutboxGallery::note_serie(const capture_row &row)
{
    // The database counts only the series it stores; one still waiting
    // here keeps its number all the same.
    if (row.kind == media_picture && row.serie_id != -1)
        emit serie_in_use(row.serie_id);
}

void OutboxGallery::on_not_kept(const capture_row &row, const QString &fault, bool perhaps_stored)
{
    // Nothing of it is held anywhere (or, perhaps_stored, only the database
    // may hold it): the doctor hears it at once.
    qWarning("A capture was kept neither on the station's disk nor in the database: %s", qUtf8Printable(fault));
    const QString reason = doctor_reason(fault);
    if (row.kind == media_video) {
        // The video itself is on the disk: it is named, so it can be found.
        const QString where = QFileInfo(row.file_path).isFile()
                                  ? tr(" Файл видео: %1").arg(QDir::toNativeSeparators(row.file_path))
                                  : QString();
        const QString header = perhaps_stored ? tr("Видео, возможно, не сохранено в базе данных")
                                              : tr("Видео не сохранено в базе данных");
        // The file part brings its own leading space and follows the full stop, so the sentence
        // still ends properly when it is empty.
        const QString text =
            perhaps_stored
                ? tr("Видео %1, возможно, не добавлено в список записей: диск станции его не принял (%2). Проверьте "
                     "после входа, есть ли оно в списке записей.%3")
                      .arg(row.name, reason, where)
                : tr("Видео %1 не добавлено в список записей: ни диск станции, ни база данных его не приняли (%2).%3")
                      .arg(row.name, reason, where);
        if (closing)
            next_start_notes::keep(header, text);
        else
            emit warning(header, text);
        return;
    }
    // With perhaps_stored the text asks to look among the patient's pictures first, since the row
    // may exist and a repeated shot would then be a second picture.
    const QString text =
        perhaps_stored
            ? tr("Снимок %1, возможно, не сохранён: его не удалось записать на диск станции (%2). Проверьте после "
                 "входа, есть ли он среди снимков пациента, и при необходимости повторите снимок.")
                  .arg(row.name, reason)
            : tr("Снимок %1 не сохранён: его не удалось записать на диск станции (%2). Освободите место на диске и "
                 "повторите снимок.")
                  .arg(row.name, reason);
    // Unlike a video's warning, a picture's notice carries no header; the header serves only the
    // note kept for the next start.
    if (closing)
        next_start_notes::keep(perhaps_stored ? tr("Снимок, возможно, не сохранён") : tr("Снимок не сохранён"), text);
    else
        emit notice(text);
}

void OutboxGallery::on_refused(const capture_row &row, const QString &reason, const QString &kept_at)
{
    // A refused capture leaves the gallery the way a deleted one does, so its id is remembered and
    // a refill does not show it again.
    gallery.on_capture_discarded(row.capture_id);
    // With an empty kept_at the capture's own path is tried instead; the isFile check below
    // decides whether it is named.
    const QString file = kept_at.isEmpty() ? row.file_path : kept_at;
    // A file that is gone is not named as kept.
    const QString where = QFileInfo(file).isFile()
                              ? tr("\nФайл сохранён: %1").arg(QDir::toNativeSeparators(file))
                              : QString();
    if (row.kind == media_video)
        emit warning(tr("Видео не добавлено в базу данных"),
                     tr("Видео %1 не может быть добавлено в базу данных: %2.%3").arg(row.name, reason, where));
    else
        emit warning(tr("Снимок не добавлен в базу данных"),
                     tr("Снимок %1 не может быть добавлен в базу данных: %2.%3").arg(row.name, reason, where));
}
