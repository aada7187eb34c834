/*
 * Turns the XML of a report layout into a report_template value, or refuses it with one reason in
 * Russian. The overload taking a path loads the file into memory and passes it as a device to the
 * other overload, which runs template_reader over a local result. The reader checks the root
 * element, then hands each child to read_block, which consumes it up to its end tag; the first
 * failure stops the walk. plain_default builds a layout directly, without XML.
 */
#include "report_template.h"

#include "regular_file_read.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QXmlStreamReader>
#include <QtMath>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("report_template", text);
}

// Reads the template under its bounds. The XML is walked token by token with
// the depth counted here: Qt's own reading of nested element text recurses,
// and a file of nested elements would run the stack out.
class template_reader
{
public:
    explicit template_reader(QIODevice *device) : xml(device) {}

    bool read(report_template &result);
    QString error() const { return failure; }

private:
    // Keeps the first reason and returns false, so a check can report and leave in one statement.
    bool fail(const QString &reason)
    {
        if (failure.isEmpty())
            failure = reason;
        return false;
    }
    bool read_block(report_template &result);
    // Reads past the current element; its text (child elements' included)
    // goes to `text` when given.
    bool finish_element(int depth, QString *text);
    bool number(const char *name, double fallback, double low, double high, double *out);
    // Just the exact word true switches a flag on; "True", "1" or a missing attribute reads as
    // false without an error.
    bool flag(const char *name) const { return attributes.value(QLatin1String(name)) == QLatin1String("true"); }
    int alignment() const;

    QXmlStreamReader xml;
    QXmlStreamAttributes attributes;
    QString element;
    // Running total for the whole template, not per block: collected text and field labels add to
    // it.
    int text_chars = 0;
    QString failure;
};

// An absent attribute gives the fallback; a written one must be a number from low to high, both
// included. For a margin of 0 to 40, "40" passes, while "41", "" and "12,5" are refused and leave
// *out as it was.
bool template_reader::number(const char *name, double fallback, double low, double high, double *out)
{
    const QLatin1String key(name);
    if (!attributes.hasAttribute(key)) {
        *out = fallback;
        return true;
    }
    const QString written = attributes.value(key).toString().trimmed();
    bool ok = false;
    const double value = written.toDouble(&ok);
    if (!ok || !qIsFinite(value) || value < low || value > high) {
        // The written value may be anything: shown only in part.
        const QString shown = written.size() > 24 ? written.left(24) + QStringLiteral("…") : written;
        // One arg() call fills all the places in a single pass, so a %1 inside the written value
        // stays as it is.
        return fail(tr("значение %1=\"%2\" элемента <%3> вне допустимых пределов (от %4 до %5)")
                        .arg(key, shown, element, QString::number(low), QString::number(high)));
    }
    *out = value;
    return true;
}

int template_reader::alignment() const
{
    const auto value = attributes.value(QLatin1String("align"));
    if (value == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (value == QLatin1String("right"))
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

// Expects the reader on a start tag at level `depth` and stops on the matching end tag. Take a
// text block at depth 2 holding "a" and a nested element with "c": the nested start raises the
// level to 3, its end returns it to 2, and the block's end gives 1, which finishes with "ac".
bool template_reader::finish_element(int depth, QString *text)
{
    int level = depth;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++level > report_template::max_depth)
                return fail(tr("элементы шаблона вложены глубже %1 уровней").arg(report_template::max_depth));
            break;
        case QXmlStreamReader::EndElement:
            if (--level < depth)
                return true;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            if (text) {
                text_chars += xml.text().size();
                if (text_chars > report_template::max_text_chars)
                    return fail(tr("в шаблоне больше %1 знаков текста").arg(report_template::max_text_chars));
                text->append(xml.text());
            }
            break;
        default:
            break;
        }
    }
    return false; // the reader's error tells why
}

// Reads one child of the report from its start tag to its end tag. False stops the walk: either
// fail() has set a reason or the XML reader holds the error.
bool template_reader::read_block(report_template &result)
{
    // A block is an element of the report: the second level.
    const int depth = 2;
    attributes = xml.attributes();
    element = xml.name().toString();
    if (element == QLatin1String("page")) {
        // The current value doubles as the fallback, so an omitted attribute keeps the default, or
        // what an earlier page element set. Page and font return before a block is made and do not
        // count towards max_blocks.
        return number("width", result.page_width, 50, 1000, &result.page_width)
               && number("height", result.page_height, 50, 1000, &result.page_height)
               && number("margin", result.margin, 0, 40, &result.margin) && finish_element(depth, nullptr);
    }
    if (element == QLatin1String("font")) {
        if (attributes.hasAttribute(QLatin1String("family")))
            result.font_family = attributes.value(QLatin1String("family")).toString().left(100);
        return number("size", result.font_size, 4, 72, &result.font_size) && finish_element(depth, nullptr);
    }
    report_block block;
    // Read before the element's kind is known, so a size out of range refuses the template even on
    // an unknown element.
    if (!number("size", 0, 0, 72, &block.font_size))
        return false;
    block.bold = flag("bold");
    block.italic = flag("italic");
    block.align = alignment();
    bool known = true;
    bool read = true;
    if (element == QLatin1String("text")) {
        block.kind = report_block::text;
        read = finish_element(depth, &block.content);
    } else if (element == QLatin1String("field")) {
        block.kind = report_block::field;
        block.label = attributes.value(QLatin1String("label")).toString();
        text_chars += block.label.size();
        read = number("label-width", block.label_width, 0, 200, &block.label_width)
               && finish_element(depth, &block.content);
    } else if (element == QLatin1String("image")) {
        block.kind = report_block::image;
        block.variable = attributes.value(QLatin1String("variable")).toString();
        read = number("width", 180, 0, 1000, &block.width) && number("height", 100, 0, 1000, &block.height)
               && finish_element(depth, nullptr);
    } else if (element == QLatin1String("spacer")) {
        block.kind = report_block::spacer;
        read = number("height", 5, 0, 1000, &block.height) && finish_element(depth, nullptr);
    } else if (element == QLatin1String("line")) {
        block.kind = report_block::line;
        read = finish_element(depth, nullptr);
    } else {
        known = false; // unknown elements of a newer template
        // Still walked to its end, or its children would be taken for blocks; the depth bound
        // holds here too.
        read = finish_element(depth, nullptr);
    }
    if (!read)
        return false;
    if (known) {
        if (result.blocks.size() >= report_template::max_blocks)
            return fail(tr("в шаблоне больше %1 блоков").arg(report_template::max_blocks));
        result.blocks << block;
    }
    return true;
}

bool template_reader::read(report_template &result)
{
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("report"))
        return fail(tr("файл не является шаблоном отчёта"));
    result.name = xml.attributes().value(QLatin1String("name")).toString().left(200);
    while (!xml.atEnd()) {
        // read_block consumes each block's own end tag, so an end tag met here closes the report;
        // what follows it is not read.
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement)
            break; // the report's end
        if (token == QXmlStreamReader::StartElement && !read_block(result))
            break;
    }
    if (!failure.isEmpty())
        return false;
    // Input that stops before the report's end tag leaves the loop with some other token last.
    if (xml.hasError() || xml.tokenType() != QXmlStreamReader::EndElement)
        return fail(tr("в шаблоне ошибка разметки"));
    if (result.blocks.isEmpty())
        return fail(tr("в шаблоне нет ни одного блока"));
    const double least = report_template::min_printable_mm;
    // The margin is taken off both sides: a width of 50 with the default margin 15 leaves 20 and
    // is refused, while margin 10 leaves exactly 30 and passes.
    if (result.page_width - 2 * result.margin < least || result.page_height - 2 * result.margin < least)
        return fail(tr("поля страницы оставляют для текста меньше %1 мм").arg(least));
    return true;
}

} // namespace

bool report_template::read(const QString &path, report_template &out, QString *error, qint64 byte_limit)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // A template is a few kilobytes of text; a larger file is not one. Only
    // a regular file is read: a named pipe called report.lrxml would hold
    // the study window until a writer came.
    QByteArray bytes;
    regular_file_fault kind = regular_file_fault::none;
    if (!read_regular_file(path, byte_limit, &bytes, nullptr, &kind)) {
        switch (kind) {
        case regular_file_fault::missing:
            return fail(tr("файл не найден"));
        case regular_file_fault::not_regular:
            return fail(tr("это не файл шаблона, а устройство, канал или папка"));
        case regular_file_fault::too_large:
            return fail(tr("файл слишком велик для шаблона отчёта"));
        default:
            return fail(tr("файл не открывается для чтения"));
        }
    }
    // The buffer works on `bytes` itself, without a copy, so the array has to outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer, out, error);
}

bool report_template::read(QIODevice *device, report_template &out, QString *error)
{
    // Filled apart from `out`, so a refused template leaves the caller's one unchanged.
    report_template result;
    template_reader reader(device);
    if (!reader.read(result)) {
        if (error)
            *error = reader.error();
        return false;
    }
    out = result;
    return true;
}

// Gives a title, a gap, one field per text variable, and a gap with an image per picture variable:
// three texts and two pictures make 2 + 3 + 4 = 9 blocks.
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
