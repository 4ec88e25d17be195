// The e-mail syntax check at each of its boundaries.
#include "core/CheckEmail.h"

#include <gtest/gtest.h>

namespace bn {
namespace {

TEST(CheckEmail, EachRuleAtItsBoundary) {
    const struct {
        const char* testo;
        bool valida;
    } casi[] = {
        {"", false},
        {"a@b.cd", false},      // six characters
        {"a@bc.de", true},      // seven, five after the at sign
        {"ab@c.de", false},     // four after the at sign
        {"@abcd.ef", false},    // at sign first
        {"abcdefgh", false},    // no at sign
        {"abcd@e.f", false},    // three after the at sign
        {"abc@def.g", false},   // one after the dot
        {"ab.c@defgh", false},  // the dot before the at sign does not count
        {"a b@c@d.ef", true},   // blanks and a second at sign pass
        {" a@bc.de", true},     // the text is not trimmed here
        {"mario.rossi@pec.it", true},
    };
    for (const auto& c : casi)
        EXPECT_EQ(CheckEmail(QString::fromUtf8(c.testo)), c.valida) << c.testo;
}

} // namespace
} // namespace bn
