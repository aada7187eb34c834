/*
 * Shows a picture's stored description together with its size, and sends the edited text back.
 * Both requests go out as signals and the answers come back through plain member functions, so
 * control returns to the event loop in between. Each request works on a copy held in
 * lent_requests, which is released when a later answer proves the worker is done with it.
 */
#include "add_description.h"
#include "ui_add_description.h"

#include "data_preview_item.h"
#include "frameless_window_manager.h"
#include "picture_fetch.h"

#include <QGraphicsDropShadowEffect>

namespace {

// Megabytes with two decimals; a size never read (negative) shows as 0.
QString size_text(int stored_bytes)
{
    // Dividing by 1024.0 keeps the fraction: 1572864 bytes give "1.50 MB".
    const double megabytes = qMax(stored_bytes, 0) / 1024.0 / 1024.0;
    return QString::number(megabytes, 'f', 2) + QStringLiteral(" MB");
}

} // namespace

add_description::add_description(QWidget *parent) : QDialog(parent), ui(new Ui::add_description)
{
    ui->setupUi(this);
    auto *frame = new FramelessWindowManager(this);
    frame->setContentWidget(ui->widgetInterface, false, true);
    frame->setCaptionWidget(ui->widgetCaption, 1);
    frame->setWindowTitle(tr("Описание"));
    auto *shadow = new QGraphicsDropShadowEffect(ui->widgetTabbar);
    shadow->setBlurRadius(5);
    shadow->setOffset(0, 0);
    ui->widgetTabbar->setGraphicsEffect(shadow);
}

add_description::~add_description()
{
    delete ui;
}

void add_description::show_description(DataPreviewItem *info)
{
    item = info;
    ui->editDescriptionNote->clear();
    if (!item)
        return;
    waiting = true;
    lend(true);
    emit getting_imgs_description(lent_requests.back().lent->copy(), database::description_dialog);
}

void add_description::lend(bool read)
{
    lent_requests.push_back({std::make_unique<LentItem>(item), read});
}

void add_description::on_imgs_description_got(bool result, QString description, database::TargetName target)
{
    if (target != database::description_dialog)
        return;
    // Releases everything up to and including the oldest read. With save, read, save queued, one
    // answer drops the first two and keeps the last save. The flag is copied out before pop_front
    // because that call destroys the entry.
    while (!lent_requests.empty()) {
        const bool read = lent_requests.front().read;
        lent_requests.pop_front();
        if (read)
            break;
    }
    if (!waiting)
        return;
    waiting = false;
    if (!result)
        return;
    ui->editDescriptionNote->setPlainText(description);
    // The gallery may have deleted the item during the wait; the QPointer is then null and the
    // size label stays as it was.
    if (item)
        ui->labelImageSize->setText(size_text(item->stored_size));
}

void add_description::on_buttonAddDescription_clicked()
{
    if (!item)
        return;
    lend(false);
    emit updating_imgs_description(lent_requests.back().lent->copy(), ui->editDescriptionNote->toPlainText());
}

void add_description::on_imgs_description_updated()
{
    close();
}
