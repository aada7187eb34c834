/*
 * Cuts a byte stream into top-level objects by counting brackets outside strings, leaving the real
 * JSON parse to command_text(). After each append(), next() is called until it returns false; scan
 * position and state carry over, so an object split between reads resumes where it stopped. Once
 * broken, a reader stays so.
 */
#include "voice_message_reader.h"

#include <QJsonDocument>
#include <QJsonObject>

bool VoiceMessageReader::append(const QByteArray &bytes)
{
    if (broken_)
        return false;
    buffer_.append(bytes);
    return true;
}

bool VoiceMessageReader::next(QByteArray *object)
{
    if (broken_)
        return false;
    for (; scanned_ < buffer_.size(); ++scanned_) {
        const char c = buffer_.at(scanned_);
        if (depth_ == 0) {
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
                continue;
            if (c != '{') {
                broken_ = true;
                buffer_.clear();
                return false;
            }
            // Blanks between objects are dropped, so the object starts at 0.
            buffer_.remove(0, scanned_);
            scanned_ = 0;
            depth_ = 1;
            continue;
        }
        // The bound counts the closing brace too, so it is checked before
        // the byte is taken: a message one byte over never comes out.
        if (scanned_ + 1 > max_message_bytes) {
            broken_ = true;
            buffer_.clear();
            return false;
        }
        // Brackets inside a string don't count, and an escaped quotation mark doesn't close it.
        if (in_string_) {
            if (escaped_)
                escaped_ = false;
            else if (c == '\\')
                escaped_ = true;
            else if (c == '"')
                in_string_ = false;
        } else if (c == '"') {
            in_string_ = true;
        } else if (c == '{' || c == '[') {
            ++depth_;
        } else if ((c == '}' || c == ']') && --depth_ == 0) {
            *object = buffer_.left(scanned_ + 1);
            // With {"text":"a"}{"te the first 12 bytes go out and {"te waits for the next read.
            buffer_.remove(0, scanned_ + 1);
            scanned_ = 0;
            return true;
        }
    }
    if (depth_ == 0) {
        buffer_.clear();
        scanned_ = 0;
    }
    return false;
}

QString VoiceMessageReader::command_text(const QByteArray &object)
{
    // Malformed JSON gives a null document, hence an empty text.
    const QJsonDocument document = QJsonDocument::fromJson(object);
    if (!document.isObject())
        return QString();
    return document.object().value(QStringLiteral("text")).toString().simplified().toLower();
}
