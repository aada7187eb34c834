/*
 * Runs pdftotext for at most 30 seconds and takes the text from its standard output, so no text
 * file is written.
 */
#include "pdf_text.h"

#include <QProcess>

QString pdf_text(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}
