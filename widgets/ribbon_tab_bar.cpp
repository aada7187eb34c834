/*
 * Paints tabs in two layers: the base class draws the styled backgrounds, then paintEvent puts an
 * icon and a caption over each. The captions and both icon lists run parallel to the tab indexes,
 * so tabs must be added through addRibbonTab. Each text that is set feeds the widest and tallest
 * caption, which size the bar and place the icons, and which never shrink.
 */
#include "ribbon_tab_bar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

namespace {

QFont caption_font()
{
    return QFont(QApplication::font().family(), 12);
}

QPixmap load_icon(const QString &path)
{
    // The width follows in proportion. A path that cannot be loaded gives a null pixmap, which
    // paintEvent skips.
    return QPixmap(path).scaledToHeight(30, Qt::FastTransformation);
}

} // namespace

RibbonTabBar::RibbonTabBar(QWidget *parent)
    : QTabBar(parent)
{
    if (parent) {
        parent->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
        resize(0, parent->height());
    }
    setUsesScrollButtons(false);
    setExpanding(true);
    setFont(caption_font());
    // The 2 pixels are left for the bottom border, which the style sheet adds outside the height:
    // a parent 80 high gives 78 plus 2.
    const int tab_height = (parent ? parent->height() : height()) - 2;
    setStyleSheet(QStringLiteral("QTabBar::tab { background-color: rgb(255, 255, 255);height: %1px;padding: 0px 2px;"
                                 "border-bottom: 2px solid rgb(255, 255, 255);}"
                                 "QTabBar::tab:selected { border-bottom: 2px solid rgb(37, 72, 92);}"
                                 "QTabBar::tab:selected:hover { background-color: rgb(236, 238, 240);}"
                                 "QTabBar::tab:!selected:hover { background-color: rgb(236, 238, 240);"
                                 "border-bottom: 2px solid rgb(236, 238, 240);}")
                      .arg(tab_height));
}

int RibbonTabBar::addRibbonTab(const QString &text, const QString &selectedIcon, const QString &icon)
{
    // The lists must grow before setRibbonTab runs, because its range check would reject an index
    // that captions does not hold yet.
    const int index = addTab(QString());
    captions.append(text);
    selected_icons.append(QPixmap());
    icons.append(QPixmap());
    setRibbonTab(index, text, selectedIcon, icon);
    return index;
}

void RibbonTabBar::setRibbonTab(int index, const QString &text, const QString &selectedIcon, const QString &icon)
{
    if (index < 0 || index >= count() || index >= captions.size())
        return;
    captions[index] = text;
    // The tab draws its caption itself and holds no text of its own:
    // assistive technology reads the caption from the accessible name.
    setAccessibleTabName(index, text);
    // An empty path leaves the present icon in place; on a new tab that is the null pixmap.
    if (!selectedIcon.isEmpty())
        selected_icons[index] = load_icon(selectedIcon);
    if (!icon.isEmpty())
        icons[index] = load_icon(icon);

    const QFontMetrics metrics(font());
    widest_caption = qMax(widest_caption, metrics.horizontalAdvance(text));
    tallest_caption = qMax(tallest_caption, metrics.tightBoundingRect(text).height());
    // Tabs without text share the width equally: three tabs with a widest caption of 70 make 222
    // pixels, 74 for each.
    resize(count() * (widest_caption + 4), height());
}

QString RibbonTabBar::caption(int index) const
{
    // An index out of range gives an empty string.
    return captions.value(index);
}

void RibbonTabBar::paintEvent(QPaintEvent *event)
{
    QTabBar::paintEvent(event);

    QPainter painter(this);
    painter.setFont(caption_font());
    for (int i = 0; i < count() && i < captions.size(); ++i) {
        const bool current = i == currentIndex();
        painter.setPen(current ? QColor(5, 44, 72) : QColor(150, 150, 150));
        QRect area = tabRect(i);
        const QPixmap &pixmap = current ? selected_icons[i] : icons[i];
        if (!pixmap.isNull()) {
            const int w = pixmap.width();
            const int h = pixmap.height();
            // Centres icon, caption and a gap of 4 as one block. With a tab 80 high, an icon of 30
            // and a caption of 14, the offset is 16 and the icon ends at 46.
            const int offset = (area.height() - h - tallest_caption - 4) / 2;
            painter.drawPixmap(area.x() + (area.width() - w) / 2, area.y() + offset, pixmap);
            area.setTop(area.y() + offset + 4);
            // Checks whether the centred caption would start above the icon's lower edge. In the
            // same example the area starts at 20, m is 23 and the caption would start at 43, so
            // the top moves to 27 and the caption starts at about 46.
            const int m = (area.height() - tallest_caption) / 2;
            if (m + 4 < h)
                area.setTop(area.y() + h - m);
        }
        painter.drawText(area, Qt::AlignCenter | Qt::TextDontClip, captions[i]);
    }
}
