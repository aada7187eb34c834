#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class ReportPreview;
}
class QPrintPreviewWidget;
class QDateTime;
class QPrinter;
class ReportEngine;

// The preview window of a report: its pages as they will be printed, with
// print, PDF export and zoom.
class ReportPreview : public QDialog
{
    Q_OBJECT

public:
    ReportPreview(ReportEngine *engine, QWidget *parent = nullptr);
    ~ReportPreview() override;

    // The printer the preview draws on: a PDF printer at the resolution of
    // the exported file, so the preview breaks its pages where the file does.
    static std::unique_ptr<QPrinter> make_preview_printer();
    // The file name the PDF export proposes: the report and the moment, in
    // the pictures folder.
    static QString proposed_pdf_path(const QString &folder, const QDateTime &when);
    static QString pdf_filter();

    // Draws the pages anew from the engine.
    void refresh();
    int page_count() const;
    // Writes the report to the file; a failure is told to the user.
    bool export_pdf(const QString &path);

private:
    void print();
    void choose_pdf_file();
    // The message for a report cut at the page bound.
    static QString cut_text(const QString &what_happened);

    Ui::ReportPreview *ui;
    ReportEngine *engine;
    // The preview draws onto a PDF printer so it never waits for a print
    // service; printing itself asks for a real printer.
    std::unique_ptr<QPrinter> preview_printer;
    QPrintPreviewWidget *pages = nullptr;
};
