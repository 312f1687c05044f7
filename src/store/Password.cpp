#include "Password.h"

#include "Database.h"
#include "Vocabulary.h"

#include <sodium.h>

namespace store {

namespace detail {

void requireSodium(int initResult)
{
    // Thrown as the store's own error, the one every handler of the windows catches.
    if (initResult < 0)
        throw Error(Error::Generic,
                    QStringLiteral("密码检查功能无法启动（加密库初始化失败），请联系维护人员。"));
}

} // namespace detail

namespace {

void ensureSodium()
{
    detail::requireSodium(sodium_init());
}

} // namespace

QString hashPassword(const QString& plain)
{
    ensureSodium();
    const QByteArray utf8 = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), utf8.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw Error(Error::Generic, QStringLiteral("内存不足，无法保存密码。"));
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

bool verifyPassword(const QString& plain, const QString& storedHash)
{
    // A value that is no hash (empty, or written by an older installation) is the password itself.
    if (!isPasswordHash(storedHash))
        return plain == storedHash;
    ensureSodium();
    const QByteArray hash = storedHash.toLatin1();
    const QByteArray utf8 = plain.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), utf8.size()) == 0;
}

bool checkPassword(Database& start, const QString& typed)
{
    const Row row = start.first(table::kPassword);
    const QString stored = row.value(0).toString();
    if (!verifyPassword(typed, stored))
        return false;
    if (!isPasswordHash(stored)) {
        try {
            setPassword(start, typed);
        } catch (const Error&) {
            // The login stands: the password matched. The hash takes its place at a later login,
            // once the file can be written.
        }
    }
    return true;
}

void setPassword(Database& start, const QString& plain)
{
    start.updateFirst(table::kPassword, {{QStringLiteral("password"), hashPassword(plain)}});
}

} // namespace store
