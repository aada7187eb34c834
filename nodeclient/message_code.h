/*
 * Gives the numbers that travel as the first byte of a message. Requests are written from them by
 * encode_message and replies are told apart by them in TcpClient, so a changed value breaks the
 * exchange with the server.
 */
#pragma once

#include <QtGlobal>

// Codes of the enrolment protocol, one byte after the frame length.
enum class MessageCode : quint8 {
    ServerStatusRequest = 0,
    NodeIdReply = 1,
    ServerErrorReply = 2,
    RegistrationCheckRequest = 3,
    RegisteredReply = 4,
    UnregisteredReply = 5,
    DatabaseCreationRequest = 6,
    DatabaseConnectedReply = 7,
    DatabaseErrorReply = 8,
    PasswordSetRequest = 9,
    PasswordSetSucceededReply = 10,
    PasswordSetFailedReply = 11,
    NodeIdMessage = 12,
    CompanyIdNeededReply = 13,
    CompanyIdMessage = 14,
    PasswordNeededReply = 15,
    PasswordCheckRequest = 16,
    PasswordRejectedReply = 17,
    PasswordAcceptedReply = 18,
};
