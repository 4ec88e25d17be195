/*
 * Checks the password storage from the key derivation up to the comparison at login. The
 * derivation is compared with published vectors first, then the stored text built from cost, salt
 * and key is taken apart, and last whole passwords are hashed and verified. Values not in that
 * form are treated as clear text. The tests share a program-wide default cost, which the fixture
 * lowers and puts back.
 */
#include "shell/PasswordHash.h"

#include <gtest/gtest.h>

namespace bn {
namespace {

using namespace passwordhash;

// Cost is a power of two: 10 means 2^10 = 1024 iterations, against 131072 at cost 17, which keeps
// the many hash() calls quick.
class PasswordHash : public ::testing::Test {
protected:
    void SetUp() override {
        m_cost = defaultCost();
        setDefaultCost(10);
    }
    void TearDown() override { setDefaultCost(m_cost); }
    int m_cost = 0;
};

TEST_F(PasswordHash, DerivesThePublishedPbkdf2Sha256Keys) {
    // RFC 7914, section 11.
    EXPECT_EQ(pbkdf2Sha256("passwd", "salt", 1, 64).toHex(),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    EXPECT_EQ(pbkdf2Sha256("Password", "NaCl", 80000, 64).toHex(),
              "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
              "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
}

TEST_F(PasswordHash, TheStoredFormFitsTheColumnAndNamesItsCost) {
    // Nine salt bytes become 12 base64 characters and twelve key bytes 16, neither with padding.
    // With the two leading characters that makes 30, and the key starts at position 14.
    const QByteArray salt = QByteArray::fromHex("000102030405060708");
    const QString stored = hashWithSalt("segreta", salt, 17);
    EXPECT_EQ(stored.size(), kStoredLength);
    EXPECT_TRUE(stored.startsWith("$H")); // 2^17 iterations
    EXPECT_EQ(stored.mid(2, 12), "AAECAwQFBgcI");
    // The key part is PBKDF2 over the upper-cased password.
    EXPECT_EQ(QByteArray::fromBase64(stored.mid(14).toLatin1(), QByteArray::Base64UrlEncoding),
              pbkdf2Sha256("SEGRETA", salt, 1 << 17, 12));
    EXPECT_TRUE(verify("Segreta", stored));
}

TEST_F(PasswordHash, SaltedVerifiedWithoutRegardToCaseAndOnlyWithTheRightPassword) {
    const QString a = hash("Pippo1");
    const QString b = hash("Pippo1");
    EXPECT_NE(a, b); // a fresh salt each time
    EXPECT_TRUE(isHashed(a));
    for (const char* typed : {"Pippo1", "PIPPO1", "pippo1"})
        EXPECT_TRUE(verify(typed, a)) << typed;
    for (const char* typed : {"Pippo2", "", "Pippo1 ", "Pippo"})
        EXPECT_FALSE(verify(typed, a)) << typed;
    EXPECT_TRUE(verify("", hash("")));
    EXPECT_TRUE(verify("àèÉ", hash("ÀÈé")));
}

TEST_F(PasswordHash, OtherValuesAreClearTextComparedWithoutCase) {
    // One good hash is damaged in a different place per row. replace() changes the string in
    // place, so each row works on its own copy.
    const QString good = hash("x");
    const struct {
        QString stored;
        bool hashed;
    } cases[] = {
        {"SEGRETA", false},
        {"", false},
        {good, true},
        {good.left(29), false},                     // too short
        {QString(good).replace(0, 1, "#"), false},  // no marker
        {QString(good).replace(1, 1, "a"), false},  // unknown cost letter
        {QString(good).replace(20, 1, "+"), false}, // not URL-safe base64
    };
    for (const auto& c : cases)
        EXPECT_EQ(isHashed(c.stored), c.hashed) << c.stored.toStdString();
    EXPECT_TRUE(verify("segreta", "SEGRETA"));
    EXPECT_TRUE(verify("SEGRETA", "segreta"));
    EXPECT_FALSE(verify("segret", "SEGRETA"));
}

} // namespace
} // namespace bn
