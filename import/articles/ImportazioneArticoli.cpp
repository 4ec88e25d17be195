#include "import/articles/ImportazioneArticoli.h"

#include "import/articles/RegoleImportazione.h"
#include "import/sources/LetturaCelle.h"
#include "import/sources/RigheTesto.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "core/CommonHelpers.h"
#include "core/Translation.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/schema/SchemaCatalog.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <algorithm>

#include <cmath>
#include <map>
#include <optional>

namespace bn::importa {

const std::array<QString, 15> kColonneDestinazione = {
    QStringLiteral("AR_CODICE"),    QStringLiteral("AR_BARCODE"),     QStringLiteral("AR_REPARTO"),
    QStringLiteral("AR_CODIVA"),    QStringLiteral("AR_DESCRIZIONE"), QStringLiteral("AR_DESBREVE"),
    QStringLiteral("AR_FORNITORE"), QStringLiteral("AR_CATMER1"),     QStringLiteral("AR_CATMER2"),
    QStringLiteral("AR_ISSERVICE"), QStringLiteral("AR_UDM_ACQ"),     QStringLiteral("AR_UDM_VEN"),
    QStringLiteral("AR_UDM_REL"),   QStringLiteral("AR_COSTO"),       QStringLiteral("AR_PREZZO")};

namespace {

enum Riga { Codice = 0, Barcode = 1, Reparto = 2, CodIva = 3, Fornitore = 6, Cat1 = 7, Cat2 = 8, UdmAcq = 10,
            UdmVen = 11, Costo = 13, Prezzo = 14 };

enum class Genere { Numero, Data, SiNo, Altro };

struct Colonna {
    Genere genere = Genere::Altro;
    db::schema::Kind kind = db::schema::Kind::VarChar;
    int larghezza = 0;
};

[[noreturn]] void errore(int numero, const QString& descrizione = QString()) {
    throw RuntimeError(numero, descrizione.isEmpty() ? RuntimeError::standardDescription(numero) : descrizione);
}

QString taglia(const QString& t, int larghezza) { return larghezza > 0 ? t.left(larghezza) : t; }

QDateTime dataDaTesto(const QString& t) {
    const QString s = t.trimmed();
    for (const char* f : {"d/M/yyyy H:mm:ss", "d/M/yyyy H:mm", "d/M/yyyy", "d/M/yy", "d-M-yyyy", "yyyy-MM-dd HH:mm:ss",
                          "yyyy-MM-dd"}) {
        const QDateTime d = QDateTime::fromString(s, QString::fromLatin1(f));
        if (d.isValid())
            return d;
        const QDate g = QDate::fromString(s, QString::fromLatin1(f));
        if (g.isValid())
            return QDateTime(g, QTime(0, 0));
    }
    errore(13);
}

} // namespace

OrigineCampo origineDaLista(int indiceScelto, const QString& testo) {
    OrigineCampo o;
    o.testo = testo;
    if (indiceScelto >= 1) {
        o.modo = OrigineCampo::Modo::Campo;
        o.indice = indiceScelto;
    } else if (indiceScelto < 0 && testo != kSuggerimentoFisso) {
        o.modo = OrigineCampo::Modo::Fisso;
    }
    return o;
}

QString messaggioFineImportazione(const EsitoImportazione& esito) {
    QString testo = Traduci(QStringLiteral("Importazione di")) + QLatin1Char(' ') + QString::number(esito.record) +
                    QLatin1Char(' ') + Traduci(QStringLiteral("record terminata"));
    if (esito.nonPresi > 0)
        testo += QStringLiteral(". ") + QString::number(esito.nonPresi) + QLatin1Char(' ') +
                 Traduci(QStringLiteral("record non importati")) + QLatin1Char('.');
    // A box stays on the screen: the first lines, then how many more.
    constexpr qsizetype kMostrate = 20;
    const qsizetype oltre = std::max<qsizetype>(esito.segnalazioni.size() - kMostrate, 0) + esito.segnalazioniOltre;
    for (qsizetype i = 0; i < esito.segnalazioni.size() && i < kMostrate; ++i)
        testo += QLatin1Char('\n') + esito.segnalazioni[i];
    if (oltre > 0)
        testo += QStringLiteral("\n... ") + Traduci(QStringLiteral("e altre")) + QStringLiteral(" %1").arg(oltre);
    return testo;
}

QString controlloAvvio(const QString& percorso, int tipoFile, bool tabellaScelta, bool foglioScelta,
                       const OrigineCampo& codice, const OrigineCampo& barcode, int& controllo) {
    if (percorso.trimmed().isEmpty()) {
        controllo = 0;
        return QStringLiteral("Indicare il file da cui si vuole effettuare l'importazione");
    }
    if (tipoFile == 0 && !tabellaScelta) {
        controllo = 1;
        return QStringLiteral("Selezionare la tabella da cui si vuole effettuare l'importazione");
    }
    if (tipoFile == 1 && !foglioScelta) {
        controllo = 2;
        return QStringLiteral("Selezionare il foglio da cui si vuole effettuare l'importazione");
    }
    if (codice.modo != OrigineCampo::Modo::Campo && barcode.modo != OrigineCampo::Modo::Campo) {
        controllo = 3;
        return QStringLiteral("Almeno il campo codice o barcode devono essere associati");
    }
    return {};
}


ImportazioneArticoli::ImportazioneArticoli(db::Connection& conn, ImpostazioniImportazione impostazioni)
    : conn_(conn), imp_(std::move(impostazioni)) {}

struct ImportazioneArticoli::Impl {
    db::Connection& conn;
    const ImpostazioniImportazione& imp;
    std::array<Colonna, 15> colonne;
    Colonna umod, codpv;
    QStringList nomiOrigine;
    int campiLayout = 0;

    // What one record sets: a value, or Null when the QVariant is null.
    std::map<QString, QVariant> scritture;
    QVariant codiceCorrente;
    std::optional<double> costoDaForzare;
    // Whether the record makes a new article, and why the record is not
    // taken (nothing when it is).
    bool nuovo = false;
    QStringList motivi{};
    // The shop's departments (by number and by name, with their VAT codes)
    // and VAT codes, read once a run.
    QSet<int> reparti{};
    QHash<QString, int> repartiPerNome{};
    QHash<int, int> ivaReparti{};
    QSet<int> codiciIva{};
    // The decimal mark of each source column, as the run's first reading
    // of the source found it.
    const SegniDecimali* segni = nullptr;

    bool tabella() const { return imp.genere == GenereSorgente::Tabella; }
    bool fisso() const { return imp.genere == GenereSorgente::Fisso; }
    bool separato() const { return imp.genere == GenereSorgente::Separato; }

    QString nome(int i) const {
        const QString& n = imp.nomi[static_cast<size_t>(i)];
        return n.isEmpty() ? kColonneDestinazione[static_cast<size_t>(i)] : n;
    }
    void motivo(int i, const QString& valore, const QString& perche) {
        motivi << nome(i) + QStringLiteral(" \"") + valore.trimmed() + QStringLiteral("\" ") + perche;
    }
    // A department or VAT code as the source writes it, when no translation
    // names it: the code's number, or a department's name.
    std::optional<int> codiceDiretto(int i, const QString& valore) const {
        const QString t = valore.trimmed();
        if (t.isEmpty())
            return std::nullopt;
        if (const std::optional<double> n = numeroDaTesto(t)) {
            if (*n != std::trunc(*n) || std::fabs(*n) > 2147483647.0)
                return std::nullopt;
            const int codice = static_cast<int>(*n);
            if ((i == Reparto ? reparti : codiciIva).contains(codice)) return codice;
            return std::nullopt;
        }
        if (i == Reparto) {
            const auto it = repartiPerNome.constFind(t.toCaseFolded());
            if (it != repartiPerNome.constEnd()) return *it;
        }
        return std::nullopt;
    }
    // A department or VAT code: through its translation when the table has
    // the value, else as written; one the shop lacks is a reason not to take
    // the record.
    void scriviCodice(int i, const Colonna& col, const QString& valore, bool traducibile) {
        QString codice;
        if (!traducibile || !traduci(i == Reparto ? Trascodifica::Reparti : Trascodifica::Iva, valore, codice))
            codice = valore;
        // Nothing, or a value translated to no code: no code to write.
        if (codice.trimmed().isEmpty())
            return;
        if (const std::optional<int> n = codiceDiretto(i, codice))
            imposta(i, numero(*n, col));
        else
            motivo(i, valore, QStringLiteral("inesistente"));
    }
    // A code or barcode the column cannot hold whole is a reason not to take
    // the record: cut, it would name another article.
    bool entra(int i, const Colonna& col, const QString& valore) {
        if ((i != Codice && i != Barcode) || col.larghezza <= 0 || valore.size() <= col.larghezza)
            return true;
        motivo(i, valore, QStringLiteral("più lungo di %1 caratteri").arg(col.larghezza));
        return false;
    }

    // The column of the row a field origin names: a table's by its name;
    // -1 when the source lacks it.
    int posizione(const OrigineCampo& o) const {
        if (!tabella()) return o.indice - 1;
        const qsizetype k = nomiOrigine.indexOf(o.testo, 0);
        if (k >= 0) return static_cast<int>(k);
        for (qsizetype i = 0; i < nomiOrigine.size(); ++i)
            if (nomiOrigine[i].compare(o.testo, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
        return -1;
    }
    QChar decimale(int colonna) const { return segni ? segni->segno(colonna) : QChar(); }

    // The value a field origin names in this row.
    QVariant campo(const QVariantList& riga, const OrigineCampo& o, bool chiave) const {
        if (tabella()) {
            // A table names its columns; a name the source lacks ends the run.
            const qsizetype k = nomiOrigine.indexOf(o.testo, 0);
            qsizetype trovato = k;
            if (trovato < 0)
                for (qsizetype i = 0; i < nomiOrigine.size(); ++i)
                    if (nomiOrigine[i].compare(o.testo, Qt::CaseInsensitive) == 0) {
                        trovato = i;
                        break;
                    }
            if (trovato < 0)
                errore(3265, QStringLiteral("Elemento non trovato nell'insieme corrispondente al nome o al numero "
                                            "richiesto."));
            return trovato < riga.size() ? riga[trovato] : QVariant();
        }
        if (fisso()) {
            if (o.indice > campiLayout)
                errore(9);
            const CampoFisso& c = imp.campi[static_cast<size_t>(o.indice - 1)];
            if (c.Inizio < 1 || c.Lunghezza < 0)
                errore(5);
        }
        if (o.indice > riga.size()) {
            if (chiave || fisso())
                errore(9);
            errore(10001, QStringLiteral("Numero campi di riga incompatibile con campo indicato"));
        }
        return riga[o.indice - 1];
    }

    QString testo(const QVariant& v) const { return testoCella(v); }

    // The text a separated field gives a text column.
    static QString testoSeparato(const QString& f) {
        const QString s = senzaVirgolette(f);
        return s.size() != f.size() ? s : f.trimmed();
    }
    // The text a field gives a text column, by source: a table's trimmed, a
    // fixed-width field without the blanks that fill it out, a separated one
    // unquoted or trimmed.
    QString testoColonna(const QString& grezzo) const {
        if (fisso()) {
            QString t = grezzo;
            while (!t.isEmpty() && t.back() == QLatin1Char(' '))
                t.chop(1);
            return t;
        }
        return tabella() ? grezzo.trimmed() : testoSeparato(grezzo);
    }

    // The form translations compare: as read, except a fixed-width field,
    // which is compared as the translation dialog collected it.
    QString formaTraduzione(const QString& t) const { return fisso() ? t.trimmed().toUpper() : t; }

    // A key without the blanks that fill out its field or cell.
    QString chiaveRecord(const QVariantList& riga, const OrigineCampo& o) const {
        const QString t = testo(campo(riga, o, true));
        if (imp.genere == GenereSorgente::Separato)
            return testoSeparato(t).trimmed();
        return t.trimmed();
    }

    QVariant numero(double v, const Colonna& c) const {
        using db::schema::Kind;
        if (c.kind == Kind::Integer) {
            const double r = std::nearbyint(v);
            if (r > 2147483647.0 || r < -2147483648.0)
                errore(6);
            return QVariant(static_cast<int>(r));
        }
        if (c.kind == Kind::Money && std::fabs(v) > 922337203685477.0)
            errore(6);
        if (c.kind == Kind::Real && std::fabs(v) > 3.402823e38)
            errore(6);
        return QVariant(c.kind == Kind::Money ? std::round(v * 10000.0) / 10000.0 : v);
    }

    void imposta(int i, const QVariant& v) {
        scritture[kColonneDestinazione[static_cast<size_t>(i)]] = v;
        if (i == Codice)
            codiceCorrente = v;
    }

    bool traduci(Trascodifica t, const QString& valore, QString& codice) const {
        return imp.trascodifiche[t].cerca(formaTraduzione(valore), codice);
    }

    void scriviFisso(int i, const Colonna& col, const QString& t) {
        // The text "vuoto/ignora" is the list's "ignore", typed or chosen.
        if (t == kVuotoIgnora)
            return;
        switch (col.genere) {
        case Genere::Numero:
            if (i == Reparto || i == CodIva) {
                scriviCodice(i, col, t, false);
            } else if (const std::optional<double> n = numeroDaTesto(t)) {
                imposta(i, numero(*n, col));
            } else if (!t.trimmed().isEmpty()) {
                motivo(i, t, QStringLiteral("non è un numero"));
            }
            break;
        case Genere::Data: imposta(i, dataDaTesto(t)); break;
        case Genere::SiNo: imposta(i, valoreSiNo(t) ? -1 : 0); break;
        case Genere::Altro: {
            const QString v = tabella() ? t.trimmed() : t;
            if (entra(i, col, v.trimmed()))
                imposta(i, taglia(v, col.larghezza));
            break;
        }
        }
    }

    void scriviCampo(int i, const Colonna& col, const QVariant& v, int colonna) {
        const QString grezzo = testo(v);
        // A separated field's value: unquoted when in quotes.
        const QString valore = separato() ? senzaVirgolette(grezzo) : grezzo;
        const bool vuoto = valore.trimmed().isEmpty();
        const bool tradotta = i == Fornitore || i == Cat1 || i == Cat2 || i == UdmAcq || i == UdmVen;
        // An empty cell says nothing of a stored article.
        if (!nuovo && vuoto && i != Codice &&
            (col.genere == Genere::Numero || (col.genere == Genere::Altro && !tradotta)))
            return;
        switch (col.genere) {
        case Genere::Numero: {
            if (i == Reparto || i == CodIva) {
                scriviCodice(i, col, valore, true);
                return;
            }
            // Nothing to write of an empty cell: a new article says so below.
            if (vuoto)
                return;
            const QVariant cella = tabella() ? v : QVariant(valore);
            const NumeroCella c = fisso() && (i == Costo || i == Prezzo)
                                      ? importoCentesimi(grezzo, decimale(colonna))
                                      : numeroCella(cella, decimale(colonna));
            if (!c.numero()) {
                motivo(i, valore, motivoNumero(c, cella));
                return;
            }
            const std::optional<double> n = c.valore;
            if (i == Costo && !fisso())
                costoDaForzare = *n;
            imposta(i, numero(*n, col));
            return;
        }
        case Genere::Data:
            if (tabella() && v.metaType().id() == QMetaType::QDateTime) {
                imposta(i, v);
            } else if (tabella() && v.isNull()) {
                imposta(i, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
            } else {
                if (valore.trimmed().isEmpty())
                    errore(13);
                imposta(i, dataDaTesto(valore));
            }
            return;
        case Genere::SiNo: imposta(i, valoreSiNo(valore) ? -1 : 0); return;
        case Genere::Altro: break;
        }
        QString codice;
        switch (i) {
        case Fornitore:
            if (traduci(Trascodifica::Fornitori, valore, codice))
                imposta(i, taglia(codice, col.larghezza));
            return;
        case Cat1:
        case Cat2:
            if (traduci(i == Cat1 ? Trascodifica::Cat1 : Trascodifica::Cat2, valore, codice))
                imposta(i, codice.isEmpty() && tabella() ? QVariant() : QVariant(taglia(codice, col.larghezza)));
            return;
        case UdmAcq:
        case UdmVen:
            if (traduci(Trascodifica::Udm, valore, codice))
                imposta(i, taglia(codice, col.larghezza));
            return;
        case Barcode:
            // A new article's empty barcode is no barcode.
            if (vuoto) {
                imposta(i, QVariant());
                return;
            }
            break;
        default: break;
        }
        // A code or barcode without the blanks that fill out its field.
        const QString t = i == Codice || i == Barcode ? testoColonna(grezzo).trimmed() : testoColonna(grezzo);
        if (!entra(i, col, t))
            return;
        imposta(i, taglia(t, col.larghezza));
    }
};

namespace {

// The article a key finds: its code and barcode.
struct Trovato {
    QVariant codice, barcode;
};
using Cerca = std::function<std::optional<Trovato>(const QString& chiave)>;

// The form in which two keys may be equal on either engine (both compare
// codes without regard to case): a batch never looks up two keys of one form.
QString formaChiave(const QString& t) { return t.toCaseFolded(); }

const QString kCostoMedio =
    QStringLiteral("UPDATE MAGAZZINO SET MG_C_MED = ? WHERE MG_CODPV = ? AND MG_CODART = ? AND MG_NUMMAG = ?");

} // namespace

void ForzaCostoMedio(db::Connection& conn, const QString& codPV, const QString& codice, double costo, int magazzino) {
    conn.execute(kCostoMedio, {std::round(costo * 10000.0) / 10000.0, codPV, codice, magazzino});
}

// What one record does, worked out before anything is written.
struct ImportazioneArticoli::Piano {
    // Not looked up: no key, or a table's record that would make an article
    // without a barcode; `motivi` says why.
    bool saltato = false;
    bool nuovo = false;
    // Not taken: values that cannot be stored, or a key taken before.
    bool scartato = false;
    QStringList motivi;
    // Taken, with something the owner should know (no price, a barcode
    // whose check digit is wrong).
    QStringList avvisi;
    qint64 riga = 0;               // the file's line
    std::optional<QString> chiave; // what the record was looked up by
    std::map<QString, QVariant> scritture;
    QVariant codiceTrovato;
    QVariant codiceCorrente;
    std::optional<double> costoDaForzare;
};

struct ImportazioneArticoli::Motore {
    Impl& x;
    db::Connection& conn;
    const ImpostazioniImportazione& imp;
    const ImportazioneArticoli& run;
    EsitoImportazione& esito;
    bool perCodice = false;
    // The file's line of each row of the batch in hand.
    const std::vector<qint64>* numeri = nullptr;
    // The line that stored each key: a later line with the same key is not
    // taken, so an article holds one line's data whole.
    QHash<QString, qint64> righePerChiave{};
    // Records read so far, to number those of a source without lines.
    qint64 letti = 0;
    int processati = 0;

    qint64 numero(size_t i) const { return numeri && i < numeri->size() ? (*numeri)[i] : 0; }
    void segnala(const QString& testo) {
        if (esito.segnalazioni.size() < EsitoImportazione::kSegnalazioni)
            esito.segnalazioni << testo;
        else
            ++esito.segnalazioniOltre;
    }

    const QString& colonnaChiave() const { return kColonneDestinazione[perCodice ? Codice : Barcode]; }

    // The key a record is looked up by; none for an empty or blank one,
    // which would make an article without a code (`salta` then says so).
    std::optional<QString> chiave(const QVariantList& riga, bool& salta) const {
        const QString k = x.chiaveRecord(riga, perCodice ? imp.origini[Codice] : imp.origini[Barcode]);
        salta = k.trimmed().isEmpty();
        if (salta)
            return std::nullopt;
        return k;
    }

    QString nomeChiave() const { return x.nome(perCodice ? Codice : Barcode); }

    Piano prepara(const QVariantList& riga, qint64 numeroRiga, const Cerca& cerca) {
        const auto& o = imp.origini;
        Piano p;
        p.riga = numeroRiga;
        x.scritture.clear();
        x.costoDaForzare.reset();
        x.motivi.clear();
        bool salta = false;
        const std::optional<QString> k = chiave(riga, salta);
        p.chiave = k;
        if (salta) {
            p.saltato = true;
            p.motivi << nomeChiave() + QStringLiteral(" vuoto");
            return p;
        }
        if (k) {
            const auto prima = righePerChiave.constFind(formaChiave(*k));
            if (prima != righePerChiave.constEnd()) {
                p.scartato = true;
                p.motivi << nomeChiave() + QStringLiteral(" \"%1\" già alla riga %2, valgono i dati della riga %2")
                                               .arg(k->trimmed())
                                               .arg(*prima);
                return p;
            }
        }
        const std::optional<Trovato> t = k ? cerca(*k) : std::nullopt;
        const bool trovato = t.has_value();
        // A table's record makes a new article only with a barcode. The
        // barcode's field is read by its list's text, a fixed value too: a
        // name the source lacks stops the run.
        if (x.tabella() && perCodice) {
            QString perche;
            if (o[Barcode].modo == OrigineCampo::Modo::Ignora)
                perche = QStringLiteral(" non in archivio");
            else if (x.campo(riga, o[Barcode], false).isNull())
                perche = QStringLiteral(" non in archivio e senza ") + x.nome(Barcode);
            if (!trovato && !perche.isEmpty()) {
                p.saltato = true;
                p.motivi << nomeChiave() + QStringLiteral(" \"") + k->trimmed() + QLatin1Char('"') + perche;
                return p;
            }
        }
        p.nuovo = !trovato;
        x.nuovo = p.nuovo;
        p.codiceTrovato = trovato ? t->codice : QVariant();
        x.codiceCorrente = p.codiceTrovato;
        for (int i = 0; i < 15; ++i) {
            const OrigineCampo& oi = o[static_cast<size_t>(i)];
            const Colonna& col = x.colonne[static_cast<size_t>(i)];
            switch (oi.modo) {
            case OrigineCampo::Modo::Fisso: x.scriviFisso(i, col, oi.testo); break;
            case OrigineCampo::Modo::Ignora:
                if (p.nuovo)
                    x.imposta(i, QVariant());
                break;
            case OrigineCampo::Modo::Campo:
                x.scriviCampo(i, col, x.campo(riga, oi, false), x.posizione(oi));
                break;
            }
        }
        if (!x.motivi.isEmpty()) {
            // Nothing of a record that cannot be stored whole.
            p.scartato = true;
            p.motivi = x.motivi;
            x.scritture.clear();
            return p;
        }
        avvisi(p);
        if (x.tabella()) {
            x.scritture[QStringLiteral("AR_UMOD")] = Clock::now();
            x.scritture[QStringLiteral("AR_CF_CODPV")] = imp.codPV;
            const auto b = x.scritture.find(QStringLiteral("AR_BARCODE"));
            const QVariant barcode = b != x.scritture.end() ? b->second : (trovato ? t->barcode : QVariant());
            if (NzStr(barcode, QString()).isEmpty())
                x.scritture[QStringLiteral("AR_BARCODE")] = QVariant();
        } else if (x.fisso()) {
            x.scritture[QStringLiteral("AR_UMOD")] = Clock::now();
        }
        p.scritture = std::move(x.scritture);
        x.scritture.clear();
        p.codiceCorrente = x.codiceCorrente;
        p.costoDaForzare = x.costoDaForzare;
        return p;
    }

    // What a taken record leaves the owner to check: a new article's VAT
    // code comes from its department when the source gives none.
    void avvisi(Piano& p) {
        const auto valore = [&](int i) {
            const auto it = x.scritture.find(kColonneDestinazione[static_cast<size_t>(i)]);
            return it == x.scritture.end() ? QVariant() : it->second;
        };
        const QString articolo =
            QLatin1Char('"') + NzStr(p.nuovo ? x.codiceCorrente : p.codiceTrovato, p.chiave.value_or(QString())).trimmed() +
            QLatin1Char('"');
        if (p.nuovo) {
            if (valore(CodIva).isNull()) {
                const QVariant reparto = valore(Reparto);
                const auto iva = reparto.isNull() ? x.ivaReparti.constEnd() : x.ivaReparti.constFind(reparto.toInt());
                if (iva != x.ivaReparti.constEnd())
                    x.imposta(CodIva, *iva);
                else
                    p.avvisi << QStringLiteral("articolo nuovo ") + articolo + QStringLiteral(" senza ") + x.nome(CodIva);
            }
            if (valore(Prezzo).isNull())
                p.avvisi << QStringLiteral("articolo nuovo ") + articolo + QStringLiteral(" senza ") + x.nome(Prezzo);
        }
        const QString barcode = NzStr(valore(Barcode), QString());
        if (ean13Errato(barcode))
            p.avvisi << x.nome(Barcode) + QStringLiteral(" \"") + barcode.trimmed() +
                            QStringLiteral("\" con cifra di controllo EAN-13 errata");
    }

    // The record's writes; `insieme` lets them wait for the batch's round trip.
    void scrivi(const Piano& p, bool insieme) {
        auto esegui = [&](const QString& sql, const QVariantList& valori) {
            if (insieme)
                conn.executeLater(sql, valori);
            else
                conn.execute(sql, valori);
        };
        QStringList nomi;
        QVariantList valori;
        for (const auto& [nome, valore] : p.scritture) {
            nomi << nome;
            valori << valore;
        }
        if (p.nuovo) {
            QStringList segni;
            for (qsizetype k = 0; k < nomi.size(); ++k)
                segni << QStringLiteral("?");
            esegui(QStringLiteral("INSERT INTO ARTICOLI (") + nomi.join(QStringLiteral(", ")) +
                       QStringLiteral(") VALUES (") + segni.join(QStringLiteral(", ")) + QLatin1Char(')'),
                   valori);
        } else if (!nomi.isEmpty()) {
            valori << p.codiceTrovato;
            esegui(QStringLiteral("UPDATE ARTICOLI SET ") + nomi.join(QStringLiteral(" = ?, ")) +
                       QStringLiteral(" = ? WHERE AR_CODICE = ?"),
                   valori);
        }
        // The cost is forced only with the article it belongs to.
        if (p.costoDaForzare && !p.codiceCorrente.isNull())
            esegui(kCostoMedio, {std::round(*p.costoDaForzare * 10000.0) / 10000.0, imp.codPV,
                                 NzStr(p.codiceCorrente, QString()), 0});
    }

    void contato(const Piano& p) {
        ++processati;
        if (run.progresso)
            run.progresso(processati);
        if (p.saltato || p.scartato) {
            ++(p.saltato ? esito.saltati : esito.rifiutati);
            ++esito.nonPresi;
            segnala(QStringLiteral("riga %1 non importata: ").arg(p.riga) + p.motivi.join(QStringLiteral("; ")));
            return;
        }
        if (p.chiave)
            righePerChiave.insert(formaChiave(*p.chiave), p.riga);
        p.nuovo ? ++esito.creati : ++esito.aggiornati;
        ++esito.record;
        for (const QString& a : p.avvisi)
            segnala(QStringLiteral("riga %1: ").arg(p.riga) + a);
    }

    // One record on its own, inside the caller's transaction: looked up,
    // written under its own savepoint. A refusal stops a text file's run
    // and is reported for a table's.
    void uno(const QVariantList& riga, qint64 numeroRiga) {
        Piano p = prepara(riga, numeroRiga, [&](const QString& k) -> std::optional<Trovato> {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT AR_CODICE, AR_BARCODE FROM ARTICOLI WHERE ") + colonnaChiave() +
                        QStringLiteral(" = ?"),
                    conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {k});
            if (rs.eof())
                return std::nullopt;
            return Trovato{rs.value(0), rs.value(1)};
        });
        if (!p.saltato && !p.scartato) {
            try {
                db::Transaction record(conn);
                scrivi(p, false);
                record.commit();
            } catch (const db::DbError& e) {
                // Refused by the database: not taken, and said so.
                p.scartato = true;
                p.motivi = QStringList{e.description()};
            }
        }
        contato(p);
    }

    // The transaction records taken one by one are committed by: at least
    // every `secondiLotto`, so a till waiting on the database never waits long.
    std::optional<db::Transaction> lotto{};
    QElapsedTimer tempo{};
    void apriLotto() {
        if (!lotto) {
            lotto.emplace(conn);
            tempo.start();
        }
    }
    void chiudiLotto(bool sePieno) {
        if (lotto && (!sePieno || tempo.elapsed() >= run.secondiLotto * 1000)) {
            lotto->commit();
            lotto.reset();
        }
    }

    // Records one by one.
    void unoAllaVolta(const std::vector<QVariantList>& righe, size_t da, size_t a) {
        for (size_t i = da; i < a; ++i) {
            apriLotto();
            uno(righe[i], numero(i));
            chiudiLotto(true);
        }
    }

    // Records from `da` on, as many as go together: one lookup for all their
    // keys, their writes in one round trip and one commit. They stop before
    // a key that an earlier record of theirs wrote or looked up, or a record
    // that cannot be worked out. Gives the end of the records taken and
    // whether they were stored; when not (a refusal, or nothing taken), the
    // caller takes them one by one, which stores each whole or not at all
    // and handles a refusal as the source's rules say.
    std::pair<size_t, bool> insieme(const std::vector<QVariantList>& righe, size_t da) {
        std::vector<std::optional<QString>> chiavi;
        QSet<QString> forme;
        QVariantList valori;
        size_t fine = da;
        for (; fine < righe.size(); ++fine) {
            bool salta = false;
            std::optional<QString> k;
            try {
                k = chiave(righe[fine], salta);
            } catch (const RuntimeError&) {
                break;
            }
            if (k) {
                const QString f = formaChiave(*k);
                if (forme.contains(f))
                    break;
                forme.insert(f);
                valori << *k;
            }
            chiavi.push_back(k);
        }
        if (fine == da)
            return {da + 1, false};
        std::vector<Piano> piani;
        // A transaction of its own: a refusal undoes this batch alone, and
        // records taken one by one before it are committed first.
        chiudiLotto(false);
        try {
            db::AtomicTransaction tx(conn);
            std::map<QString, Trovato> trovati;
            if (!valori.isEmpty()) {
                // One text for every batch, whatever its keys.
                while (valori.size() < run.recordLotto)
                    valori << valori.back();
                QStringList segni;
                for (qsizetype k = 0; k < valori.size(); ++k)
                    segni << QStringLiteral("?");
                db::Recordset rs;
                rs.open(QStringLiteral("SELECT AR_CODICE, AR_BARCODE FROM ARTICOLI WHERE ") + colonnaChiave() +
                            QStringLiteral(" IN (") + segni.join(QStringLiteral(", ")) + QLatin1Char(')'),
                        conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, valori);
                // The engine found each row by one key, the only one of its form.
                for (; !rs.eof(); rs.moveNext())
                    trovati.emplace(formaChiave(NzStr(rs.value(perCodice ? 0 : 1), QString())),
                                    Trovato{rs.value(0), rs.value(1)});
            }
            QSet<QString> scritte;
            size_t j = da;
            for (; j < fine; ++j) {
                const std::optional<QString>& k = chiavi[j - da];
                if (k && scritte.contains(formaChiave(*k)))
                    break;
                try {
                    piani.push_back(prepara(righe[j], numero(j), [&](const QString& c) -> std::optional<Trovato> {
                        const auto it = trovati.find(formaChiave(c));
                        return it == trovati.end() ? std::nullopt : std::optional<Trovato>(it->second);
                    }));
                } catch (const RuntimeError&) {
                    break;
                }
                const auto w = piani.back().scritture.find(colonnaChiave());
                if (w != piani.back().scritture.end())
                    scritte.insert(formaChiave(NzStr(w->second, QString())));
            }
            fine = j;
            if (fine == da)
                return {da + 1, false};
            for (const Piano& p : piani)
                if (!p.saltato && !p.scartato)
                    scrivi(p, true);
            tx.commit();
        } catch (const db::DbError&) {
            return {fine, false};
        }
        for (const Piano& p : piani)
            contato(p);
        return {fine, true};
    }
};

namespace {

// How the run treats each destination column, from the table's shape.
std::array<Colonna, 15> colonneDestinazione(db::Connection& conn) {
    const db::schema::TableShape forma = db::schema::describeTable(conn, QStringLiteral("ARTICOLI"));
    std::array<Colonna, 15> out;
    for (size_t i = 0; i < 15; ++i) {
        Colonna& c = out[i];
        if (const db::schema::ColumnDef* d = forma.column(kColonneDestinazione[i])) {
            using db::schema::Kind;
            c.kind = d->kind;
            c.larghezza = d->isText() && d->kind != Kind::Memo ? d->width : 0;
            switch (d->kind) {
            case Kind::Integer:
            case Kind::Real:
            case Kind::Money: c.genere = Genere::Numero; break;
            case Kind::Bit: c.genere = Genere::SiNo; break;
            case Kind::DateTime: c.genere = Genere::Data; break;
            default: c.genere = Genere::Altro; break;
            }
        }
    }
    return out;
}

} // namespace

void ImportazioneArticoli::esamina(TabellaOrigine& righe) {
    segni_ = SegniDecimali{};
    Impl x{conn_, imp_, colonneDestinazione(conn_), {}, {}, righe.colonne(), static_cast<int>(imp_.campi.size()),
           {}, {}, {}};
    // The figures only: codes and texts say nothing of the decimal mark.
    QList<int> figure;
    for (int i = 0; i < 15; ++i) {
        const OrigineCampo& o = imp_.origini[static_cast<size_t>(i)];
        if (o.modo != OrigineCampo::Modo::Campo || i == Reparto || i == CodIva ||
            x.colonne[static_cast<size_t>(i)].genere != Genere::Numero)
            continue;
        const int p = x.posizione(o);
        if (p >= 0 && !figure.contains(p)) figure << p;
    }
    if (figure.isEmpty()) return;
    QVariantList riga;
    while (righe.prossima(riga))
        for (const int p : figure)
            if (p < riga.size()) {
                const QVariant& v = riga[p];
                segni_.osserva(p, x.separato() && tipoValore(v) == TipoValore::Testo
                                      ? QVariant(senzaVirgolette(v.toString()))
                                      : v);
            }
}

EsitoImportazione ImportazioneArticoli::esegui(TabellaOrigine& righe) {
    EsitoImportazione esito;
    Impl x{conn_, imp_, colonneDestinazione(conn_), {}, {}, righe.colonne(), static_cast<int>(imp_.campi.size()),
           {}, {}, {}};
    x.segni = &segni_;

    Motore m{x, conn_, imp_, *this, esito, imp_.origini[Codice].modo == OrigineCampo::Modo::Campo};
    std::vector<QVariantList> righeLotto;
    std::vector<qint64> numeriLotto;
    m.numeri = &numeriLotto;
    try {
        {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT RP_ID, RP_DESCRIZIONE, RP_CODIVA FROM RDC_REPARTI"), conn_,
                    db::cursortype::ForwardOnly, db::locktype::ReadOnly);
            for (; !rs.eof(); rs.moveNext()) {
                const int id = static_cast<int>(rs.integer(QStringLiteral("RP_ID")));
                x.reparti.insert(id);
                if (!rs.isNull(QStringLiteral("RP_CODIVA")))
                    x.ivaReparti.insert(id, static_cast<int>(rs.integer(QStringLiteral("RP_CODIVA"))));
                const QString nome = rs.text(QStringLiteral("RP_DESCRIZIONE")).trimmed();
                if (!nome.isEmpty() && !x.repartiPerNome.contains(nome.toCaseFolded()))
                    x.repartiPerNome.insert(nome.toCaseFolded(), id);
            }
            rs.close();
            rs.open(QStringLiteral("SELECT IV_CODICE FROM IVA"), conn_, db::cursortype::ForwardOnly,
                    db::locktype::ReadOnly);
            for (; !rs.eof(); rs.moveNext())
                x.codiciIva.insert(static_cast<int>(rs.integer(QStringLiteral("IV_CODICE"))));
            // A department's VAT code the shop lacks gives no code.
            for (auto it = x.ivaReparti.begin(); it != x.ivaReparti.end();)
                it = x.codiciIva.contains(it.value()) ? std::next(it) : x.ivaReparti.erase(it);
        }
        for (bool altre = true; altre;) {
            righeLotto.clear();
            numeriLotto.clear();
            QVariantList riga;
            while (static_cast<int>(righeLotto.size()) < recordLotto && (altre = righe.prossima(riga))) {
                righeLotto.push_back(riga);
                // A source without lines numbers its records.
                ++m.letti;
                numeriLotto.push_back(righe.numeroRiga() > 0 ? righe.numeroRiga() : m.letti);
            }
            for (size_t da = 0; da < righeLotto.size();) {
                const auto [a, scritti] = m.insieme(righeLotto, da);
                if (!scritti)
                    m.unoAllaVolta(righeLotto, da, a);
                da = a;
            }
        }
        if (!righe.errore().isEmpty())
            errore(3146, righe.errore());
        m.chiudiLotto(false);
    } catch (const RuntimeError& e) {
        // What was whole before the stop stays.
        try {
            m.chiudiLotto(false);
        } catch (const RuntimeError&) {
        }
        esito.errore = true;
        esito.numeroErrore = e.number();
        esito.descrizione = e.description();
    }
    return esito;
}

} // namespace bn::importa

namespace bn::importa {

std::optional<QStringList> valoriDistinti(Origine& origine, const QString& tabella, const QString& colonna,
                                          QString& errore) {
    auto t = origine.apri(tabella);
    if (!t) {
        errore = origine.errore();
        return std::nullopt;
    }
    qsizetype k = -1;
    for (qsizetype i = 0; i < t->colonne().size(); ++i)
        if (t->colonne()[i].compare(colonna, Qt::CaseInsensitive) == 0) {
            k = i;
            break;
        }
    if (k < 0) {
        errore = QStringLiteral("La colonna ") + colonna + QStringLiteral(" non esiste nell'origine.");
        return std::nullopt;
    }
    QStringList valori;
    QSet<QString> visti;
    QVariantList riga;
    while (t->prossima(riga)) {
        const QString v = NzStr(k < riga.size() ? riga[k] : QVariant(), QString());
        if (!visti.contains(v)) {
            visti.insert(v);
            valori << v;
        }
    }
    if (!t->errore().isEmpty()) {
        errore = t->errore();
        return std::nullopt;
    }
    return valori;
}

std::optional<QStringList> valoriDistintiFissi(const QString& percorso, const std::vector<CampoFisso>& campi,
                                               const QString& nome, QString& errore) {
    const CampoFisso* campo = nullptr;
    for (const CampoFisso& c : campi)
        if (c.Nome.toUpper() == nome.toUpper()) {
            campo = &c;
            break;
        }
    if (!campo)
        return QStringList();
    RigheTesto righe(percorso);
    if (!righe.aperto()) {
        errore = righe.errore();
        return std::nullopt;
    }
    QStringList valori;
    QSet<QString> visti;
    QString riga;
    while (righe.leggi(riga)) {
        const QString v = dividiFisso(riga, {*campo}).value(0).toUpper().trimmed();
        if (!visti.contains(v)) {
            visti.insert(v);
            valori << v;
        }
    }
    if (!righe.errore().isEmpty()) {
        errore = righe.errore();
        return std::nullopt;
    }
    return valori;
}

} // namespace bn::importa
