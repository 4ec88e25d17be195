#pragma once

#include "base/SystemMessageBox.h"
#include "tests/support/ScriptedMessages.h"

#include <QLineEdit>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>

namespace bn::test {

// A value a box's column cannot hold, and the notice that must refuse it.
struct ValoreFuoriColonna {
    QLineEdit* box;
    QString testo;
    const char* avviso;
};

// Each value in turn: the box keeps it whole (no silent cut), the save
// refuses it with its notice and stores nothing; then the box gets its own
// text back.
inline void provaRifiuti(ScriptedMessages& msgs, std::initializer_list<ValoreFuoriColonna> casi,
                         const std::function<void()>& salva, const std::function<int()>& righe) {
    for (const ValoreFuoriColonna& c : casi) {
        SCOPED_TRACE(c.avviso);
        const QString prima = c.box->text();
        c.box->setText(c.testo);
        EXPECT_EQ(c.box->text(), c.testo) << "kept whole, not cut";
        msgs.expect(QString::fromUtf8(c.avviso), mb::OK);
        salva();
        EXPECT_EQ(righe(), 0);
        c.box->setText(prima);
    }
}

} // namespace bn::test
