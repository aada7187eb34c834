#include "order_task.h"

#include "console.h"
#include "order_reader.h"
#include "order_receiver.h"
#include "smtp_session.h"

#include <QTcpSocket>

bool token_matches(const QByteArray& expected, const QString& given)
{
    const QByteArray g = given.toUtf8();
    if (expected.isEmpty() || g.size() != expected.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < g.size(); ++i)
        diff |= static_cast<unsigned char>(g.at(i) ^ expected.at(i));
    return diff == 0;
}

OrderTask::OrderTask(qintptr descriptor, const RelaySettings& settings)
    : descriptor_(descriptor), settings_(settings)
{
}

void OrderTask::run()
{
    QTcpSocket socket;
    if (!socket.setSocketDescriptor(descriptor_)) {
        console::print_line(QStringLiteral("Read error - %1").arg(socket.errorString()));
        return;
    }
    OrderReceiver receiver(&socket, settings_.idle_ms, RelaySettings::max_order_bytes);
    const OrderReceiver::Outcome outcome = receiver.receive();
    switch (outcome) {
    case OrderReceiver::Outcome::complete:
        break;
    case OrderReceiver::Outcome::read_error:
        // What arrived before the error is still decoded and, if whole, sent.
        console::print_line(QStringLiteral("Read error - %1").arg(receiver.error()));
        break;
    case OrderReceiver::Outcome::idle:
    case OrderReceiver::Outcome::too_large:
        // A half-received order is never sent.
        console::print_line(QStringLiteral("Read error - %1").arg(receiver.error()));
        socket.abort();
        console::print_line(QStringLiteral("READ  %1 bytes").arg(receiver.bytes().size()));
        console::print_line(QStringLiteral("err заказ не принят"));
        return;
    }
    socket.close();
    console::print_line(QStringLiteral("READ  %1 bytes").arg(receiver.bytes().size()));

    MailOrder order;
    QString error;
    if (!OrderReader::read(receiver.bytes(), &order, &error)) {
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
