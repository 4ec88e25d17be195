/*
 * Holds the rules tied to warehouse reasons: what choosing one changes on the load/unload page,
 * and what the reason editor accepts. sceltaCausale works on values alone and returns its
 * decisions for the page to apply. The two rule functions return notices, and preparaEditorCausali
 * hooks them to the editor's signals, where any notice is shown and cancels the operation. The
 * same set-up ties the table lock to the editor's lock and unlock requests.
 */
#include "warehouse/CausaliMagazzino.h"

#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "components/tabulix/bnvTblMngNL.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "db/Connection.h"
#include "db/TableLocks.h"
#include "shell/frmLocked.h"

namespace bn {

// Starts from the purchase side (cost, purchase units), and only a customer reason "C" switches to
// price and sales units. Reasons of kind "F", "N" and the rest keep the cost.
SceltaCausale sceltaCausale(const Causale& c, bool haDDT, int32_t prossimoDDT) {
    SceltaCausale s;
    s.cliFor = c.cliFor;
    const QString acquisto = QStringLiteral("Le quantità sono espresse nelle unità di misura di acquisto");
    s.etichettaImporto = QStringLiteral("costo");
    s.colonnaImporto = QStringLiteral("costo unit.");
    s.notaUnita = acquisto;
    if (c.cliFor == QLatin1String("C")) {
        s.ricerca = QStringLiteral("C");
        s.didascalia = QStringLiteral("cliente");
        s.etichettaImporto = QStringLiteral("prezzo");
        s.colonnaImporto = QStringLiteral("prezzo un.");
        s.notaUnita = QStringLiteral("Le quantità sono espresse nelle unità di misura di vendita");
        s.udmAcquisto = false;
    } else if (c.cliFor == QLatin1String("F")) {
        s.ricerca = QStringLiteral("F");
        s.didascalia = QStringLiteral("fornitore");
    } else if (c.cliFor == QLatin1String("N")) {
        // ricerca stays empty here, which tells the page to leave its counterpart lists as they
        // are.
        s.controparte = false;
    } else {
        s.ricerca = QStringLiteral("A");
        s.didascalia = QStringLiteral("cliente/fornitore");
    }
    // Only a reason that lowers stock and makes a document shows the document fields. With esi -1,
    // documento set and tipoDoc " a " the kind is "ALTRO"; any kind other than "A", an empty one
    // included, gives "DDT".
    if (c.esi < 0 && c.documento) {
        s.campiDocumento = true;
        if (c.tipoDoc.trimmed().toUpper() == QLatin1String("A")) {
            s.tipoDocumento = QStringLiteral("ALTRO");
        } else {
            s.tipoDocumento = QStringLiteral("DDT");
            if (haDDT) {
                s.numeroProposto = prossimoDDT;
                s.documentoDDT = true;
            }
        }
    } else {
        // nuovaRiga is set only on this path; on the document path it stays without a value, so
        // the page leaves its key alone. A "TD" reason offers the transfer load only when it does
        // not lower stock.
        s.nuovaRiga = true;
        s.caricaTrasferimento = c.esi >= 0 && c.codice == QLatin1String("TD");
    }
    return s;
}

// The checks stop at the first that applies, so at most one notice comes back. A code not found in
// the table skips the system check but is still looked for in the documents.
QStringList regoleEliminazioneCausale(db::Connection& conn, const tabulix::ScreenFields& campi) {
    const QString codice = campi.Item(QStringLiteral("CA_CODICE")).Value.toString();
    const Causale c = leggiCausale(conn, codice);
    if (c.trovata && c.sistema) return {Traduci(QStringLiteral("Causale non eliminabile perchè di sistema"))};
    // Documents keep their reason: the reversal of a change needs its multipliers.
    if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CAUSALE=?"), {codice}).toInt() > 0)
        return {Traduci(QStringLiteral("Causale non eliminabile perchè usata da documenti registrati"))};
    return {};
}

namespace {
// An empty code is accepted, and a comma is read as a decimal point before the number is parsed.
// So "" and "3" pass, while "0" and "-1" are refused.
bool magazzinoErrato(const QVariant& v) {
    if (v.isNull() || v.toString().trimmed().isEmpty()) return false;
    bool ok = false;
    const double n = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && n <= 0;
}
} // namespace

QStringList regoleSalvataggioCausale(tabulix::ScreenFields& campi) {
    QStringList avvisi;
    if (magazzinoErrato(campi.Item(QStringLiteral("CA_MAGSCARICO")).Value))
        avvisi << Traduci(QStringLiteral("Il codice magazzino di scarico deve essere vuoto o maggiore di 0"));
    if (magazzinoErrato(campi.Item(QStringLiteral("CA_MAGCARICO")).Value))
        avvisi << Traduci(QStringLiteral("Il codice magazzino di sscarico deve essere vuoto o maggiore di 0"));
    // Taken by reference, because the normalised kind is written back into the editor's own field.
    tabulix::ScreenField& tipo = campi.Item(QStringLiteral("CA_TIPODOC"));
    const QVariant& doc = campi.Item(QStringLiteral("CA_DOCUMENTO")).Value;
    const bool documento = !doc.isNull() && (doc.toBool() || doc.toInt() != 0);
    const QString t = tipo.Value.toString().trimmed();
    // "d" becomes "D" and "a" becomes "A". An empty kind becomes "D" when the reason makes a
    // document and is otherwise left as it was; with a document, any other text draws a notice.
    if (t.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0)
        tipo.Value = t.toUpper();
    else if (t.isEmpty())
        tipo.Value = documento ? QVariant(QStringLiteral("D")) : tipo.Value;
    else if (documento)
        avvisi << Traduci(QStringLiteral("Il tipo di movimento deve essere 'D' per DDT o 'A' per altro"));
    return avvisi;
}

// The handlers keep references to the editor and to conn, so conn must live as long as the editor
// does. Call it once per editor: a second call would connect the handlers again and show each
// notice twice.
void preparaEditorCausali(tabulix::bnvTblMngNL& editor, db::Connection& conn) {
    editor.setButtonsColor(gColButtons);
    editor.setCancelButtonColor(gColCancel);
    editor.setDelButtonColor(gColDel);
    editor.setNewButtonColor(gColNew);
    editor.setOKButtonColor(gColOK);
    editor.setTextBackColor(gColTextBack);
    editor.setTextForeColor(gColTextFore);
    editor.setTextOnWindowColor(gColTextOnWindow);
    editor.setWindowColor(gColWindow);
    editor.setWindowEvidColor(gColWindowEvid);
    editor.setKeyFieldName(QStringLiteral("CA_CODICE"));
    editor.setTableName(QStringLiteral("CAUSALIMAGAZZINO"));
    editor.setDialogTitle(QStringLiteral("Gestione causali di magazzino"));
    editor.setListField(QStringLiteral("CA_DESCRIZIONE"));
    // annulla is only ever raised here, never reset, so a cancellation already set stays in force.
    QObject::connect(&editor, &tabulix::bnvTblMngNL::BeforeDelete, &editor, [&editor, &conn](bool& annulla) {
        for (const QString& a : regoleEliminazioneCausale(conn, editor.getScreenFields())) {
            gMsg->MsgBox(a, 8);
            annulla = true;
        }
    });
    // The rule runs on the editor's live fields, so a kind it rewrites is changed in the editor
    // itself.
    QObject::connect(&editor, &tabulix::bnvTblMngNL::BeforeUpdate, &editor, [&editor](bool& annulla) {
        for (const QString& a : regoleSalvataggioCausale(editor.getScreenFields())) {
            gMsg->MsgBox(a, 8);
            annulla = true;
        }
    });
    // The reasons are written under their table's lock, as the registrations read them.
    QObject::connect(&editor, &tabulix::bnvTblMngNL::QueryLockTable, &editor, [&conn](QString& nome, bool& annulla) {
        // A lock that cannot be had cancels the editor's operation.
        annulla = !frmLocked::LockTables(conn, nome);
    });
    QObject::connect(&editor, &tabulix::bnvTblMngNL::QueryUnLockTable, &editor, [&conn](QString&) {
        // The error is held here because an exception must not pass from a slot back through Qt's
        // signal code.
        try {
            db::SbloccaTabelle(conn);
        } catch (const RuntimeError&) {
        }
    });
    // The field settings below need the table's columns, so they are skipped when these cannot be
    // read; the handlers are already connected by then.
    if (!editor.ReadTableFields()) return;
    tabulix::ScreenFields& campi = editor.getScreenFields();
    // find gives a null pointer for a column the table does not have, hence the test before each
    // use: such a field is passed over and the others are still set up.
    auto campo = [&](const char* chiave) -> tabulix::ScreenField* { return campi.find(QString::fromLatin1(chiave)); };
    struct Voce {
        const char* chiave;
        const char* didascalia;
    };
    for (const Voce& v : {Voce{"CA_CODICE", "codice"}, Voce{"CA_DESCRIZIONE", "descrizione"},
                          Voce{"CA_M_Q_ESI", "molt.q.esi."}, Voce{"CA_SISTEMA", "movimento di sistema"},
                          Voce{"CA_CLIFOR", "Cli./For."}, Voce{"CA_DOCUMENTO", "genera documento"},
                          Voce{"CA_TIPODOC", "tipo documento"}})
        if (auto* f = campo(v.chiave)) f->Description = QString::fromUtf8(v.didascalia);
    if (auto* f = campo("CA_M_Q_ESI")) {
        f->MinVal = -1;
        f->MaxVal = 1;
    }
    for (const char* k : {"CA_M_Q_EST", "CA_M_Q_SCA", "CA_M_Q_VIS"})
        if (auto* f = campo(k)) f->Visible = false;
    // The kind may be left blank because regoleSalvataggioCausale supplies "D" where a document
    // needs one.
    if (auto* f = campo("CA_TIPODOC")) {
        f->CannotBeEmpty = false;
        f->Nullable = true;
    }
    // Both codes may be NULL, in line with magazzinoErrato, which accepts an empty code. Without
    // gMultiMagazzino they are hidden and lose their caption.
    for (const Voce& v : {Voce{"CA_MAGCARICO", "magazzino carico"}, Voce{"CA_MAGSCARICO", "magazzino scarico"}})
        if (auto* f = campo(v.chiave)) {
            f->Description = gMultiMagazzino ? QString::fromUtf8(v.didascalia) : QString();
            f->Nullable = true;
            f->Visible = gMultiMagazzino;
        }
}

} // namespace bn
