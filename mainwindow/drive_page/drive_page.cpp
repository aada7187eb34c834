/*
 * Passes the parent to QObject; a non-null parent deletes the page.
 */
#include "drive_page.h"

DrivePage::DrivePage(QObject *parent) : QObject(parent)
{
}
