#include "core/services/RicercaAnagrafiche.h"

#include "base/RuntimeError.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"
#include "db/SqlDialect.h"
#include "db/StatementCache.h"
#include "widgets/FieldExit.h"

#include <QComboBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringListModel>
#include <optional>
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

namespace {

// Reads the rows straight from the statement into the two lists: the
// customer lists of the till are filled again after every sale, and a
// recordset buffering each row as values costs more than the query. False,
// with nothing reported, when the statement cannot be run this way.
bool leggiDiretto(db::Connection& conn, const QString& sql, const QVariantList& params, QStringList& nomi,
                  QStringList& chiavi) {
    const auto aggiungi = [&](const QVariant& chiave, const QVariant& cognome, const QVariant& nome) {
        nomi << (cognome.toString() + QLatin1Char(' ') + nome.toString()).trimmed();
        chiavi << chiave.toString();
    };
    try {
        db::CachedStatement st = conn.runRead(db::ParseSQL(sql, conn.tipoSql()), params);
        if (st.direct()) {
            while (st.nextRow())
                aggiungi(st.column(0), st.column(1), st.column(2));
            if (!st.failed()) return true;
        } else {
            QSqlQuery& q = st.query();
            if (q.isSelect()) {
                while (q.next())
                    aggiungi(q.value(0), q.value(1), q.value(2));
                if (!q.lastError().isValid()) return true;
            }
        }
    } catch (const RuntimeError&) {
    }
    conn.clearErrors();
    nomi.clear();
    chiavi.clear();
    return false;
}

// The names ("surname name", trimmed) and keys ("store|code") of the
// search, in the list's order.
bool leggiAnagrafiche(db::Connection& conn, const QString& tipo, const QString& filtro, QStringList& nomi,
                      QStringList& chiavi) {
    QString condizione;
    if (tipo == QLatin1String("C"))
        condizione = QStringLiteral(" WHERE CF_ISCLI<>0 ");
    else if (tipo == QLatin1String("F"))
        condizione = QStringLiteral(" WHERE CF_ISFOR<>0 ");
    else if (tipo == QLatin1String("S"))
        // A customer with several cards is listed once.
        condizione =
            QStringLiteral(" WHERE CF_ISCLI<>0 AND EXISTS (SELECT 1 FROM CARDASSOC WHERE "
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
    // Store and code are the key: every row is one person already. The key
    // comes joined, one text less to convert for each of thousands of rows.
    // Namesakes come by store and code, the same on both engines and on the
    // server read in the order of its index on these keys.
    const QString sql =
        QStringLiteral(
            "SELECT COALESCE(CF_CODPV,'') || '|' || COALESCE(CF_CODICE,''),CF_COGNOME,CF_NOME FROM CLIFOR") +
        condizione +
        QStringLiteral(" ORDER BY %1 NULLS FIRST,%2 NULLS FIRST,CF_CODPV,CF_CODICE")
            .arg(conn.caseBlindOrder(QStringLiteral("CF_COGNOME")),
                 conn.caseBlindOrder(QStringLiteral("CF_NOME")));
    params = services::valori(params);
    if (leggiDiretto(conn, sql, params, nomi, chiavi)) return true;
    // A statement refused that way goes through the recordset, which waits
    // on a lock and tells the operator what went wrong.
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, params))
        return false;
    for (; !rs.eof(); rs.moveNext()) {
        nomi << (rs.value(1).toString() + QLatin1Char(' ') + rs.value(2).toString()).trimmed();
        chiavi << rs.value(0).toString();
    }
    return true;
}

// Puts the texts in a list as one model: an item object apiece, made here
// and freed at the next search, costs more than reading the rows. A list
// that holds these very texts already (the till refills its lists after
// every sale) is left as it is.
void mettiTesti(QComboBox& lista, const QStringList& testi) {
    if (auto* m = qobject_cast<QStringListModel*>(lista.model())) {
        if (m->stringList() != testi) m->setStringList(testi);
    } else {
        lista.setModel(new QStringListModel(testi, &lista));
    }
}

// The wait of a name list for its entries: it watches the list for the
// operator's first look through it.
class ListaAlBisogno : public QObject {
public:
    static const QString& nome() {
        static const QString n = QStringLiteral("bnAnagraficheAlBisogno");
        return n;
    }
    static ListaAlBisogno* di(QComboBox& nomi) {
        return static_cast<ListaAlBisogno*>(nomi.findChild<QObject*>(nome(), Qt::FindDirectChildrenOnly));
    }

    explicit ListaAlBisogno(QComboBox& nomi) : QObject(&nomi), m_nomi(nomi) { setObjectName(nome()); }

    void aspetta(db::Connection& conn, QComboBox& chiavi, const QString& tipo,
                 std::optional<VoceAnagrafica> prima, std::optional<QString> scelta = std::nullopt) {
        m_conn = &conn;
        m_chiavi = &chiavi;
        m_tipo = tipo;
        m_prima = std::move(prima);
        m_scelta = std::move(scelta);
        m_modelli = {m_nomi.model(), chiavi.model()};
        if (!m_attesa) m_nomi.installEventFilter(this);
        m_attesa = true;
    }

    void finisci() {
        if (m_attesa) m_nomi.removeEventFilter(this);
        m_attesa = false;
    }

    void completa() {
        if (!m_attesa) return;
        // Something else filled the lists meanwhile: they are kept.
        const int attese = (m_prima ? 1 : 0) + (m_scelta ? 1 : 0);
        const bool intatte = m_nomi.model() == m_modelli.first && m_chiavi->model() == m_modelli.second &&
                             m_nomi.count() == attese && m_chiavi->count() == attese;
        finisci();
        if (!intatte) return;
        // What the box shows and has chosen stays as it is: only the list
        // behind it grows.
        const int scelta = m_nomi.currentIndex();
        const QString testo = m_nomi.currentText();
        CercaAnagrafica(*m_conn, m_nomi, *m_chiavi, m_tipo, QString());
        const QSignalBlocker bloccoNomi(m_nomi);
        const QSignalBlocker bloccoChiavi(m_chiavi);
        if (m_prima) {
            m_nomi.insertItem(0, m_prima->nome);
            m_chiavi->insertItem(0, m_prima->chiave);
        }
        // The entry chosen while the list waited is chosen again where it
        // now stands, without a second choice event.
        int dove = scelta;
        if (m_scelta && scelta == attese - 1) dove = m_chiavi->findText(*m_scelta, Qt::MatchFixedString);
        m_nomi.setCurrentIndex(dove);
        m_chiavi->setCurrentIndex(dove);
        if (m_nomi.isEditable()) m_nomi.setEditText(testo);
    }

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        if (oggetto == &m_nomi && chiedeLaLista(*evento)) completa();
        return false;
    }

private:
    bool chiedeLaLista(const QEvent& evento) const {
        switch (evento.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        case QEvent::KeyPress:
            // A list that searches its own entries by the keys typed needs
            // them for every key; one searched by the database only for the
            // keys that move through it.
            if (!m_nomi.isEditable() || m_nomi.completer()) return true;
            switch (static_cast<const QKeyEvent&>(evento).key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_F4:
                return true;
            default:
                return false;
            }
        default:
            return false;
        }
    }

    QComboBox& m_nomi;
    db::Connection* m_conn = nullptr;
    QComboBox* m_chiavi = nullptr;
    QString m_tipo;
    std::optional<VoceAnagrafica> m_prima;
    std::optional<QString> m_scelta;
    std::pair<const QAbstractItemModel*, const QAbstractItemModel*> m_modelli{};
    bool m_attesa = false;
};

} // namespace

QList<VoceAnagrafica> TrovaAnagrafiche(db::Connection& conn, const QString& tipo, const QString& filtro,
                                       bool* ok) {
    QStringList nomi, chiavi;
    const bool letto = leggiAnagrafiche(conn, tipo, filtro, nomi, chiavi);
    if (ok) *ok = letto;
    QList<VoceAnagrafica> voci;
    voci.reserve(nomi.size());
    for (qsizetype i = 0; i < nomi.size(); ++i)
        voci << VoceAnagrafica{nomi[i], chiavi[i]};
    return voci;
}

namespace {

// Puts the matches in both lists, chosen nothing, the box empty, with no
// event raised; a wait for the full list ends.
void mettiAnagrafiche(QComboBox& nomi, QComboBox& chiavi, const QStringList& testiNomi,
                      const QStringList& testiChiavi) {
    if (ListaAlBisogno* attesa = ListaAlBisogno::di(nomi)) attesa->finisci();
    const QSignalBlocker bloccoNomi(nomi);
    const QSignalBlocker bloccoChiavi(chiavi);
    mettiTesti(nomi, testiNomi);
    mettiTesti(chiavi, testiChiavi);
    nomi.setCurrentIndex(-1);
    chiavi.setCurrentIndex(-1);
    nomi.setEditText(QString());
}

} // namespace

void CercaAnagrafica(db::Connection& conn, QComboBox& nomi, QComboBox& chiavi, const QString& tipo,
                     const QString& filtro) {
    if (ListaAlBisogno* attesa = ListaAlBisogno::di(nomi)) attesa->finisci();
    QStringList testiNomi, testiChiavi;
    leggiAnagrafiche(conn, tipo, filtro, testiNomi, testiChiavi);
    mettiAnagrafiche(nomi, chiavi, testiNomi, testiChiavi);
}

void AnagraficheAlBisogno(db::Connection& conn, QComboBox& nomi, QComboBox& chiavi, const QString& tipo,
                          const VoceAnagrafica* primaVoce) {
    {
        const QSignalBlocker bloccoNomi(nomi);
        const QSignalBlocker bloccoChiavi(chiavi);
        mettiTesti(nomi, primaVoce ? QStringList{primaVoce->nome} : QStringList());
        mettiTesti(chiavi, primaVoce ? QStringList{primaVoce->chiave} : QStringList());
        nomi.setCurrentIndex(-1);
        chiavi.setCurrentIndex(-1);
        nomi.setEditText(QString());
    }
    ListaAlBisogno* attesa = ListaAlBisogno::di(nomi);
    if (!attesa) attesa = new ListaAlBisogno(nomi);
    attesa->aspetta(conn, chiavi, tipo, primaVoce ? std::optional<VoceAnagrafica>(*primaVoce) : std::nullopt);
}

bool AnagraficaSceltaAlBisogno(db::Connection& conn, QComboBox& nomi, QComboBox& chiavi, const QString& tipo,
                               const QString& chiave) {
    const qsizetype barra = chiave.indexOf(QLatin1Char('|'));
    db::Recordset rs;
    if (barra < 0 || !LeggiCliente(conn, rs, chiave.mid(barra + 1), chiave.left(barra), true)) {
        AnagraficheAlBisogno(conn, nomi, chiavi, tipo);
        return false;
    }
    const VoceAnagrafica voce{
        (rs.text(QStringLiteral("CF_COGNOME")) + QLatin1Char(' ') + rs.text(QStringLiteral("CF_NOME")))
            .trimmed(),
        rs.text(QStringLiteral("CF_CODPV")) + QLatin1Char('|') + rs.text(QStringLiteral("CF_CODICE"))};
    rs.close();
    {
        const QSignalBlocker bloccoNomi(nomi);
        const QSignalBlocker bloccoChiavi(chiavi);
        mettiTesti(nomi, {voce.nome});
        mettiTesti(chiavi, {voce.chiave});
        nomi.setCurrentIndex(-1);
        chiavi.setCurrentIndex(-1);
    }
    ListaAlBisogno* attesa = ListaAlBisogno::di(nomi);
    if (!attesa) attesa = new ListaAlBisogno(nomi);
    attesa->aspetta(conn, chiavi, tipo, std::nullopt, voce.chiave);
    scegliAnagrafica(nomi, chiavi, 0);
    return true;
}

void completaAnagrafiche(QComboBox& nomi) {
    if (ListaAlBisogno* attesa = ListaAlBisogno::di(nomi)) attesa->completa();
}

namespace {

// The one completion of the customer boxes, wired by collegaAnagrafiche:
// the search as you type only suggests (the first match, its name
// completing what was typed, the rest selected so the next key replaces
// it), and the choice is made by Return, by leaving the box or by the list.
// Typing ends the choice made before, so the window never shows one
// customer while the box names another.
class Completamento : public QObject {
public:
    static const QString& nome() {
        static const QString n = QStringLiteral("bnCompletamentoAnagrafica");
        return n;
    }
    static Completamento* di(QComboBox& nomi) {
        return static_cast<Completamento*>(nomi.findChild<QObject*>(nome(), Qt::FindDirectChildrenOnly));
    }

    Completamento(QComboBox& nomi, QComboBox& chiavi, std::function<void()> scelta)
        : QObject(&nomi), m_nomi(nomi), m_chiavi(chiavi), m_scelta(std::move(scelta)) {
        setObjectName(nome());
        nomi.installEventFilter(this);
        // Leaving the box chooses what it shows, when the operator moves on
        // within the window (the program moving the focus, a window going
        // away among those moves, chooses nothing).
        onFieldLeftByOperator(&nomi, [this] {
            const QWidget* dove = QApplication::focusWidget();
            if (dove && dove->window() == m_nomi.window() && m_nomi.isVisible()) conferma();
        });
    }

    QComboBox& chiavi() const { return m_chiavi; }
    // What the last search suggested: the entry, and the text the box
    // showed for it.
    void suggerisci(int indice, const QString& testo) {
        m_indice = indice;
        m_testo = testo;
    }
    void segui(int i) {
        if (m_chiavi.currentIndex() != i) m_chiavi.setCurrentIndex(i);
        if (m_scelta) m_scelta();
    }
    void dimenticaScelta() { m_scelta = {}; }

    // Chooses what the box shows: the suggestion, an entry of that very
    // name, or nobody; the window hears of it only when the choice changes.
    void conferma() {
        const QString testo = m_nomi.currentText();
        int scelto = -1;
        if (!testo.trimmed().isEmpty()) {
            const int attuale = m_nomi.currentIndex();
            if (attuale >= 0 && m_nomi.itemText(attuale) == testo)
                scelto = attuale;
            else if (m_indice >= 0 && m_indice < m_nomi.count() && testo == m_testo)
                scelto = m_indice;
            else
                for (int i = 0; i < m_nomi.count() && scelto < 0; ++i)
                    if (m_nomi.itemText(i).compare(testo, Qt::CaseInsensitive) == 0) scelto = i;
        }
        m_indice = -1;
        if (scelto == m_chiavi.currentIndex() && m_nomi.currentIndex() == scelto) return;
        if (scelto >= 0) {
            if (m_nomi.currentIndex() != scelto)
                m_nomi.setCurrentIndex(scelto);
            else
                segui(scelto);
            return;
        }
        const bool eraScelto = m_chiavi.currentIndex() >= 0;
        {
            const QSignalBlocker bloccoNomi(m_nomi);
            const QSignalBlocker bloccoChiavi(m_chiavi);
            m_nomi.setCurrentIndex(-1);
            m_chiavi.setCurrentIndex(-1);
            m_nomi.setEditText(testo);
        }
        if (eraScelto && m_scelta) m_scelta();
    }

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        if (oggetto != &m_nomi) return false;
        if (evento->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(evento)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) conferma();
        }
        return false;
    }

private:
    QComboBox& m_nomi;
    QComboBox& m_chiavi;
    std::function<void()> m_scelta;
    int m_indice = -1;
    QString m_testo;
};

// How the searches as you type differ: the filter's blanks, when a match is
// chosen, and how much of the name counts as typed.
struct ModoRicerca {
    QString tipo;
    bool filtroSenzaSpazi = false;  // the filter is the trimmed text
    bool sceltaAncheVuoto = false;  // a match is chosen for a blank text too
    bool digitatiSenzaSpazi = false; // the typed part ends at its last letter
    bool semprefuoco = false;        // the list takes the focus even for one match
    bool suggerisce = false;         // the completion only suggests (customer boxes)
};

// Keys typed while the search reads the database, or while the window
// takes the choice, reach the box before the search has finished with it:
// a search whose text changed meanwhile starts again from what the box
// shows, and the completion is selected before the choice is announced, so
// that such keys replace it as they would any other time. Rounds bounded.
void cercaCombo(db::Connection& conn, QComboBox& nomi, QComboBox& chiavi, const ModoRicerca& m) {
    constexpr int kGiri = 8;
    for (int giro = 0; giro < kGiri; ++giro) {
        const QString digitato = nomi.currentText();
        QStringList testiNomi, testiChiavi;
        leggiAnagrafiche(conn, m.tipo, m.filtroSenzaSpazi ? digitato.trimmed() : digitato, testiNomi,
                         testiChiavi);
        if (nomi.currentText() != digitato) continue;
        mettiAnagrafiche(nomi, chiavi, testiNomi, testiChiavi);
        Completamento* completamento = m.suggerisce ? Completamento::di(nomi) : nullptr;
        if (completamento) completamento->suggerisci(-1, QString());
        if (nomi.count() == 0 || (!m.sceltaAncheVuoto && digitato.trimmed().isEmpty())) {
            rimettiTesto(nomi, digitato);
            return;
        }
        if (completamento) {
            // The first match completes the name being typed; one found by
            // its card or code leaves the typed text as it is.
            const QString scritto = m.digitatiSenzaSpazi ? digitato.trimmed() : digitato;
            const QString primo = nomi.itemText(0);
            if (primo.startsWith(scritto, Qt::CaseInsensitive)) {
                {
                    const QSignalBlocker blocco(nomi);
                    nomi.setEditText(primo);
                }
                nomi.setFocus();
                selezionaCompletamento(nomi, scritto.size());
            } else {
                rimettiTesto(nomi, digitato);
            }
            completamento->suggerisci(0, nomi.currentText());
            return;
        }
        {
            const QSignalBlocker blocco(nomi);
            nomi.setCurrentIndex(0);
        }
        if (m.semprefuoco || nomi.count() > 1 || nomi.isVisible()) nomi.setFocus();
        selezionaCompletamento(nomi, m.digitatiSenzaSpazi ? digitato.trimmed().size() : digitato.size());
        const QString completato = nomi.currentText();
        // Choosing raises the name list's choice event, as an operator's
        // click does; the window reads the key list at the chosen index.
        emit nomi.currentIndexChanged(0);
        if (nomi.currentText() == completato || nomi.currentIndex() != 0) return;
    }
}

} // namespace

void CercaClienteCombo(db::Connection& conn, QComboBox& nomi, QComboBox& chiavi) {
    const Rientro guardia(g_cercaCliente);
    if (!guardia.entered()) return;
    ModoRicerca m{QStringLiteral("C")};
    m.suggerisce = true;
    cercaCombo(conn, nomi, chiavi, m);
}

void CercaAnagraficaCombo(db::Connection& conn, QComboBox& nomi, QComboBox& chiavi) {
    const Rientro guardia(g_cercaAnagrafica);
    if (!guardia.entered()) return;
    ModoRicerca m{QStringLiteral("A")};
    m.digitatiSenzaSpazi = true;
    m.suggerisce = true;
    cercaCombo(conn, nomi, chiavi, m);
}

void CercaFornitoreCombo(db::Connection& conn, QComboBox& nomi, QComboBox& chiavi) {
    const Rientro guardia(g_cercaFornitore);
    if (!guardia.entered()) return;
    // One match as several: the completing part is highlighted, or the next
    // keystroke would be written after the whole name.
    ModoRicerca m{QStringLiteral("F")};
    m.filtroSenzaSpazi = true;
    m.sceltaAncheVuoto = true;
    m.semprefuoco = true;
    cercaCombo(conn, nomi, chiavi, m);
}

QString chiaveScelta(const QComboBox& chiavi) {
    const int i = chiavi.currentIndex();
    return i < 0 ? QString() : chiavi.itemText(i);
}

void collegaAnagrafiche(QComboBox& nomi, QComboBox& chiavi, const std::function<void()>& cerca,
                        const std::function<void()>& scelta) {
    // Two completions would type over each other.
    nomi.setCompleter(nullptr);
    auto* completamento = new Completamento(nomi, chiavi, scelta);
    if (QLineEdit* edit = nomi.lineEdit()) {
        // The list's own choice of an entry named as the box when its edit
        // finishes would choose a suggestion behind the completion's back,
        // even while the window closes.
        QObject::disconnect(edit, SIGNAL(editingFinished()), &nomi, nullptr);
        QObject::connect(edit, &QLineEdit::textEdited, completamento, [completamento, cerca] {
            // Typing ends the choice made before; the window hears of it.
            const bool scelto = completamento->chiavi().currentIndex() >= 0;
            completamento->suggerisci(-1, QString());
            cerca();
            if (scelto && completamento->chiavi().currentIndex() < 0) completamento->segui(-1);
        });
    }
    // A choice of the same entry again raises no change: the click counts too.
    QObject::connect(&nomi, &QComboBox::currentIndexChanged, completamento,
                     [completamento](int i) { completamento->segui(i); });
    QObject::connect(&nomi, &QComboBox::activated, completamento, [completamento](int i) { completamento->segui(i); });
}

void confermaAnagrafica(QComboBox& nomi) {
    if (Completamento* c = Completamento::di(nomi)) c->conferma();
}

void scegliAnagrafica(QComboBox& nomi, QComboBox& chiavi, int indice) {
    nomi.setCurrentIndex(indice);
    chiavi.setCurrentIndex(indice);
}

} // namespace bn
