// The report template reader and the report drawn from what it read: a
// template is a file anyone with access to the program folder can change.
// It is read under a byte bound the fuzzer can pass.
#include "fuzz_support.h"
#include "report_engine.h"

#include <QBuffer>
#include <QImage>
#include <QPdfWriter>
#include <QtGui/private/qfont_p.h>

namespace {

void draw_report(const uint8_t *data, size_t size)
{
    ReportEngine engine;
    if (!engine.loadFromFile(fuzz_support::as_file(fuzz_support::bytes(data, size)), fuzz_support::file_byte_bound))
        return; // refused: the plain layout, which the suite checks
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
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_support::start_application(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    draw_report(data, size);
    // A font engine in Qt's cache keeps the fontconfig pattern of each
    // fallback font it has looked at, and a template's font (any family,
    // size and style) and text (any script) make new engines and fallbacks
    // at any input. A kept pattern is no leak, but fontconfig finds a
    // pattern's elements by an offset from it, not by a pointer, and the
    // leak check, seeing no pointer to them, reports them at whatever input
    // it runs next. The cache is emptied after each input, so that no
    // pattern outlives the input that asked for it and no suppression has to
    // name fontconfig: a pattern that does outlive it is a leak.
    QFontCache::instance()->clear();
    return 0;
}
