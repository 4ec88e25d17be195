/*
 * Fills the test database with the articles, stock rows, units of measure, variant codes and
 * barcodes that warehouse tests read. The helpers are plain SQL statements run through the base
 * fixture and keep no state of their own. What ties their rows together is the article code:
 * stock, variants and barcodes refer to an article by the code given to art.
 */
#pragma once

#include "tests/support/ServicesFixture.h"

namespace bn::test {

// A catalogue with stock rows on both engines, for the warehouse's lists and
// windows.
class MagazzinoTest : public ServicesTest {
protected:
    // Every field has a default, so a test names just the ones it cares about, as in art({.codice
    // = "A1"}).
    struct Art {
        QString codice{};
        QString descrizione = QStringLiteral("Articolo");
        double rel = 1;
        double costo = 0;
        int hasDb = 0;
        int servizio = 0;
        QVariant nascosto = 0;
        QString udmAcq = QStringLiteral("pz");
        QString udmVen = QStringLiteral("pz");
        QString catMer1{};
        QString fornitore{};
        int codIva = 1;
    };
    void art(const Art& a) {
        // An empty category or supplier is stored as NULL, and the supplier's shop is set only
        // together with the supplier. The short description is the first 30 characters of the long
        // one.
        exec(QStringLiteral("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_DESBREVE, AR_UDM_REL, AR_COSTO, "
                            "AR_HASDB, AR_ISSERVICE, AR_NASCOSTO, AR_UDM_ACQ, AR_UDM_VEN, AR_CATMER1, "
                            "AR_CF_CODPV, AR_FORNITORE, AR_CODIVA, AR_PREZZO) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,0)"),
             {a.codice, a.descrizione, a.descrizione.left(30), a.rel, a.costo, a.hasDb, a.servizio, a.nascosto,
              a.udmAcq, a.udmVen, a.catMer1.isEmpty() ? QVariant() : QVariant(a.catMer1),
              a.fornitore.isEmpty() ? QVariant() : QVariant(kNegozio),
              a.fornitore.isEmpty() ? QVariant() : QVariant(a.fornitore), a.codIva});
    }
    void stock(const QString& codPV, const QString& art, const QString& s1, const QString& s2, QVariant esi,
               QVariant ord = 0, QVariant medio = 0, QVariant ultimo = 0, int numMag = 0) {
        // A null QVariant stores NULL, which is not the same as a quantity of 0.
        exec(QStringLiteral("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, "
                            "MG_Q_ESI, MG_Q_ORD, MG_C_MED, MG_C_ULTIMO) VALUES (?,?,?,?,?,?,?,?,?)"),
             {codPV, numMag, art, s1, s2, esi, ord, medio, ultimo});
    }
    void udm(const QString& codice, int decimali) {
        // Removes the unit first, so that one already in the table is replaced and not doubled.
        exec(QStringLiteral("DELETE FROM UDM WHERE UDM_CODICE=?"), {codice});
        exec(QStringLiteral("INSERT INTO UDM (UDM_CODICE, UDM_DESCRIZIONE, UDM_DECIMALI) VALUES (?,?,?)"),
             {codice, codice, decimali});
    }
    void spec1(const QString& id, const QString& des) {
        exec(QStringLiteral("INSERT INTO SPEC1 (SP1_ID, SP1_DESCRIZIONE) VALUES (?,?)"), {id, des});
    }
    void spec2(const QString& id, const QString& des) {
        exec(QStringLiteral("INSERT INTO SPEC2 (SP2_ID, SP2_DESCRIZIONE) VALUES (?,?)"), {id, des});
    }
    void artSpec1(const QString& art, const QString& id) {
        exec(QStringLiteral("INSERT INTO ARTSPEC1 (AS1_CODART, AS1_SPEC1) VALUES (?,?)"), {art, id});
    }
    void artSpec2(const QString& art, const QString& id) {
        exec(QStringLiteral("INSERT INTO ARTSPEC2 (AS2_CODART, AS2_SPEC2) VALUES (?,?)"), {art, id});
    }
    // The article's own barcode 800100, and 800200 of its variant ROSSO ("rosso").
    void barcodeProva(const QString& art) {
        // An UPDATE on a missing article changes no row and raises no error, so art has to come
        // before this.
        exec(QStringLiteral("UPDATE ARTICOLI SET AR_BARCODE='800100' WHERE AR_CODICE=?"), {art});
        spec1(QStringLiteral("ROSSO"), QStringLiteral("rosso"));
        artSpec1(art, QStringLiteral("ROSSO"));
        exec(QStringLiteral("INSERT INTO BARCODE (BC_BARCODE, BC_ARTICOLO, BC_SPEC1, BC_SPEC2, BC_QUANTITA) "
                            "VALUES ('800200', ?, 'ROSSO', '', 1)"),
             {art});
    }
};

} // namespace bn::test
