/*
 * Hands the parent to QObject, which deletes the page along with it.
 */
#include "camera_page.h"

CameraPage::CameraPage(QObject *parent) : QObject(parent)
{
}
