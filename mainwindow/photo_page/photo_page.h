#pragma once

#include <QObject>

// The photo page: the gallery of pictures and videos, the picture shown, slide show and measurement.
class PhotoPage : public QObject
{
    Q_OBJECT

public:
    explicit PhotoPage(QObject *parent = nullptr);
};
