#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The one way secrets are kept at rest (database and mail passwords, the
// remembered sign-in, initial account passwords). On Linux: AES-256-GCM with a
// random per-user key in an owner-only key file in the data folder; the stored
// text is versioned base64 ("v1:..."). A value that cannot be unprotected
// counts as missing.
namespace orvanta {

// Empty text on failure (no key could be made).
QString protect(const QByteArray &secret);

// nullopt when the text is not a protected value, was tampered with, or was
// made with another key.
std::optional<QByteArray> unprotect(const QString &text);

// True when the text has the shape of a protected value (it may still fail to
// unprotect). Used to tell a legacy clear value left by an installer.
bool looks_protected(const QString &text);

// Reads a secret kept under key in group of an INI file. A clear value found
// there is converted to the protected form and written back at once; a value
// that does not unprotect counts as missing (nullopt).
std::optional<QByteArray> read_protected_setting(const QString &iniPath, const QString &group, const QString &key);

// Stores the secret protected under key in group of an INI file. False when
// it could not be protected.
bool write_protected_setting(const QString &iniPath, const QString &group, const QString &key, const QByteArray &secret);

} // namespace orvanta
