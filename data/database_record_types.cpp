/*
 * Registers pointer types by name for signals queued between threads. Qt looks up a queued
 * argument by its spelled type name, so the same QVariantList* type is registered under both
 * spellings.
 */
#include "database_record_types.h"

#include <QCoreApplication>

void register_record_meta_types()
{
    qRegisterMetaType<QStringList *>("QStringList*");
    qRegisterMetaType<QVariantList *>("QList<QVariant>*");
    qRegisterMetaType<QVariantList *>("QVariantList*");
    qRegisterMetaType<PatientsTableModel *>("PatientsTableModel*");
    qRegisterMetaType<DoctorSqlTableModel *>("DoctorSqlTableModel*");
    qRegisterMetaType<AtlasTableModel *>("AtlasTableModel*");
    qRegisterMetaType<StudiesTableModel *>("StudiesTableModel*");
}

// Before any window connects to the worker.
Q_COREAPP_STARTUP_FUNCTION(register_record_meta_types)
