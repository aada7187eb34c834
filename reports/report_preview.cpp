/*
 * Shows the engine's report in a window and sends it to a printer or a PDF file. The dialog draws
 * nothing itself: the preview widget, printing and export each have the engine render anew on
 * their own device. When printing or export fails, the engine's last_render_cut decides between a
 * warning about a shortened report and one about a general failure, so it has to be read before
 * anything renders again.
 */
#include "report_preview.h"
#include "ui_report_preview.h"

#include "connection_check.h"
#include "data_folder.h"
#include "message_presenter.h"
#include "report_engine.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

ReportPreview::ReportPreview(ReportEngine *engine_, QWidget *parent)
    : QDialog(parent, Qt::Window), ui(new Ui::ReportPreview), engine(engine_),
      preview_printer(make_preview_printer())
{
    ui->setupUi(this);
    // The widget only borrows the printer, which stays owned by the dialog and must exist before
    // this line.
    pages = new QPrintPreviewWidget(preview_printer.get(), ui->widgetPreviewArea);
    ui->layoutPreviewArea->addWidget(pages);
    bool ok = bool(connect(pages, &QPrintPreviewWidget::paintRequested, this,
                           [this](QPrinter *printer) { engine->render(printer); }));
    ok &= bool(connect(ui->buttonPrint, &QPushButton::clicked, this, &ReportPreview::print));
    ok &= bool(connect(ui->buttonExportPdf, &QPushButton::clicked, this, &ReportPreview::choose_pdf_file));
    ok &= bool(connect(ui->buttonZoomIn, &QPushButton::clicked, pages, [this] { pages->zoomIn(); }));
    ok &= bool(connect(ui->buttonZoomOut, &QPushButton::clicked, pages, [this] { pages->zoomOut(); }));
    ok &= bool(connect(ui->buttonClose, &QPushButton::clicked, this, &QDialog::close));
    check_connected(ok, Q_FUNC_INFO);
}

// PDF output makes the preview independent of an installed printer. Setting the engine's
// resolution replaces the screen resolution, so lines and pages break as in the exported file.
std::unique_ptr<QPrinter> ReportPreview::make_preview_printer()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setResolution(ReportEngine::resolution);
    return printer;
}

QString ReportPreview::proposed_pdf_path(const QString &folder, const QDateTime &when)
{
    // Time down to the second keeps successive exports apart, and underscores avoid colons, which
    // Windows does not allow in file names.
    return QDir(folder).filePath(QStringLiteral("Отчет_") + when.toString(QStringLiteral("dd_MM_yyyy_HH_mm_ss")) +
                                 QStringLiteral(".pdf"));
}

QString ReportPreview::pdf_filter()
{
    return QStringLiteral("Документ PDF (*.pdf)");
}

ReportPreview::~ReportPreview()
{
    delete ui;
}

void ReportPreview::refresh()
{
    pages->updatePreview();
    // Follows the update because rendering may have changed the page size; it also resets a zoom
    // chosen by the user.
    pages->fitToWidth();
}

QString ReportPreview::cut_text(const QString &what_happened)
{
    // The first arg fills both places of %1 with the page bound. The caller's words go in last, so
    // a "%1" inside a file path is left alone.
    return QStringLiteral("Отчет длиннее %1 страниц: %2 только первые %1.").arg(ReportEngine::max_pages).arg(what_happened);
}

int ReportPreview::page_count() const
{
    return pages->pageCount();
}

void ReportPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (engine->render(&printer))
        return;
    if (engine->last_render_cut())
        show_warning(this, QStringLiteral("Печать"), cut_text(QStringLiteral("напечатаны")));
    else
        show_warning(this, QStringLiteral("Печать"), QStringLiteral("Не удалось напечатать отчет."));
}

void ReportPreview::choose_pdf_file()
{
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Экспорт в PDF"),
        proposed_pdf_path(orvanta::images_folder(orvanta::resolve_data_folder()), QDateTime::currentDateTime()),
        pdf_filter());
    // An empty path means the dialog was cancelled. The suffix test ignores case: "a.PDF" stays,
    // "a" becomes "a.pdf".
    if (!path.isEmpty())
        export_pdf(path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".pdf"));
}

bool ReportPreview::export_pdf(const QString &path)
{
    if (engine->exportToPdf(path))
        return true;
    if (engine->last_render_cut())
        show_warning(this, QStringLiteral("Экспорт в PDF"), cut_text(QStringLiteral("сохранены в файл %1").arg(path)));
    else
        show_warning(this, QStringLiteral("Экспорт в PDF"), QStringLiteral("Не удалось сохранить отчет в файл %1").arg(path));
    return false;
}
