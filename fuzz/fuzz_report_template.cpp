// The report template reader and the report drawn from what it read: a
// template is a file anyone with access to the program folder can change.
// It is read under a byte bound the fuzzer can pass.
#include "fuzz_support.h"
#include "report_engine.h"

#include <QBuffer>
#include <QImage>
#include <QPdfWriter>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_support::start_application(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReportEngine engine;
    if (!engine.loadFromFile(fuzz_support::as_file(fuzz_support::bytes(data, size)), fuzz_support::file_byte_bound))
        return 0; // refused: the plain layout, which the suite checks
    if (qint64(size) > fuzz_support::file_byte_bound)
        abort(); // the bound did not hold
    engine.setReportVariable(QStringLiteral("patient_info"), QStringLiteral("Петрова Мария Ивановна"));
    engine.setReportVariable(QStringLiteral("conclusion"), QStringLiteral("строка\n").repeated(30));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    engine.setReportVariable(QStringLiteral("image"), picture);
    engine.setReportVariable(QStringLiteral("emblem"), picture);
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    writer.setResolution(72); // the pages, not their fineness, are under test
    engine.render(&writer);
    return 0;
}
