/*
 * Lists the video nodes that capture pictures by walking the sysfs folder and asking each node's
 * driver what it can do. cameras() keeps the folders named video plus a number, drops those
 * captures_pictures() rejects, and fills in name, path and index from small sysfs files. Nothing
 * is cached, so each call reads the system afresh.
 */
#include "linux_video_devices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

namespace {

QString read_line(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readLine()).trimmed();
}

// The USB device directory above the node: the first ancestor of the node's
// device link that has idVendor and idProduct.
QString usb_device_dir(const QString &node_dir)
{
    // The link is resolved first so that going up a folder follows the real device tree; a missing
    // link gives an empty path and the loop does not run.
    QString dir = QFileInfo(node_dir + QStringLiteral("/device")).canonicalFilePath();
    // Looks at the link's target and at most three folders above it.
    for (int depth = 0; depth < 4 && !dir.isEmpty() && dir != QLatin1String("/"); ++depth) {
        if (QFile::exists(dir + QStringLiteral("/idVendor")) && QFile::exists(dir + QStringLiteral("/idProduct")))
            return dir;
        dir = QFileInfo(dir).path();
    }
    return {};
}

} // namespace

linux_video_devices::linux_video_devices(QString sysfs_root, QString dev_root)
    : sysfs_root(std::move(sysfs_root)), dev_root(std::move(dev_root))
{
}

bool linux_video_devices::captures_pictures(const QString &node_dir, const QString &device_file) const
{
    // The driver knows best; ask it when the node can be opened.
    const int fd = ::open(QFile::encodeName(device_file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        v4l2_capability caps{};
        const bool asked = ::ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0;
        ::close(fd);
        if (asked) {
            // capabilities covers the whole physical device, device_caps just this node. A
            // metadata node can therefore show the capture bit in the first but not in the second,
            // so device_caps is preferred whenever the driver fills it.
            const quint32 own = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
            return own & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE);
        }
    }
    // Otherwise the first node of a device is its capture node.
    const QString index = read_line(node_dir + QStringLiteral("/index"));
    // A node without an index file counts as a capture node, so a camera is listed rather than
    // lost.
    return index.isEmpty() || index == QLatin1String("0");
}

QList<system_camera> linux_video_devices::cameras() const
{
    static const QRegularExpression node_name(QStringLiteral("^video(\\d+)$"));
    QList<system_camera> found;
    const QStringList nodes = QDir(sysfs_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &node : nodes) {
        const QRegularExpressionMatch match = node_name.match(node);
        if (!match.hasMatch())
            continue;
        const QString node_dir = sysfs_root + QLatin1Char('/') + node;
        const QString device_file = dev_root + QLatin1Char('/') + node;
        if (!captures_pictures(node_dir, device_file))
            continue;
        system_camera camera;
        camera.device_index = match.captured(1).toInt();
        camera.description = read_line(node_dir + QStringLiteral("/name"));
        camera.device_path = device_file;
        const QString usb = usb_device_dir(node_dir);
        if (!usb.isEmpty()) {
            const QString vendor = read_line(usb + QStringLiteral("/idVendor")).toLower();
            const QString product = read_line(usb + QStringLiteral("/idProduct")).toLower();
            // The ids are in lower case here, and the device file at the end keeps two cameras of
            // the same model apart.
            camera.device_path = QStringLiteral("usb#vid_%1&pid_%2#%3").arg(vendor, product, device_file);
        }
        found.append(camera);
    }
    // Sorted by number, because by name video10 would come before video2.
    std::sort(found.begin(), found.end(),
              [](const system_camera &a, const system_camera &b) { return a.device_index < b.device_index; });
    return found;
}
