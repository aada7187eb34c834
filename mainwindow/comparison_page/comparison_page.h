#pragma once

#include <QObject>

// The comparison page: two pictures side by side.
class ComparisonPage : public QObject
{
    Q_OBJECT

public:
    explicit ComparisonPage(QObject *parent = nullptr);
};
