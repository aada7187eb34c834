/*
 * Builds the dialog from its form; ui has no parent, so the destructor deletes it.
 */
#include "compare_images.h"
#include "ui_compare_images.h"

compare_images::compare_images(QWidget *parent) : QDialog(parent), ui(new Ui::compare_images)
{
    ui->setupUi(this);
}

compare_images::~compare_images()
{
    delete ui;
}
