#pragma once

#include "ui_mainwindow.h"

#include <QWidget>

// A bare window that carries the main window's form, for the form's own tests
// and pictures.
class FormHost : public QWidget
{
public:
    explicit FormHost(QWidget *parent = nullptr) : QWidget(parent) { ui.setupUi(this); }

    Ui::MainWindow ui;
};
