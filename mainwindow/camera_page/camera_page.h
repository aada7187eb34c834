#pragma once

#include <QObject>

// The camera page: the live view, snapshots, series and videos, the camera panel and the light.
class CameraPage : public QObject
{
    Q_OBJECT

public:
    explicit CameraPage(QObject *parent = nullptr);
};
