#include "import/arrivals/ScritturaArrivi.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/services/Iva.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "db/SqlDialect.h"
#include "db/TableLocks.h"
#include "db/schema/SchemaCatalog.h"
#include "import/arrivals/VariantiArrivi.h"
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
const QString kEsisteBarcode = QStringLiteral("SELECT COUNT(*) FROM BARCODE WHERE BC_BARCODE=?");
const QString kLeggiArticolo = QStringLiteral("SELECT * FROM ARTICOLI WHERE AR_CODICE=?");
constexpr qsizetype kLarghezzaBarcode = 20;

using db::schema::ColumnDef;
using db::schema::Kind;

bool opColonna(const PresetField& f) {
    return f.FieldOp.compare(QLatin1String("V"), Qt::CaseInsensitive) == 0;
}

// A value for an ARTICOLI column: text cut to the column's width, numbers
// and dates read from text the Italian way. RuntimeError when the column
// cannot take it.
QVariant valoreColonna(const ColumnDef* c, const QVariant& v) {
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
        const std::optional<double> n = numeroCella(v);
        return n ? QVariant(CLng(*n)) : QVariant();
    }
    case Kind::Real:
    case Kind::Money: {
        const std::optional<double> n = numeroCella(v);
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

struct Stato {
    QString ultimoCodice;
    bool articoloFallito = false;
    QString ultimaSp1, ultimaSp2, idSp1, idSp2;
    QString ultimoBarcode;
};

class Esecuzione {
public:
    Esecuzione(db::Connection& conn, const PresetArrivi& preset, Abbinatore& abbina,
               const std::function<void(const QString&)>& riga)
        : m_conn(conn), m_preset(preset), m_abbina(abbina), m_riga(riga) {
        m_abbina.primaDiChiedere = [this] { chiudiLotto(); };
    }
    ~Esecuzione() {
        m_abbina.primaDiChiedere = nullptr;
        m_lotto.reset();
        rilasciaBlocchi();
    }

    bool esegui(const LeggiRecord& leggi);

private:
    // Commits the records of the open batch, gives back the variant tables'
    // locks it held and shows the batch's progress lines.
    void chiudiLotto();
    void rilasciaBlocchi();
    // False when the run ends (already reported, or given up).
    bool record(const QVariantList& r);
    bool associazioni(const QVariantList& r, const QString& descrizione);
    // False when the article could not be read (reported).
    // The row is left in `rs` with its change pending: it is written with
    // the record's other writes (see record()).
    bool articolo(const QVariantList& r, const QString& codice, QStringList& righe, db::Recordset& rs);
    QString variante(int livello, const QString& descrizione, const QString& codice, QStringList& righe);
    void barcode(const QString& codice, const QString& bc, const Stato& s, QStringList& righe);
    QString descrizioneVariante(const QVariantList& r, const char* nome) const;
    double aliquota(int32_t codice);
    // The id of a variant value already found or added by this run; empty
    // when it must be looked up.
    QString varianteNota(int livello, const QString& descrizione) const;

    db::Connection& m_conn;
    const PresetArrivi& m_preset;
    Abbinatore& m_abbina;
    const std::function<void(const QString&)>& m_riga;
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
    std::map<std::pair<int, QString>, QString> m_varianti;
    // The values the record being written found or added, kept once it is
    // stored (a record given up takes the values it added with it).
    std::map<std::pair<int, QString>, QString> m_variantiRecord;
};

double Esecuzione::aliquota(int32_t codice) {
    const auto it = m_aliquote.find(codice);
    if (it != m_aliquote.end()) return it->second;
    return m_aliquote[codice] = AliquotaIva(m_conn, codice);
}

QString Esecuzione::varianteNota(int livello, const QString& descrizione) const {
    const auto it = m_varianti.find({livello, descrizione});
    return it == m_varianti.end() ? QString() : it->second;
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

bool Esecuzione::esegui(const LeggiRecord& leggi) {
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
            if (!record(r)) {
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
            std::optional<double> a = numeroCella(cellaMappatura(r, f));
            if (a && f.FieldValue2) {
                PresetField sconto = f;
                sconto.FieldValue = *f.FieldValue2;
                const std::optional<double> d = numeroCella(cellaMappatura(r, sconto));
                a = d ? std::optional<double>(*a - *a * *d / 100) : std::nullopt;
            }
            rs.setValue(nome, a ? QVariant(*a) : QVariant());
        } else if (nome == QLatin1String("AR_PREZZONETTO")) {
            // A blank or unreadable net price leaves the stored price alone.
            try {
                // A currency amount: four decimals.
                if (const std::optional<double> n = numeroCella(cellaMappatura(r, f)))
                    netto = std::nearbyint(*n * 10000) / 10000;
            } catch (const RuntimeError&) {
            }
        } else {
            // A value the column does not take leaves the column as it was.
            try {
                rs.setValue(nome, valoreColonna(colonna, cellaMappatura(r, f)));
            } catch (const RuntimeError&) {
            }
        }
    }
    if (netto) rs.setValue(QStringLiteral("AR_PREZZO"), arrotonda2(*netto * (aliquota / 100 + 1)));
    rs.setValue(QStringLiteral("AR_UMOD"), Clock::now());
    return true;
}

QString Esecuzione::variante(int livello, const QString& descrizione, const QString& codice,
                             QStringList& righe) {
    bool creato = false;
    QString id = varianteNota(livello, descrizione);
    if (id.isEmpty()) {
        id = trovaOCreaVariante(m_conn, livello, descrizione, creato);
        m_variantiRecord[{livello, descrizione}] = id;
    }
    if (creato) righe << QStringLiteral("---> Inserimento spec%1: ").arg(livello) + descrizione;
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
    return id;
}

void Esecuzione::barcode(const QString& codice, const QString& bc, const Stato& s, QStringList& righe) {
    // A new barcode is added without a read of its own: the question whether
    // it exists went with the article's read, and the insert goes with the
    // record's next statement. One already there is moved as it was read.
    if (bc.size() <= kLarghezzaBarcode && m_conn.scalar(kEsisteBarcode, {bc}).toInt() == 0) {
        righe << QStringLiteral("---> Inserimento barcode: ") + bc;
        m_conn.executeLater(QStringLiteral("INSERT INTO BARCODE (BC_BARCODE,BC_ARTICOLO,BC_SPEC1,BC_SPEC2,"
                                           "BC_QUANTITA,BC_UMOD) VALUES (?,?,?,?,?,?)"),
                            {bc, codice, s.idSp1.isNull() ? QStringLiteral("") : s.idSp1,
                             s.idSp2.isNull() ? QStringLiteral("") : s.idSp2, 1, Clock::now()});
        return;
    }
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM BARCODE WHERE BC_BARCODE=?"), m_conn, db::cursortype::Keyset,
            db::locktype::Optimistic, {bc});
    if (rs.eof()) {
        righe << QStringLiteral("---> Inserimento barcode: ") + bc;
        rs.addNew();
        rs.setValue(QStringLiteral("BC_BARCODE"), bc);
    }
    rs.setValue(QStringLiteral("BC_ARTICOLO"), codice);
    rs.setValue(QStringLiteral("BC_SPEC1"), s.idSp1);
    rs.setValue(QStringLiteral("BC_SPEC2"), s.idSp2);
    rs.setValue(QStringLiteral("BC_QUANTITA"), 1);
    rs.setValue(QStringLiteral("BC_UMOD"), Clock::now());
    rs.update();
    rs.close();
}

bool Esecuzione::record(const QVariantList& r) {
    if (!recordConArticolo(r, m_preset.fields)) return true;
    const QString codice =
        codiceArticolo(cellaMappatura(r, mappatura(m_preset.fields, QStringLiteral("AR_CODICE"))));
    const QString descrizione =
        NzStr(cellaMappatura(r, mappatura(m_preset.fields, QStringLiteral("AR_DESCRIZIONE"))), QString());
    const QString sp1 = descrizioneVariante(r, "SP1_DESCRIZIONE");
    const QString sp2 = descrizioneVariante(r, "SP2_DESCRIZIONE");
    const QString bc =
        NzStr(cellaMappatura(r, mappatura(m_preset.fields, QStringLiteral("BC_BARCODE"))), QString());

    const bool scriveArticolo = codice != m_s.ultimoCodice;
    if (!scriveArticolo && m_s.articoloFallito) return true;
    // Asked before the transaction, so no question waits inside one.
    if (scriveArticolo && !associazioni(r, descrizione)) return false;

    Stato s = m_s;
    if (scriveArticolo) s.ultimaSp1.clear(), s.ultimaSp2.clear(), s.idSp1.clear(), s.idSp2.clear();
    const bool fa1 = sp1 != s.ultimaSp1;
    const bool fa2 = sp2 != s.ultimaSp2;
    // A new variant value is added under both tables' locks, taken before
    // the batch's transaction so that other workstations see them.
    const auto manca = [this](int livello, const QString& descrizione) {
        if (!varianteNota(livello, descrizione).isEmpty()) return false;
        const QString id = cercaVariante(m_conn, livello, descrizione);
        if (id.isEmpty()) return true;
        m_varianti[{livello, descrizione}] = id;
        return false;
    };
    if (!m_bloccate && ((fa1 && manca(1, sp1)) || (fa2 && manca(2, sp2)))) {
        chiudiLotto();
        if (!frmLocked::LockTables(m_conn, kTabelleVarianti.join(QLatin1Char('|')))) return false;
        m_bloccate = true;
    }
    if (!m_lotto) m_lotto = std::make_unique<db::AtomicTransaction>(m_conn);

    QStringList righe;
    bool scritto = true;
    m_variantiRecord.clear();
    {
        db::Transaction tx(m_conn);
        const bool scriveBarcode = !bc.isEmpty() && bc != s.ultimoBarcode;
        if (scriveBarcode) m_conn.prefetch(kEsisteBarcode, {bc});
        // The article's row is read in the same round trip.
        if (scriveArticolo) m_conn.prefetch(m_leggiArticolo, {codice});
        db::Recordset rs;
        if (scriveArticolo) {
            s.ultimoCodice = codice;
            scritto = articolo(r, codice, righe, rs);
            s.articoloFallito = !scritto;
        }
        if (scritto) {
            if (fa1) s.idSp1 = variante(1, sp1, codice, righe), s.ultimaSp1 = sp1;
            if (fa2) s.idSp2 = variante(2, sp2, codice, righe), s.ultimaSp2 = sp2;
            if (scriveBarcode) {
                barcode(codice, bc, s, righe);
                s.ultimoBarcode = bc;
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
    if (scritto)
        for (const QString& l : righe)
            m_riga(l);
    return true;
}

} // namespace

bool scriviArrivi(db::Connection& conn, const PresetArrivi& preset, const LeggiRecord& leggi,
                  Abbinatore& abbina, const std::function<void(const QString&)>& riga) {
    Esecuzione e(conn, preset, abbina, riga);
    return e.esegui(leggi);
}

} // namespace bn
