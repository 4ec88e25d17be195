/*
 * Gives document tests a shared base that fills the database through small row builders instead of
 * repeated SQL. A test starts from a struct of defaults, overrides just the fields that matter to
 * it and hands it to the matching insert helper; header, rows and cash rows are tied together by
 * store and id, which the caller has to keep equal. Set-up also changes process-wide state
 * (currency pattern, clock, sale-undo hooks) once the base has run, and tear-down clears the hooks
 * and the clock before handing over to the base.
 */
#pragma once

#include "documents/AnnullaVendita.h"
#include "sales/salva/Annullamento.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestClock.h"

#include <QDateTime>

namespace bn::test {

inline const QString kAltroNegozio = QStringLiteral("ALTRO");

// Documents, rows and cash rows written as the sales screen and the
// warehouse store them, for the archive and the search dialogs, with the
// clock pinned on 14/12/2026 10:00.
class ArchivioTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // A skip or fatal failure in the base set-up returns from that function alone, so it is
        // tested again here before anything else is installed.
        if (IsSkipped() || HasFatalFailure()) return;
        gFormatoValuta = QStringLiteral("#,##0.00");
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        // A sale is cancelled by the undo its save keeps, as start-up installs it.
        impostaEffettiVendita({&VerificaAnnulloVendita, &AnnullaEffettiVendita});
    }
    // GoogleTest calls this even after SetUp returned early, so it may run with no hooks installed
    // and the clock unpinned.
    void TearDown() override {
        impostaEffettiVendita({});
        Clock::reset();
        ServicesTest::TearDown();
    }

    // Tests fill this with designated initializers, which C++ accepts only in declaration order:
    // moving a field breaks their build. The QVariant fields can stay unset, which is not the same
    // as an empty string.
    struct Testata {
        QString codPV = kNegozio;
        int32_t id = 0;
        QString tipo = QStringLiteral("S");
        QVariant numero = 0;
        QDateTime data = QDateTime(QDate(2026, 12, 14), QTime(0, 0));
        QDateTime datora = QDateTime(QDate(2026, 12, 14), QTime(9, 30));
        QString causale = QStringLiteral("VE");
        QVariant cognome{};
        QVariant nome{};
        QVariant cliente{};
        QString lettera{};
        double totale = 10;
        QVariant nomeFile{};
        QVariant stato{};
        int32_t scAss = 0;
        QVariant tavolo{};
        double totMerce = 0;
    };
    void testata(const Testata& t) {
        exec(QStringLiteral(
                 "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, "
                 "TV_DATORA, TV_CAUSALE, TV_COGNOME, TV_NOME, TV_CLIENTE, TV_LETDOC, TV_TOTALEDOCUMENTO, "
                 "TV_NOMEFATELE, TV_STATO, TV_SC_ASS, TV_OPERATORE, TV_CHIUSURA, TV_TAVOLO, TV_TOTMERCE) "
                 "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'MARIO',7,?,?)"),
             {t.codPV, t.id, t.tipo, t.numero, t.data, t.datora, t.causale, t.cognome, t.nome, t.cliente,
              t.lettera, t.totale, t.nomeFile, t.stato, t.scAss, t.tavolo, t.totMerce});
    }
    struct Riga {
        QString codPV = kNegozio;
        int32_t id = 0;
        int32_t riga = 1;
        QString tipo = QStringLiteral("A");
        QVariant codice{};
        QVariant s1 = QStringLiteral("");
        QVariant s2 = QStringLiteral("");
        double quantita = 1;
        QVariant db{};
        int32_t reparto = 1;
        double prezzo = 10;
        double sconto = 0;
        // Stored as given, not worked out from the fields above: a row of 2 at 10 less 10% must be
        // passed 18.
        double totale = 10;
        QVariant codPromo{};
        QVariant stato{};
        QString descrizione = QStringLiteral("MAGLIA");
    };
    void riga(const Riga& r) {
        exec(QStringLiteral(
                 "INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_SPECIF1, "
                 "RV_SPECIF2, RV_QUANTITA, RV_DB, RV_REPARTO, RV_PREZZO, RV_SCONTO, RV_TOTSCO, RV_CODPROMO, "
                 "RV_STATO, RV_DESCRIZIONE) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
             {r.codPV, r.id, r.riga, r.tipo, r.codice, r.s1, r.s2, r.quantita, r.db, r.reparto, r.prezzo,
              r.sconto, r.totale, r.codPromo, r.stato, r.descrizione});
    }
    void cassa(const QString& codPV, int32_t id, int totale, const QVariant& buono = {}) {
        exec(
            QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_ID_VEN, "
                           "CA_CODBUONOPASTO) VALUES (?,?,'V',?,10,?,?)"),
            {codPV, QDateTime(QDate(2026, 12, 14), QTime(9, 30)), totale, id, buono});
    }
    // The column name goes in as text because SQL cannot bind an identifier. Null variants become
    // empty strings, since a comparison with NULL matches no row. With no matching row SUM gives
    // NULL, read here as 0, so a missing article and a zero stock look alike.
    double esistenza(const QString& codice, const QString& s1 = QString(), const QString& s2 = QString(),
                     const QString& colonna = QStringLiteral("MG_Q_ESI")) {
        return scalar(QStringLiteral("SELECT SUM(%1) FROM MAGAZZINO WHERE MG_CODPV=? AND MG_CODART=? AND "
                                     "MG_SPECIF1=? AND MG_SPECIF2=?")
                          .arg(colonna),
                      {kNegozio, codice, s1.isNull() ? QStringLiteral("") : s1,
                       s2.isNull() ? QStringLiteral("") : s2})
            .toDouble();
    }
};

} // namespace bn::test
