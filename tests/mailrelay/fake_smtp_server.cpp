/*
 * Plays the server side of SMTP for tests and records what the client did. An accepted socket gets
 * a Session in sessions_ and a Connection, which cuts the incoming bytes into lines and answers
 * them according to its state and the server's options. The options decide on encryption, the
 * login mechanisms offered, the accepted user and password, and whether the server greets at all.
 * Sessions stay in the list after their connection closes, so a test can look at them afterwards.
 */
#include "fake_smtp_server.h"

#include <QMessageAuthenticationCode>

// One client's dialogue. It is a child of its socket and goes away with it, while the recorded
// Session belongs to the server.
class FakeSmtpServer::Connection : public QObject
{
public:
    Connection(FakeSmtpServer* server, int index, QSslSocket* socket)
        : QObject(socket), server_(server), index_(index), socket_(socket)
    {
        connect(socket_, &QSslSocket::readyRead, this, [this] { on_ready_read(); });
        connect(socket_, &QSslSocket::disconnected, this, [this] {
            // Deletion is put off to the event loop because the socket is still emitting this
            // signal; the Connection is deleted along with it.
            session().ended = true;
            socket_->deleteLater();
        });
        // With encryption from the start, the greeting has to wait for the handshake. After
        // STARTTLS no second greeting is sent, as the client speaks first then.
        connect(socket_, &QSslSocket::encrypted, this, [this] {
            if (server_->options_.tls == Tls::on_connect)
                reply("220 fake.test ESMTP ready");
        });
        // A silent server holds back the greeting and the handshake. The handlers above are
        // already connected, so bytes the client sends anyway are still recorded and handled.
        if (options().silent)
            return;
        if (options().tls == Tls::on_connect)
            socket_->startServerEncryption();
        else
            reply("220 fake.test ESMTP ready");
    }

private:
    // Says how the next line is to be read: as a command, as message text or as the answer to a
    // login prompt.
    enum class State { command, data, auth_login_user, auth_login_password, auth_plain, auth_cram };

    FakeSmtpServer* server_;
    // An index and not a pointer, because appending a session for a later client may move the
    // list's elements.
    int index_;
    QSslSocket* socket_;
    QByteArray buffer_;
    State state_ = State::command;
    QByteArray login_user_;
    QByteArray cram_challenge_;

    const Options& options() const { return server_->options_; }
    Session& session() { return server_->sessions_[index_]; }

    void reply(const QByteArray& line) { socket_->write(line + "\r\n"); }

    // TCP may split or join lines at any point, so the incomplete rest waits in buffer_. From
    // "NOOP\r\nQU" the first line is handled and "QU" is kept until more arrives.
    void on_ready_read()
    {
        const QByteArray bytes = socket_->readAll();
        session().received += bytes;
        buffer_ += bytes;
        int end;
        while ((end = buffer_.indexOf("\r\n")) >= 0) {
            const QByteArray line = buffer_.left(end);
            buffer_.remove(0, end + 2);
            handle(line);
            // After QUIT the socket is closing, and lines the client sent behind it are dropped.
            if (socket_->state() != QAbstractSocket::ConnectedState)
                return;
        }
    }

    void finish_auth(const QByteArray& user, const QByteArray& password)
    {
        session().auth_ok = user == options().user.toUtf8() && password == options().password.toUtf8();
        reply(session().auth_ok ? "235 2.7.0 accepted" : "535 5.7.8 bad credentials");
    }

    void handle(const QByteArray& line)
    {
        switch (state_) {
        case State::data:
            if (line == ".") {
                // Set before the signal, so a slot connected to it already finds the message
                // complete.
                session().message_complete = true;
                state_ = State::command;
                reply("250 2.0.0 queued");
                emit server_->message_received();
            } else {
                // Clients double a dot at the start of a line so that it cannot pass for the end
                // of the message; one is taken off again, and "..x" is stored as ".x". The line
                // end was cut off on reading and is put back.
                session().message += (line.startsWith('.') ? line.mid(1) : line) + "\r\n";
            }
            return;
        case State::auth_login_user:
            login_user_ = QByteArray::fromBase64(line);
            state_ = State::auth_login_password;
            reply("334 " + QByteArray("Password:").toBase64());
            return;
        case State::auth_login_password:
            state_ = State::command;
            finish_auth(login_user_, QByteArray::fromBase64(line));
            return;
        case State::auth_plain:
            state_ = State::command;
            check_plain(QByteArray::fromBase64(line));
            return;
        case State::auth_cram: {
            state_ = State::command;
            const QByteArray answer = QByteArray::fromBase64(line);
            // The answer is the user name, a blank and the digest in hex. Splitting at the last
            // blank allows for names that contain blanks themselves.
            const int blank = answer.lastIndexOf(' ');
            // The digest is an HMAC-MD5 of the challenge with the password as key. toHex gives
            // lower case, so the client's digest must be in lower case too.
            const QByteArray expected = QMessageAuthenticationCode::hash(
                cram_challenge_, options().password.toUtf8(), QCryptographicHash::Md5).toHex();
            const bool ok = blank > 0 && answer.left(blank) == options().user.toUtf8() && answer.mid(blank + 1) == expected;
            session().auth_ok = ok;
            reply(ok ? "235 2.7.0 accepted" : "535 5.7.8 bad credentials");
            return;
        }
        case State::command:
            break;
        }
        // Reached in the command state alone, so message text and answers to login prompts do not
        // show up among the commands.
        session().commands.append(line);
        const QByteArray upper = line.toUpper();
        // Called before the reply goes out, so a test can step in while the client is still
        // waiting for it.
        if ((upper.startsWith("EHLO ") || upper.startsWith("HELO ")) && options().on_hello)
            options().on_hello();
        if (upper.startsWith("EHLO ")) {
            QList<QByteArray> lines{"250-fake.test greets " + line.mid(5)};
            // Offered until the connection is encrypted; the EHLO a client repeats after the
            // handshake no longer lists it.
            if (options().tls == Tls::starttls && !socket_->isEncrypted())
                lines.append("250-STARTTLS");
            if (!options().mechanisms.isEmpty())
                lines.append("250-AUTH " + options().mechanisms.join(QLatin1Char(' ')).toLatin1());
            // The blank after 250 marks the last line of the reply where the others have a hyphen,
            // so further extensions must be added above this one.
            lines.append("250 8BITMIME");
            for (const QByteArray& l : lines)
                reply(l);
        } else if (upper.startsWith("HELO ")) {
            reply("250 fake.test");
        } else if (upper == "STARTTLS" && options().tls == Tls::starttls && !socket_->isEncrypted()) {
            session().used_starttls = true;
            // The go-ahead must leave unencrypted, so it is written before the handshake starts.
            reply("220 2.0.0 go ahead");
            socket_->startServerEncryption();
        } else if (upper.startsWith("AUTH ")) {
            const QList<QByteArray> words = line.split(' ');
            session().auth_mechanism = words.value(1).toUpper();
            session().encrypted_at_auth = socket_->isEncrypted();
            if (session().auth_mechanism == "PLAIN") {
                // The client may send its credentials along with the command or wait for the empty
                // 334 prompt; both ways end in check_plain.
                if (words.size() > 2)
                    check_plain(QByteArray::fromBase64(words.at(2)));
                else {
                    state_ = State::auth_plain;
                    reply("334 ");
                }
            } else if (session().auth_mechanism == "LOGIN") {
                state_ = State::auth_login_user;
                reply("334 " + QByteArray("Username:").toBase64());
            } else if (session().auth_mechanism == "CRAM-MD5") {
                cram_challenge_ = "<" + QByteArray::number(index_) + ".1234567@fake.test>";
                state_ = State::auth_cram;
                reply("334 " + cram_challenge_.toBase64());
            } else {
                reply("504 5.5.4 unknown mechanism");
            }
        } else if (upper.startsWith("MAIL FROM:")) {
            session().mail_from = line.mid(10);
            // Offering any login mechanism makes login compulsory: mail is then refused until
            // auth_ok is set. The sender is recorded even when refused.
            reply(!options().mechanisms.isEmpty() && !session().auth_ok ? "530 5.7.0 authentication required"
                                                                         : "250 2.1.0 ok");
        } else if (upper.startsWith("RCPT TO:")) {
            session().recipients.append(line.mid(8));
            reply("250 2.1.5 ok");
        } else if (upper == "DATA") {
            state_ = State::data;
            reply("354 end with <CRLF>.<CRLF>");
        } else if (upper == "QUIT") {
            reply("221 2.0.0 bye");
            socket_->disconnectFromHost();
        } else {
            reply("502 5.5.2 not implemented");
        }
    }

    // PLAIN packs three fields separated by zero bytes: an identity to act as, the user and the
    // password. The first is ignored.
    void check_plain(const QByteArray& decoded)
    {
        const QList<QByteArray> fields = decoded.split('\0');
        if (fields.size() != 3) {
            session().auth_ok = false;
            reply("535 5.7.8 malformed");
            return;
        }
        finish_auth(fields.at(1), fields.at(2));
    }
};

FakeSmtpServer::FakeSmtpServer(const Options& options, const QSslCertificate& certificate, const QSslKey& key,
                               QObject* parent)
    : QTcpServer(parent), options_(options), certificate_(certificate), key_(key)
{
}

// The sockets are children, which QObject's destructor deletes after sessions_ is gone, so their
// signals have to be cut here.
FakeSmtpServer::~FakeSmtpServer()
{
    // A socket closing during teardown must not report into the sessions
    // being destroyed.
    for (QSslSocket* socket : findChildren<QSslSocket*>())
        socket->disconnect();
}

bool FakeSmtpServer::start(const QHostAddress& address)
{
    // Port 0 lets the system pick a free one, so parallel test runs do not collide.
    return listen(address, 0);
}

// Sessions are counted, so two messages sent over one connection add 1.
int FakeSmtpServer::completed_messages() const
{
    int n = 0;
    for (const Session& s : sessions_)
        n += s.message_complete ? 1 : 0;
    return n;
}

// Connections that sent nothing, or began with something other than a greeting, are passed over.
// Without a match the result is a shared empty session. A reference into the list may become
// invalid when another client connects.
const FakeSmtpServer::Session& FakeSmtpServer::smtp_client_session() const
{
    static const Session none;
    for (const Session& s : sessions_) {
        const QByteArray first = s.commands.value(0).toUpper();
        if (first.startsWith("EHLO ") || first.startsWith("HELO "))
            return s;
    }
    return none;
}

void FakeSmtpServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(certificate_);
    socket->setPrivateKey(key_);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    // The session must exist before the Connection, whose constructor may already start the
    // dialogue and which finds its session by this index.
    sessions_.append(Session());
    new Connection(this, sessions_.size() - 1, socket);
}
