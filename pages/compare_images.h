#pragma once

#include <QDialog>

namespace Ui {
class compare_images;
}

// Lays two pictures over each other so the doctor can match them by eye.
class compare_images : public QDialog
{
    Q_OBJECT

public:
    explicit compare_images(QWidget *parent = nullptr);
    ~compare_images() override;

private:
    Ui::compare_images *ui;
};
