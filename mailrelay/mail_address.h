#pragma once

#include <QString>

// One mailbox of an address header: "user@host" or "Name <user@host>".
struct MailAddress
{
    QString display_name; // unquoted, empty when absent
    QString address;      // the bare addr-spec for the envelope

    // False (with a description) for a value holding no address, several
    // addresses, or a line break.
    static bool parse(const QString& text, MailAddress* out, QString* error);
};

// True when the text holds a carriage return or a line feed, which would let
// it break out of a header line or an SMTP command.
bool has_line_break(const QString& text);
