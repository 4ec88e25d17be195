#include "core/services/RicercaAnagrafiche.h"

#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStringListModel>

#include <utility>

namespace bn {
namespace {

// Set while a search routine runs: its own list changes raise the change
// event again, and the nested call must do nothing.
class Rientro {
public:
    explicit Rientro(bool& flag) : m_flag(flag), m_entered(!flag) {
        if (m_entered) m_flag = true;
    }
    ~Rientro() {
        if (m_entered) m_flag = false;
    }
    Rientro(const Rientro&) = delete;
    Rientro& operator=(const Rientro&) = delete;
    bool entered() const { return m_entered; }

private:
    bool& m_flag;
    bool m_entered;
};

bool g_cercaCliente = false;
bool g_cercaFornitore = false;
bool g_cercaAnagrafica = false;

void selezionaCompletamento(QComboBox& nomi, qsizetype digitati) {
    if (QLineEdit* edit = nomi.lineEdit()) {
        const qsizetype lunghezza = edit->text().size();
        const int inizio = static_cast<int>(std::min(digitati, lunghezza));
        edit->setSelection(inizio, static_cast<int>(lunghezza) - inizio);
    }
}

void rimettiTesto(QComboBox& nomi, const QString& testo) {
    nomi.setEditText(testo);
    nomi.setFocus();
    if (QLineEdit* edit = nomi.lineEdit()) {
        edit->deselect();
        edit->setCursorPosition(static_cast<int>(testo.size()));
    }
}

// Choosing raises the name list's choice event, as an operator's click does;
// the window reads the key list at the chosen index.
void scegliPrimo(QComboBox& nomi) {
    nomi.setCurrentIndex(0);
}

} // namespace

bool LeggiCliente(db::Connection& conn, db::Recordset& rs, const QString& codice, const QString& codPV,
                  bool silenzioso) {
    if (!db::ApriRecordset(rs, QStringLiteral("SELECT * FROM CLIFOR WHERE CF_CODPV=? AND CF_CODICE=?"), conn,
                           db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
                           services::valori({codPV, codice})))
        return false;
    if (!rs.eof()) return true;
    if (!silenzioso) services::messaggio(QStringLiteral("Codice anagrafica inesistente"), 8);
    return false;
}

QList<VoceAnagrafica> TrovaAnagrafiche(db::Connection& conn, const QString& tipo, const QString& filtro,
                                       bool* ok) {
    QString condizione;
    if (tipo == QLatin1String("C"))
        condizione = QStringLiteral(" WHERE CF_ISCLI<>0 ");
    else if (tipo == QLatin1String("F"))
        condizione = QStringLiteral(" WHERE CF_ISFOR<>0 ");
    else if (tipo == QLatin1String("S"))
        // A customer with several cards is listed once.
        condizione = QStringLiteral(" WHERE CF_ISCLI<>0 AND EXISTS (SELECT 1 FROM CARDASSOC WHERE "
                                    "CARDASSOC.CRA_CODPV=CLIFOR.CF_CODPV AND CARDASSOC.CRA_CODCLI=CLIFOR.CF_CODICE) ");
    QVariantList params;
    if (!filtro.isEmpty()) {
        condizione += condizione.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
        // A missing surname leaves the whole name null, so such a row is
        // found only by its card or code.
        // Capitals by Unicode's rules: "NICOLÒ" finds "Nicolò" on both engines.
        condizione += QStringLiteral("(%1 LIKE %2 OR CF_CARD=? OR CF_CODICE=?) ")
                          .arg(conn.upperText(QStringLiteral("CF_COGNOME || ' ' || COALESCE(CF_NOME,'')")),
                               conn.upperText(QStringLiteral("?")));
        params << filtro + QLatin1Char('%') << filtro << filtro;
    }
    QList<VoceAnagrafica> voci;
    db::Recordset rs;
    const bool aperto = db::ApriRecordset(
        rs,
        // Store and code are the key: every row is one person already.
        QStringLiteral("SELECT CF_CODPV,CF_CODICE,CF_COGNOME,CF_NOME FROM CLIFOR") + condizione +
            QStringLiteral(" ORDER BY %1 NULLS FIRST,%2 NULLS FIRST")
                .arg(conn.caseBlindOrder(QStringLiteral("CF_COGNOME")), conn.caseBlindOrder(QStringLiteral("CF_NOME"))),
        conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false, services::valori(params));
    if (ok) *ok = aperto;
    if (!aperto) return voci;
    // Columns by position: the names are looked up once, not per customer.
    for (; !rs.eof(); rs.moveNext()) {
        voci << VoceAnagrafica{(rs.value(2).toString() + QLatin1Char(' ') + rs.value(3).toString()).trimmed(),
                               rs.value(0).toString() + QLatin1Char('|') + rs.value(1).toString()};
    }
    return voci;
}

void CercaAnagrafica(db::Connection& conn, QComboBox& nomi, QComboBox& chiavi, const QString& tipo,
                     const QString& filtro) {
    const QList<VoceAnagrafica> voci = TrovaAnagrafiche(conn, tipo, filtro);
    // Filling a list chooses nothing and raises no choice event.
    const QSignalBlocker bloccoNomi(nomi);
    const QSignalBlocker bloccoChiavi(chiavi);
    QStringList testiNomi, testiChiavi;
    testiNomi.reserve(voci.size());
    testiChiavi.reserve(voci.size());
    for (const VoceAnagrafica& v : voci) {
        testiNomi << v.nome;
        testiChiavi << v.chiave;
    }
    // A shop's thousands of customers go in as one list of texts: an item
    // object apiece, made here and freed at the next search, cost more
    // than reading them.
    for (auto [lista, testi] : {std::pair{&nomi, &testiNomi}, std::pair{&chiavi, &testiChiavi}}) {
        if (auto* m = qobject_cast<QStringListModel*>(lista->model()))
            m->setStringList(*testi);
        else
            lista->setModel(new QStringListModel(*testi, lista));
    }
    nomi.setCurrentIndex(-1);
    chiavi.setCurrentIndex(-1);
    nomi.setEditText(QString());
}

void CercaClienteCombo(db::Connection& conn, QComboBox& nomi, QComboBox& chiavi) {
    const Rientro guardia(g_cercaCliente);
    if (!guardia.entered()) return;
    const QString digitato = nomi.currentText();
    CercaAnagrafica(conn, nomi, chiavi, QStringLiteral("C"), digitato);
    if (!digitato.trimmed().isEmpty() && nomi.count() > 0) {
        scegliPrimo(nomi);
        if (nomi.count() > 1 || nomi.isVisible()) nomi.setFocus();
        selezionaCompletamento(nomi, digitato.size());
    } else {
        rimettiTesto(nomi, digitato);
    }
}

void CercaAnagraficaCombo(db::Connection& conn, QComboBox& nomi, QComboBox& chiavi) {
    const Rientro guardia(g_cercaAnagrafica);
    if (!guardia.entered()) return;
    const QString digitato = nomi.currentText();
    CercaAnagrafica(conn, nomi, chiavi, QStringLiteral("A"), digitato);
    if (!digitato.trimmed().isEmpty() && nomi.count() > 0) {
        scegliPrimo(nomi);
        if (nomi.count() > 1 || nomi.isVisible()) nomi.setFocus();
        selezionaCompletamento(nomi, digitato.trimmed().size());
    } else {
        rimettiTesto(nomi, digitato);
    }
}

void CercaFornitoreCombo(db::Connection& conn, QComboBox& nomi, QComboBox& chiavi) {
    const Rientro guardia(g_cercaFornitore);
    if (!guardia.entered()) return;
    const QString digitato = nomi.currentText();
    CercaAnagrafica(conn, nomi, chiavi, QStringLiteral("F"), digitato.trimmed());
    if (nomi.count() == 1) {
        scegliPrimo(nomi);
        nomi.setFocus();
    } else if (nomi.count() == 0) {
        rimettiTesto(nomi, digitato);
    } else {
        scegliPrimo(nomi);
        nomi.setFocus();
        selezionaCompletamento(nomi, digitato.size());
    }
}

QString chiaveScelta(const QComboBox& chiavi) {
    const int i = chiavi.currentIndex();
    return i < 0 ? QString() : chiavi.itemText(i);
}

} // namespace bn
