#pragma once

#include <QString>
#include <QStringList>

// One mail order as the workstation writes it. A missing or null key leaves
// its field empty.
struct MailOrder
{
    QString from;
    QString to;
    QString server;
    qint64 port = 0;
    QString password;
    QStringList files;
    QString token;

    // The order for the console: every field as received, long ones cut
    // short and only the first files listed, except the secrets (password
    // and token), which are masked.
    QString masked_echo() const;
};
