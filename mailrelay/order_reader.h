#pragma once

#include "mail_order.h"

#include <QByteArray>
#include <QString>

// Decodes the bytes of one connection into a mail order.
//
// A small reader of its own rather than QJsonDocument: the order's rules need
// the written form of a number (465.0 and 4.65e2 are refused as a port, a
// port must fit 64 bits exactly), malformed UTF-8 inside strings becomes
// U+FFFD instead of failing the whole order, and keys match a field by exact
// name first and otherwise regardless of letter case, the last one winning.
class OrderReader
{
public:
    static constexpr int max_depth = 1000;

    // False with a description in `error` when the order is not valid.
    static bool read(const QByteArray& bytes, MailOrder* order, QString* error);
};
