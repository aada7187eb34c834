#pragma once

#include <QString>
#include <QStringList>

// The statements that create the two local databases. Identifiers are
// constants; nothing from outside ever reaches this text.
namespace schema {

struct statement
{
    const char *caption; // progress caption of its start-up step
    QString sql;
};

// Atlas database.
QString create_atlas_database();
QStringList atlas_column_upgrades(); // columns added to an older atlas table
QString create_atlas_sequence();
QString create_atlas_table();

// Main database.
QString create_main_database();
QList<statement> enum_types();     // 13 CREATE TYPE
QList<statement> sequences();      // 7 CREATE SEQUENCE IF NOT EXISTS
QList<statement> leading_tables(); // doctors, patients, type_act
QList<statement> trailing_tables(); // act_contents, acts, pictures, video_previews
// The capture id of rows stored from the station's outbox, added to tables
// of every earlier version; unique, so a capture is stored once.
QStringList capture_id_upgrades();

} // namespace schema
