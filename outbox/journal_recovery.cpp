#include "journal_recovery.h"

#include "capture_file.h"
#include "capture_journal.h"
#include "capture_keeper.h"
#include "data_preview_item.h"
#include "next_start_notes.h"
#include "picture_integrity.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QUuid>
#include <QtDebug>

namespace journal_recovery {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("journal_recovery", text);
}

// Beside the journal, named after it (what the outbox keeps of its journal
// starts with the journal's name).
QString mark_path(const QString &folder)
{
    return QDir(folder).filePath(QLatin1String(CaptureJournal::file_name) + QStringLiteral(".recovering"));
}

// The write-ahead log and its index go with the journal: a log left behind
// would be replayed into the new one.
const char *const companions[] = {"-wal", "-shm"};

bool rename_journal(const QString &folder, const QString &from, const QString &to)
{
    const QDir dir(folder);
    QStringList moved;
    bool whole = true;
    for (const char *suffix : companions) {
        const QString source = dir.filePath(from + QLatin1String(suffix));
        if (!QFile::exists(source))
            continue;
        if (!QFile::rename(source, dir.filePath(to + QLatin1String(suffix)))) {
            whole = false;
            break;
        }
        moved << QLatin1String(suffix);
    }
    whole = whole && QFile::rename(dir.filePath(from), dir.filePath(to));
    if (!whole) {
        for (const QString &suffix : qAsConst(moved))
            QFile::rename(dir.filePath(to + suffix), dir.filePath(from + suffix));
    }
    return whole;
}

// A file's capture id is its name, when the name is one.
QString capture_id_of(const QFileInfo &file)
{
    const QString name = file.completeBaseName();
    const QUuid id = QUuid::fromString(name);
    if (!id.isNull() && id.toString(QUuid::WithoutBraces) == name)
        return name;
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

capture_row row_of(const QFileInfo &file, QByteArray *icon)
{
    capture_row row;
    row.capture_id = capture_id_of(file);
    row.kind = media_picture;
    row.date_time = file.lastModified();
    row.name = row.date_time.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss_zzz"));
    row.file_path = file.absoluteFilePath();
    row.format = file.suffix().compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0 ? QStringLiteral("JPEG")
                                                                                       : QStringLiteral("PNG");
    // A file that does not decode is still taken in: the uploader checks
    // it whole before the store, and sets it aside where the doctor finds
    // it. The start reads only what the icon needs (many pictures may wait
    // after a long outage, and the window waits for this).
    QFile source(row.file_path);
    if (source.open(QIODevice::ReadOnly)) {
        if (const char *format = picture_integrity::format_of(source.peek(16)))
            row.format = QByteArray(format) == "jpeg" ? QStringLiteral("JPEG") : QStringLiteral("PNG");
        QImageReader reader(&source);
        const QSize size = reader.size();
        if (size.isValid())
            reader.setScaledSize(size.scaled(150, 150, Qt::KeepAspectRatio));
        const QImage scaled = reader.read();
        if (!scaled.isNull())
            *icon = capture_keeper::encoded_icon(scaled);
    }
    return row;
}

QStringList picture_files(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral("*.bmp")},
                                  QDir::Files);
}

QString notice(const QString &aside, int taken)
{
    QString text = aside.isEmpty()
                       ? tr("Журнал снимков, ещё не добавленных в базу данных, не найден на диске станции.")
                       : tr("Журнал снимков, ещё не добавленных в базу данных, повреждён. Он не удалён, а отложен "
                            "в файл %1.")
                             .arg(QDir::toNativeSeparators(aside));
    if (taken > 0)
        text += tr(" Ни один снимок не потерян: снимки с диска станции (%1) снова ждут добавления в базу данных.")
                    .arg(taken);
    text += tr(" Не удалось восстановить: названия снимков (они названы временем записи на диск), их серии, "
               "осмотры, описания и врача; удаления, сделанные перед сбоем (такие снимки могут появиться снова); "
               "записи видео, ещё не добавленные в базу данных (их файлы остаются в папке видео).");
    return text;
}

} // namespace

bool set_aside(const QString &folder, QString *fault)
{
    const QString base = QLatin1String(CaptureJournal::file_name) + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = base;
    for (int n = 2; QFile::exists(QDir(folder).filePath(aside)); ++n)
        aside = base + QStringLiteral("-%1").arg(n);
    // The mark first: a start cut short after the renaming still takes
    // the files in, and names where the journal went.
    if (!capture_file::write_durably(aside.toUtf8(), mark_path(folder), fault))
        return false;
    if (!rename_journal(folder, QLatin1String(CaptureJournal::file_name), aside)) {
        QFile::remove(mark_path(folder));
        if (fault)
            *fault = tr("повреждённый журнал снимков не удалось отложить");
        return false;
    }
    qWarning("The outbox's journal is damaged and set aside as %s", qUtf8Printable(aside));
    return true;
}

bool lost(const QString &folder)
{
    const QDir dir(folder);
    const QFileInfo journal(dir.filePath(QLatin1String(CaptureJournal::file_name)));
    // A log beside it may hold every commit: SQLite reads it.
    if (QFile::exists(journal.filePath() + QStringLiteral("-wal")))
        return false;
    return (!journal.exists() || journal.size() == 0) && !picture_files(folder).isEmpty();
}

bool begin_without_journal(const QString &folder, QString *fault)
{
    if (QFile::exists(QDir(folder).filePath(QLatin1String(CaptureJournal::file_name))))
        return set_aside(folder, fault);
    qWarning("The outbox's journal is missing; its pictures are taken in again");
    return capture_file::write_durably(QByteArray(), mark_path(folder), fault);
}

bool under_way(const QString &folder)
{
    return QFile::exists(mark_path(folder));
}

bool take_in_files(CaptureJournal &journal, const QString &folder, QString *fault)
{
    QList<CaptureJournal::entry> entries;
    if (!journal.entries(&entries)) {
        if (fault)
            *fault = journal.fault();
        return false;
    }
    QSet<QString> named;
    for (const CaptureJournal::entry &entry : qAsConst(entries))
        named << QFileInfo(entry.row.file_path).fileName();
    int taken = 0;
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral("*.bmp")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo &file : files) {
        if (named.contains(file.fileName()))
            continue;
        QByteArray icon;
        const capture_row row = row_of(file, &icon);
        // An earlier run may have stored it: offered again, it is found by
        // its id, and a deletion asks the server.
        if (!journal.add(row, icon, CaptureJournal::waiting, true)) {
            if (fault)
                *fault = journal.fault();
            return false;
        }
        ++taken;
    }
    QFile mark(mark_path(folder));
    QString aside;
    if (mark.open(QIODevice::ReadOnly))
        aside = QString::fromUtf8(mark.readAll());
    mark.close();
    // Said before the mark goes: a kill between says it twice, never not at all.
    next_start_notes::keep(aside.isEmpty() ? tr("Журнал снимков не найден") : tr("Журнал снимков повреждён"),
                           notice(aside.isEmpty() ? QString() : QDir(folder).filePath(aside), taken));
    if (!QFile::remove(mark_path(folder)))
        qWarning("The outbox's recovery mark stays: %s", qUtf8Printable(mark_path(folder)));
    return true;
}

} // namespace journal_recovery
