#include "atlas_page.h"

AtlasPage::AtlasPage(QObject *parent) : QObject(parent)
{
}
