#include "doctor_sql_table_model.h"

#include "globals.h"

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

DoctorSqlTableModel::DoctorSqlTableModel(QObject *parent) : RecordTableModel(doctor_headers(), parent) {}

QColor DoctorSqlTableModel::manageable_tint()
{
    return QColor(230, 242, 242);
}

QVariant DoctorSqlTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::BackgroundRole)
        return RecordTableModel::data(index, role);
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();

    const int row = index.row();
    const int id = stored(row, id_column).toInt();
    const int src = stored(row, src_column).toInt();
    const int id_master = stored(row, id_master_column).toInt();
    const int src_master = stored(row, src_master_column).toInt();
    // Built-in rows belong to nobody and are never tinted.
    if (src == 0)
        return QVariant();

    const doctor_info user = current_user.get();
    const bool built_in_admin = user.id == 0;
    const bool is_user = id == user.id && src == user.src;
    const bool is_master = id_master == user.id && src_master == user.src;
    if (built_in_admin || is_user || is_master)
        return QBrush(manageable_tint());
    return QVariant();
}
