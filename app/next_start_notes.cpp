/*
 * Notes are appended to a file one line at a time by keep(), and take() reads and removes them in
 * one go. keep() logs first, so a note that cannot be written still reaches the log. Both refuse a
 * path that is no regular file, and their failures end in a warning, never in an error for the
 * caller.
 */
#include "next_start_notes.h"

#include "globals.h"
#include "regular_file_read.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace next_start_notes {

namespace {

#ifdef Q_OS_UNIX

// Appends the line to the file when it is a regular one (made new when
// missing). Opened without waiting: a FIFO with no reader is refused at once
// instead of holding the close for good.
bool append_line(const QString &path, const QByteArray &line, QString *fault)
{
    // A file made here is readable and writable by its owner only, and O_APPEND puts each write
    // after the earlier notes.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        *fault = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the file checked is the very one written to. A
    // FIFO that does have a reader passes open() and is turned away here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *fault = QStringLiteral("not a regular file");
        return false;
    }
    // One the next start will not read is not made larger.
    if (qint64(info.st_size) > file_byte_limit) {
        ::close(fd);
        *fault = QStringLiteral("the file holds more than the notes of a close");
        return false;
    }
    qint64 written = 0;
    // write() may take only part of the line; the rest is sent from where it stopped.
    while (written < line.size()) {
        const ssize_t done = ::write(fd, line.constData() + written, size_t(line.size() - written));
        // Interrupted by a signal before anything was written: the same bytes are tried again.
        if (done < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, as the loop would otherwise never end.
        if (done <= 0) {
            *fault = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return false;
        }
        written += done;
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0) {
        *fault = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

#else

bool append_line(const QString &path, const QByteArray &line, QString *fault)
{
    QFile file(path);
    // A missing file passes, because open() below creates it.
    if (file.exists() && !QFileInfo(path).isFile()) {
        *fault = QStringLiteral("not a regular file");
        return false;
    }
    // QFile buffers, so a full disk may show only at the flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size() || !file.flush()) {
        *fault = file.errorString();
        return false;
    }
    return true;
}

#endif

} // namespace

QString file_path()
{
    return data_folder_path + QStringLiteral("/said_at_next_start.txt");
}

void keep(const QString &title, const QString &text)
{
    qWarning("%s: %s", qUtf8Printable(title), qUtf8Printable(text));
    const QByteArray line = line_of(next_start_note{title, text});
    QString fault;
    if (!append_line(file_path(), line, &fault))
        qWarning("The note could not be kept for the next start: %s: %s", qUtf8Printable(file_path()),
                 qUtf8Printable(fault));
}

QList<next_start_note> take()
{
    QByteArray text;
    QString fault;
    regular_file_fault kind = regular_file_fault::none;
    if (!read_regular_file(file_path(), file_byte_limit, &text, &fault, &kind)) {
        // No file is the usual case, a last run with nothing to say, and is not logged.
        if (kind != regular_file_fault::missing)
            qWarning("The notes of the last run are not read: %s: %s", qUtf8Printable(file_path()),
                     qUtf8Printable(regular_file_log_reason(kind, fault)));
        return {};
    }
    // The text is already in memory, so removing the file first loses nothing and keeps the notes
    // from being told twice.
    QFile::remove(file_path());
    return parse(text);
}

} // namespace next_start_notes
