/*
 * Passes the parent to QObject, which deletes the page with it.
 */
#include "patients_page.h"

PatientsPage::PatientsPage(QObject *parent) : QObject(parent)
{
}
