/*
 * Encrypts secrets with AES-256-GCM under a key kept in the data folder and stores them in INI
 * files as text. protect() makes the key on first use and packs nonce, ciphertext and tag into
 * base64 behind a version prefix; unprotect() cuts them apart by their fixed sizes and gives back
 * the plain bytes only when the tag matches. The two setting functions join this to IniFile, and
 * reading also converts a clear value it meets. Everything depends on the key file: once it is
 * replaced, values sealed earlier no longer open.
 */
#include "protection.h"

#include "data_folder.h"
#include "ini_file.h"
#include "regular_file_read.h"

#include <QAtomicInt>
#include <QFile>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace orvanta {
namespace {

// Sizes in bytes. unprotect() splits the stored bytes by the nonce and tag sizes, so a change to
// either makes the values already stored unreadable under the same prefix.
constexpr int key_size = 32;
constexpr int nonce_size = 12;
constexpr int tag_size = 16;
const QString prefix = QStringLiteral("v1:");

QString key_file_path()
{
    return resolve_data_folder() + QStringLiteral("/.orvanta-key");
}

// The key as its file holds it. A name that stands for no regular file (a
// FIFO whose open would wait for good, a device, a folder) is refused
// unread, said once in the log, and never replaced: the secrets it guards
// stay as they are until it is mended. Empty when there is no key to use;
// `replaceable` is true when a new key may take the file's place (it is
// missing or holds no key).
QByteArray read_key(bool *replaceable = nullptr)
{
    QByteArray key;
    QString fault;
    regular_file_fault kind = regular_file_fault::none;
    // The key size is also the read limit: a 33-byte file comes back as too_large, while a 10-byte
    // one is read and then fails the size test at the end. Both hold no usable key and may be
    // replaced.
    const bool read = read_regular_file(key_file_path(), key_size, &key, &fault, &kind);
    if (replaceable)
        *replaceable = read || kind == regular_file_fault::missing || kind == regular_file_fault::too_large;
    if (!read && kind != regular_file_fault::missing && kind != regular_file_fault::too_large) {
        static QAtomicInt said;
        // Only the first caller in the process swaps 0 for 1, so the warning appears once even
        // when several threads meet the bad file together.
        if (said.testAndSetRelaxed(0, 1))
            qWarning("The key file %s is not read: %s", qUtf8Printable(key_file_path()),
                     qUtf8Printable(regular_file_log_reason(kind, fault)));
    }
    return key.size() == key_size ? key : QByteArray();
}

QByteArray load_or_create_key()
{
    bool replaceable = false;
    QByteArray key = read_key(&replaceable);
    // An empty key that isn't replaceable ends here: making a new one would cut off every secret
    // sealed with the key that can't be read just now.
    if (!key.isEmpty() || !replaceable)
        return key;
    if (!ensure_private_folder(resolve_data_folder()))
        return {};
    key.resize(key_size);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), key_size) != 1)
        return {};
    // QSaveFile writes to a temporary file and renames it on commit, so a reader never meets half
    // a key. The rights are narrowed before the key bytes are written.
    QSaveFile file(key_file_path());
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(key);
    if (!file.commit())
        return {};
    // Another process may have won the race; whichever file stands is the key.
    return read_key();
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

QString protect(const QByteArray &secret)
{
    const QByteArray key = load_or_create_key();
    if (key.isEmpty())
        return {};
    // GCM must not use a nonce twice with one key, so each call draws a new one. The same secret
    // therefore gives a different text each time, and stored texts can't be compared to see
    // whether secrets are equal.
    QByteArray nonce(nonce_size, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), nonce_size) != 1)
        return {};

    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // The order matters: the cipher is chosen first, then the nonce length is set, and only then
    // are key and nonce given, since that last call reads as many nonce bytes as were set.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonce_size, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              reinterpret_cast<const unsigned char *>(nonce.constData())) != 1)
        return {};

    // GCM output is as long as its input, so the extra room is only a reserve and is cut off by
    // the resize below.
    QByteArray cipher(secret.size() + tag_size, '\0');
    int written = 0;
    if (!secret.isEmpty()
        && EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(cipher.data()), &written,
                             reinterpret_cast<const unsigned char *>(secret.constData()), secret.size()) != 1)
        return {};
    int tail = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(cipher.data()) + written, &tail) != 1)
        return {};
    written += tail;
    cipher.resize(written);
    QByteArray tag(tag_size, '\0');
    // The tag exists only after the final step has run.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tag_size, tag.data()) != 1)
        return {};
    // An 8-byte secret gives 12 + 8 + 16 = 36 bytes, 48 base64 characters and, with the prefix, a
    // text of 51. An empty secret still gives 28 bytes, so it stays distinct from the empty text
    // that means failure.
    return prefix + QString::fromLatin1((nonce + cipher + tag).toBase64());
}

bool looks_protected(const QString &text)
{
    return text.startsWith(prefix);
}

std::optional<QByteArray> unprotect(const QString &text)
{
    if (!looks_protected(text))
        return std::nullopt;
    const QByteArray raw = QByteArray::fromBase64(text.mid(prefix.size()).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    // Malformed base64 decodes to nothing under the option above and is turned away here too.
    // Exactly 28 bytes is valid: it is a sealed empty secret.
    if (raw.size() < nonce_size + tag_size)
        return std::nullopt;
    // Only reads the key, never makes one: a new key couldn't open a text sealed before it
    // existed.
    const QByteArray key = read_key();
    if (key.isEmpty())
        return std::nullopt;

    const QByteArray nonce = raw.left(nonce_size);
    const QByteArray cipher = raw.mid(nonce_size, raw.size() - nonce_size - tag_size);
    QByteArray tag = raw.right(tag_size);

    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonce_size, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              reinterpret_cast<const unsigned char *>(nonce.constData())) != 1)
        return std::nullopt;
    QByteArray plain(cipher.size(), '\0');
    int written = 0;
    if (!cipher.isEmpty()
        && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &written,
                             reinterpret_cast<const unsigned char *>(cipher.constData()), cipher.size()) != 1)
        return std::nullopt;
    // The final step compares this tag with the one it computed, so it has to be set first. Until
    // that step succeeds the decrypted bytes are unverified, which is why no earlier exit returns
    // them.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tag_size, tag.data()) != 1)
        return std::nullopt;
    int tail = 0;
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + written, &tail) != 1)
        return std::nullopt;
    plain.resize(written + tail);
    return plain;
}

std::optional<QByteArray> read_protected_setting(const QString &iniPath, const QString &group, const QString &key)
{
    IniFile settings(iniPath);
    settings.beginGroup(group);
    const QVariant stored = settings.value(key);
    settings.endGroup();
    if (!stored.isValid())
        return std::nullopt;
    const QString text = stored.toString();
    if (looks_protected(text))
        return unprotect(text);

    // A clear value left by an installer: keep it only in protected form.
    const QByteArray secret = text.toUtf8();
    const QString sealed = protect(secret);
    settings.beginGroup(group);
    // When sealing fails the clear value is removed rather than left on disk. The caller still
    // gets the secret this time, but the next read finds nothing.
    if (sealed.isEmpty())
        settings.remove(key);
    else
        settings.setValue(key, sealed);
    settings.endGroup();
    settings.sync();
    return secret;
}

bool write_protected_setting(const QString &iniPath, const QString &group, const QString &key, const QByteArray &secret)
{
    const QString sealed = protect(secret);
    // Nothing is written when sealing fails, so the value stored before stays in place.
    if (sealed.isEmpty())
        return false;
    return write_ini_value(iniPath, group, key, sealed);
}

} // namespace orvanta
