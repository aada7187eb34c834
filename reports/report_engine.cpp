/*
 * Holds a template and named variables and lays them out as pages on any paged device. Loading
 * measures a template without data before accepting it; rendering picks the accepted template or a
 * plain layout built from the variables, sets the page, and passes the blocks to lay_out. That one
 * routine serves both drawing and measuring, the latter with a null painter, so page counts follow
 * the same breaks as the drawn report. PDF export, printing and the preview all go through render,
 * which also records whether the report was cut at the page bound.
 */
#include "report_engine.h"

#include "report_preview.h"
#include "report_text_column.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

namespace {

QFont block_font(const report_template &layout, const report_block &block)
{
    QFont font(layout.font_family);
    font.setPointSizeF(block.font_size > 0 ? block.font_size : layout.font_size);
    font.setBold(block.bold);
    font.setItalic(block.italic);
    return font;
}

} // namespace

ReportEngine::ReportEngine(QObject *parent) : QObject(parent)
{
}

// The window draws through a pointer to this engine, so it must not outlive it. The QPointer is
// null if the window's parent has already deleted it, and deleting null does nothing.
ReportEngine::~ReportEngine()
{
    delete preview;
}

bool ReportEngine::loadFromFile(const QString &path, qint64 byte_limit)
{
    report_template read;
    load_failure.clear();
    plain_layout = !report_template::read(path, read, &load_failure, byte_limit);
    if (!plain_layout) {
        const int pages = template_page_count(read);
        // Both outcomes mean too long: measuring stops at one page past the bound, so a count of
        // exactly one too many comes back as a number and anything longer as -1.
        if (pages < 1 || pages > report_template::max_template_pages) {
            load_failure = tr("шаблон без данных занимает больше %1 страниц").arg(report_template::max_template_pages);
            plain_layout = true;
        }
    }
    // Replaced only after both checks; after a failure the previous template stays in current, but
    // plain_layout keeps it from being rendered.
    if (!plain_layout)
        current = read;
    return !plain_layout;
}

int ReportEngine::variable_index(const QString &name) const
{
    for (int k = 0; k < variables.size(); ++k) {
        if (variables.at(k).first == name)
            return k;
    }
    return -1;
}

void ReportEngine::setReportVariable(const QString &name, const QVariant &value)
{
    const int k = variable_index(name);
    // Overwriting in place keeps the variable's position, and with it the order of the fields in
    // the plain layout.
    if (k >= 0)
        variables[k].second = value;
    else
        variables.append({name, value});
}

bool ReportEngine::has_variable(const QString &name) const
{
    return variable_index(name) >= 0;
}

QVariant ReportEngine::variable(const QString &name) const
{
    const int k = variable_index(name);
    return k >= 0 ? variables.at(k).second : QVariant();
}

QStringList ReportEngine::variable_names() const
{
    QStringList names;
    for (const auto &entry : variables)
        names << entry.first;
    return names;
}

namespace {

const QRegularExpression &variable_reference()
{
    // Without Unicode properties \w covers ASCII letters, digits and the underscore only; a
    // reference with any other character in its name is not matched and stays in the text as
    // written.
    static const QRegularExpression reference(QStringLiteral("\\$V\\{(\\w+)\\}"));
    return reference;
}

} // namespace

// One set variable is enough to keep the field: "$V{a} $V{b}" with only b set gives false. Text
// without any reference gives false too, so fixed text is always shown.
bool ReportEngine::names_only_unset_variables(const QString &text) const
{
    bool names_any = false;
    auto match = variable_reference().globalMatch(text);
    while (match.hasNext()) {
        if (has_variable(match.next().captured(1)))
            return false;
        names_any = true;
    }
    return names_any;
}

// Copies the text between matches and puts values in their places, in a single pass: a value that
// itself contains "$V{x}" is inserted as it is and not expanded again. A picture variable adds no
// text.
QString ReportEngine::substituted(const QString &text) const
{
    const QRegularExpression &reference = variable_reference();
    QString result;
    int from = 0;
    auto match = reference.globalMatch(text);
    while (match.hasNext()) {
        const QRegularExpressionMatch found = match.next();
        result += text.mid(from, found.capturedStart() - from);
        const QVariant value = variable(found.captured(1));
        if (value.type() != QVariant::Image)
            result += value.toString();
        from = found.capturedEnd();
    }
    result += text.mid(from);
    return result;
}

report_template ReportEngine::layout_to_render() const
{
    if (!plain_layout)
        return current;
    // Every variable that was set, so nothing is lost without a template.
    QStringList texts;
    QStringList pictures;
    for (const auto &entry : variables)
        (entry.second.type() == QVariant::Image ? pictures : texts) << entry.first;
    return report_template::plain_default(texts, pictures);
}

void ReportEngine::set_page(QPagedPaintDevice *device, const report_template &layout)
{
    device->setPageLayout(QPageLayout(QPageSize(QSizeF(layout.page_width, layout.page_height), QPageSize::Millimeter),
                                      QPageLayout::Portrait,
                                      QMarginsF(layout.margin, layout.margin, layout.margin, layout.margin),
                                      QPageLayout::Millimeter));
}

int ReportEngine::lay_out(const report_template &layout, QPagedPaintDevice *device, QPainter *painter,
                          int page_limit) const
{
    // Device dots per millimetre: about 11.8 at 300 dots per inch, which makes the gap of 1.5 mm
    // 18 dots.
    const double mm = device->logicalDpiY() / 25.4;
    const int width = device->width();
    const int height = device->height();
    const int gap = qRound(1.5 * mm);
    int y = 0;
    int pages = 1;
    // False once the limit is reached: nothing more is laid out.
    const auto new_page = [&]() {
        if (pages >= page_limit)
            return false;
        ++pages;
        if (painter)
            device->newPage();
        y = 0;
        return true;
    };
    // At the top of a page there is always room, whatever the height asked for; without that test
    // an oversized block would open one page after another.
    const auto make_room = [&](int needed) { return y == 0 || y + needed <= height || new_page(); };
    // Side-by-side columns of one block: kept together on a page when they
    // fit on one, and otherwise carried on over as many pages as they need.
    const auto flow = [&](std::initializer_list<ReportTextColumn *> columns) {
        int tallest = 0;
        for (const ReportTextColumn *column : columns)
            tallest = qMax(tallest, column->height());
        // Capped at the page height, since no page can offer more. A column taller than a page
        // therefore starts on a fresh one unless y is already 0.
        if (!make_room(qMin(tallest, height)))
            return false;
        for (;;) {
            int bottom = y;
            bool more = false;
            // All columns draw their share of this page before a new one is opened, so a label and
            // its value start at the same height. The lowest end among them decides where the next
            // block begins.
            for (ReportTextColumn *column : columns) {
                bottom = qMax(bottom, column->draw_page(painter, y, height));
                more |= !column->finished();
            }
            if (!more) {
                y = bottom + gap;
                return true;
            }
            if (!new_page())
                return false;
        }
    };
    for (const report_block &block : layout.blocks) {
        if (painter)
            painter->setFont(block_font(layout, block));
        bool room = true;
        switch (block.kind) {
        case report_block::text: {
            ReportTextColumn column(substituted(block.content), block_font(layout, block), device, 0, width, block.align);
            room = flow({&column});
            break;
        }
        case report_block::field: {
            // A value the caller did not give (one nobody entered) takes its
            // label with it; the template's own size is measured with every
            // line.
            if (!keep_unset_fields && names_only_unset_variables(block.content))
                break;
            // The label takes at most half the width, so a value always has space. The gap comes
            // out of the label's share, and the value starts exactly at label_width.
            const int label_width = qMin(width / 2, qRound(block.label_width * mm));
            QFont label_font = block_font(layout, block);
            label_font.setBold(true);
            ReportTextColumn label(block.label, label_font, device, 0, label_width - gap, Qt::AlignLeft);
            ReportTextColumn text(substituted(block.content), block_font(layout, block), device, label_width,
                                  width - label_width, Qt::AlignLeft);
            room = flow({&label, &text});
            break;
        }
        case report_block::image: {
            // A variable that was never set gives a null picture; the block then takes no space,
            // and room stays true so that layout goes on.
            const QImage picture = variable(block.variable).value<QImage>();
            if (picture.isNull())
                break;
            const QSize box(qMin(width, qRound(block.width * mm)), qMin(height, qRound(block.height * mm)));
            // Fits the picture into the box without distortion, enlarging a small one: a 4:3
            // picture in a box of 180 by 100 mm becomes about 133 by 100 mm.
            const QSize size = picture.size().scaled(box, Qt::KeepAspectRatio);
            room = make_room(size.height());
            if (!room)
                break;
            int x = 0;
            if (block.align & Qt::AlignHCenter)
                x = (width - size.width()) / 2;
            else if (block.align & Qt::AlignRight)
                x = width - size.width();
            if (painter)
                painter->drawImage(QRect(QPoint(x, y), size), picture);
            y += size.height() + gap;
            break;
        }
        case report_block::spacer:
            // A spacer never opens a page itself. If it pushes y past the bottom, the next block
            // that needs room does, so a spacer at the end of a report adds no empty page.
            y += qRound(block.height * mm);
            break;
        case report_block::line:
            room = make_room(gap);
            if (!room)
                break;
            if (painter)
                painter->drawLine(0, y, width, y);
            y += gap;
            break;
        }
        if (!room)
            return -1;
    }
    return pages;
}

// A fresh engine has no variables, so the caller's data cannot influence the count;
// keep_unset_fields then has to be on, or fields that refer to variables would drop out and the
// template would measure too short.
int ReportEngine::template_page_count(const report_template &layout)
{
    // Measured on a PDF page that is never written: metrics only.
    QBuffer nowhere;
    nowhere.open(QIODevice::WriteOnly);
    QPdfWriter measure(&nowhere);
    measure.setResolution(resolution);
    set_page(&measure, layout);
    ReportEngine empty;
    empty.keep_unset_fields = true;
    return empty.lay_out(layout, &measure, nullptr, report_template::max_template_pages + 1);
}

bool ReportEngine::render(QPagedPaintDevice *device) const
{
    const report_template layout = layout_to_render();
    // Must precede layout, because lay_out takes its width and height from the device, and these
    // follow from the page size and margins.
    set_page(device, layout);
    // Reset before painting begins, so that a device that cannot be painted on is not reported as
    // a cut report left over from an earlier call.
    render_cut = false;
    QPainter painter;
    if (!painter.begin(device))
        return false;
    // A report longer than the bound is cut there and counts as failed.
    render_cut = lay_out(layout, device, &painter, max_pages) < 0;
    // Ending the painter comes first in the condition, so the pages already drawn are completed
    // even when the report was cut.
    return painter.end() && !render_cut;
}

bool ReportEngine::exportToPdf(const QString &path) const
{
    QPdfWriter writer(path);
    writer.setResolution(resolution);
    writer.setCreator(QStringLiteral("Orvanta"));
    writer.setTitle(current.name);
    if (!render(&writer))
        return false;
    // A missing or empty file has size 0 and counts as a failure even if painting reported
    // success.
    return QFileInfo(path).size() > 0;
}

// The window is created once and reused; a parent passed later has no effect while it exists.
// Refreshing on every call picks up variables or a template changed since it was last shown.
ReportPreview *ReportEngine::previewReport(QWidget *parent)
{
    if (!preview)
        preview = new ReportPreview(this, parent);
    preview->refresh();
    preview->show();
    preview->raise();
    preview->activateWindow();
    return preview;
}
