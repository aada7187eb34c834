#pragma once

#include "database.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <deque>
#include <memory>

namespace Ui {
class add_description;
}
class DataPreviewItem;
class LentItem;

// Shows the free-text description of one stored picture and how much space
// the picture takes in the database.
class add_description : public QDialog
{
    Q_OBJECT

public:
    explicit add_description(QWidget *parent = nullptr);
    ~add_description() override;

    // Answers of the data layer, reached through functor connects: plain
    // members, so the form's by-name wiring does not look for widgets of
    // these names. The read answer acts only on this dialog's own request
    // (description_dialog).
    void on_imgs_description_got(bool result, QString description, database::TargetName target);
    void on_imgs_description_updated();

signals:
    void getting_imgs_description(DataPreviewItem *img_info, database::TargetName target);
    void updating_imgs_description(DataPreviewItem *img_info, QString description);

public slots:
    // The gallery may drop the item meanwhile: nothing is then saved for it.
    void show_description(DataPreviewItem *info);

private slots:
    // Saves the edited text; the dialog closes when the data layer confirms.
    void on_buttonAddDescription_clicked();

private:
    // The worker gets a copy of the item with each request.
    void lend(bool read);

    Ui::add_description *ui;
    QPointer<DataPreviewItem> item;
    bool waiting = false;
    // Copies lent to the worker, oldest first, and whether each was a read.
    // The worker takes requests in order; a read is always answered (also
    // as a failure when the database is out of reach), a save only when it
    // succeeds, and the save answer is shared with other requesters. So a read's answer is what
    // tells that the worker is done with the oldest read and all before it;
    // the rest wait for a later read's answer or for the dialog's end.
    struct lent_request
    {
        std::unique_ptr<LentItem> lent;
        bool read = false;
    };
    std::deque<lent_request> lent_requests;
};
