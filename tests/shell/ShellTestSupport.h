#pragma once

#include "core/ProgramState.h"
#include "db/schema/NewDatabase.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

// Failure messages show texts as texts.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << s.toStdString();
}
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace bn::test {

// Runs `act` on the modal window of type T as soon as it is up; the window
// must be answered (closed) by `act`, or later by the test.
template <typename T> class ModalDriver {
public:
    explicit ModalDriver(std::function<void(T*)> act) : m_act(std::move(act)) {
        auto* timer = new QTimer(&m_owner);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [this, timer] {
            auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible()) return;
            timer->stop();
            ran = true;
            m_act(w);
        });
        timer->start();
    }
    bool ran = false;

private:
    QObject m_owner;
    std::function<void(T*)> m_act;
};

// A database on both engines with the delivered schema (OPERATORI, LOCKS ...)
// and gConnectionString pointing at it.
class ShellDbTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db::UpgradeContext ctx;
        ctx.codPV = QStringLiteral("01");
        const db::UpgradeResult r = db::schema::prepareDatabase(conn(), ctx);
        ASSERT_TRUE(r.ok) << r.errorText.toStdString();
        m_savedConnectionString = gConnectionString;
        gConnectionString = tdb().connectionString();
        CreaOggettiGlobali();
    }
    void TearDown() override {
        gConnectionString = m_savedConnectionString;
        DbTest::TearDown();
    }

private:
    QString m_savedConnectionString;
};

} // namespace bn::test
