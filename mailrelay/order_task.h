#pragma once

#include "relay_settings.h"

#include <QRunnable>

// Serves one accepted connection in a pool thread: reads the order, checks
// its token, and sends the mail.
class OrderTask : public QRunnable
{
public:
    OrderTask(qintptr descriptor, const RelaySettings& settings);
    void run() override;

private:
    qintptr descriptor_;
    const RelaySettings& settings_;
};

// True when the order's token equals the starter's; compared in constant
// time. An empty expected token accepts nothing.
bool token_matches(const QByteArray& expected, const QString& given);
