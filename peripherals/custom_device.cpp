#include "custom_device.h"

CustomDevice::CustomDevice(QObject *parent) : QObject(parent) {}

CustomDevice::~CustomDevice() = default;
