#include "downloader.h"

#include "connection_check.h"
#include "globals.h"
#include "protection.h"

#include <QAuthenticator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

const QString downloader::user_name = QStringLiteral("administrator");

downloader::downloader(QObject *parent) : QObject(parent), manager(new QNetworkAccessManager)
{
    check_connected(connect(manager, &QNetworkAccessManager::authenticationRequired, this, &downloader::onAuthentication),
                    Q_FUNC_INFO);
    check_connected(connect(manager, &QNetworkAccessManager::finished, this, &downloader::onReply), Q_FUNC_INFO);
}

downloader::~downloader()
{
    cancel();
    delete manager;
}

bool downloader::get(const QUrl &url, const QString &path)
{
    if (url.isEmpty() || path.isEmpty() || reply)
        return false;
    target_path = path;
    file = new QFile(partial_path(path));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        delete file;
        file = nullptr;
        return false;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(transfer_timeout_ms);
    // Redirects are followed, but never from an encrypted link to a clear one.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    reply = manager->get(request);
    check_connected(connect(reply, &QNetworkReply::readyRead, this, &downloader::onReadReady), Q_FUNC_INFO);
    check_connected(connect(reply, &QNetworkReply::downloadProgress, this, &downloader::onLoadProgress), Q_FUNC_INFO);
    return true;
}

void downloader::cancel()
{
    if (!reply)
        return;
    // The manager reports an aborted reply as finished; forget it first so
    // that report is not taken for the end of a transfer.
    QNetworkReply *running = reply;
    release(false);
    running->disconnect(this);
    running->abort();
}

void downloader::onAuthentication(QNetworkReply *, QAuthenticator *authenticator)
{
    // The update account has no built-in password: without one set for the
    // installation the server's refusal ends the transfer.
    const std::optional<QByteArray> password =
        orvanta::read_protected_setting(settings_file_path(), QStringLiteral("Installation"), QStringLiteral("update_password"));
    if (!password || password->isEmpty())
        return;
    authenticator->setUser(user_name);
    authenticator->setPassword(QString::fromUtf8(*password));
}

void downloader::onLoadProgress(qlonglong bytesRecieved, qlonglong bytesTotal)
{
    emit loadProgress(bytesRecieved, bytesTotal);
}

void downloader::onReadReady()
{
    if (reply && file)
        file->write(reply->readAll());
}

void downloader::onReply(QNetworkReply *finished_reply)
{
    if (finished_reply != reply) {
        // A cancelled transfer's late report.
        finished_reply->deleteLater();
        return;
    }
    const bool ok = reply->error() == QNetworkReply::NoError;
    if (ok && file)
        file->write(reply->readAll());
    release(ok && file && file->error() == QFileDevice::NoError);
    emit finished();
}

void downloader::release(bool keep_file)
{
    if (file) {
        if (keep_file) {
            file->flush();
            file->close();
            // Only a complete file carries the final name.
            QFile::remove(target_path);
            if (!file->rename(target_path))
                file->remove();
        } else {
            file->close();
            file->remove();
        }
        delete file;
        file = nullptr;
    }
    if (reply) {
        reply->deleteLater();
        reply = nullptr;
    }
}
