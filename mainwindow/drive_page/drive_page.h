#pragma once

#include <QObject>

// The removable-drive page: the pictures on a plugged-in drive.
class DrivePage : public QObject
{
    Q_OBJECT

public:
    explicit DrivePage(QObject *parent = nullptr);
};
