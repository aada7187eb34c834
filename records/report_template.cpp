/*
 * Turns an XML report template into a report_template value and builds a plain one in code when
 * there is no template to use. Reading checks the file, then the root element, then walks the
 * root's direct children: page and font elements set properties of the whole report, and the other
 * known elements each append one block in document order. The result is collected in a local
 * object and handed over only after the whole walk succeeded, so a failed read leaves the caller's
 * object as it was.
 */
#include "report_template.h"

#include <QCoreApplication>
#include <QFile>
#include <QXmlStreamReader>

namespace {

// A missing attribute, text that is no number and a negative number all give the fallback: "12.5"
// gives 12.5, while "-3" and "wide" give the fallback.
double number(const QXmlStreamAttributes &attributes, const char *name, double fallback)
{
    bool ok = false;
    const double value = attributes.value(QLatin1String(name)).toDouble(&ok);
    return ok && value >= 0 ? value : fallback;
}

// Only the exact text "true" sets a flag; "True", "1" or a missing attribute count as false.
bool flag(const QXmlStreamAttributes &attributes, const char *name)
{
    return attributes.value(QLatin1String(name)) == QLatin1String("true");
}

int alignment(const QXmlStreamAttributes &attributes)
{
    const auto value = attributes.value(QLatin1String("align"));
    if (value == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (value == QLatin1String("right"))
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

} // namespace

bool report_template::read(const QString &path, report_template &out, QString *error)
{
    // Returns false itself, so each check can fail in one return statement; a caller that passes
    // no error pointer just loses the reason.
    const auto fail = [error](const char *reason) {
        if (error)
            *error = QCoreApplication::translate("report_template", reason);
        return false;
    };
    QFile file(path);
    if (!file.exists())
        return fail("файл не найден");
    if (!file.open(QIODevice::ReadOnly))
        return fail("файл не открывается для чтения");
    // A template is a few kilobytes of text; a larger file is not one.
    if (file.size() > max_file_bytes)
        return fail("файл слишком велик для шаблона отчёта");
    report_template result;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("report"))
        return fail("файл не является шаблоном отчёта");
    result.name = xml.attributes().value(QLatin1String("name")).toString();
    // Each pass must consume its element up to the closing tag, by skipCurrentElement or
    // readElementText. Otherwise the next readNextStartElement would step into that element's
    // children and take them for blocks.
    while (xml.readNextStartElement()) {
        const QXmlStreamAttributes attributes = xml.attributes();
        const auto element = xml.name();
        if (element == QLatin1String("page")) {
            // Current values serve as fallbacks, so an absent attribute keeps what is already set.
            // Bounds apply afterwards: a width of 30 becomes 50 and a margin of 60 becomes 40.
            result.page_width = qMax(50.0, number(attributes, "width", result.page_width));
            result.page_height = qMax(50.0, number(attributes, "height", result.page_height));
            result.margin = qMin(number(attributes, "margin", result.margin), 40.0);
            xml.skipCurrentElement();
            continue;
        }
        if (element == QLatin1String("font")) {
            if (attributes.hasAttribute(QLatin1String("family")))
                result.font_family = attributes.value(QLatin1String("family")).toString();
            result.font_size = qBound(4.0, number(attributes, "size", result.font_size), 72.0);
            xml.skipCurrentElement();
            continue;
        }
        report_block block;
        // Zero means that the block names no size of its own; the engine's block_font then takes
        // the template's font size. That is why there is a cap here but no lower bound as for the
        // font element.
        block.font_size = qMin(number(attributes, "size", 0), 72.0);
        block.bold = flag(attributes, "bold");
        block.italic = flag(attributes, "italic");
        block.align = alignment(attributes);
        if (element == QLatin1String("text")) {
            block.kind = report_block::text;
            // Child elements add their text instead of raising an error: "a<b>c</b>" reads as
            // "ac".
            block.content = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (element == QLatin1String("field")) {
            block.kind = report_block::field;
            block.label = attributes.value(QLatin1String("label")).toString();
            block.label_width = number(attributes, "label-width", block.label_width);
            block.content = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (element == QLatin1String("image")) {
            block.kind = report_block::image;
            block.variable = attributes.value(QLatin1String("variable")).toString();
            block.width = number(attributes, "width", 180);
            block.height = number(attributes, "height", 100);
            xml.skipCurrentElement();
        } else if (element == QLatin1String("spacer")) {
            block.kind = report_block::spacer;
            block.height = number(attributes, "height", 5);
            xml.skipCurrentElement();
        } else if (element == QLatin1String("line")) {
            block.kind = report_block::line;
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement(); // unknown elements of a newer template
            continue;
        }
        result.blocks << block;
    }
    // The loop ends both at the root's closing tag and at a markup error, and only this check
    // tells them apart. It must come before out is assigned, or a half-read template would be
    // handed over.
    if (xml.hasError())
        return fail("в шаблоне ошибка разметки");
    out = result;
    return true;
}

report_template report_template::plain_default(const QStringList &text_variables, const QStringList &picture_variables)
{
    report_template plain;
    plain.name = QStringLiteral("Отчет");
    report_block title;
    title.kind = report_block::text;
    title.content = QStringLiteral("Отчет об исследовании");
    title.font_size = 14;
    title.bold = true;
    title.align = Qt::AlignHCenter;
    plain.blocks << title;
    report_block gap;
    gap.kind = report_block::spacer;
    gap.height = 4;
    plain.blocks << gap;
    for (const QString &name : text_variables) {
        report_block line;
        line.kind = report_block::field;
        line.label = name;
        // The value becomes a reference that ReportEngine::substituted fills in while laying out,
        // so the layout carries names and no values.
        line.content = QStringLiteral("$V{%1}").arg(name);
        plain.blocks << line;
    }
    for (const QString &name : picture_variables) {
        plain.blocks << gap;
        report_block picture;
        picture.kind = report_block::image;
        picture.variable = name;
        picture.width = 180;
        picture.height = 100;
        plain.blocks << picture;
    }
    return plain;
}
