#include "doctor_sql_table_model.h"

#include "globals.h"
#include "stored_words.h"
#include "user_rights.h"

#include <QBrush>
#include <QColor>

namespace {

QStringList doctor_headers()
{
    return {QObject::tr("ID"),         QObject::tr("SRC"),           QObject::tr("Имя"),
            QObject::tr("Фамилия"),    QObject::tr("Отчество"),      QObject::tr("Специализация"),
            QObject::tr("Учреждение"), QObject::tr("Контакты"),      QObject::tr("Пароль"),
            QObject::tr("Логин"),      QObject::tr("Роль"),          QObject::tr("ID_m"),
            QObject::tr("SRC_m")};
}

} // namespace

DoctorSqlTableModel::DoctorSqlTableModel(QObject *parent) : RecordTableModel(doctor_headers(), parent)
{
    // Names, the profession and role in words, the institution, contacts
    // and login, cut short in a narrow column; never the password.
    whole_text_tooltips({2, 3, 4, profession_column, 6, 7, login_column, role_column});
}

QColor DoctorSqlTableModel::manageable_tint()
{
    return QColor(230, 242, 242);
}

QVariant DoctorSqlTableModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole && index.isValid()) {
        // The stored words in the interface language; editors read the stored ones.
        if (index.column() == profession_column)
            return stored_words::shown_profession(RecordTableModel::data(index, role).toString());
        if (index.column() == role_column)
            return stored_words::shown_role(RecordTableModel::data(index, role).toString());
    }
    if (role != Qt::BackgroundRole)
        return RecordTableModel::data(index, role);
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();

    const int row = index.row();
    const user_row_key key = user_row_key_of(row_snapshot(row));
    if (may_open_user(current_user.get(), key))
        return QBrush(manageable_tint());
    return QVariant();
}
