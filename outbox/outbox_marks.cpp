/*
 * Turns a note about a capture into an empty file whose name alone carries the meaning, the
 * capture's id and its kind. Putting, listing and removing all rely on that one name layout, so
 * they must change together. Ids and kinds are checked both when a mark is written and when the
 * folder is read back.
 */
#include "outbox_marks.h"

#include "capture_file.h"
#include "data_preview_item.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace outbox_marks {

namespace {

const QString suffix = QStringLiteral(".mark");

QString prefix(meaning what)
{
    return what == meaning::deletion ? QStringLiteral("deletion-") : QStringLiteral("stored-");
}

QString file_name(meaning what, const QString &capture_id, int kind)
{
    return prefix(what) + capture_id + QLatin1Char('-') + QString::number(kind) + suffix;
}

// The capture's id as the station writes it, or an empty string.
QString canonical_id(const QString &text)
{
    // fromString also takes braces and capital letters; comparing with the text written back
    // refuses such spellings, so one capture cannot get two names.
    const QUuid id = QUuid::fromString(text);
    if (id.isNull())
        return QString();
    const QString canonical = id.toString(QUuid::WithoutBraces);
    return canonical == text ? canonical : QString();
}

bool is_capture_kind(int kind)
{
    return kind == media_picture || kind == media_video;
}

} // namespace

bool put(const QString &folder, meaning what, const QString &capture_id, int kind)
{
    if (canonical_id(capture_id).isEmpty() || !is_capture_kind(kind))
        return false;
    return capture_file::put_empty_mark(QDir(folder).filePath(file_name(what, capture_id, kind)));
}

QList<mark> in(const QString &folder, meaning what)
{
    // The kind must be four digits here: a new kind of another length would be written but never
    // listed.
    const QRegularExpression pattern(QStringLiteral("^") + prefix(what) +
                                     QStringLiteral("([0-9a-f-]{36})-(\\d{4})\\.mark$"));
    QList<mark> marks;
    const QStringList files = QDir(folder).entryList({prefix(what) + QStringLiteral("*") + suffix}, QDir::Files);
    for (const QString &file : files) {
        const QRegularExpressionMatch match = pattern.match(file);
        if (!match.hasMatch())
            continue;
        const QString capture_id = canonical_id(match.captured(1));
        const int kind = match.captured(2).toInt();
        if (capture_id.isEmpty() || !is_capture_kind(kind))
            continue;
        marks << mark{capture_id, kind};
    }
    return marks;
}

bool remove(const QString &folder, meaning what, const QString &capture_id)
{
    if (canonical_id(capture_id).isEmpty())
        return true;
    bool gone = true;
    // The caller gives no kind, so both names are tried; `&=` lets the second attempt go on when
    // the first file stays.
    for (int kind : {int(media_picture), int(media_video)}) {
        const QString path = QDir(folder).filePath(file_name(what, capture_id, kind));
        if (QFileInfo::exists(path))
            gone &= capture_file::remove(path);
    }
    return gone;
}

} // namespace outbox_marks
