/*
 * Fills a report template with named values and paints it page by page onto any paged device.
 * loadFromFile chooses the layout, setReportVariable supplies the values, and render does the
 * painting; exportToPdf calls it with a PDF writer, while previewReport hands this engine to a
 * preview window. When the last load failed, render builds a plain layout from the variables
 * themselves. Their order of first setting is kept, because that layout lists them in it.
 */
#include "report_engine.h"

#include "report_preview.h"
#include "report_text_column.h"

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
    // A block without a size of its own, 0 or less, takes the template's size.
    font.setPointSizeF(block.font_size > 0 ? block.font_size : layout.font_size);
    font.setBold(block.bold);
    font.setItalic(block.italic);
    return font;
}

} // namespace

ReportEngine::ReportEngine(QObject *parent) : QObject(parent)
{
}

ReportEngine::~ReportEngine()
{
    delete preview;
}

// Reads into a local template, so a failed load leaves the former one in current, but render does
// not use its blocks while plain_layout is set.
bool ReportEngine::loadFromFile(const QString &path)
{
    report_template read;
    load_failure.clear();
    plain_layout = !report_template::read(path, read, &load_failure);
    if (!plain_layout)
        current = read;
    return !plain_layout;
}

// The names are compared exactly, including case; -1 means the variable was not set.
int ReportEngine::variable_index(const QString &name) const
{
    for (int k = 0; k < variables.size(); ++k) {
        if (variables.at(k).first == name)
            return k;
    }
    return -1;
}

// Setting a name again replaces the value in place, so names stay unique and keep their position.
void ReportEngine::setReportVariable(const QString &name, const QVariant &value)
{
    const int k = variable_index(name);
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

// Replaces each $V{name} by the variable's text: "Age: $V{age}" with age 42 becomes "Age: 42". An
// unset name or a picture leaves nothing in its place. The text is gone through once, so a
// reference inside a value is printed as it stands.
QString ReportEngine::substituted(const QString &text) const
{
    static const QRegularExpression reference(QStringLiteral("\\$V\\{(\\w+)\\}"));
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

// Paints the blocks from top to bottom with y as the next free position in device dots. False
// means that painting could not begin or end.
bool ReportEngine::render(QPagedPaintDevice *device) const
{
    report_template layout = current;
    if (plain_layout) {
        // Every variable that was set, so nothing is lost without a template.
        QStringList texts;
        QStringList pictures;
        for (const auto &entry : variables)
            (entry.second.type() == QVariant::Image ? pictures : texts) << entry.first;
        layout = report_template::plain_default(texts, pictures);
    }
    // Set before painting begins, so it holds from the first page; width and height are read
    // afterwards and cover the area inside the margins.
    device->setPageLayout(QPageLayout(QPageSize(QSizeF(layout.page_width, layout.page_height), QPageSize::Millimeter),
                                      QPageLayout::Portrait,
                                      QMarginsF(layout.margin, layout.margin, layout.margin, layout.margin),
                                      QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(device))
        return false;
    // Dots per millimetre: at 300 dpi about 11.81, which makes the gap of 1.5 mm 18 dots.
    const double mm = device->logicalDpiY() / 25.4;
    const int width = device->width();
    const int height = device->height();
    const int gap = qRound(1.5 * mm);
    int y = 0;
    const auto make_room = [&](int needed) {
        // At the top of a page no break is made, or a block as tall as the page would leave an
        // empty page before it.
        if (y > 0 && y + needed > height) {
            device->newPage();
            y = 0;
        }
    };
    // Side-by-side columns of one block: kept together on a page when they
    // fit on one, and otherwise carried on over as many pages as they need.
    const auto flow = [&](std::initializer_list<ReportTextColumn *> columns) {
        int tallest = 0;
        for (const ReportTextColumn *column : columns)
            tallest = qMax(tallest, column->height());
        // A column taller than a page asks for a full page, so it starts on a fresh one and is
        // carried on from there.
        make_room(qMin(tallest, height));
        for (;;) {
            int bottom = y;
            bool more = false;
            for (ReportTextColumn *column : columns) {
                // Each column continues where its last page ended. The loop ends when all are
                // finished, so draw_page has to advance an unfinished column on every empty page.
                bottom = qMax(bottom, column->draw_page(painter, y, height));
                more |= !column->finished();
            }
            if (!more) {
                y = bottom + gap;
                return;
            }
            device->newPage();
            y = 0;
        }
    };
    for (const report_block &block : layout.blocks) {
        painter.setFont(block_font(layout, block));
        switch (block.kind) {
        case report_block::text: {
            ReportTextColumn column(substituted(block.content), block_font(layout, block), device, 0, width, block.align);
            flow({&column});
            break;
        }
        case report_block::field: {
            // The label gets at most half the width. With 50 mm at 300 dpi the text starts at 591,
            // and the label wraps at 573 to leave the gap between them.
            const int label_width = qMin(width / 2, qRound(block.label_width * mm));
            QFont label_font = block_font(layout, block);
            label_font.setBold(true);
            ReportTextColumn label(block.label, label_font, device, 0, label_width - gap, Qt::AlignLeft);
            ReportTextColumn text(substituted(block.content), block_font(layout, block), device, label_width,
                                  width - label_width, Qt::AlignLeft);
            flow({&label, &text});
            break;
        }
        case report_block::image: {
            const QImage picture = variable(block.variable).value<QImage>();
            // A picture that was not set takes no room, not even the gap.
            if (picture.isNull())
                break;
            const QSize box(qMin(width, qRound(block.width * mm)), qMin(height, qRound(block.height * mm)));
            // Fits the picture into the box without distortion and enlarges small ones too: 400 x
            // 200 in a box of 600 x 600 becomes 600 x 300.
            const QSize size = picture.size().scaled(box, Qt::KeepAspectRatio);
            make_room(size.height());
            int x = 0;
            if (block.align & Qt::AlignHCenter)
                x = (width - size.width()) / 2;
            else if (block.align & Qt::AlignRight)
                x = width - size.width();
            painter.drawImage(QRect(QPoint(x, y), size), picture);
            y += size.height() + gap;
            break;
        }
        case report_block::spacer:
            // Makes no page break itself. If y passes the page end, the next block that asks for
            // room starts at the top of a new page and the rest of the space is dropped.
            y += qRound(block.height * mm);
            break;
        case report_block::line:
            make_room(gap);
            painter.drawLine(0, y, width, y);
            y += gap;
            break;
        }
    }
    return painter.end();
}

bool ReportEngine::exportToPdf(const QString &path) const
{
    QPdfWriter writer(path);
    // Must be set before render, which derives its dots per millimetre from the device.
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Orvanta"));
    writer.setTitle(current.name);
    if (!render(&writer))
        return false;
    // A missing file has size 0 as well, so both a missing and an empty result count as failure.
    return QFileInfo(path).size() > 0;
}

// One window is kept and reused, so parent matters only on the call that creates it. The refresh
// comes before showing, so values set since the last preview are taken up.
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
