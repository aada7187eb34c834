#pragma once

// Types that the patient, user, study and atlas requests of the database worker
// pass between threads: the record table models and the caller's lists.
// Include this wherever such a signal is connected.

#include "atlas_table_model.h"
#include "doctor_sql_table_model.h"
#include "patients_table_model.h"
#include "studies_table_model.h"

#include <QMetaType>
#include <QStringList>
#include <QVariantList>

Q_DECLARE_METATYPE(QStringList *)
Q_DECLARE_METATYPE(QVariantList *)

// Registers the types above (idempotent). Runs by itself when the
// application object is created; calling it again is harmless.
void register_record_meta_types();
