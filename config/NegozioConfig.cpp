/*
 * Loads, checks and saves the store data that the configuration dialog edits, with DatiNegozio
 * carrying it between the steps. leggiNegozio fills it from two sources, the gAz values in memory
 * and the local row of NEGOZI. The check functions only judge the text and write nothing, and the
 * save functions do not call them, so the caller has to run them first. salvaNegozio and
 * salvaNomiCategorie write different columns of the same row, and both refresh the values in
 * memory only after their commit.
 */
#include "config/NegozioConfig.h"

#include "base/VbFormat.h"
#include "core/CheckEmail.h"
#include "core/CommonHelpers.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"

#include <QHash>

namespace bn {

int larghezzaColonnaNegozio(const QString& colonna) {
    // The keys must be in capitals, because the name asked for is raised to capitals before the
    // lookup. A column not listed here, such as "Indirizzo", gives 0.
    static const QHash<QString, int> larghezze{
        {QStringLiteral("CODPV"), 10},          {QStringLiteral("AZ_CF"), 16},
        {QStringLiteral("AZ_CODICEDEST"), 7},   {QStringLiteral("AZ_PEC"), 255},
        {QStringLiteral("AZ_NUMEROREA"), 20},   {QStringLiteral("AZ_SEDEINDIRIZZO"), 60},
        {QStringLiteral("AZ_SEDECAP"), 5},      {QStringLiteral("AZ_SEDECOMUNE"), 60},
        {QStringLiteral("AZ_PROVINCIAREA"), 2}, {QStringLiteral("AZ_SEDEPROVINCIA"), 2},
        {QStringLiteral("AZ_REGIMEFISCALE"), 4}};
    return larghezze.value(colonna.toUpper(), 0);
}

bool leggiNegozio(db::Connection& conn, DatiNegozio& d) {
    // The values in memory come first, so the e-invoice fields are filled even when the row is
    // missing or cannot be read.
    d.codiceFiscale = gAzCF.trimmed();
    d.feAbilitata = gAzFEAbil;
    d.codDest = gAzCodiceDest.trimmed();
    d.pec = gAzPEC.trimmed();
    d.provinciaRea = gAzProvinciaREA;
    d.numeroRea = gAzNumeroREA.trimmed();
    // A zero amount is shown as an empty box, not as a formatted zero.
    d.capitaleSociale = gAzCapitaleSoc.isZero() ? QString() : Format(gAzCapitaleSoc, QStringLiteral("#0.00"));
    d.socioUnico = gAzSocioUnico;
    d.liquidazione = gAzLiquidazione;
    d.regimeFiscale = gAzRegimeFiscale;
    d.sedeIndirizzo = gAzSedeIndirizzo.trimmed();
    d.sedeCap = gAzSedeCAP.trimmed();
    d.sedeComune = gAzSedeComune.trimmed();
    d.sedeProvincia = gAzSedeProvincia;

    const QString codice = CodiceNegozioLocale(conn);
    // No row yet is a normal state, not a failure. The company fields and codPV then keep what d
    // already held, so the caller should pass a fresh record.
    if (codice.isNull()) return true;
    db::Recordset rs;
    if (!db::ApriRecordset(rs, QStringLiteral("SELECT * FROM NEGOZI WHERE CODPV = ?"), conn,
                           db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {codice}))
        return false;
    if (rs.eof()) return true;
    // NzStr turns a database NULL into an empty text, so the boxes need no case of their own for
    // it.
    const auto t = [&rs](const char* c) { return NzStr(rs.value(QString::fromLatin1(c)), QString()); };
    d.codPV = t("CODPV");
    d.ragSoc = t("RAGIONESOCIALE");
    d.rigaMarchio = t("RIGAMARCHIO");
    d.indirizzo = t("Indirizzo");
    d.cap = t("CAP");
    d.citta = t("CITTA");
    d.piva = t("PARTITAIVA");
    d.tel = t("Telefono");
    d.fax = t("FAX");
    d.mail = t("Email");
    d.www = t("SITOWEB");
    d.ultimaRiga = t("RIGALIBERA");
    d.catMer1 = t("NomeCatMer1");
    d.catMer2 = t("NomeCatMer2");
    rs.close();
    return true;
}

// Stops at the first field that fails, so the order of the tests decides which control gets the
// focus.
std::optional<CampoMancante> controllaDatiFE(const DatiNegozio& d) {
    if (!d.feAbilitata) return std::nullopt;
    const QString fine = QStringLiteral(" per abilitare la fattura elettronica");
    // Length is measured after trimming: " 1234 " counts 4 characters and fails a minimum of 5.
    const auto lunga = [](const QString& s, int n) { return s.trimmed().size() >= n; };
    if (!lunga(d.sedeIndirizzo, 2))
        return CampoMancante{QStringLiteral("txIndirizzoSede"),
                             QString::fromUtf8("L'indirizzo della sede legale è necessario") + fine};
    if (!lunga(d.sedeCap, 5))
        return CampoMancante{QStringLiteral("txCAPSede"),
                             QString::fromUtf8("Il CAP della sede legale è necessario") + fine};
    if (!lunga(d.sedeComune, 2))
        return CampoMancante{QStringLiteral("txComune"),
                             QString::fromUtf8("Il comune della sede legale è necessario") + fine};
    // The province and the tax regime are tested as they stand, without trimming or a minimum
    // length.
    if (d.sedeProvincia.isEmpty())
        return CampoMancante{QStringLiteral("cbProvincia"),
                             QString::fromUtf8("La provincia della sede legale è necessaria") + fine};
    if (d.regimeFiscale.isEmpty())
        return CampoMancante{QStringLiteral("cbRegimeFiscale"),
                             QString::fromUtf8("L'indicazione del regime fiscale è necessaria") + fine};
    // Only the minimum length is tested: 10 characters are refused, while 11 or 16 pass whatever
    // they contain.
    if (!lunga(d.codiceFiscale, 11))
        return CampoMancante{QStringLiteral("txCodiceFiscale"),
                             QStringLiteral("E' necessario un codice fiscale valido") + fine};
    // Either one is enough; when both are blank the focus goes to the destination code.
    if (d.codDest.trimmed().isEmpty() && d.pec.trimmed().isEmpty())
        return CampoMancante{
            QStringLiteral("txCodDest"),
            QStringLiteral("E' necessario indicare almeno uno tra codice destinazione e PEC") + fine};
    return std::nullopt;
}

bool codiceDestinazioneValido(const QString& testo) {
    // Only the length counts, not the characters. Empty is accepted here because a PEC may stand
    // in for the code; controllaDatiFE is what refuses having neither.
    const qsizetype n = testo.trimmed().size();
    return n == 0 || n == 6 || n == 7;
}

bool pecValida(const QString& testo) {
    const QString t = testo.trimmed();
    // Empty passes for the same reason: the address is optional as long as a destination code is
    // given.
    return t.isEmpty() || CheckEmail(t);
}

namespace {

// The local row's code, or null when there is none yet.
QString rigaLocale(db::Connection& conn) {
    return CodiceNegozioLocale(conn);
}

} // namespace

void salvaNomiCategorie(db::Connection& conn, DatiNegozio& d) {
    // Trimmed before the test for empty, so a caption made of blanks gets its default too.
    d.catMer1 = d.catMer1.trimmed();
    d.catMer2 = d.catMer2.trimmed();
    if (d.catMer1.isEmpty()) d.catMer1 = QStringLiteral("cat. merceologica 1");
    if (d.catMer2.isEmpty()) d.catMer2 = QStringLiteral("cat. merceologica 2");
    db::Transaction tr(conn);
    const QString codice = rigaLocale(conn);
    // Null, not empty, marks the missing row. The new row takes its code from the store-code
    // setting and holds just the captions; salvaNegozio fills the other columns later through its
    // UPDATE.
    if (codice.isNull())
        conn.execute(QStringLiteral("INSERT INTO NEGOZI (CODPV, NomeCatMer1, NomeCatMer2) VALUES (?, ?, ?)"),
                     {read(cfg::Config::CodPV).trimmed(), d.catMer1, d.catMer2});
    else
        conn.execute(QStringLiteral("UPDATE NEGOZI SET NomeCatMer1 = ?, NomeCatMer2 = ? WHERE CODPV = ?"),
                     {d.catMer1, d.catMer2, codice});
    tr.commit();
    // Changed only after the commit: if a statement throws, the captions in memory still match the
    // database.
    gNomeCatMer1 = d.catMer1;
    gNomeCatMer2 = d.catMer2;
}

std::optional<QString> salvaNegozio(db::Connection& conn, const DatiNegozio& d) {
    const QString nuovo = d.codPV.trimmed();
    if (nuovo.isEmpty()) return Traduci(QStringLiteral("Il codice punto vendita è indispensabile"));
    {
        // The block ends the transaction before the setting is written and the values are loaded
        // again.
        db::Transaction tr(conn);
        const QString vecchio = rigaLocale(conn);
        // An unchanged code skips the count, which would find the store's own row. With no row
        // yet, vecchio is null and differs from any code, so a first save is checked as well.
        // Going from "01" to "02" is refused if a row "02" exists, and returning here leaves the
        // transaction uncommitted.
        if (vecchio != nuovo &&
            conn.scalar(QStringLiteral("SELECT COUNT(*) FROM NEGOZI WHERE CODPV = ?"), {nuovo}).toInt() > 0)
            return Traduci(QStringLiteral("Il codice punto vendita appartiene già a un altro negozio:")) +
                   QLatin1Char(' ') + nuovo;
        // The 26 values stand in the order of the names in colonne; a field added to one list must
        // be added at the same place in the other. The category captions are not among them, so
        // this save leaves them as they are.
        const QVariantList valori{nuovo,
                                  d.ragSoc.trimmed(),
                                  d.rigaMarchio.trimmed(),
                                  d.indirizzo.trimmed(),
                                  d.cap.trimmed(),
                                  d.citta.trimmed(),
                                  d.piva.trimmed(),
                                  d.tel.trimmed(),
                                  d.fax.trimmed(),
                                  d.mail.trimmed(),
                                  d.www.trimmed(),
                                  d.ultimaRiga.trimmed(),
                                  d.codiceFiscale.trimmed(),
                                  d.feAbilitata,
                                  d.codDest.trimmed(),
                                  d.pec.trimmed(),
                                  d.provinciaRea,
                                  d.numeroRea.trimmed(),
                                  LeggiNumero(d.capitaleSociale),
                                  d.socioUnico ? QStringLiteral("1") : QStringLiteral("0"),
                                  d.liquidazione ? QStringLiteral("1") : QStringLiteral("0"),
                                  d.regimeFiscale,
                                  d.sedeIndirizzo.trimmed(),
                                  d.sedeCap.trimmed(),
                                  d.sedeComune.trimmed(),
                                  d.sedeProvincia};
        // The UPDATE below splits this text at comma and blank, so each name, also across the line
        // breaks, must be separated by exactly these two characters.
        static const QString colonne = QStringLiteral(
            "CODPV, RAGIONESOCIALE, RIGAMARCHIO, Indirizzo, CAP, CITTA, PARTITAIVA, Telefono, FAX, Email, "
            "SITOWEB, "
            "RIGALIBERA, AZ_CF, AZ_FEABIL, AZ_CODICEDEST, AZ_PEC, AZ_PROVINCIAREA, AZ_NUMEROREA, "
            "AZ_CAPITALESOC, "
            "AZ_SOCIOUNICO, AZ_LIQUIDAZIONE, AZ_REGIMEFISCALE, AZ_SEDEINDIRIZZO, AZ_SEDECAP, AZ_SEDECOMUNE, "
            "AZ_SEDEPROVINCIA");
        if (vecchio.isNull()) {
            // One mark is there from the start and the loop adds one for each further value: 1 +
            // 25 = 26.
            QString segni = QStringLiteral("?");
            for (qsizetype i = 1; i < valori.size(); ++i)
                segni += QStringLiteral(", ?");
            conn.execute(QStringLiteral("INSERT INTO NEGOZI (") + colonne + QStringLiteral(") VALUES (") +
                             segni + QLatin1Char(')'),
                         valori);
        } else {
            QStringList assegnazioni;
            for (const QString& c : colonne.split(QStringLiteral(", ")))
                assegnazioni << c + QStringLiteral(" = ?");
            QVariantList conChiave = valori;
            // The old code is bound last, as the 27th value, for the WHERE. CODPV is itself among
            // the columns set, so searching by the new code would miss the row whenever the code
            // changes.
            conChiave << vecchio;
            conn.execute(QStringLiteral("UPDATE NEGOZI SET ") + assegnazioni.join(QStringLiteral(", ")) +
                             QStringLiteral(" WHERE CODPV = ?"),
                         conChiave);
        }
        tr.commit();
    }
    // Done only after the commit, so a save that fails or is refused leaves the setting on the old
    // code.
    if (read(cfg::Config::CodPV) != nuovo) write(cfg::Config::CodPV, nuovo);
    // Refreshes the store values in memory, from which leggiNegozio takes the e-invoice fields at
    // the next opening.
    LeggiDatiPuntoVendita(conn);
    return std::nullopt;
}

} // namespace bn
