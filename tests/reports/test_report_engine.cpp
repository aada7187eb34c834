// The report engine without a study window: the collage of the checked
// pictures, a long conclusion flowing onto further pages and a report cut at
// the page bound.

#include "globals.h"
#include "pdf_text.h"
#include "recording_presenter.h"
#include "report_collage.h"
#include "report_engine.h"
#include "report_preview.h"

#include <QDateTime>
#include <QDir>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The numbers of the "строка заключения N" lines on each page of a PDF's
// text, pages in order.
QList<QList<int>> lines_per_page(const QString &text)
{
    // A static pattern is compiled once and reused by later calls. Group 1 holds the line's
    // number.
    static const QRegularExpression line(QStringLiteral("строка заключения (\\d+)"));
    QList<QList<int>> pages;
    // A page without a matching line still yields an empty list, so an index in the result stays
    // the page's index. Only empty lists at the end are dropped, which also removes a last page
    // that holds none of these lines.
    for (const QString &page : text.split(QLatin1Char('\f'))) {
        QList<int> numbers;
        auto match = line.globalMatch(page);
        while (match.hasNext())
            numbers << match.next().captured(1).toInt();
        pages << numbers;
    }
    // pdftotext ends the last page with a form feed too.
    while (!pages.isEmpty() && pages.last().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace

// QtTest runs the private slots in the order they are declared, initTestCase first. A slot ending
// in _data fills the rows for the slot of the same name, which then runs once per row. The shipped
// template stays in program_dir for the whole run, while files made by a case go into a directory
// of its own that vanishes with it.
class TestReportEngine : public QObject
{
    Q_OBJECT

    QTemporaryDir program_dir;

private slots:
    void initTestCase()
    {
        QDir().mkpath(data_folder_path);
        // The shipped template, found as the program finds it.
        qputenv("ORVANTA_PROGRAM_DIR", program_dir.path().toUtf8());
        QFile::copy(qEnvironmentVariable("ORVANTA_SOURCE_DIR") + QStringLiteral("/resources/program_files/report.lrxml"),
                    program_dir.filePath(QStringLiteral("report.lrxml")));
    }

    void collage_sizes_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QSize>("size");
        // Up to three pictures stand in one row with 50 pixels between them: three give 3 * 640 +
        // 2 * 50 = 2020. Four form a two by two grid, 2 * 640 + 50 = 1330 wide and 2 * 480 + 50 =
        // 1010 high. Six give the size of four.
        QTest::newRow("1") << 1 << QSize(640, 480);
        QTest::newRow("2") << 2 << QSize(1330, 480);
        QTest::newRow("3") << 3 << QSize(2020, 480);
        QTest::newRow("4") << 4 << QSize(1330, 1010);
        QTest::newRow("6 keeps four") << 6 << QSize(1330, 1010);
    }

    void collage_sizes()
    {
        QFETCH(int, count);
        QFETCH(QSize, size);
        QImage red(640, 480, QImage::Format_RGB32);
        red.fill(Qt::red);
        const QImage collage = report_collage(QVector<QImage>(count, red));
        QCOMPARE(collage.size(), size);
        QCOMPARE(collage.format(), QImage::Format_ARGB32);
        // A red corner pixel shows that the first picture starts at the very edge, without an
        // outer margin.
        QCOMPARE(collage.pixelColor(0, 0), QColor(Qt::red));
        if (count >= 2)
            QCOMPARE(collage.pixelColor(660, 10), QColor(Qt::white)); // the 50 pixel gap
    }

    void collage_keeps_short_pictures_at_the_top()
    {
        QImage tall(100, 200, QImage::Format_RGB32);
        tall.fill(Qt::blue);
        QImage flat(100, 50, QImage::Format_RGB32);
        flat.fill(Qt::green);
        const QImage collage = report_collage({tall, flat});
        // The width is 100 + 50 + 100 and the height is that of the taller picture. The second
        // picture starts at x = 150, so x = 160 lies inside it: y = 10 hits the picture and y =
        // 100 the white below its 50 rows.
        QCOMPARE(collage.size(), QSize(250, 200));
        QCOMPARE(collage.pixelColor(160, 10), QColor(Qt::green));
        QCOMPARE(collage.pixelColor(160, 100), QColor(Qt::white));
    }

    void long_text_flows_onto_further_pages_data()
    {
        QTest::addColumn<QByteArray>("layout"); // empty: the shipped template; "plain": none
        QTest::newRow("conclusion field of the study template") << QByteArray();
        QTest::newRow("plain layout") << QByteArray("plain");
        QTest::newRow("text block") << QByteArray("<report><text>Начало</text><text>$V{conclusion}</text>"
                                                  "<text>Конец отчёта</text></report>");
    }

    void long_text_flows_onto_further_pages()
    {
        QFETCH(QByteArray, layout);
        QTemporaryDir dir;
        QString template_path = program_dir.filePath(QStringLiteral("report.lrxml"));
        if (layout == "plain") {
            // Nothing creates this file, so loadFromFile must return false, and the export further
            // down must still succeed without a template.
            template_path = dir.filePath(QStringLiteral("none.lrxml"));
        } else if (!layout.isEmpty()) {
            template_path = dir.filePath(QStringLiteral("text.lrxml"));
            QFile file(template_path);
            // The file is closed, and its buffered bytes written out, when it leaves this block.
            // That has to happen before loadFromFile reads it.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(layout);
        }
        ReportEngine report;
        QCOMPARE(report.loadFromFile(template_path), layout != "plain");
        QStringList lines;
        for (int k = 1; k <= 120; ++k)
            lines << QStringLiteral("строка заключения %1").arg(k);
        report.setReportVariable(QStringLiteral("conclusion"), lines.join(QLatin1Char('\n')));
        report.setReportVariable(QStringLiteral("doctor_info"), QStringLiteral("Сидорова А. В."));
        const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
        QVERIFY(report.exportToPdf(pdf));
        const QString text = pdf_text(pdf);
        // A set counts a number once, so a line drawn twice cannot make up for one that got lost
        // at a page break.
        QSet<int> found;
        static const QRegularExpression line(QStringLiteral("строка заключения (\\d+)"));
        auto match = line.globalMatch(text);
        while (match.hasNext())
            found.insert(match.next().captured(1).toInt());
        QCOMPARE(found.size(), 120);
        QVERIFY(found.contains(1) && found.contains(120));
        // Pages are separated by form feeds; 120 lines do not fit on two.
        QVERIFY2(text.count(QLatin1Char('\f')) >= 3, qPrintable(QString::number(text.count(QLatin1Char('\f')))));
        // What follows the long text is there too.
        if (layout.isEmpty() || layout == "plain")
            QVERIFY2(text.contains(QStringLiteral("Сидорова А. В.")), qPrintable(text.right(400)));
        else
            QVERIFY2(text.contains(QStringLiteral("Конец отчёта")), qPrintable(text.right(400)));
    }

    void preview_breaks_pages_where_the_pdf_does_data()
    {
        QTest::addColumn<QByteArray>("layout"); // empty: the shipped template; "plain": none
        QTest::newRow("study template") << QByteArray();
        QTest::newRow("plain layout") << QByteArray("plain");
    }

    void preview_breaks_pages_where_the_pdf_does()
    {
        QFETCH(QByteArray, layout);
        QTemporaryDir dir;
        ReportEngine report;
        report.loadFromFile(layout == "plain" ? dir.filePath(QStringLiteral("none.lrxml"))
                                              : program_dir.filePath(QStringLiteral("report.lrxml")));
        // Long wrapped lines as well as short ones: both the line breaks and
        // the line heights decide where a page ends.
        QStringList lines;
        // Every third line carries the long phrase twice and wraps; the others stay short. The
        // number comes first, so a wrapped line is counted on the page where it begins.
        for (int k = 1; k <= 150; ++k)
            lines << (k % 3 ? QStringLiteral("строка заключения %1").arg(k)
                            : QStringLiteral("строка заключения %1 ").arg(k) +
                                  QStringLiteral("с длинным пояснением, которое не помещается в одну строку ").repeated(2));
        report.setReportVariable(QStringLiteral("conclusion"), lines.join(QLatin1Char('\n')));

        // What the preview window draws, written to a file instead.
        const std::unique_ptr<QPrinter> preview_printer = ReportPreview::make_preview_printer();
        const QString previewed = dir.filePath(QStringLiteral("preview.pdf"));
        // The .pdf suffix makes QPrinter write a PDF. The name has to be set before render starts
        // painting.
        preview_printer->setOutputFileName(previewed);
        QVERIFY(report.render(preview_printer.get()));
        const QString exported = dir.filePath(QStringLiteral("export.pdf"));
        QVERIFY(report.exportToPdf(exported));

        const QList<QList<int>> preview_pages = lines_per_page(pdf_text(previewed));
        const QList<QList<int>> pdf_pages = lines_per_page(pdf_text(exported));
        // Two one-page results would agree without testing a single break, so at least three pages
        // are required.
        QVERIFY2(pdf_pages.size() >= 3, qPrintable(QString::number(pdf_pages.size())));
        // The shorter list bounds the loop, which keeps at() in range when the page counts differ;
        // that difference is caught after the loop. For a page without lines, value(-1) in the
        // message gives 0 instead of failing.
        for (int page = 0; page < qMin(preview_pages.size(), pdf_pages.size()); ++page)
            QVERIFY2(preview_pages.at(page) == pdf_pages.at(page),
                     qPrintable(QStringLiteral("page %1: preview ends at line %2, the PDF at line %3")
                                    .arg(page + 1)
                                    .arg(preview_pages.at(page).value(preview_pages.at(page).size() - 1))
                                    .arg(pdf_pages.at(page).value(pdf_pages.at(page).size() - 1))));
        QCOMPARE(preview_pages.size(), pdf_pages.size());
        // lines_per_page drops trailing pages without a conclusion line, so this equality also
        // relies on the last page holding one.
        QCOMPARE(report.previewReport()->page_count(), pdf_pages.size());
    }

    void pdf_export_proposes_a_named_file()
    {
        // Day and month differ and each part but the year has one digit, so the expected name
        // shows both the day-first order and the zero padding.
        const QDateTime when(QDate(2026, 3, 4), QTime(9, 5, 7));
        QCOMPARE(ReportPreview::proposed_pdf_path(QStringLiteral("/data/images"), when),
                 QStringLiteral("/data/images/Отчет_04_03_2026_09_05_07.pdf"));
        QCOMPARE(ReportPreview::pdf_filter(), QStringLiteral("Документ PDF (*.pdf)"));
    }

    void report_stops_at_the_page_bound()
    {
        // A conclusion pasted a thousand times over: the report is cut at
        // the bound instead of drawing pages on the GUI thread for minutes.
        QStringList lines;
        // To fit into 100 pages, 9000 lines would need 90 on each page.
        for (int k = 1; k <= 9000; ++k)
            lines << QStringLiteral("строка %1").arg(k);
        ReportEngine report;
        report.setReportVariable(QStringLiteral("conclusion"), lines.join(QLatin1Char('\n')));
        RecordingPresenter presenter;
        ReportPreview *preview = report.previewReport();
        // The lower limit tells a cut at the bound from a report that broke off early.
        QVERIFY(preview->page_count() > ReportEngine::max_pages / 2 && preview->page_count() <= ReportEngine::max_pages);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
        // A cut report makes export_pdf return false, yet the file is written: its text is read
        // below.
        QVERIFY(!preview->export_pdf(pdf));
        QVERIFY(report.last_render_cut());
        // The doctor learns that the file holds only the first pages.
        QCOMPARE(presenter.messages.size(), 1);
        QVERIFY2(presenter.messages.first().text.contains(QStringLiteral("длиннее 100 страниц")),
                 qPrintable(presenter.messages.first().text));
        const QString text = pdf_text(pdf);
        const int pages = text.count(QLatin1Char('\f'));
        QVERIFY2(pages > ReportEngine::max_pages / 2 && pages <= ReportEngine::max_pages, qPrintable(QString::number(pages)));
        // The line end in the pattern matters, because a bare "строка 1" would also match "строка
        // 10" or "строка 1000".
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("строка 1\\s*\n"))));
        QVERIFY(!text.contains(QStringLiteral("строка 9000")));
    }
};

QTEST_MAIN(TestReportEngine)
#include "test_report_engine.moc"
