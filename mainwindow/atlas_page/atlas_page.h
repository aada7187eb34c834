#pragma once

#include <QObject>

// The atlas page: the atlas of diagnoses and its picture beside one of the doctor's.
class AtlasPage : public QObject
{
    Q_OBJECT

public:
    explicit AtlasPage(QObject *parent = nullptr);
};
