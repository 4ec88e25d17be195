#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace bn {

// Operator passwords as stored in OPERATORI.OP_PASSWORD: PBKDF2-HMAC-SHA256
// (QPasswordDigestor) over the password folded to upper case, since
// passwords compare without regard to case. The stored form fits the
// column's 30 characters:
//   "$" + cost letter + 12 characters of salt + 16 characters of key
// where the cost letter 'A' + n means 2^(10 + n) iterations, the salt is 9
// random bytes and the key the first 12 bytes of the derived key, both in
// unpadded URL-safe base64. A value of any other form is a password kept in
// clear text by an older version.
namespace passwordhash {

inline constexpr int kStoredLength = 30;

// The password as it is compared: upper-cased.
QString fold(const QString& password);

// A new stored form with a fresh salt and the default cost.
QString hash(const QString& password);
// The stored form for a given salt (9 bytes) and cost (log2 of the
// iterations, 10 to 30).
QString hashWithSalt(const QString& password, const QByteArray& salt, int log2Iterations);

// Whether a stored value is in the hashed form.
bool isHashed(const QString& stored);

// Whether the password matches the stored value: through the hash for the
// hashed form, otherwise compared as clear text without regard to case.
bool verify(const QString& password, const QString& stored);

// Does the work of checking the password against a stored hash of the
// default cost and throws the result away: a check that finds no hash to
// compare with (an unknown user name, say) takes as long as one that does.
void verifyDummy(const QString& password);

// The PBKDF2 iterations this process has run so far, for the tests that
// check that every path of a check does the same work.
uint64_t iterationsRun();

// The cost of new hashes, log2 of the iterations (17 as shipped). Tests
// lower it; stored values keep their own cost.
int defaultCost();
void setDefaultCost(int log2Iterations);

// PBKDF2-HMAC-SHA256, exposed for the published test vectors.
QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length);

} // namespace passwordhash
} // namespace bn
