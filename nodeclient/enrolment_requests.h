#pragma once

#include <QByteArray>
#include <QString>

// The client's messages of the enrolment protocol (code byte and text), ready
// for encode_frame.
namespace enrolment_requests {

QByteArray server_status(const QString &machineId);
QByteArray registration_check(const QString &companyName);
QByteArray database_creation(const QString &companyName);
QByteArray node_id(const QString &nodeId);
QByteArray company_id(const QString &companyId);

// The password goes as the stored bytes themselves; setMode picks the
// password setting instead of the password check.
QByteArray database_password(const QByteArray &password, bool setMode);

} // namespace enrolment_requests
