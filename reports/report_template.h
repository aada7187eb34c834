#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class QIODevice;

// The layout of a report, read from our own XML template: the page, the
// base font and blocks laid out top to bottom, flowing onto new pages. The
// template is data only; texts name report variables as $V{name}.
//
//   <report name="…">
//     <page width="210" height="297" margin="15"/>      (millimetres)
//     <font family="DejaVu Sans" size="10"/>             (points)
//     <text size="14" bold="true" align="center">…</text>
//     <field label="Пациент:" label-width="55">$V{patient_info}</field>
//     <image variable="emblem" width="60" height="37" align="right"/>
//     <spacer height="4"/>
//     <line/>
//   </report>
struct report_block
{
    enum kind_t { text, field, image, spacer, line };
    kind_t kind = text;
    QString content;      // text and field: the text with its variables
    QString label;        // field: the caption in the left column
    QString variable;     // image: the picture variable
    double label_width = 55; // mm
    double width = 0;     // image: the box it is fitted into, mm
    double height = 0;    // image box or spacer, mm
    double font_size = 0; // 0: the base size
    bool bold = false;
    bool italic = false;
    int align = 0;        // Qt::Alignment of the block's horizontal placement
};

struct report_template
{
    QString name;
    double page_width = 210;  // mm
    double page_height = 297; // mm
    double margin = 15;       // mm
    QString font_family = QStringLiteral("DejaVu Sans");
    double font_size = 10;    // pt
    QVector<report_block> blocks;

    // The bounds of a template: what breaks one is refused, never clamped,
    // so a template is printed as written or not at all. Sizes are bounded
    // where they are read (millimetres and points, see read_block).
    static constexpr qint64 max_file_bytes = 1 << 20;
    static constexpr int max_depth = 8;       // the report, its blocks, markup inside a text
    static constexpr int max_blocks = 500;
    static constexpr int max_text_chars = 50000;
    static constexpr double min_printable_mm = 30; // width and height inside the margins
    // Pages the template fills with its own text, its variables empty.
    static constexpr int max_template_pages = 20;

    // Reads a template; false (with the reason, a Russian phrase naming the
    // bound broken) when the file is missing, larger than `byte_limit`, not
    // well-formed, not a report, empty or beyond a bound.
    static bool read(const QString &path, report_template &out, QString *error = nullptr,
                     qint64 byte_limit = max_file_bytes);
    static bool read(QIODevice *device, report_template &out, QString *error = nullptr);
    // A plain layout that shows every named variable, one line each.
    static report_template plain_default(const QStringList &text_variables, const QStringList &picture_variables);
};
