/*
 * Builds icons around an engine that keeps a QImage and turns it into a pixmap on demand. In the
 * GUI thread paint() goes through pixmap(), which takes the full-size pixmap from base_pixmap(),
 * fits it to the asked size, applies the icon mode and shares the result through QPixmapCache. In
 * another thread paint() centres and scales the QImage itself and touches neither the pixmap nor
 * the cache. Both ways take their size from actualSize(), and the two factory functions turn away
 * null pictures before an engine is made.
 */
#include "image_icon.h"

#include <QApplication>
#include <QDataStream>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QThread>
#include <cstring>

namespace {

// The (opaque, smaller) picture copied into the middle of a white canvas,
// row by row; a picture of the canvas' size is the canvas itself.
QImage centred_on_white(const QImage &picture, QSize size)
{
    if (picture.size() == size)
        return picture;
    const QImage rows = picture.format() == QImage::Format_RGB32 ? picture
                                                                 : picture.convertToFormat(QImage::Format_RGB32);
    QImage canvas(size, QImage::Format_RGB32);
    if (canvas.isNull())
        return canvas;
    canvas.fill(QColor(Qt::white));
    // The picture must fit in the canvas, since a negative offset would put the copy outside the
    // rows. A 50 pixel wide picture on a 101 pixel canvas starts at 25 and leaves 26 on the right.
    const int left = (size.width() - rows.width()) / 2;
    const int top = (size.height() - rows.height()) / 2;
    const size_t bytes = size_t(rows.width()) * sizeof(QRgb);
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(canvas.scanLine(top + y) + size_t(left) * sizeof(QRgb), rows.constScanLine(y), bytes);
    return canvas;
}

// Same sizes, scaling and mode pictures as an icon of one pixmap, so that a
// view cannot tell the two apart.
class image_icon_engine : public QIconEngine
{
public:
    image_icon_engine(const QImage &image, QSize canvas) : image(image), picture_size(canvas) {}

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        QSize actual = picture_size;
        // Sizes only shrink: 640 x 480 asked for at 100 x 100 gives 100 x 75, while at 1000 x 1000
        // it stays 640 x 480.
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap &full = base_pixmap();
        if (full.isNull())
            return full;
        const QSize actual = actualSize(size, mode, state);
        if (actual == full.size() && mode == QIcon::Normal)
            return full;
        // The cache key of the full pixmap ties the entry to this picture. The state is left out
        // because it changes nothing in the result.
        const QString key = QStringLiteral("orvanta_image_icon_%1_%2x%3_%4")
                                .arg(full.cacheKey())
                                .arg(actual.width())
                                .arg(actual.height())
                                .arg(int(mode));
        QPixmap shown;
        if (QPixmapCache::find(key, &shown))
            return shown;
        shown = actual == full.size() ? full : full.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Styles need a QApplication; under a plain QGuiApplication the scaled pixmap serves for
        // the other modes too.
        if (mode != QIcon::Normal && qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QStyleOption option(0);
            option.palette = QGuiApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, shown, &option);
            if (!generated.isNull())
                shown = generated;
        }
        QPixmapCache::insert(key, shown);
        return shown;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice *device = painter->device();
        const qreal ratio = device ? device->devicePixelRatioF() : qApp->devicePixelRatio();
        // The rect is in logical units: 100 x 100 at a ratio of 2 asks for 200 x 200 device
        // pixels.
        const QSize size = rect.size() * ratio;
        if (!in_gui_thread()) {
            // Drawn into a picture by a worker (a video preview being
            // stored): no pixmap there.
            const QImage canvas = centred_on_white(image, picture_size);
            const QSize actual = actualSize(size, mode, state);
            painter->drawImage(rect, actual == canvas.size()
                                         ? canvas
                                         : canvas.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            return;
        }
        painter->drawPixmap(rect, pixmap(size, mode, state));
    }

    QIconEngine *clone() const override { return new image_icon_engine(*this); }

    // Streamed as an icon of one pixmap, which any reader understands.
    QString key() const override { return QStringLiteral("QPixmapIconEngine"); }

    bool write(QDataStream &out) const override
    {
        // This fills `made` if needed, hence the cast, so streaming belongs in the GUI thread.
        const QPixmap full = const_cast<image_icon_engine *>(this)->base_pixmap();
        // The fields are the entry count, then pixmap, file name, size, mode and state; their
        // order and types are the stream format.
        out << int(1) << full << QString() << full.size() << uint(QIcon::Normal) << uint(QIcon::Off);
        return true;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) const override { return {picture_size}; }

    void virtual_hook(int id, void *data) override
    {
        // QIcon::isNull() asks through this hook; the answer comes from the size, so no pixmap is
        // made for it.
        if (id == QIconEngine::IsNullHook)
            *static_cast<bool *>(data) = picture_size.isEmpty();
        else
            QIconEngine::virtual_hook(id, data);
    }

private:
    image_icon_engine(const image_icon_engine &other) = default;

    static bool in_gui_thread()
    {
        const QCoreApplication *app = QCoreApplication::instance();
        return !app || QThread::currentThread() == app->thread();
    }

    // Made once, where the icon is first shown (only icons on screen get
    // one); the picture stays for drawing in other threads.
    const QPixmap &base_pixmap()
    {
        // A null `made` means not made yet, so a failed conversion is tried again at the next
        // call.
        if (made.isNull() && !image.isNull())
            made = QPixmap::fromImage(centred_on_white(image, picture_size));
        return made;
    }

    QImage image;
    QPixmap made;
    // The canvas size, which can be larger than the image.
    QSize picture_size;
};

} // namespace

QIcon icon_from_image(const QImage &image)
{
    if (image.isNull())
        return QIcon();
    return QIcon(new image_icon_engine(image, image.size()));
}

bool centres_opaquely(const QImage &picture, QSize canvas)
{
    if (picture.isNull() || picture.width() > canvas.width() || picture.height() > canvas.height())
        return false;
    // Formats outside this list are refused, even those that could hold an opaque picture.
    switch (picture.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_RGB888:
    case QImage::Format_Grayscale8:
        return true;
    default:
        return false;
    }
}

QIcon centred_icon(const QImage &picture, QSize canvas)
{
    if (!centres_opaquely(picture, canvas))
        return QIcon();
    return QIcon(new image_icon_engine(picture, canvas));
}
