#pragma once

#include "relay_settings.h"

#include <QByteArray>
#include <QRunnable>

// Serves one received order in a pool thread: decodes it, checks its token,
// and sends the mail.
class OrderTask : public QRunnable
{
public:
    OrderTask(const QByteArray& bytes, const RelaySettings& settings);
    void run() override;

private:
    QByteArray bytes_;
    const RelaySettings& settings_;
};

// True when the order's token equals the starter's; compared in constant
// time. An empty expected token accepts nothing.
bool token_matches(const QByteArray& expected, const QString& given);
