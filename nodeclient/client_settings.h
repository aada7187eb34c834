#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

// The workstation's settings.ini, found by the shared data folder rule and
// read and written as UTF-8. Every write is saved at once, so an abrupt end
// loses nothing and other programs see the value straight away; keys the
// client does not write keep their values.
class ClientSettings
{
public:
    // settings.ini of the data folder.
    ClientSettings();
    explicit ClientSettings(const QString &filePath);

    const QString &file_path() const { return path; }

    // The stored text, or "unknown" when the key is missing.
    QString text(const QString &group, const QString &key) const;

    void write(const QString &group, const QString &key, const QVariant &value);

    // A message of the client's own, kept in the byte-array form.
    void write_message(const QString &group, const QString &key, const QString &message);

    // The company's database password. A clear value left by an installer is
    // converted to the protected form at once; a value that cannot be
    // unprotected counts as missing.
    std::optional<QByteArray> company_password() const;

private:
    QString path;
};
