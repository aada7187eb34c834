/*
 * Turns a text listing of microphones into entries of a label and a number. The file is read up to
 * a byte limit, then split into lines, and lines without a numbered microphone are dropped. A
 * separate check keeps a fault from being logged again while it stays the same.
 */
#include "microphone_list.h"

#include "regular_file_read.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QRegularExpression>

// Gives 2 for a line holding "2 Микрофон", and -1 when there is no such text.
int microphone_number_in(const QString &line)
{
    static const QRegularExpression pattern(QStringLiteral("\\d{1,2} \\bМикрофон\\b"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return -1;
    QString number = match.captured(0);
    number.remove(QStringLiteral(" Микрофон"));
    return number.toInt();
}

QVector<microphone_entry> parse_microphone_list(const QByteArray &bytes)
{
    static const QRegularExpression lead(QStringLiteral(".*\\d{1,2} \\bМикрофон\\b"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    QVector<microphone_entry> entries;
    for (const QByteArray &raw : bytes.split('\n')) {
        QString line = QString::fromLocal8Bit(raw).remove(QLatin1Char('\r'));
        line.replace(QStringLiteral("Microphone"), QStringLiteral("Микрофон"));
        const int number = microphone_number_in(line);
        if (number < 0)
            continue;
        // The default entry, number 0, appears only ahead of a real one; a text without
        // microphones gives an empty list.
        if (entries.isEmpty())
            entries.append({QCoreApplication::translate("MainWindow", "Микрофон по умолчанию"), 0});
        // Everything up to the number is cut: "x 2 Микрофон USB" becomes "Микрофон USB" with
        // number 2.
        entries.append({line.replace(lead, QStringLiteral("Микрофон")), number});
    }
    return entries;
}

QVector<microphone_entry> read_microphone_list(const QString &path, QString *fault)
{
    if (fault)
        fault->clear();
    QByteArray bytes;
    QString why;
    regular_file_fault kind = regular_file_fault::none;
    if (!read_regular_file(path, microphone_list_byte_limit, &bytes, &why, &kind)) {
        // A missing file is no fault, just an empty list.
        if (fault && kind != regular_file_fault::missing)
            *fault = why;
        return {};
    }
    return parse_microphone_list(bytes);
}

bool MicrophoneListFaults::tell(const QString &path, const QString &fault)
{
    if (fault == told)
        return false;
    // An empty fault is remembered too, so a fault that returns after a good reading is logged
    // again.
    told = fault;
    if (fault.isEmpty())
        return false;
    qWarning("The list of microphones %s is not read: %s", qUtf8Printable(path), qUtf8Printable(fault));
    return true;
}
