/*
 * Makes and checks the stored form of passwords. hash draws a fresh salt and hands it to
 * hashWithSalt, which derives the key and writes the text form; verify has parse take that form
 * apart, derives a key with the salt and cost found in it, and compares the two keys. Both sides
 * go through deriveKey, so the password is folded the same way in each. verifyDummy runs the same
 * check against random data. The default cost and the iteration counter are shared by the whole
 * process.
 */
#include "shell/PasswordHash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <array>
#include <atomic>
#include <mutex>

namespace bn::passwordhash {
namespace {

constexpr int kSaltBytes = 9;
constexpr int kKeyBytes = 12;
constexpr int kMinCost = 10;
constexpr int kMaxCost = 30;
constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

int g_defaultCost = 17;
std::atomic<uint64_t> g_iterationsRun{0};

// A cost of 17 gives 1 << 17 = 131072 iterations; the upper limit of 30 keeps the shift inside a
// 32-bit int.
QByteArray deriveKey(const QString& password, const QByteArray& salt, int log2Iterations) {
    return pbkdf2Sha256(fold(password).toUtf8(), salt, 1 << log2Iterations, kKeyBytes);
}

// Compares without stopping at the first difference, so the time taken
// tells nothing about how much of a guess was right.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool isBase64Url(QStringView text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                        u == '-' || u == '_';
        if (!ok) return false;
    }
    return true;
}

struct Parsed {
    int cost = 0;
    QByteArray salt;
    QByteArray key;
};

// When the answer is false, out may already be partly filled and must not be used.
bool parse(const QString& stored, Parsed& out) {
    if (stored.size() != kStoredLength || stored[0] != u'$') return false;
    // The letter gives the cost: 'H' is 7 past 'A', so 7 + 10 = 17. Anything outside 'A' to 'U' is
    // refused.
    const int cost = stored[1].unicode() - 'A' + kMinCost;
    if (cost < kMinCost || cost > kMaxCost) return false;
    const QStringView saltText = QStringView(stored).mid(2, 12);
    const QStringView keyText = QStringView(stored).mid(14, 16);
    if (!isBase64Url(saltText) || !isBase64Url(keyText)) return false;
    out.cost = cost;
    out.salt = QByteArray::fromBase64(saltText.toLatin1(), kBase64);
    out.key = QByteArray::fromBase64(keyText.toLatin1(), kBase64);
    return out.salt.size() == kSaltBytes && out.key.size() == kKeyBytes;
}

} // namespace

QString fold(const QString& password) {
    return password.toUpper();
}

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    g_iterationsRun += static_cast<uint64_t>(iterations);
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, salt, iterations,
                                              static_cast<quint64>(length));
}

// The letter counts the cost from kMinCost. The parts add up to 1 + 1 + 12 + 16 = 30 characters,
// the exact length parse insists on.
QString hashWithSalt(const QString& password, const QByteArray& salt, int log2Iterations) {
    Q_ASSERT(salt.size() == kSaltBytes);
    Q_ASSERT(log2Iterations >= kMinCost && log2Iterations <= kMaxCost);
    const QByteArray key = deriveKey(password, salt, log2Iterations);
    return QStringLiteral("$") + QChar(char16_t('A' + (log2Iterations - kMinCost))) +
           QString::fromLatin1(salt.toBase64(kBase64)) + QString::fromLatin1(key.toBase64(kBase64));
}

QString hash(const QString& password) {
    // Three words give 12 random bytes, of which the salt takes the first 9.
    std::array<quint32, 3> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray salt(reinterpret_cast<const char*>(words.data()), kSaltBytes);
    return hashWithSalt(password, salt, g_defaultCost);
}

bool isHashed(const QString& stored) {
    Parsed p;
    return parse(stored, p);
}

bool verify(const QString& password, const QString& stored) {
    Parsed p;
    if (parse(stored, p)) return sameBytes(deriveKey(password, p.salt, p.cost), p.key);
    // A password an older version kept in clear text.
    return sameBytes(fold(password).toUtf8(), fold(stored).toUtf8());
}

void verifyDummy(const QString& password) {
    // A stored form of random salt and key, made without deriving anything
    // so that the first check after a start costs no more than the others;
    // no password matches it.
    static std::mutex mutex;
    static QString dummy;
    QString stored;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Made again when the default cost has changed, since the cost letter inside it decides
        // how much work verify does.
        if (dummy.isEmpty() || dummy[1].unicode() - 'A' + kMinCost != g_defaultCost) {
            std::array<quint32, 6> words{};
            QRandomGenerator::system()->fillRange(words.data(), words.size());
            const QByteArray bytes(reinterpret_cast<const char*>(words.data()), kSaltBytes + kKeyBytes);
            dummy = QStringLiteral("$") + QChar(char16_t('A' + (g_defaultCost - kMinCost))) +
                    QString::fromLatin1(bytes.left(kSaltBytes).toBase64(kBase64)) +
                    QString::fromLatin1(bytes.mid(kSaltBytes).toBase64(kBase64));
        }
        // The copy lets the slow verify run outside the lock, so checks on several threads do not
        // queue behind one another.
        stored = dummy;
    }
    (void)verify(password, stored);
}

uint64_t iterationsRun() {
    return g_iterationsRun.load();
}

int defaultCost() {
    return g_defaultCost;
}

void setDefaultCost(int log2Iterations) {
    // A cost outside the limits is pulled to the nearer one: 5 becomes 10, 40 becomes 30.
    g_defaultCost = qBound(kMinCost, log2Iterations, kMaxCost);
}

} // namespace bn::passwordhash
