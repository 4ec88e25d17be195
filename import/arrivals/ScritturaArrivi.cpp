#include "import/arrivals/ScritturaArrivi.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "core/services/Iva.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "db/SqlDialect.h"
#include "db/TableLocks.h"
#include "db/schema/SchemaCatalog.h"
#include "import/arrivals/VariantiArrivi.h"
#include "import/sources/LetturaCelle.h"
#include "shell/frmLocked.h"

#include <QStringList>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace bn {

namespace {

// The article step walks the first 22 mappings.
constexpr int kCampiArticolo = 22;
// Records stored by one commit, each whole or not at all under its own
// savepoint: a commit for every record made a delivery wait on the disk.
constexpr int kRecordLotto = 50;
const QStringList kTabelleVarianti{QStringLiteral("SPEC1"), QStringLiteral("SPEC2")};
const QString kLeggiArticolo = QStringLiteral("SELECT * FROM ARTICOLI WHERE AR_CODICE=?");
// Who has a barcode: a barcode row (with its variants), or an article's own.
const QString kProprietarioBarcode =
    QStringLiteral("SELECT BC_ARTICOLO, BC_SPEC1, BC_SPEC2, 1 AS K FROM BARCODE WHERE BC_BARCODE=? "
                   "UNION ALL SELECT AR_CODICE, '', '', 2 FROM ARTICOLI WHERE AR_BARCODE=? ORDER BY 4");
constexpr qsizetype kLarghezzaBarcode = 20;

using db::schema::ColumnDef;
using db::schema::Kind;

bool opColonna(const PresetField& f) {
    return f.FieldOp.compare(QLatin1String("V"), Qt::CaseInsensitive) == 0;
}

bool associata(const QString& nome) {
    return nome == QLatin1String("AR_CATMER1") || nome == QLatin1String("AR_CATMER2") ||
           nome == QLatin1String("AR_REPARTO") || nome == QLatin1String("AR_CODIVA");
}

bool numerica(const ColumnDef* c) {
    return c && (c->kind == Kind::Integer || c->kind == Kind::Bit || c->kind == Kind::Real || c->kind == Kind::Money);
}

// A value for an ARTICOLI column: text cut to the column's width, numbers
// and dates read from text the Italian way. RuntimeError when the column
// cannot take it.
QVariant valoreColonna(const ColumnDef* c, const QVariant& v, QChar decimale = QChar()) {
    if (!c) throw RuntimeError::standard(db::adoerr::ItemNotFound);
    if (v.isNull()) return {};
    switch (c->kind) {
    case Kind::VarChar:
    case Kind::Char:
        return NzStr(v, QString()).left(c->width);
    case Kind::Memo:
        return NzStr(v, QString());
    case Kind::Integer:
    case Kind::Bit: {
        const std::optional<double> n = numeroCella(v, decimale);
        return n ? QVariant(CLng(*n)) : QVariant();
    }
    case Kind::Real:
    case Kind::Money: {
        const std::optional<double> n = numeroCella(v, decimale);
        return n ? QVariant(*n) : QVariant();
    }
    case Kind::DateTime:
        if (v.canConvert<QDateTime>() && v.typeId() != QMetaType::QString) return v.toDateTime();
        return CDate(v.toString());
    case Kind::Identity:
    case Kind::Other:
        break;
    }
    return v;
}

double arrotonda2(double x) {
    return std::nearbyint(x * 100) / 100;
}

// A variant of the record: its id and the description the shop stores.
struct Variante {
    QString id;
    QString descrizione;
};

struct Stato {
    QString ultimoCodice;
    bool articoloFallito = false;
    QString ultimaSp1, ultimaSp2;
    Variante sp1, sp2;
};

// Who has a barcode already.
struct Proprietario {
    QString articolo;
    QString spec1, spec2;
    bool variante = false; // a barcode row, not an article's own barcode
};

class Esecuzione {
public:
    Esecuzione(db::Connection& conn, const PresetArrivi& preset, Abbinatore& abbina,
               const std::function<void(const QString&)>& riga, EsitoArrivi& esito,
               const importa::SegniDecimali* segni)
        : m_conn(conn), m_preset(preset), m_abbina(abbina), m_riga(riga), m_esito(esito), m_segni(segni) {
        m_abbina.primaDiChiedere = [this] { chiudiLotto(); };
    }
    ~Esecuzione() {
        m_abbina.primaDiChiedere = nullptr;
        m_lotto.reset();
        rilasciaBlocchi();
    }

    bool esegui(const LeggiRecord& leggi, const NumeroRigaArrivo& numeroRiga);

private:
    // Commits the records of the open batch, gives back the variant tables'
    // locks it held and shows the batch's progress lines.
    void chiudiLotto();
    void rilasciaBlocchi();
    // False when the run ends (already reported, or given up).
    bool record(const QVariantList& r, qint64 linea);
    bool associazioni(const QVariantList& r, const QString& descrizione);
    // Why the record cannot be taken; empty when it can.
    QStringList controlli(const QVariantList& r, const QString& codice, bool scriveArticolo) const;
    std::optional<Proprietario> proprietario(const QString& barcode);
    // False when the article could not be read (reported).
    // The row is left in `rs` with its change pending: it is written with
    // the record's other writes (see record()).
    bool articolo(const QVariantList& r, const QString& codice, QStringList& righe, db::Recordset& rs);
    Variante variante(int livello, const QString& testo, const QString& codice, QStringList& righe);
    void lega(int livello, const QString& id, const QString& codice);
    QString descrizioneDi(int livello, const QString& id);
    void barcode(const QString& codice, const QString& bc, const Stato& s, QStringList& righe);
    QString descrizioneVariante(const QVariantList& r, const char* nome) const;
    double aliquota(int32_t codice);
    // The value a file's text named, already found or added by this run;
    // empty when it must be looked up.
    Variante varianteNota(int livello, const QString& testo) const;
    void segnala(qint64 linea, const QString& testo, bool preso);

    db::Connection& m_conn;
    const PresetArrivi& m_preset;
    Abbinatore& m_abbina;
    const std::function<void(const QString&)>& m_riga;
    EsitoArrivi& m_esito;
    const importa::SegniDecimali* m_segni;
    db::schema::TableShape m_articoli;
    // The article's read as the recordset runs it, asked for ahead.
    QString m_leggiArticolo;
    Stato m_s;
    // The answers for the article being written, by mapping name.
    std::map<QString, QVariant> m_risposte;
    std::unique_ptr<db::AtomicTransaction> m_lotto;
    int m_nelLotto = 0;
    bool m_bloccate = false;
    QStringList m_righeLotto;
    // Read once a run: a delivery names the same few VAT codes and variant
    // values over and over.
    std::map<int32_t, double> m_aliquote;
    std::map<std::pair<int, QString>, Variante> m_varianti;
    std::map<std::pair<int, QString>, QString> m_descrizioni;
    // The values the record being written found or added, kept once it is
    // stored (a record given up takes the values it added with it).
    std::map<std::pair<int, QString>, Variante> m_variantiRecord;
    QStringList m_nuoveRecord[2];
};

double Esecuzione::aliquota(int32_t codice) {
    const auto it = m_aliquote.find(codice);
    if (it != m_aliquote.end()) return it->second;
    return m_aliquote[codice] = AliquotaIva(m_conn, codice);
}

Variante Esecuzione::varianteNota(int livello, const QString& testo) const {
    const auto it = m_varianti.find({livello, testo});
    return it == m_varianti.end() ? Variante() : it->second;
}

void Esecuzione::segnala(qint64 linea, const QString& testo, bool preso) {
    m_esito.segnalazioni << QStringLiteral("riga %1%2").arg(linea).arg(preso ? QStringLiteral(": ")
                                                                               : QStringLiteral(" non importata: ")) +
                                testo;
    if (!preso) ++m_esito.nonPresi;
}

void Esecuzione::rilasciaBlocchi() {
    if (!m_bloccate) return;
    m_bloccate = false;
    try {
        db::RitiraBlocchi(m_conn, kTabelleVarianti);
    } catch (const RuntimeError& e) {
        MostraErrore(e, kLuogoAvvio);
    }
}

void Esecuzione::chiudiLotto() {
    if (m_lotto) {
        m_lotto->commit();
        m_lotto.reset();
    }
    m_nelLotto = 0;
    rilasciaBlocchi();
    const QStringList righe = std::exchange(m_righeLotto, {});
    for (const QString& l : righe)
        m_riga(l);
}

QString Esecuzione::descrizioneVariante(const QVariantList& r, const char* nome) const {
    const PresetField& f = mappatura(m_preset.fields, QString::fromLatin1(nome));
    return f.FieldOp == QLatin1String("V") ? NzStr(cellaMappatura(r, f), QString()) : f.FieldValue;
}

bool Esecuzione::esegui(const LeggiRecord& leggi, const NumeroRigaArrivo& numeroRiga) {
    try {
        // What every record needs, checked before anything is written.
        if (m_preset.fields.Count() < kCampiArticolo) throw RuntimeError::standard(err::InvalidCall);
        for (const char* nome :
             {"AR_CODICE", "AR_DESCRIZIONE", "SP1_DESCRIZIONE", "SP2_DESCRIZIONE", "BC_BARCODE"})
            mappatura(m_preset.fields, QString::fromLatin1(nome));
        m_articoli = db::schema::describeTable(m_conn, QStringLiteral("ARTICOLI"));
        m_leggiArticolo = db::ParseSQL(kLeggiArticolo, m_conn.tipoSql());
        QVariantList r;
        for (int i = 1; leggi(r); ++i) {
            if (i < m_preset.fileHasHeading) continue;
            // Without the source's own line, records count from the one after the heading.
            const qint64 letta = numeroRiga ? numeroRiga() : 0;
            if (!record(r, letta > 0 ? letta : i + (m_preset.fileHasHeading > 0 ? 1 : 0))) {
                chiudiLotto();
                return false;
            }
        }
        chiudiLotto();
        return true;
    } catch (const RuntimeError& e) {
        // The records before the failing one stay stored.
        try {
            chiudiLotto();
        } catch (const RuntimeError&) {
        }
        MostraErrore(e, kLuogoAvvio);
        return false;
    }
}

bool Esecuzione::associazioni(const QVariantList& r, const QString& descrizione) {
    m_risposte.clear();
    for (int i = 1; i <= kCampiArticolo; ++i) {
        const PresetField& f = m_preset.fields.Item(i);
        if (!opColonna(f)) continue;
        const QString nome = f.FieldName.toUpper();
        std::optional<TipoAssociazione> tipo;
        if (nome == QLatin1String("AR_CATMER1"))
            tipo = TipoAssociazione::CatMer1;
        else if (nome == QLatin1String("AR_CATMER2"))
            tipo = TipoAssociazione::CatMer2;
        else if (nome == QLatin1String("AR_REPARTO"))
            tipo = TipoAssociazione::Reparti;
        else if (nome == QLatin1String("AR_CODIVA"))
            tipo = TipoAssociazione::Iva;
        if (!tipo) continue;
        const Abbinamento a = m_abbina.abbina(*tipo, descrizione, cellaMappatura(r, f));
        if (a.annullato) return false;
        m_risposte[nome] = a.codice;
    }
    return true;
}

QStringList Esecuzione::controlli(const QVariantList& r, const QString& codice, bool scriveArticolo) const {
    QStringList motivi;
    const ColumnDef* colonnaCodice = m_articoli.column(QStringLiteral("AR_CODICE"));
    if (colonnaCodice && colonnaCodice->width > 0 && codice.size() > colonnaCodice->width)
        motivi << QStringLiteral("AR_CODICE \"%1\" più lungo di %2 caratteri").arg(codice).arg(colonnaCodice->width);
    const auto numero = [&](const QString& nome, const PresetField& f) {
        const QVariant cella = cellaMappatura(r, f);
        const importa::NumeroCella n = importa::numeroCella(cella, segnoMappatura(m_segni, f));
        if (n.rifiutata())
            motivi << nome + QStringLiteral(" \"") + importa::testoCella(cella).trimmed() + QStringLiteral("\" ") +
                          importa::motivoNumero(n, cella);
    };
    // Each row's cost and quantity go to the arrival; the article's other
    // figures only when this row writes it.
    for (int i = 1; i <= m_preset.fields.Count(); ++i) {
        const PresetField& f = m_preset.fields.Item(i);
        const QString nome = f.FieldName.toUpper();
        const bool perRiga = nome == QLatin1String("AR_COSTO") || nome == QLatin1String("QUANTITA");
        // The quantity is a column whatever its op.
        if (!opColonna(f) && nome != QLatin1String("QUANTITA")) continue;
        if (!perRiga && (i > kCampiArticolo || !scriveArticolo)) continue;
        if (perRiga || nome == QLatin1String("AR_PREZZONETTO") ||
            (nome.startsWith(QLatin1String("AR_")) && !associata(nome) && numerica(m_articoli.column(nome))))
            numero(nome, f);
        if (nome == QLatin1String("AR_COSTO") && f.FieldValue2) {
            PresetField sconto = f;
            sconto.FieldValue = *f.FieldValue2;
            numero(nome, sconto);
        }
    }
    return motivi;
}

std::optional<Proprietario> Esecuzione::proprietario(const QString& barcode) {
    db::Recordset rs;
    rs.open(kProprietarioBarcode, m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {barcode, barcode});
    if (rs.eof()) return std::nullopt;
    return Proprietario{rs.text(QStringLiteral("BC_ARTICOLO")), NzStr(rs.value(1), QString()),
                        NzStr(rs.value(2), QString()), rs.integer(QStringLiteral("K")) == 1};
}

bool Esecuzione::articolo(const QVariantList& r, const QString& codice, QStringList& righe, db::Recordset& rs) {
    if (!db::ApriRecordset(rs, kLeggiArticolo, m_conn, db::cursortype::Keyset, db::locktype::Optimistic, false,
                           {codice}))
        return false;
    if (rs.eof()) {
        rs.addNew();
        rs.setValue(QStringLiteral("AR_CODICE"), codice);
        righe << QStringLiteral("Inserimento articolo: ") + codice.trimmed();
    } else {
        righe << QStringLiteral("Aggiornamento articolo: ") + rs.text(QStringLiteral("AR_CODICE")).trimmed();
    }
    std::optional<double> netto;
    double aliquota = 0;
    for (int i = 1; i <= kCampiArticolo; ++i) {
        const PresetField& f = m_preset.fields.Item(i);
        const QString nome = f.FieldName.toUpper();
        if (!nome.startsWith(QLatin1String("AR_"))) continue;
        const ColumnDef* colonna = m_articoli.column(nome);
        if (!opColonna(f)) {
            QVariant v = valoreColonna(colonna, f.FieldValue);
            if (nome.startsWith(QLatin1String("AR_CATMER")) && v.toString().isEmpty()) v = QVariant();
            rs.setValue(nome, v);
            if (nome == QLatin1String("AR_CODIVA"))
                aliquota = this->aliquota(static_cast<int32_t>(rs.integer(nome)));
            continue;
        }
        if (nome == QLatin1String("AR_CODICE")) continue;
        if (const auto it = m_risposte.find(nome); it != m_risposte.end()) {
            rs.setValue(nome, it->second);
            if (nome == QLatin1String("AR_CODIVA")) aliquota = this->aliquota(it->second.toInt());
        } else if (nome == QLatin1String("AR_COSTO")) {
            const std::optional<double> a = costoRecord(r, f, m_segni);
            rs.setValue(nome, a ? QVariant(*a) : QVariant());
        } else if (nome == QLatin1String("AR_PREZZONETTO")) {
            // A blank net price leaves the stored price alone; one that is
            // no number kept the record out.
            if (const std::optional<double> n = numeroCella(cellaMappatura(r, f), segnoMappatura(m_segni, f)))
                netto = std::nearbyint(*n * 10000) / 10000; // a currency amount: four decimals
        } else {
            // A value the column does not take leaves the column as it was.
            try {
                rs.setValue(nome, valoreColonna(colonna, cellaMappatura(r, f), segnoMappatura(m_segni, f)));
            } catch (const RuntimeError&) {
            }
        }
    }
    if (netto) rs.setValue(QStringLiteral("AR_PREZZO"), arrotonda2(*netto * (aliquota / 100 + 1)));
    rs.setValue(QStringLiteral("AR_UMOD"), Clock::now());
    return true;
}

void Esecuzione::lega(int livello, const QString& id, const QString& codice) {
    const QString tabella = QStringLiteral("ARTSPEC%1").arg(livello);
    const QString p = QStringLiteral("AS%1_").arg(livello);
    // The first level's link keeps its id without blanks, the second as read.
    const QString legato = livello == 1 ? id.trimmed() : id;
    // Linked once: a link already there is left as it is, found through the
    // table's key (a plan kept from when the table was small walked all of
    // it for every link). On the server it goes with the record's next
    // statement; the record waits for its answer before it counts as stored.
    m_conn.executeLater(QStringLiteral("INSERT INTO %1 (%2CODART,%2SPEC%3,%2UMOD) VALUES (?,?,?) "
                                       "ON CONFLICT (%2CODART,%2SPEC%3) DO NOTHING")
                            .arg(tabella, p)
                            .arg(livello),
                        {codice, legato, Clock::now()});
}

Variante Esecuzione::variante(int livello, const QString& testo, const QString& codice, QStringList& righe) {
    bool creato = false;
    Variante v = varianteNota(livello, testo);
    if (v.id.isEmpty()) {
        const ValoreVariante trovato = trovaOCreaVariante(m_conn, livello, testo, creato);
        v = {trovato.id, trovato.descrizione};
        m_variantiRecord[{livello, testo}] = v;
    }
    if (creato) {
        righe << QStringLiteral("---> Inserimento spec%1: ").arg(livello) + testo;
        m_nuoveRecord[livello - 1] << testo;
    }
    lega(livello, v.id, codice);
    return v;
}

QString Esecuzione::descrizioneDi(int livello, const QString& id) {
    const auto it = m_descrizioni.find({livello, id});
    if (it != m_descrizioni.end()) return it->second;
    return m_descrizioni[{livello, id}] = bn::descrizioneVariante(m_conn, livello, id);
}

void Esecuzione::barcode(const QString& codice, const QString& bc, const Stato& s, QStringList& righe) {
    // A new barcode goes with the record's next statement; one the shop has
    // is never moved (the record went to its article and variant).
    if (bc.size() > kLarghezzaBarcode) return;
    righe << QStringLiteral("---> Inserimento barcode: ") + bc;
    m_conn.executeLater(QStringLiteral("INSERT INTO BARCODE (BC_BARCODE,BC_ARTICOLO,BC_SPEC1,BC_SPEC2,"
                                       "BC_QUANTITA,BC_UMOD) VALUES (?,?,?,?,?,?)"),
                        {bc, codice, s.sp1.id.isNull() ? QStringLiteral("") : s.sp1.id,
                         s.sp2.id.isNull() ? QStringLiteral("") : s.sp2.id, 1, Clock::now()});
}

bool Esecuzione::record(const QVariantList& r, qint64 linea) {
    const QVariant cellaCodice = cellaMappatura(r, mappatura(m_preset.fields, QStringLiteral("AR_CODICE")));
    const QString descrizione =
        NzStr(cellaMappatura(r, mappatura(m_preset.fields, QStringLiteral("AR_DESCRIZIONE"))), QString());
    if (!recordConArticolo(r, m_preset.fields)) {
        // A row with neither is no article's (an empty or a totals row).
        const bool codiceVuoto = codiceArticolo(cellaCodice).isEmpty();
        if (!codiceVuoto || !descrizione.trimmed().isEmpty())
            segnala(linea, codiceVuoto ? QStringLiteral("AR_CODICE vuoto") : QStringLiteral("AR_DESCRIZIONE vuota"),
                    false);
        return true;
    }
    const QString codice = codiceArticolo(cellaCodice);
    const QString sp1 = descrizioneVariante(r, "SP1_DESCRIZIONE");
    const QString sp2 = descrizioneVariante(r, "SP2_DESCRIZIONE");
    const QString bc =
        NzStr(cellaMappatura(r, mappatura(m_preset.fields, QStringLiteral("BC_BARCODE"))), QString());

    const bool scriveArticolo = codice != m_s.ultimoCodice;
    if (!scriveArticolo && m_s.articoloFallito) {
        segnala(linea, QStringLiteral("articolo \"%1\" non scritto").arg(codice), false);
        return true;
    }
    if (const QStringList motivi = controlli(r, codice, scriveArticolo); !motivi.isEmpty()) {
        segnala(linea, motivi.join(QStringLiteral("; ")), false);
        return true;
    }
    // A barcode the shop has names its own article and variant: another
    // article's keeps the record out, this article's takes the row to it.
    std::optional<Proprietario> gia;
    if (!bc.isEmpty()) {
        gia = proprietario(bc);
        if (gia && gia->articolo.compare(codice, Qt::CaseInsensitive) != 0) {
            segnala(linea, QStringLiteral("BC_BARCODE \"%1\" già dell'articolo %2").arg(bc, gia->articolo), false);
            return true;
        }
    }
    // Asked before the transaction, so no question waits inside one.
    if (scriveArticolo && !associazioni(r, descrizione)) return false;

    Stato s = m_s;
    if (scriveArticolo) s.ultimaSp1.clear(), s.ultimaSp2.clear(), s.sp1 = {}, s.sp2 = {};
    const bool forzata = gia && gia->variante;
    const bool fa1 = !forzata && sp1 != s.ultimaSp1;
    const bool fa2 = !forzata && sp2 != s.ultimaSp2;
    // A new variant value is added under both tables' locks, taken before
    // the batch's transaction so that other workstations see them.
    const auto manca = [this](int livello, const QString& testo) {
        if (!varianteNota(livello, testo).id.isEmpty()) return false;
        const ValoreVariante v = cercaVariante(m_conn, livello, testo);
        if (v.id.isEmpty()) return true;
        m_varianti[{livello, testo}] = {v.id, v.descrizione};
        return false;
    };
    if (!m_bloccate && ((fa1 && manca(1, sp1)) || (fa2 && manca(2, sp2)))) {
        chiudiLotto();
        if (!frmLocked::LockTables(m_conn, kTabelleVarianti.join(QLatin1Char('|')))) return false;
        m_bloccate = true;
    }
    if (!m_lotto) m_lotto = std::make_unique<db::AtomicTransaction>(m_conn);

    QStringList righe;
    QStringList avvisi;
    Variante usate[2];
    bool scritto = true;
    m_variantiRecord.clear();
    m_nuoveRecord[0].clear();
    m_nuoveRecord[1].clear();
    {
        db::Transaction tx(m_conn);
        // The article's row is read in the same round trip.
        if (scriveArticolo) m_conn.prefetch(m_leggiArticolo, {codice});
        db::Recordset rs;
        if (scriveArticolo) {
            s.ultimoCodice = codice;
            scritto = articolo(r, codice, righe, rs);
            s.articoloFallito = !scritto;
        }
        if (scritto) {
            if (forzata) {
                usate[0] = {gia->spec1, gia->spec1.isEmpty() ? QString() : descrizioneDi(1, gia->spec1)};
                usate[1] = {gia->spec2, gia->spec2.isEmpty() ? QString() : descrizioneDi(2, gia->spec2)};
                for (int livello : {1, 2})
                    if (!usate[livello - 1].id.isEmpty()) lega(livello, usate[livello - 1].id, codice);
                const auto nomina = [](const QString& testo, const Variante& v) {
                    const QString t = testo.trimmed();
                    return t.compare(v.descrizione.trimmed(), Qt::CaseInsensitive) == 0 ||
                           (!t.isEmpty() && t.compare(v.id.trimmed(), Qt::CaseInsensitive) == 0);
                };
                if (!nomina(sp1, usate[0]) || !nomina(sp2, usate[1])) {
                    QStringList quale;
                    for (const Variante& v : usate)
                        if (!v.id.isEmpty()) quale << v.descrizione;
                    avvisi << QStringLiteral("BC_BARCODE \"%1\" è di %2 %3: la riga va a quella variante")
                                  .arg(bc, codice, quale.join(QStringLiteral(" / ")));
                }
                // The next row looks at its texts afresh, as an article's first does.
                s.ultimaSp1.clear(), s.ultimaSp2.clear(), s.sp1 = {}, s.sp2 = {};
            } else {
                if (fa1) s.sp1 = variante(1, sp1, codice, righe), s.ultimaSp1 = sp1;
                if (fa2) s.sp2 = variante(2, sp2, codice, righe), s.ultimaSp2 = sp2;
                usate[0] = s.sp1;
                usate[1] = s.sp2;
                if (!bc.isEmpty() && !gia) barcode(codice, bc, s, righe);
            }
            // The article's write goes with the links and the barcode, and
            // the record counts as stored once all of them are answered.
            if (rs.isOpen())
                rs.updateWithWaiting();
            else
                m_conn.flush();
            tx.commit();
            m_varianti.merge(m_variantiRecord);
        }
    }
    m_s = s;
    if (!scritto) {
        segnala(linea, QStringLiteral("articolo \"%1\" non scritto").arg(codice), false);
        return true;
    }
    for (const QString& l : righe)
        m_riga(l);
    m_esito.nuoveSpec1 << m_nuoveRecord[0];
    m_esito.nuoveSpec2 << m_nuoveRecord[1];
    if (importa::ean13Errato(bc)) avvisi << QStringLiteral("BC_BARCODE \"%1\" con cifra di controllo EAN-13 errata").arg(bc);
    for (const QString& a : avvisi)
        segnala(linea, a, true);
    // The row the goods arrival takes: the article and the variant it went
    // to. A preset the grid could not read gives the cells the arrival needs.
    RigaArrivo g;
    try {
        g = rigaArrivo(r, m_preset.fields, m_segni).value_or(RigaArrivo());
    } catch (const RuntimeError&) {
        g.DESCRIZIONE = descrizione;
        g.BARCODE = bc;
        if (const PresetField* c = m_preset.fields.find(QStringLiteral("AR_COSTO")); c && opColonna(*c))
            if (const std::optional<double> v = costoRecord(r, *c, m_segni)) g.COSTO = Format(*v, gFormatoValuta);
        if (const PresetField* q = m_preset.fields.find(QStringLiteral("QUANTITA")))
            g.QUANTITA = numeroCella(cellaMappatura(r, *q), segnoMappatura(m_segni, *q)).value_or(0);
    }
    g.CODICE = codice;
    g.SP1 = usate[0].id.isEmpty() ? sp1 : usate[0].descrizione;
    g.SP2 = usate[1].id.isEmpty() ? sp2 : usate[1].descrizione;
    m_esito.righe.push_back(std::move(g));
    ++m_esito.presi;
    return true;
}

} // namespace

EsitoArrivi importaArrivi(db::Connection& conn, const PresetArrivi& preset, const LeggiRecord& leggi,
                          Abbinatore& abbina, const std::function<void(const QString&)>& riga,
                          const NumeroRigaArrivo& numeroRiga, const importa::SegniDecimali* segni) {
    EsitoArrivi esito;
    Esecuzione e(conn, preset, abbina, riga, esito, segni);
    esito.completa = e.esegui(leggi, numeroRiga);
    return esito;
}

bool scriviArrivi(db::Connection& conn, const PresetArrivi& preset, const LeggiRecord& leggi,
                  Abbinatore& abbina, const std::function<void(const QString&)>& riga) {
    return importaArrivi(conn, preset, leggi, abbina, riga).completa;
}

QString messaggioFineArrivi(const EsitoArrivi& esito) {
    QString testo = Traduci(QStringLiteral("Importazione di")) + QLatin1Char(' ') + QString::number(esito.presi) +
                    QLatin1Char(' ') + Traduci(QStringLiteral("record terminata"));
    if (esito.nonPresi > 0)
        testo += QStringLiteral(". ") + QString::number(esito.nonPresi) + QLatin1Char(' ') +
                 Traduci(QStringLiteral("record non importati"));
    testo += QLatin1Char('.');
    const auto nuove = [&](const QString& nome, const QStringList& valori, int livello) {
        if (valori.isEmpty()) return;
        const QString livelloNome = nome.isEmpty() ? QStringLiteral("spec%1").arg(livello) : nome;
        testo += QLatin1Char('\n') + Traduci(QStringLiteral("Nuovi valori di")) + QLatin1Char(' ') + livelloNome +
                 QStringLiteral(": ") + valori.join(QStringLiteral(", "));
    };
    nuove(gNomeSpec1, esito.nuoveSpec1, 1);
    nuove(gNomeSpec2, esito.nuoveSpec2, 2);
    // A box stays on the screen: the first lines, then how many more.
    constexpr qsizetype kMostrate = 20;
    for (qsizetype i = 0; i < esito.segnalazioni.size() && i < kMostrate; ++i)
        testo += QLatin1Char('\n') + esito.segnalazioni[i];
    if (esito.segnalazioni.size() > kMostrate)
        testo += QStringLiteral("\n... ") + Traduci(QStringLiteral("e altre")) +
                 QStringLiteral(" %1").arg(esito.segnalazioni.size() - kMostrate);
    return testo;
}

} // namespace bn
