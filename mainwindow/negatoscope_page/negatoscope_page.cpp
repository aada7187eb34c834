#include "negatoscope_page.h"

NegatoscopePage::NegatoscopePage(QObject *parent) : QObject(parent)
{
}
