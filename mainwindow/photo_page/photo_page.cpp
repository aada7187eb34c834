/*
 * The parent, if one is given, owns and deletes the page.
 */
#include "photo_page.h"

PhotoPage::PhotoPage(QObject *parent) : QObject(parent)
{
}
