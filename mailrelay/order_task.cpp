/*
 * Carries one order from its bytes to the SMTP session. Decoding, the token check and the masked
 * echo come in that order, and a failed step prints its reason and ends the task.
 */
#include "order_task.h"

#include "console.h"
#include "order_reader.h"
#include "smtp_session.h"

bool token_matches(const QByteArray& expected, const QString& given)
{
    const QByteArray g = given.toUtf8();
    if (expected.isEmpty() || g.size() != expected.size())
        return false;
    // Differences are gathered over all bytes instead of stopping at the first, so the time does
    // not tell where the texts part.
    unsigned char diff = 0;
    for (int i = 0; i < g.size(); ++i)
        diff |= static_cast<unsigned char>(g.at(i) ^ expected.at(i));
    return diff == 0;
}

OrderTask::OrderTask(const QByteArray& bytes, const RelaySettings& settings) : bytes_(bytes), settings_(settings) {}

void OrderTask::run()
{
    MailOrder order;
    QString error;
    if (!OrderReader::read(bytes_, &order, &error)) {
        console::print_line(QStringLiteral("err %1").arg(error));
        return;
    }
    if (!token_matches(settings_.token, order.token)) {
        console::print_line(QStringLiteral("err заказ отклонён: нет верного ключа доступа (token)"));
        return;
    }
    console::print_line(order.masked_echo());

    SmtpSession session(settings_);
    if (!session.send(order, &error))
        console::print_line(QStringLiteral("DialAndSend err %1").arg(error));
}
