/*
 * Gives the patients table its titles and turns the birth date and the sex into readable text for
 * display, while other cells and roles go through RecordTableModel unchanged.
 */
#include "patients_table_model.h"

#include "stored_words.h"

#include <QDate>

namespace {

QStringList patient_headers()
{
    // The order follows the column enum: sex at 5, birth at 6, address at 7.
    return {QObject::tr("ID"),       QObject::tr("SRC"),     QObject::tr("Имя"),
            QObject::tr("Фамилия"),  QObject::tr("Отчество"), QObject::tr("Пол"),
            QObject::tr("Дата рождения"), QObject::tr("Адрес"), QObject::tr("Телефон"),
            QObject::tr("e-mail"),   QObject::tr("ID врача"), QObject::tr("SRC врача")};
}

} // namespace

PatientsTableModel::PatientsTableModel(QObject *parent) : RecordTableModel(patient_headers(), parent)
{
    // Names, the birth date and the address cut short in a narrow column.
    whole_text_tooltips({2, 3, 4, birth_column, address_column});
}

QVariant PatientsTableModel::data(const QModelIndex &index, int role) const
{
    // Only the shown text changes: sorting reads the edit role as a date, since as text
    // "02.01.2000" would come before "31.12.1999".
    if (role == Qt::DisplayRole && index.isValid() && index.column() == birth_column) {
        const QVariant value = RecordTableModel::data(index, role);
        return value.isNull() ? QVariant(QString()) : QVariant(value.toDate().toString(QStringLiteral("dd.MM.yyyy")));
    }
    if (role == Qt::DisplayRole && index.isValid() && index.column() == sex_column)
        return stored_words::shown_sex(RecordTableModel::data(index, role).toString());
    return RecordTableModel::data(index, role);
}
