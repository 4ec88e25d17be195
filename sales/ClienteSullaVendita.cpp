// The customer strip of the sales screen: choosing the customer (by the
// list, by search as you type, by the search dialog, by a prepaid card's
// owner), a new customer entered on the spot, and the loyalty window.
#include "sales/ClienteSullaVendita.h"
#include "sales/ModiVendita.h"
#include "sales/frmVendita.h"

#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "core/Suona.h"
#include "core/services/RicercaAnagrafiche.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "shell/FinestreClienti.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QSignalBlocker>
#include <QStringListModel>

#include <cmath>

namespace bn {

// nullopt stands for a failed query alone. A customer with no open points gives 0, so a caller
// that needs the difference must test the optional before reading it.
std::optional<int64_t> puntiNonUsati(db::Connection& conn, const QString& codPV, const QString& cliente) {
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT SUM(FP_PUNTI) FROM FIDPUNTICLI WHERE FP_USED=0 AND FP_CF_CODPV=? "
                                          "AND FP_CLIENTE=?"),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false,
                           services::valori({codPV, cliente})))
        return std::nullopt;
    // SUM without GROUP BY gives one row even when nothing matches, and its value is then null.
    // Null counts as 0 points.
    if (rs.eof() || rs.value(0).isNull()) return 0;
    // The sum is read as a double and rounded to the nearest whole number, halves away from zero:
    // 12.5 gives 13.
    return static_cast<int64_t>(std::llround(rs.value(0).toDouble()));
}

// Each early return gives a customer that is not filled in, so the caller can tell a failed read
// from an empty or unknown key only by `letto`. It is set to true first and turns false only when
// the query fails.
ClienteVendita leggiClienteVendita(db::Connection& conn, const QString& chiave, bool* letto) {
    if (letto) *letto = true;
    ClienteVendita c;
    // The key is split at the first bar: "01|C5" gives store "01" and code "C5", and a second bar
    // would stay in the code. A key without a bar is treated like an empty one.
    const qsizetype barra = chiave.indexOf(QLatin1Char('|'));
    if (chiave.isEmpty() || barra < 0) return c;
    const QString codPV = chiave.left(barra);
    const QString codice = chiave.mid(barra + 1);
    db::Recordset rs;
    // By store and code: a name may belong to several customers.
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT CF_CARD, CF_ESIGIVA, CF_SCONTO, CF_IVAFISSA, CF_SOLOARTABI FROM "
                                          "CLIFOR WHERE CF_CODPV=? AND CF_CODICE=?"),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false,
                           services::valori({codPV, codice}))) {
        if (letto) *letto = false;
        return c;
    }
    if (rs.eof()) return c;
    c.scelto = true;
    c.chiave = chiave;
    c.ivaFissa = static_cast<int32_t>(rs.integer("CF_IVAFISSA"));
    c.soloArticoliAbilitati = rs.integer("CF_SOLOARTABI") != 0;
    // The sale carries the discount with the sign turned: a CF_SCONTO of 10 becomes -10.
    c.sconto = -static_cast<float>(rs.number("CF_SCONTO"));
    const QString esig = rs.text("CF_ESIGIVA");
    // Only a null falls back to "I"; an empty text stored in the column is kept as it is.
    c.esigibilitaIva = rs.value("CF_ESIGIVA").isNull() ? QStringLiteral("I") : esig;
    c.conCard = !rs.text("CF_CARD").trimmed().isEmpty();
    // Points are looked up for card holders only. When they cannot be read they count as 0 and
    // `letto` stays true, so the customer can still be chosen.
    if (c.conCard) c.punti = puntiNonUsati(conn, codPV, codice).value_or(0);
    return c;
}

// A failed query gives an empty list, the same as a card nobody holds. The names are trimmed, so a
// customer with only a surname or only a first name gets no stray blank.
QList<VoceAnagrafica> titolariFidelity(db::Connection& conn, const QString& codiceCarta) {
    QList<VoceAnagrafica> voci;
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME FROM CLIFOR WHERE "
                                          "CF_CARD=? AND CF_ISCLI<>0"),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false,
                           services::valori({codiceCarta})))
        return voci;
    for (; !rs.eof(); rs.moveNext())
        voci << VoceAnagrafica{(rs.text("CF_COGNOME") + QLatin1Char(' ') + rs.text("CF_NOME")).trimmed(),
                               rs.text("CF_CODPV") + QLatin1Char('|') + rs.text("CF_CODICE")};
    return voci;
}

// clienteEvento compares the box's text with this one to recognise the prompt, so whatever puts
// the prompt into the box must take it from here.
QString promptCliente() {
    return Traduci(QStringLiteral("Selezionare cliente o digitare parte iniziale"));
}

// A failed query, an unknown card and a card with no SC_CLIFOR all give the empty key; the caller
// cannot tell them apart.
QString titolareCarta(db::Connection& conn, const QString& codiceCarta) {
    db::Recordset rs;
    if (!db::ApriRecordset(rs, QStringLiteral("SELECT SC_CF_CODPV, SC_CLIFOR FROM SCALARE_CARTE WHERE SC_CODICE=?"),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false,
                           services::valori({codiceCarta})) ||
        rs.eof())
        return QString();
    if (rs.text("SC_CLIFOR").isEmpty()) return QString();
    return rs.text("SC_CF_CODPV") + QLatin1Char('|') + rs.text("SC_CLIFOR");
}

// ---------------------------------------------------------------- the strip

void frmVendita::cbCliente_Click() {
    // The names and the keys are two parallel lists, where entry i of one belongs to entry i of
    // the other. The key list must follow before chiaveScelta reads it, or the sale would get the
    // customer chosen before.
    cbCodCli->setCurrentIndex(cbCliente->currentIndex());
    bool letto = true;
    const ClienteVendita c = leggiClienteVendita(m_conn, chiaveScelta(*cbCodCli), &letto);
    // A failed read leaves the sale with the customer it had; the points label and the screen are
    // not touched either.
    if (!letto) return;
    m_vendita->impostaCliente(c);
    if (!c.conCard) {
        lbPuntiCli->setText(QStringLiteral("0"));
    } else {
        lbPuntiCli->setText(QString::number(c.punti));
        // A card read at the till goes on with the next code.
        if (cbCliente->hasFocus()) txInput->setFocus();
    }
    aggiorna();
}

void frmVendita::cbCliente_Change() {
    // Choosing an entry writes its name into the box: that is a choice,
    // not typing, and must not search again by the name.
    const int scelto = cbCliente->currentIndex();
    if (scelto >= 0 && cbCliente->currentText() == cbCliente->itemText(scelto)) return;
    // The text was wiped while an entry was still current. The choice is dropped too, with signals
    // blocked so that these two calls do not run the box's handlers again.
    if (cbCliente->currentText().isEmpty() && cbCliente->currentIndex() >= 0) {
        const QSignalBlocker blocco(cbCliente);
        cbCliente->setCurrentIndex(-1);
        cbCliente->setEditText(QString());
    }
    // By now no entry is current, so the choice handler runs for "no customer" before the search
    // refills the lists.
    if (cbCliente->currentText().isEmpty()) cbCliente_Click();
    CercaClienteCombo(m_conn, *cbCliente, *cbCodCli);
}

// Chooses the first entry whose key matches, after completaAnagrafiche has worked on the list. A
// key that is not found leaves the present choice as it was, without a message.
void frmVendita::scegliChiaveCliente(const QString& chiave, Qt::CaseSensitivity maiuscole) {
    completaAnagrafiche(*cbCliente);
    for (int i = 0; i < cbCodCli->count(); ++i)
        if (QString::compare(cbCodCli->itemText(i), chiave, maiuscole) == 0) {
            // Setting the index a combo box already has emits no change signal, so the handler is
            // called directly to read the customer again.
            if (cbCliente->currentIndex() == i)
                cbCliente_Click();
            else
                cbCliente->setCurrentIndex(i);
            return;
        }
}

// Focus and keys of the customer box: while it has the focus the key map
// rests; Enter goes on to the input only once a customer is chosen.
bool frmVendita::clienteEvento(QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        mFocusCliente = true;
        // Selected after the click that brought the focus has placed the
        // cursor, so typing replaces the prompt instead of going into it.
        if (QLineEdit* riga = cbCliente->lineEdit(); riga && cbCliente->currentIndex() < 0)
            QTimer::singleShot(0, riga, [riga] {
                // The text is checked when the timer fires, not when it is set: if the operator
                // has begun typing by then, nothing is selected. The line edit is the timer's
                // context, so the call is dropped if it is destroyed first.
                if (riga->text() == promptCliente()) riga->selectAll();
            });
    } else if (event->type() == QEvent::FocusOut)
        mFocusCliente = false;
    else if (event->type() == QEvent::FocusOut) mFocusCliente = false;
    else if (event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (cbCodCli->currentIndex() >= 0) txInput->setFocus();
            // Enter is consumed whether or not a customer is chosen. Everything else returns false
            // and goes on to the box as usual.
            return true;
        }
    }
    return false;
}

void frmVendita::cmdCercaCli_Click() {
    cbCliente->setEditText(QString());
    // Pending events are handled before the search window opens, so the emptied box is already
    // repainted behind it.
    QApplication::processEvents();
    const auto& cerca = finestreClienti().cercaCliente;
    if (!cerca) {
        finestraNonDisponibile(Traduci(QStringLiteral("Ricerca dei clienti")));
        return;
    }
    const QString scelta = cerca(true);
    // An empty result means nothing was chosen, and the box stays empty.
    if (!scelta.isEmpty()) scegliChiaveCliente(scelta, Qt::CaseInsensitive);
}

void frmVendita::cmdNuovoCliente_Click() {
    Suona(cartellaProgramma() + QStringLiteral("/Key.wav"), true);
    const auto& nuovo = finestreClienti().nuovoCliente;
    if (!nuovo) {
        finestraNonDisponibile(Traduci(QStringLiteral("Scheda del cliente")));
        return;
    }
    nuovo();
    QApplication::processEvents();
    // The card window wrote through its own connection.
    m_conn.close();
    db::ApriConnessione(m_conn, gConnectionString);
    // The lists are filled again with an empty search text, then the choice handler brings the
    // sale in line with whatever entry they now have current.
    CercaAnagrafica(m_conn, *cbCliente, *cbCodCli, QStringLiteral("C"), QString());
    cbCliente_Click();
    cmdNuovoCliente->hide();
    cmdNuovoCliente->show();
}

// A loyalty card read at the input: its one holder is the whole result of
// the search, found by the card alone without matching every name.
void frmVendita::cercaCliente(const QString& testo) {
    // Only a single holder is chosen at once. With none or several, the text goes into the box as
    // if it had been typed.
    const QList<VoceAnagrafica> voci = titolariFidelity(m_conn, testo);
    if (voci.size() != 1) {
        cbCliente->setEditText(testo);
    } else {
        {
            // Both lists are replaced under blocked signals: a handler running between the two
            // would pair a new name with an old key.
            const QSignalBlocker bloccoNomi(cbCliente);
            const QSignalBlocker bloccoChiavi(cbCodCli);
            for (auto [lista, testo] : {std::pair{cbCliente, voci[0].nome}, std::pair{cbCodCli, voci[0].chiave}}) {
                // A string list model already in place is reused; otherwise a new one is made with
                // the combo box as parent, which deletes it.
                if (auto* m = qobject_cast<QStringListModel*>(lista->model()))
                    m->setStringList({testo});
                else
                    lista->setModel(new QStringListModel({testo}, lista));
                // With no entry current, choosing entry 0 below is a real change of index, and its
                // signal goes out because the blockers have ended by then.
                lista->setCurrentIndex(-1);
            }
        }
        cbCliente->setCurrentIndex(0);
    }
    txInput->setFocus();
}

void frmVendita::scegliCliente(const QString& chiave) {
    // The customer already chosen is not read again, but the screen is refreshed in either case.
    if (!chiave.isEmpty() && chiave.compare(chiaveScelta(*cbCodCli), Qt::CaseInsensitive) != 0)
        scegliChiaveCliente(chiave, Qt::CaseInsensitive);
    aggiorna();
}

void frmVendita::selezionaClienteCard(const QString& codice) {
    const QString chiave = titolareCarta(m_conn, codice);
    // The key comes from the card's record and must match exactly, case included. A card without
    // an owner leaves the sale's customer alone.
    if (!chiave.isEmpty() && chiave != chiaveScelta(*cbCodCli)) scegliChiaveCliente(chiave, Qt::CaseSensitive);
}

namespace {

// The sales screen as the card's top-up dialog sees it.
class RicaricaSulloSchermo : public VenditaRicarica {
public:
    // The form is held by reference, so this object must not outlive it; ricaricaCarta keeps it on
    // the stack for the length of the dialog.
    explicit RicaricaSulloSchermo(frmVendita& f) : m_f(f) {}
    bool clienteScelto() const override { return m_f.vendita().cliente().scelto; }
    void scegliCliente(const QString& codiceCliente) override {
        // The customers and suppliers of that code; the first is chosen.
        CercaAnagrafica(m_f.connessione(), *m_f.cbCliente, *m_f.cbCodCli, QStringLiteral("A"), codiceCliente);
        if (m_f.cbCliente->count() > 0) m_f.cbCliente->setCurrentIndex(0);
    }
    void compilaRigaRicarica(const RigaRicarica& riga) override {
        EditorRiga& e = m_f.vendita().editor;
        // The editor is reset first, so nothing of a half-entered row gets into the top-up row.
        // Fields not set below keep their defaults.
        e = EditorRiga{};
        e.codice = riga.codice;
        e.descrizione = riga.descrizione;
        e.desBreve = riga.descrizione;
        e.prezzo = riga.prezzo;
        e.quantita = QStringLiteral("1");
        e.sconto = QStringLiteral("0");
        e.codPromo = QStringLiteral("0");
        e.puntiRiga = QStringLiteral("0");
        e.reparto = riga.reparto;
        e.codIva = riga.codiceIva;
        m_f.aggiorna();
    }

private:
    frmVendita& m_f;
};

} // namespace

bool frmVendita::ricaricaCarta(const QString& codice) {
    const auto& check = finestreClienti().checkCard;
    if (!check) {
        finestraNonDisponibile(Traduci(QStringLiteral("Ricarica delle carte")));
        return false;
    }
    RicaricaSulloSchermo schermo(*this);
    // Only a result of 1 counts as a top-up; any other value gives false, as does a missing
    // dialog.
    return check(m_conn, codice, schermo) == 1;
}

void frmVendita::cmdUsaPunti_Click() {
    const auto& usa = finestreClienti().usaPunti;
    if (!usa) {
        finestraNonDisponibile(Traduci(QStringLiteral("Utilizzo dei punti")));
        return;
    }
    usa(cbCliente->currentText());
    hide();
    show();
}

} // namespace bn
