/*
 * Presents a sysfs backlight device as a brightness in percent. The constructor picks the device
 * once, while the maximum and the current level are read from its files on every call. Setting a
 * value writes the brightness file directly and turns to busctl only when that fails.
 */
#include "backlight_brightness.h"

#include "process_launcher.h"
#include "program_lookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// Gives nullopt for an unreadable file, for text that is no number and for a negative value alike,
// so callers have one condition to test.
std::optional<int> read_number(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const int value = file.read(64).trimmed().toInt(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

QString read_text(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.read(64).trimmed());
}

// The kernel's advice: firmware interfaces drive the panel best, raw
// registers last.
int type_rank(const QString &type)
{
    if (type == QLatin1String("firmware"))
        return 0;
    if (type == QLatin1String("platform"))
        return 1;
    // Raw devices land here together with unknown types and the empty text of an unreadable type
    // file.
    return 2;
}

} // namespace

BacklightBrightness::BacklightBrightness(const QString &sysfs_root)
    : BacklightBrightness(sysfs_root, find_system_program(QStringLiteral("busctl")))
{
}

BacklightBrightness::BacklightBrightness(const QString &sysfs_root, const QString &busctl)
    : device_(find_device(sysfs_root))
    , busctl_(busctl)
{
}

QStringList BacklightBrightness::session_arguments(const QString &device_name, int raw)
{
    // "ssu" announces two strings and an unsigned number; the three values after it must keep that
    // order.
    return {QStringLiteral("call"),
            QStringLiteral("org.freedesktop.login1"),
            QStringLiteral("/org/freedesktop/login1/session/auto"),
            QStringLiteral("org.freedesktop.login1.Session"),
            QStringLiteral("SetBrightness"),
            QStringLiteral("ssu"),
            QStringLiteral("backlight"),
            device_name,
            QString::number(raw)};
}

QString BacklightBrightness::find_device(const QString &sysfs_root)
{
    const QDir folder(sysfs_root + QStringLiteral("/class/backlight"));
    QString best;
    // One worse than the lowest rank, so the first usable device is always taken.
    int best_rank = 3;
    const QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QString device = folder.filePath(name);
        const std::optional<int> max = read_number(device + QStringLiteral("/max_brightness"));
        // A maximum of 0 would make the percentage a division by zero, so such a device is passed
        // over.
        if (!max || *max <= 0 || !read_number(device + QStringLiteral("/brightness")))
            continue;
        const int rank = type_rank(read_text(device + QStringLiteral("/type")));
        // Strictly less: among devices of equal rank the first by name stays.
        if (rank < best_rank) {
            best = device;
            best_rank = rank;
        }
    }
    return best;
}

bool BacklightBrightness::available(const QString &sysfs_root)
{
    return !find_device(sysfs_root).isEmpty();
}

bool BacklightBrightness::is_supported() const
{
    return !device_.isEmpty();
}

std::optional<int> BacklightBrightness::max_brightness() const
{
    const std::optional<int> max = read_number(device_ + QStringLiteral("/max_brightness"));
    if (!max || *max <= 0)
        return std::nullopt;
    return max;
}

std::optional<int> BacklightBrightness::brightness()
{
    // Without this check an empty device would turn the path into "/brightness" at the file
    // system's root.
    if (device_.isEmpty())
        return std::nullopt;
    const std::optional<int> max = max_brightness();
    const std::optional<int> raw = read_number(device_ + QStringLiteral("/brightness"));
    if (!max || !raw)
        return std::nullopt;
    // A raw level above the maximum counts as the maximum. For example, 300 of 937 is 32.02 and
    // reads as 32.
    const int value = static_cast<int>(std::lround(std::min(*raw, *max) * 100.0 / *max));
    return std::clamp(value, minimum, maximum);
}

bool BacklightBrightness::set_brightness(int value)
{
    if (device_.isEmpty())
        return false;
    const std::optional<int> max = max_brightness();
    if (!max)
        return false;
    const int percent = std::clamp(value, minimum, maximum);
    // 50 % of 937 is 468.5 and is written as 469, which reads back as 50. Coarse devices do not
    // return the same number: with a maximum of 15, 50 % becomes 8 and reads back as 53.
    const long raw = std::lround(percent * static_cast<double>(*max) / 100.0);
    QFile file(device_ + QStringLiteral("/brightness"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QByteArray text = QByteArray::number(static_cast<qlonglong>(raw)) + '\n';
        // The write is buffered, so a refusal by the kernel may show only at the flush; either
        // failure leads on to the login manager.
        if (file.write(text) == text.size() && file.flush())
            return true;
    }
    // The file belongs to root on most systems; the login manager lets the
    // user of the active session set it.
    if (busctl_.isEmpty())
        return false;
    // The login manager wants the bare device name, which is the last part of the folder's path.
    const QString name = QFileInfo(device_).fileName();
    return ProcessLauncher::instance().run(busctl_, session_arguments(name, static_cast<int>(raw)),
                                           session_timeout_ms)
           == 0;
}
