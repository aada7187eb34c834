/*
 * Carries the foot pedal's HID traffic through hidapi, behind an interface that can be replaced at
 * run time. Callers go through instance(), then open, write or read, and close. The library is
 * initialised on the first open and released by close, after which open may be called again.
 */
#include "pedal_device.h"

#include <hidapi.h>

#include <cerrno>
#include <cstring>

namespace {

PedalDevice *installed = nullptr;

} // namespace

PedalDevice &PedalDevice::instance()
{
    // Constructed on the first call even if a replacement is installed; that costs nothing, as
    // hidapi is first touched in open.
    static HidapiPedalDevice real;
    return installed ? *installed : real;
}

void PedalDevice::set_instance(PedalDevice *device) { installed = device; }

HidapiPedalDevice::~HidapiPedalDevice() { close(); }

bool HidapiPedalDevice::open(quint16 vendor, quint16 product, int interface_number)
{
    if (!initialised) {
        if (hid_init() != 0)
            return false;
        initialised = true;
    }
    refusal.clear();
    hid_device_info *devices = hid_enumerate(vendor, product);
    // Does nothing while a handle is already held, so a second open keeps the existing device and
    // returns true.
    for (hid_device_info *d = devices; d && !handle; d = d->next) {
        if (d->interface_number == interface_number) {
            // Cleared so that an older error is not reported as the reason; if it is still 0 after
            // a failed open, "?" is shown.
            errno = 0;
            handle = hid_open_path(d->path);
            // Stock systems keep /dev/hidraw* for root: say so, not nothing.
            if (!handle)
                refusal = QString::fromLocal8Bit(d->path) + QStringLiteral(": ") +
                          (errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("?"));
            break;
        }
    }
    // The path belongs to this list, so refusal takes its copy before the list is freed.
    hid_free_enumeration(devices);
    return handle != nullptr;
}

int HidapiPedalDevice::write(const QByteArray &report)
{
    if (!handle)
        return -1;
    return hid_write(static_cast<hid_device *>(handle), reinterpret_cast<const unsigned char *>(report.constData()),
                     size_t(report.size()));
}

QByteArray HidapiPedalDevice::read(int max_size, int timeout_ms, bool *ok)
{
    QByteArray data(max_size, '\0');
    const int n = handle ? hid_read_timeout(static_cast<hid_device *>(handle),
                                            reinterpret_cast<unsigned char *>(data.data()), size_t(max_size), timeout_ms)
                         : -1;
    *ok = n > 0;
    return n > 0 ? data.left(n) : QByteArray();
}

QString HidapiPedalDevice::last_error()
{
    const wchar_t *text = handle ? hid_error(static_cast<hid_device *>(handle)) : nullptr;
    return text ? QString::fromWCharArray(text) : QString();
}

void HidapiPedalDevice::close()
{
    if (handle)
        hid_close(static_cast<hid_device *>(handle));
    handle = nullptr;
    if (initialised)
        hid_exit();
    // Together with the null handle this makes a repeated close, such as the destructor's, do
    // nothing.
    initialised = false;
}
