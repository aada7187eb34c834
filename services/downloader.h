#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QAuthenticator;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;

// Fetches one file at a time into a path on disk. A transfer that ends in an
// error leaves no file behind; a cancelled one ends quietly, without
// finished().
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
    QNetworkReply *reply = nullptr;
};
