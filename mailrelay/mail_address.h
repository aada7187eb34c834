#pragma once

#include <QString>

// One mailbox of an address header: "user@host" or "Name <user@host>".
struct MailAddress
{
    QString display_name; // unquoted, empty when absent
    QString address;      // the bare addr-spec for the envelope

    // False (with a description) for a value holding no address, several
    // addresses, a line break or another control character.
    static bool parse(const QString& text, MailAddress* out, QString* error);
};

// True when the text holds a carriage return or a line feed, which would let
// it break out of a header line or an SMTP command.
bool has_line_break(const QString& text);

// True when the text holds a control character other than a tab (NUL, ESC,
// DEL, the C1 range, line breaks too): nothing a mail header or an SMTP
// command may carry, and nothing a terminal should be sent.
bool has_control_character(const QString& text);

// Outside text as a console line may quote it: cut to `limit` characters
// (saying how many were left out), each control character shown as U+FFFD,
// so that no escape sequence or line break reaches the terminal.
QString for_console(const QString& text, int limit = 200);
