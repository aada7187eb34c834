#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QAuthenticator;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;

// Fetches one file at a time into a path on disk. The bytes go to the path
// with ".part" appended, renamed to the path only once the transfer is
// complete; a transfer that ends in an error, stalls longer than the
// transfer timeout or is cancelled leaves no file behind. A cancelled one
// ends quietly, without finished().
class downloader : public QObject
{
    Q_OBJECT

public:
    explicit downloader(QObject *parent = nullptr);
    ~downloader() override;

    // False for an empty URL or path, when a transfer runs already, or when
    // the target cannot be opened for writing.
    bool get(const QUrl &url, const QString &path);
    // Stops the running transfer and removes its partial file.
    void cancel();
    bool is_running() const { return reply != nullptr; }

    // A transfer during which nothing arrives for this long is aborted.
    static constexpr int default_transfer_timeout_ms = 30000;
    void set_transfer_timeout(int ms) { transfer_timeout_ms = ms; }
    int transfer_timeout() const { return transfer_timeout_ms; }
    // Where the bytes of a transfer to path go until it is complete.
    static QString partial_path(const QString &path) { return path + QStringLiteral(".part"); }

    // The user name the update server knows the workstations by.
    static const QString user_name;

signals:
    void loadProgress(qlonglong bytesRecieved, qlonglong bytesTotal);
    void finished();

public slots:
    void onAuthentication(QNetworkReply *reply, QAuthenticator *authenticator);
    void onLoadProgress(qlonglong bytesRecieved, qlonglong bytesTotal);
    void onReadReady();
    void onReply(QNetworkReply *reply);

private:
    void release(bool keep_file);

    QNetworkAccessManager *manager;
    QFile *file = nullptr;
    QString target_path;
    QNetworkReply *reply = nullptr;
    int transfer_timeout_ms = default_transfer_timeout_ms;
};
