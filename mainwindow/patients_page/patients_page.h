#pragma once

#include <QObject>

// The patients page: the patients and their studies, the chosen patient's pictures.
class PatientsPage : public QObject
{
    Q_OBJECT

public:
    explicit PatientsPage(QObject *parent = nullptr);
};
