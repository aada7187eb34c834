/*
 * Delivers one mail in a blocking conversation run by send. The header text, the port and the
 * attachments are checked first; then it connects, reads the greeting, says EHLO, turns on TLS and
 * logs in where that applies, names sender and recipient and streams the text. Commands leave
 * through write_bytes, answers come back through read_reply, and command pairs the two. A failed
 * step ends in fail, which keeps the reason in error_ and drops the socket; the callers pass the
 * false upward until send hands the reason out.
 */
#include "smtp_session.h"

#include "attachment_file.h"
#include "attachment_folders.h"
#include "mail_address.h"
#include "mime_writer.h"
#include "smtp_auth.h"
#include "tls_configuration.h"

#include <QFile>
#include <memory>
#include <vector>

namespace {

const int max_line_bytes = 4096;

// Doubles a dot at the start of a line, so message text never ends the data
// early.
class DotStuffer
{
public:
    // At a line start ".a\n.\n" becomes "..a\n..\n". The flag outlives the call, so when one piece
    // ends in "\n", a dot that opens the next piece is doubled too; one mail therefore needs one
    // stuffer for all its pieces, in order.
    QByteArray apply(const QByteArray& bytes)
    {
        QByteArray out;
        out.reserve(bytes.size() + 16);
        for (char c : bytes) {
            if (at_line_start_ && c == '.')
                out += '.';
            out += c;
            at_line_start_ = c == '\n';
        }
        return out;
    }
    bool at_line_start() const { return at_line_start_; }

private:
    // True from the outset, because the first byte of the text also begins a line.
    bool at_line_start_ = true;
};

} // namespace

SmtpSession::SmtpSession(const RelaySettings& settings)
    : settings_(settings)
{
}

bool SmtpSession::fail(const QString& what)
{
    // The first reason wins, so a later failure that follows from it cannot hide it. Callers build
    // `what` before the call, which means the socket's error text is read before abort drops the
    // connection. The fixed false lets them write `return fail(...)`.
    if (error_.isEmpty())
        error_ = what;
    socket_.abort();
    return false;
}

bool SmtpSession::socket_failure(const QString& step)
{
    if (socket_.error() == QAbstractSocket::SocketTimeoutError)
        return fail(QStringLiteral("%1: сервер не ответил за %2 мс").arg(step).arg(settings_.step_timeout_ms));
    return fail(QStringLiteral("%1: %2").arg(step, socket_.errorString()));
}

void SmtpSession::use_tls_configuration()
{
    // Set only when a handshake follows: the first use reads the system's
    // certificate store, which plain links do not need.
    socket_.setSslConfiguration(tls_configuration(settings_.extra_ca));
    socket_.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

bool SmtpSession::connect_to(const QString& server, quint16 port)
{
    // The port alone decides: on the implicit TLS port (465 by default) the handshake comes first,
    // while on 587, say, the talk starts in plain text and may turn to TLS through STARTTLS.
    const bool implicit_tls = port == settings_.implicit_tls_port;
    if (implicit_tls) {
        use_tls_configuration();
        socket_.connectToHostEncrypted(server, port);
    }
    else
        socket_.connectToHost(server, port);
    if (!socket_.waitForConnected(settings_.connect_timeout_ms)) {
        if (socket_.error() == QAbstractSocket::SocketTimeoutError)
            return fail(QStringLiteral("соединение с %1:%2: нет ответа за %3 мс")
                            .arg(server).arg(port).arg(settings_.connect_timeout_ms));
        return fail(QStringLiteral("соединение с %1:%2: %3").arg(server).arg(port).arg(socket_.errorString()));
    }
    // Being connected means just that the TCP link stands; the handshake is still under way and
    // gets a time-out of its own.
    if (implicit_tls && !socket_.waitForEncrypted(settings_.step_timeout_ms))
        return socket_failure(QStringLiteral("TLS с %1").arg(server));
    return true;
}

bool SmtpSession::read_line(QByteArray* line, const QDeadlineTimer& deadline)
{
    while (!socket_.canReadLine()) {
        // No line end among this many waiting bytes: giving up here keeps a server that never ends
        // its line from filling memory.
        if (socket_.bytesAvailable() > max_line_bytes)
            return fail(QStringLiteral("слишком длинная строка ответа сервера"));
        if (deadline.hasExpired()) {
            return fail(QStringLiteral("сервер не ответил за %1 мс").arg(settings_.step_timeout_ms));
        }
        // The deadline can run out between the check above and this call. The floor of 1 ms keeps
        // the argument positive; Qt takes -1 as waiting without limit.
        if (!socket_.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            if (socket_.error() == QAbstractSocket::SocketTimeoutError && deadline.hasExpired())
                return fail(QStringLiteral("сервер не ответил за %1 мс").arg(settings_.step_timeout_ms));
            // A wait that timed out on a live connection with time left is no failure; the loop
            // goes round and looks at the deadline again.
            if (socket_.error() != QAbstractSocket::SocketTimeoutError || socket_.state() != QAbstractSocket::ConnectedState)
                return fail(QStringLiteral("соединение с сервером прервано: %1").arg(socket_.errorString()));
        }
    }
    *line = socket_.readLine(max_line_bytes + 2);
    while (line->endsWith('\n') || line->endsWith('\r'))
        line->chop(1);
    return true;
}

bool SmtpSession::read_reply(Reply* reply)
{
    // One deadline covers all lines of the reply, so a server that sends a continuation line now
    // and then cannot stretch the wait past step_timeout_ms.
    const QDeadlineTimer deadline(settings_.step_timeout_ms);
    *reply = Reply();
    for (;;) {
        QByteArray line;
        if (!read_line(&line, deadline))
            return false;
        QString why;
        switch (reply->take_line(line, &why)) {
        case Reply::Step::done:
            return true;
        case Reply::Step::bad:
            return fail(why);
        case Reply::Step::more:
            break;
        }
    }
}

bool SmtpSession::write_bytes(const QByteArray& bytes)
{
    if (socket_.write(bytes) != bytes.size())
        return fail(QStringLiteral("передача серверу: %1").arg(socket_.errorString()));
    // Keep at most a bounded amount queued: attachments are streamed, not
    // buffered whole.
    while (socket_.bytesToWrite() > write_buffer_limit) {
        // The time-out starts anew with each wait: a slow link that keeps moving may take longer
        // than one step in all, while a stalled one fails.
        if (!socket_.waitForBytesWritten(settings_.step_timeout_ms))
            return socket_failure(QStringLiteral("передача серверу"));
    }
    return true;
}

bool SmtpSession::command(const QByteArray& line, const QString& step, std::initializer_list<int> accepted,
                          Reply* reply)
{
    Reply local;
    // A caller that passes `reply` gets the server's text back, as the AUTH exchanges need for
    // their challenges; otherwise a local one serves for the code check.
    Reply& r = reply ? *reply : local;
    if (!write_bytes(line + "\r\n") || !read_reply(&r))
        return false;
    for (int code : accepted)
        if (r.code == code)
            return true;
    // The message names the step and not the line sent, because during AUTH that line can hold the
    // encoded password.
    return fail(QStringLiteral("сервер отказал на %1: %2 %3").arg(step).arg(r.code).arg(r.text()));
}

bool SmtpSession::greet()
{
    // Cleared before asking, since this runs a second time after STARTTLS, and what was listed on
    // the plain link must not count on the encrypted one.
    extensions_.clear();
    auth_mechanisms_.clear();
    Reply reply;
    if (!write_bytes("EHLO localhost\r\n") || !read_reply(&reply))
        return false;
    // A server that refuses EHLO is greeted the old way. Both lists then stay empty, so send tries
    // neither STARTTLS nor AUTH.
    if (reply.code != 250)
        return command("HELO localhost", QStringLiteral("HELO"), {250});
    reply.extensions(&extensions_, &auth_mechanisms_);
    return true;
}

bool SmtpSession::start_tls()
{
    // The handshake may begin only after the 220 has been read; until then the server still speaks
    // plain SMTP.
    if (!command("STARTTLS", QStringLiteral("STARTTLS"), {220}))
        return false;
    use_tls_configuration();
    socket_.startClientEncryption();
    if (!socket_.waitForEncrypted(settings_.step_timeout_ms))
        return socket_failure(QStringLiteral("TLS после STARTTLS"));
    return greet();
}

bool SmtpSession::authenticate(const QString& server, const QString& user, const QString& password)
{
    using namespace smtp_auth;
    const Mechanism mechanism = choose(auth_mechanisms_);
    QString refusal;
    // Asked before the first AUTH command. A server that offers only PLAIN on an unencrypted link
    // to another machine ends the order here, with no credentials sent.
    if (!permitted(mechanism, socket_.isEncrypted(), server, &refusal))
        return fail(refusal);
    const QString step = QStringLiteral("AUTH %1").arg(QString::fromLatin1(name(mechanism)));
    Reply reply;
    switch (mechanism) {
    case Mechanism::plain:
        return command("AUTH PLAIN " + plain_response(user, password), step, {235});
    case Mechanism::cram_md5: {
        if (!command("AUTH CRAM-MD5", step, {334}, &reply))
            return false;
        const QByteArray challenge = QByteArray::fromBase64(reply.text().toLatin1());
        return command(cram_md5_response(user, password, challenge).toBase64(), step, {235});
    }
    case Mechanism::login: {
        if (!command("AUTH LOGIN", step, {334}, &reply))
            return false;
        // LOGIN asks twice, and the answer follows the prompt and not the round number. Round 0
        // must bring 334 with the next prompt, round 1 the final 235; command refills `reply`, so
        // the next round decodes the new prompt.
        for (int round = 0; round < 2; ++round) {
            // The prompt travels in base64: "VXNlcm5hbWU6" decodes to "Username:". The comparison
            // below is exact, letter case included.
            const QByteArray challenge = QByteArray::fromBase64(reply.text().toLatin1());
            QByteArray answer;
            if (challenge == "Username:")
                answer = user.toUtf8();
            else if (challenge == "Password:")
                answer = password.toUtf8();
            else
                return fail(QStringLiteral("%1: неожиданный запрос сервера «%2»")
                                .arg(step, QString::fromUtf8(challenge.left(100))));
            if (!command(answer.toBase64(), step, round == 0 ? std::initializer_list<int>{334}
                                                               : std::initializer_list<int>{235},
                         &reply))
                return false;
        }
        return true;
    }
    }
    return false;
}

bool SmtpSession::transmit(const MimeWriter& writer, const QList<QIODevice*>& attachments)
{
    DotStuffer stuffer;
    // Tells the two kinds of failure apart: when the socket failed, error_ already holds the
    // reason; when an attachment could not be read, the reason is in file_error and the connection
    // is still to be dropped.
    bool sink_failed = false;
    QString file_error;
    const bool written = writer.write(
        [&](const QByteArray& piece) {
            if (!write_bytes(stuffer.apply(piece))) {
                sink_failed = true;
                return false;
            }
            return true;
        },
        attachments, &file_error);
    if (!written) {
        // Leave without the closing dot: the server discards the unfinished
        // message instead of delivering a mail with an attachment missing.
        if (sink_failed)
            return false;
        return fail(file_error);
    }
    // The closing dot must stand alone on its line, so text that does not end in "\n" gets a line
    // end first. These bytes bypass the stuffer, which would double the dot and leave the server
    // waiting for more.
    const QByteArray end = stuffer.at_line_start() ? QByteArray(".\r\n") : QByteArray("\r\n.\r\n");
    Reply reply;
    if (!write_bytes(end) || !read_reply(&reply))
        return false;
    // The server takes charge of the mail with this 250, not with the 354 that let the text begin.
    if (reply.code != 250)
        return fail(QStringLiteral("сервер не принял письмо: %1 %2").arg(reply.code).arg(reply.text()));
    return true;
}

void SmtpSession::quit()
{
    // The mail is delivered by now; the farewell is a courtesy whose failure
    // changes nothing.
    Reply reply;
    // A failure in here still goes through fail and fills error_, but send then finishes with true
    // and does not pass that text on.
    if (write_bytes("QUIT\r\n"))
        read_reply(&reply);
    socket_.disconnectFromHost();
    // After a failed farewell the socket is already closed and there is nothing to wait for;
    // otherwise closing holds the thread for a second at most.
    if (socket_.state() != QAbstractSocket::UnconnectedState)
        socket_.waitForDisconnected(1000);
}

bool SmtpSession::send(const MailOrder& order, QString* error)
{
    error_.clear();
    auto finish = [&](bool ok) {
        if (!ok && error)
            *error = error_;
        return ok;
    };
    const MimeWriter writer(MailContent{order.from, order.to, order.files});
    QString header_error;
    if (!writer.check_header_text(&header_error))
        return finish(fail(header_error));
    // Checked before the cast to quint16 below, which would quietly turn 65561 into 25.
    if (order.port < 1 || order.port > 65535)
        return finish(fail(QStringLiteral("недопустимый порт %1").arg(order.port)));
    // Every attachment is opened and checked before the server hears of the
    // mail, and the mail is read from the files opened here: a name changed
    // while the server talks no longer matters.
    const AttachmentFolders folders(settings_.data_folder);
    // Owns the files until send returns, while `attachments` lends plain pointers to the writer.
    // Growth of the vector moves the unique_ptrs, not the QFile objects, so those pointers stay
    // valid.
    std::vector<std::unique_ptr<QFile>> opened;
    QList<QIODevice*> attachments;
    for (const QString& path : order.files) {
        QString why;
        opened.push_back(attachment_file::open(path, &folders, &why));
        if (!opened.back())
            return finish(fail(QStringLiteral("вложение «%1»: %2").arg(for_console(path), why)));
        attachments.append(opened.back().get());
    }

    if (!connect_to(order.server, static_cast<quint16>(order.port)))
        return finish(false);
    Reply greeting;
    if (!read_reply(&greeting))
        return finish(false);
    if (greeting.code != 220)
        return finish(fail(QStringLiteral("сервер не готов: %1 %2").arg(greeting.code).arg(greeting.text())));
    if (!greet())
        return finish(false);
    // Once offered, the upgrade is binding: if it fails, the order fails and does not go on in
    // plain text.
    if (!socket_.isEncrypted() && extensions_.contains(QLatin1String("STARTTLS")) && !start_tls())
        return finish(false);
    // Comes after STARTTLS so that the login runs on the encrypted link, with the mechanisms from
    // the second EHLO. Without a sender or without AUTH in the list the mail is tried with no
    // login.
    if (!order.from.isEmpty() && extensions_.contains(QLatin1String("AUTH"))
        && !authenticate(order.server, order.from, order.password))
        return finish(false);

    MailAddress sender;
    MailAddress recipient;
    QString address_error;
    if (!MailAddress::parse(order.from, &sender, &address_error))
        return finish(fail(QStringLiteral("отправитель: %1").arg(address_error)));
    if (!MailAddress::parse(order.to, &recipient, &address_error))
        return finish(fail(QStringLiteral("получатель: %1").arg(address_error)));
    // The chain keeps the order SMTP demands and stops at the first refusal. For the recipient 251
    // counts as well: the server accepts the mail and will forward it. The text follows only after
    // the 354.
    if (!command("MAIL FROM:<" + sender.address.toUtf8() + '>', QStringLiteral("MAIL FROM"), {250})
        || !command("RCPT TO:<" + recipient.address.toUtf8() + '>', QStringLiteral("RCPT TO"), {250, 251})
        || !command("DATA", QStringLiteral("DATA"), {354}) || !transmit(writer, attachments))
        return finish(false);
    quit();
    return finish(true);
}
