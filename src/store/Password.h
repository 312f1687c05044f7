#pragma once
// The one password of both programs. Only its Argon2id hash is stored (libsodium's string form);
// the comparison stays exact, case and every character, and an empty entry matches an empty password.
// A stored value that is no hash (an empty text, a file of an older installation) is compared as
// the plain text it is and replaced by its hash at the first login that matches it.
// Every failure is thrown as an Error, the one kind the windows catch.

#include <QString>

namespace store {

class Database;

QString hashPassword(const QString& plain);
bool isPasswordHash(const QString& stored);
bool verifyPassword(const QString& plain, const QString& storedHash);

/// Checks a typed password against the first row of table `password` of Start.sjk.
bool checkPassword(Database& start, const QString& typed);
/// Stores the hash of a new password in that row.
void setPassword(Database& start, const QString& plain);

namespace detail {
/// Turns a failed start of the hashing library (sodium_init() < 0) into an Error.
void requireSodium(int initResult);
} // namespace detail

} // namespace store
