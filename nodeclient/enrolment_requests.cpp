/*
 * Builds the unframed requests that TcpClient sends: a code byte followed by UTF-8 text, with no
 * length, which encode_frame adds at sending. For example, node id "42" gives three bytes: 12, '4'
 * and '2'.
 */
#include "enrolment_requests.h"

#include "frame_codec.h"

namespace enrolment_requests {

QByteArray server_status(const QString &machineId)
{
    return encode_message(MessageCode::ServerStatusRequest, machineId.toUtf8());
}

QByteArray registration_check(const QString &companyName)
{
    return encode_message(MessageCode::RegistrationCheckRequest, companyName.toUtf8());
}

QByteArray database_creation(const QString &companyName)
{
    return encode_message(MessageCode::DatabaseCreationRequest, companyName.toUtf8());
}

QByteArray node_id(const QString &nodeId)
{
    return encode_message(MessageCode::NodeIdMessage, nodeId.toUtf8());
}

QByteArray company_id(const QString &companyId)
{
    return encode_message(MessageCode::CompanyIdMessage, companyId.toUtf8());
}

// No text conversion happens here, since decoding and encoding again could change bytes that are
// not valid UTF-8.
QByteArray database_password(const QByteArray &password, bool setMode)
{
    return encode_message(setMode ? MessageCode::PasswordSetRequest : MessageCode::PasswordCheckRequest, password);
}

} // namespace enrolment_requests
