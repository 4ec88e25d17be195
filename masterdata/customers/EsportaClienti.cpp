/*
 * Exports the customer table as semicolon-separated text. The query is opened before the file, so
 * a failed read never touches the disk; rows are then converted and written one at a time, and the
 * file counts as exported only after the final commit.
 */
#include "masterdata/customers/EsportaClienti.h"

#include "base/FileWriter.h"
#include "base/Cp1252.h"
#include "base/RuntimeError.h"
#include "core/CommonHelpers.h"
#include "db/DbAccess.h"

namespace bn::clienti {

bool esportaClienti(db::Connection& conn, const QString& percorso, QString* errore) {
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT CF_CODPV, CF_CODICE, CF_CARD, CF_COGNOME, CF_NOME, CF_INDIRIZZO, "
                                          "CF_CAP, CF_CITTA, CF_PROVINCIA, CF_NAZIONE, CF_TELEFONO, CF_CELLULARE, "
                                          "CF_EMAIL, CF_CF_PIVA, CF_CODFISC, CF_CONSENSOPRIVACY, CF_NOTE FROM CLIFOR "
                                          "ORDER BY CF_COGNOME, CF_NOME"),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly))
        return false;
    FileWriter file(percorso);
    if (!file.open()) {
        if (errore) *errore = file.errorString();
        return false;
    }
    // The first 15 selected columns, CF_CODPV to CF_CODFISC, are read by position. Adding or
    // moving a column in the SELECT means changing this count too, or the consent flag and notes
    // would slip into the loop.
    constexpr int kTesti = 15;
    try {
        for (; !rs.eof(); rs.moveNext()) {
            QString riga;
            // A null becomes an empty field but keeps its separator, so later fields stay in
            // place.
            for (int i = 0; i < kTesti; ++i)
                riga += NzStr(rs.value(i), QString()) + QLatin1Char(';');
            riga += rs.flag(QStringLiteral("CF_CONSENSOPRIVACY")) ? QStringLiteral("CONSENSO: SI;")
                                                                   : QStringLiteral("CONSENSO: NO;");
            riga += NzStr(rs.value(QStringLiteral("CF_NOTE")), QString()).remove(QLatin1Char('\r'));
            riga += QStringLiteral("\r\n");
            if (!file.write(toCp1252(riga))) {
                if (errore) *errore = file.errorString();
                return false;
            }
        }
    } catch (const RuntimeError& e) {
        // A read that fails midway drops the partial output instead of committing a shortened
        // list.
        file.abandon();
        if (errore) *errore = e.description();
        return false;
    }
    if (!file.commit()) {
        if (errore) *errore = file.errorString();
        return false;
    }
    return true;
}

} // namespace bn::clienti
