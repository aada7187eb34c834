#pragma once

#include "database.h"

#include <QDialog>
#include <QString>

namespace Ui {
class add_description;
}
class DataPreviewItem;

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
    // The item must stay alive while the dialog is open.
    void show_description(DataPreviewItem *info);

private slots:
    // Saves the edited text; the dialog closes when the data layer confirms.
    void on_buttonAddDescription_clicked();

private:
    Ui::add_description *ui;
    DataPreviewItem *item = nullptr;
    bool waiting = false;
};
