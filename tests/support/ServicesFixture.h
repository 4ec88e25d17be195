/*
 * Gives service tests a ready store to work on. Each test gets the fresh database and connection
 * that DbTest::SetUp makes, prepareDatabase brings in the schema, and the globals the services
 * read are then pointed at that test's folder. The helpers write rows and INI keys and read
 * results back as plain Qt values over that one connection. ProgramStateGuard is a member, so it
 * copies the globals while the fixture object is built, before SetUp overwrites them, and puts
 * them back when the object is destroyed, after TearDown.
 */
#pragma once

#include "components/avvisora/clsMSGs.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "base/Globals.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/schema/NewDatabase.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Failure messages show texts as texts.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << s.toStdString();
}
// GoogleTest looks for PrintTo in the namespace of the argument's type, and QString lives in the
// global one, so this has to stand outside bn::test. The quotes make empty texts and trailing
// blanks visible.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace bn::test {

// Goes into both the upgrade context and gCodPV, so the prepared database and the services are
// given the same store code.
inline const QString kNegozio = QStringLiteral("NEG1");

// The program-wide values the services read, put back after each test.
class ProgramStateGuard {
public:
    // A global that a test changes has to appear here, in the destructor and among the fields;
    // otherwise its value leaks into the next test of the same process.
    ProgramStateGuard()
        : m_codPV(gCodPV), m_operatore(gOperatore), m_spec1(gNomeSpec1), m_spec2(gNomeSpec2),
          m_sostituzioni(gSostituzioniBarcode), m_iniFile(gIniFile), m_dataPath(gDataPath), m_rdc(gNumeroRDC),
          m_tipoNum(gTipoNumeratoreFatture), m_diff(gNumeratoreFattDiff), m_taxFree(gNumeratoreFattTaxFree),
          m_formato(gFormatoValuta), m_refresh(gDisplayRefresh) {}
    ~ProgramStateGuard() {
        gCodPV = m_codPV;
        gOperatore = m_operatore;
        gNomeSpec1 = m_spec1;
        gNomeSpec2 = m_spec2;
        gSostituzioniBarcode = m_sostituzioni;
        gIniFile = m_iniFile;
        gDataPath = m_dataPath;
        gNumeroRDC = m_rdc;
        gTipoNumeratoreFatture = m_tipoNum;
        gNumeratoreFattDiff = m_diff;
        gNumeratoreFattTaxFree = m_taxFree;
        gFormatoValuta = m_formato;
        gDisplayRefresh = m_refresh;
    }

private:
    QString m_codPV, m_operatore, m_spec1, m_spec2;
    std::vector<SostituzioneBarcode> m_sostituzioni;
    QString m_iniFile, m_dataPath;
    int16_t m_rdc;
    int32_t m_tipoNum, m_diff, m_taxFree;
    QString m_formato;
    bool m_refresh;
};

// A database with the whole current schema and its delivered rows, on both
// engines, the store NEG1, the operator MARIO, a main INI file of the test's
// own and scripted answers to every message box.
class ServicesTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // GTEST_SKIP and FAIL return only from DbTest::SetUp, so control comes back here even when
        // no connection was made. Without this check conn() would dereference an empty pointer.
        if (IsSkipped() || HasFatalFailure()) return;
        db::UpgradeContext ctx;
        ctx.codPV = kNegozio;
        const db::UpgradeResult r = db::schema::prepareDatabase(conn(), ctx);
        // On failure this returns before the globals are touched; GoogleTest then leaves out the
        // test body but still runs TearDown.
        ASSERT_TRUE(r.ok) << r.errorText;
        if (!gMsg) gMsg = new clsMSGs(); // lives with the process, as the program's does
        gCodPV = kNegozio;
        gOperatore = QStringLiteral("MARIO");
        gNomeSpec1.clear();
        gNomeSpec2.clear();
        gDataPath = tdb().folder();
        // gDataPath already ends with "/", so the name can simply be appended.
        gIniFile = gDataPath + QStringLiteral("banconova.ini");
    }

    // Writes to gIniFile, so it is for use after SetUp. A failed write marks the test as failed
    // but returns only from this helper.
    void ini(const QString& section, const QString& key, const QString& value) {
        ASSERT_TRUE(writeProfileString(section, key, value, gIniFile));
    }

    void exec(const QString& sql, const QVariantList& params = {}) { conn().execute(sql, params); }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) {
        return conn().scalar(sql, params);
    }
    int count(const QString& sql, const QVariantList& params = {}) { return scalar(sql, params).toInt(); }
    // Takes the first column of the first row, whatever its name; a query without rows gives an
    // invalid QDateTime.
    QDateTime dateTime(const QString& sql, const QVariantList& params = {}) {
        db::Recordset rs;
        rs.open(sql, conn(), db::cursortype::ForwardOnly, db::locktype::ReadOnly, params);
        return rs.eof() ? QDateTime() : rs.dateTime(rs.fieldName(0));
    }

    // The rows of a query, each as its values' texts joined by "|" (null as
    // "<null>"; numbers as the engine gives them back through Qt).
    QStringList rows(const QString& sql, const QVariantList& params = {}) {
        QSqlQuery q(conn().database());
        // Has to be set before the query runs. It is enough here because the rows are walked once,
        // with next().
        q.setForwardOnly(true);
        conn().run(q, sql, params);
        QStringList out;
        while (q.next()) {
            // A row holding 1, NULL and abc becomes "1|<null>|abc".
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }

    // Every field has a default, so a test names only those it cares about. A QVariant left alone
    // stays null and is bound as NULL.
    struct Articolo {
        QString codice{};
        QString barcode{};
        QString descrizione = QStringLiteral("Articolo");
        QVariant rapporto{}; // AR_UDM_REL
        QVariant costo{};    // AR_COSTO
        bool servizio = false;
        QString catmer1{};
        QString catmer2{};
        QVariant prezzo{};
        QVariant codIva{};
        QString udmVen = QStringLiteral("pz");
    };
    // The values must keep the order of the columns. A barcode is bound as NULL only when the
    // QString is null, while catmer1 and catmer2 are bound as NULL as soon as they are empty.
    // AR_DESBREVE gets the first 30 characters of the description.
    void articolo(const Articolo& a) {
        exec(QStringLiteral(
                 "INSERT INTO ARTICOLI (AR_CODICE, AR_BARCODE, AR_DESCRIZIONE, AR_DESBREVE, AR_UDM_REL, "
                 "AR_COSTO, AR_ISSERVICE, AR_CATMER1, AR_CATMER2, AR_PREZZO, AR_CODIVA, AR_UDM_VEN) "
                 "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
             {a.codice, a.barcode.isNull() ? QVariant() : QVariant(a.barcode), a.descrizione,
              a.descrizione.left(30), a.rapporto, a.costo, a.servizio,
              a.catmer1.isEmpty() ? QVariant() : QVariant(a.catmer1),
              a.catmer2.isEmpty() ? QVariant() : QVariant(a.catmer2), a.prezzo, a.codIva, a.udmVen});
    }
    void barcode(const QString& code, const QString& art, const QString& s1, const QString& s2, double qty) {
        exec(QStringLiteral("INSERT INTO BARCODE (BC_BARCODE, BC_ARTICOLO, BC_SPEC1, BC_SPEC2, BC_QUANTITA) "
                            "VALUES (?,?,?,?,?)"),
             {code, art, s1, s2, qty});
    }

    ProgramStateGuard m_state;
    ScriptedMessages msgs;
};

} // namespace bn::test
