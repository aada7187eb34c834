#pragma once

#include <QObject>

// The negatoscope: the whole screen lit white to view a film.
class NegatoscopePage : public QObject
{
    Q_OBJECT

public:
    explicit NegatoscopePage(QObject *parent = nullptr);
};
