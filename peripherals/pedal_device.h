#pragma once

#include <QByteArray>
#include <QString>

// The few HID calls the foot pedal programmer makes. The real one goes
// through hidapi; tests put a fake device in its place.
class PedalDevice
{
public:
    virtual ~PedalDevice() = default;

    // Initialises the library, opens the first HID interface with the given
    // number of a device with these USB ids, and frees the enumeration.
    virtual bool open(quint16 vendor, quint16 product, int interface_number) = 0;
    // Writes one output report (report number first); bytes written or -1.
    virtual int write(const QByteArray &report) = 0;
    // Reads one input report of up to max_size bytes, waiting at most
    // timeout_ms; empty on failure or silence.
    virtual QByteArray read(int max_size, int timeout_ms, bool *ok) = 0;
    virtual QString last_error() = 0;
    // After an open that failed: the device path of a switch that was found
    // but could not be opened, and why; empty when none was found.
    virtual QString open_refusal() const { return QString(); }
    // Closes the device and releases the library.
    virtual void close() = 0;

    static PedalDevice &instance();
    // Tests install a fake; nullptr restores hidapi. Not owned.
    static void set_instance(PedalDevice *device);
};

// Through hidapi.
class HidapiPedalDevice : public PedalDevice
{
public:
    ~HidapiPedalDevice() override;
    bool open(quint16 vendor, quint16 product, int interface_number) override;
    int write(const QByteArray &report) override;
    QByteArray read(int max_size, int timeout_ms, bool *ok) override;
    QString last_error() override;
    QString open_refusal() const override { return refusal; }
    void close() override;

private:
    QString refusal;
    void *handle = nullptr;
    bool initialised = false;
};
