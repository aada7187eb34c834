#include "header_text_wrap.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>

HeaderTextWrap::HeaderTextWrap(QHeaderView *header, const QFont &section_font)
    : QObject(header), header(header), font(section_font)
{
    // The header cuts a text to its one-line width unless told not to.
    header->setDefaultAlignment(Qt::AlignCenter | Qt::Alignment(int(Qt::TextWordWrap)));
    header->setTextElideMode(Qt::ElideNone);
    connect(header, &QHeaderView::sectionResized, this, &HeaderTextWrap::refit);
    connect(header, &QHeaderView::sectionCountChanged, this, &HeaderTextWrap::refit);
    connect(header, &QHeaderView::geometriesChanged, this, &HeaderTextWrap::refit);
    refit();
}

int HeaderTextWrap::needed_height() const
{
    const QAbstractItemModel *model = header->model();
    if (!model)
        return 0;
    const QFontMetrics metrics(font);
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int tallest = 0;
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        const QString text = model->headerData(section, header->orientation(), Qt::DisplayRole).toString();
        const int width = header->sectionSize(section) - margins;
        if (text.isEmpty() || width <= 0)
            continue;
        const QRect box = metrics.boundingRect(QRect(0, 0, width, 1 << 16), Qt::AlignCenter | Qt::TextWordWrap, text);
        if (box.height() > metrics.lineSpacing())
            tallest = qMax(tallest, box.height());
    }
    if (tallest == 0)
        return 0;
    // The room the style leaves around one line (the sort arrow above it,
    // the border below) stays around the broken text.
    const int room = qMax(0, header->sizeHint().height() - metrics.lineSpacing());
    return tallest + room;
}

void HeaderTextWrap::refit()
{
    const int height = needed_height();
    if (height == header->minimumHeight())
        return;
    header->setMinimumHeight(height);
    // The view lays its header and viewport out again only when told.
    if (auto *view = qobject_cast<QAbstractItemView *>(header->parentWidget()))
        QMetaObject::invokeMethod(view, "updateGeometries");
}
