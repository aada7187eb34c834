#pragma once

#include "report_preview.h"
#include "report_template.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>

class QPagedPaintDevice;
class QPainter;
class QWidget;

// Our report engine: a template of our own (report_template), named report
// variables (texts and pictures), drawing onto any paged device, a preview
// window with print and PDF export, and PDF export without a window.
class ReportEngine : public QObject
{
    Q_OBJECT

public:
    explicit ReportEngine(QObject *parent = nullptr);
    ~ReportEngine() override;

    // Loads the template; a missing or broken one, or one larger than
    // `byte_limit`, leaves the plain default layout, which shows every
    // variable set, in place (false then).
    bool loadFromFile(const QString &path, qint64 byte_limit = report_template::max_file_bytes);
    bool uses_plain_layout() const { return plain_layout; }
    // Why the last template could not be read (a Russian phrase); empty
    // after a good one.
    QString load_error() const { return load_failure; }
    const report_template &layout() const { return current; }

    void setReportVariable(const QString &name, const QVariant &value);
    bool has_variable(const QString &name) const;
    QVariant variable(const QString &name) const;
    // Names in the order they were first set.
    QStringList variable_names() const;

    // The text with every $V{name} replaced by the variable's text (an
    // unknown variable by nothing).
    QString substituted(const QString &text) const;
    // A field (label and value) whose text names variables none of which
    // was set is left out of the report.
    bool names_only_unset_variables(const QString &text) const;

    // The resolution, in dots per inch, at which reports are laid out for
    // the PDF file and the preview alike: lines break at the same places,
    // and so do the pages, only at one resolution.
    static constexpr int resolution = 300;

    // A report is never longer than this: the pages past it are not drawn.
    static constexpr int max_pages = 100;

    // Draws every page; false when the device cannot be painted on or the
    // report runs past max_pages.
    bool render(QPagedPaintDevice *device) const;
    // Whether the last render stopped at max_pages.
    bool last_render_cut() const { return render_cut; }
    // Writes the report as a PDF file; false when it cannot be written.
    bool exportToPdf(const QString &path) const;
    // Opens the preview window (not blocking); it lives as long as the engine.
    ReportPreview *previewReport(QWidget *parent = nullptr);
    ReportPreview *preview_window() const { return preview; }

private:
    report_template layout_to_render() const;
    static void set_page(QPagedPaintDevice *device, const report_template &layout);
    // Lays the blocks out page by page, drawing them when a painter is
    // given; the pages used, or -1 when they would run past the limit.
    int lay_out(const report_template &layout, QPagedPaintDevice *device, QPainter *painter, int page_limit) const;
    // The pages the template fills on its own, its variables empty (-1
    // past max_template_pages).
    static int template_page_count(const report_template &layout);

    // Where the variable is in the list, -1 when it was never set.
    int variable_index(const QString &name) const;

    report_template current;
    bool plain_layout = true;
    QString load_failure;
    QList<QPair<QString, QVariant>> variables;
    QPointer<ReportPreview> preview;
    mutable bool render_cut = false;
    // Lays out the fields of unset variables too (measuring a template).
    bool keep_unset_fields = false;
};
