/*
 * Checks the stored form of a password: known password and login pairs must give fixed digests,
 * and a separate shape test must tell a digest from other text. Each check is a pair of slots,
 * where the _data slot fills a table and its partner runs once per row. The digest check also
 * passes its result to the shape test, so the two functions have to agree on what a digest looks
 * like.
 */
#include "password_digest.h"

#include <QtTest>

class TestPasswordDigest : public QObject
{
    Q_OBJECT

private slots:
    void digest_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("digest");
        // Expected values computed independently (MD5 of the UTF-8 bytes of
        // password + login); stored rows of existing stations depend on them.
        QTest::newRow("plain") << "secret" << "admin" << "ea2ac5c9be48beb1ce60a95418b0cc3d";
        // With no password, the hashed bytes are those of "admin" alone.
        QTest::newRow("empty password") << "" << "admin" << "21116c86a1014b6bfdd29734201ca434";
        QTest::newRow("cyrillic as UTF-8") << QStringLiteral("Пароль1") << QStringLiteral("врач")
                                           << "cddf5ec8c106aeab8923afd4cc5739cb";
        QTest::newRow("case kept") << "Secret" << "Admin" << "e6ee4225bd80fff4385f5cb2ffe77e5e";
        // The hashed text is "pass word  doctor" with two blanks in the middle; trimming either
        // part would change the digest.
        QTest::newRow("blanks kept, no separator") << "pass word " << " doctor" << "57f87f82aec408ffce20798761e87695";
    }

    void digest()
    {
        QFETCH(QString, password);
        QFETCH(QString, login);
        QFETCH(QString, digest);
        QCOMPARE(password_digest(password, login), digest);
        QVERIFY(is_password_digest(password_digest(password, login)));
    }

    void digest_shape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shape");
        QTest::newRow("digest") << "ea2ac5c9be48beb1ce60a95418b0cc3d" << true;
        QTest::newRow("upper case") << "EA909CCFBF42C1D230F26167DB4D4FDB" << false;
        // One digit short: 31 instead of 32.
        QTest::newRow("short") << "ea909ccfbf42c1d230f26167db4d4fd" << false;
        QTest::newRow("not hex") << "zz909ccfbf42c1d230f26167db4d4fdb" << false;
        QTest::newRow("locked marker") << "!locked" << false;
        QTest::newRow("empty") << "" << false;
    }

    void digest_shape()
    {
        QFETCH(QString, text);
        QFETCH(bool, shape);
        QCOMPARE(is_password_digest(text), shape);
    }
};

QTEST_GUILESS_MAIN(TestPasswordDigest)
#include "test_password_digest.moc"
