#include "patient_window.h"
#include "ui_patient_window.h"

#include <QGraphicsScene>

patient_window::patient_window(QWidget *parent) : QDialog(parent), ui(new Ui::patient_window)
{
    ui->setupUi(this);
    scene = new QGraphicsScene(this);
    ui->graphicsView_patient_screen->setScene(scene);
}

patient_window::~patient_window()
{
    delete ui;
}

void patient_window::clear_screen()
{
    scene->clear();
}
