#include "import/articles/ImportazioneArticoli.h"

#include "import/articles/RegoleImportazione.h"
#include "import/sources/RigheTesto.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "core/CommonHelpers.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/schema/SchemaCatalog.h"

#include <QElapsedTimer>
#include <QSet>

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

void ForzaCostoMedio(db::Connection& conn, const QString& codPV, const QString& codice, double costo, int magazzino) {
    conn.execute(QStringLiteral("UPDATE MAGAZZINO SET MG_C_MED = ? WHERE MG_CODPV = ? AND MG_CODART = ? AND MG_NUMMAG = ?"),
                 {std::round(costo * 10000.0) / 10000.0, codPV, codice, magazzino});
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

    bool tabella() const { return imp.genere == GenereSorgente::Tabella; }
    bool fisso() const { return imp.genere == GenereSorgente::Fisso; }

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

    QString testo(const QVariant& v) const { return NzStr(v, QString()); }

    // The text a separated field gives a text column.
    static QString testoSeparato(const QString& f) {
        const QString s = senzaVirgolette(f);
        return s.size() != f.size() ? s : f.trimmed();
    }

    // The form translations compare: as read, except a fixed-width field,
    // which is compared as the translation dialog collected it.
    QString formaTraduzione(const QString& t) const { return fisso() ? t.trimmed().toUpper() : t; }

    QString chiaveRecord(const QVariantList& riga, const OrigineCampo& o) const {
        const QString t = testo(campo(riga, o, true));
        if (fisso())
            return t;
        if (imp.genere == GenereSorgente::Separato)
            return testoSeparato(t);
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
        // A table or sheet never writes the text "vuoto/ignora"; a text file does.
        if (tabella() && t == kVuotoIgnora)
            return;
        switch (col.genere) {
        case Genere::Numero: imposta(i, numero(LeggiNumero(t), col)); break;
        case Genere::Data: imposta(i, dataDaTesto(t)); break;
        case Genere::SiNo: imposta(i, valoreSiNo(t) ? -1 : 0); break;
        case Genere::Altro: imposta(i, taglia(tabella() ? t.trimmed() : t, col.larghezza)); break;
        }
    }

    void scriviCampo(int i, const Colonna& col, const QVariant& v) {
        const QString grezzo = testo(v);
        // A separated field's value: unquoted when in quotes.
        const QString valore = imp.genere == GenereSorgente::Separato ? senzaVirgolette(grezzo) : grezzo;
        switch (col.genere) {
        case Genere::Numero: {
            QString codice;
            if (i == Reparto) {
                const auto& tab = imp.trascodifiche[Trascodifica::Reparti];
                if (!tab.vuota() || !tabella()) {
                    if (traduci(Trascodifica::Reparti, valore, codice))
                        imposta(i, numero(LeggiNumero(codice), col));
                } else {
                    imposta(i, numero(LeggiNumero(valore), col));
                }
                return;
            }
            if (i == CodIva) {
                if (traduci(Trascodifica::Iva, valore, codice))
                    imposta(i, numero(LeggiNumero(codice), col));
                return;
            }
            double n = 0;
            if (fisso() && (i == Costo || i == Prezzo))
                n = importoCentesimi(grezzo);
            else
                n = LeggiNumero(valore);
            if (i == Costo && !fisso())
                costoDaForzare = n;
            imposta(i, numero(n, col));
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
            if (tabella()) {
                const QString t = taglia(grezzo, col.larghezza);
                if (!t.isEmpty())
                    imposta(i, taglia(grezzo.trimmed(), col.larghezza));
                return;
            }
            break;
        default: break;
        }
        if (tabella())
            imposta(i, taglia(grezzo.trimmed(), col.larghezza));
        else if (fisso())
            imposta(i, taglia(grezzo, col.larghezza));
        else
            imposta(i, taglia(testoSeparato(grezzo), col.larghezza));
    }
};

EsitoImportazione ImportazioneArticoli::esegui(TabellaOrigine& righe) {
    EsitoImportazione esito;
    Impl x{conn_, imp_, {}, {}, {}, righe.colonne(), static_cast<int>(imp_.campi.size()), {}, {}, {}};
    const db::schema::TableShape forma = db::schema::describeTable(conn_, QStringLiteral("ARTICOLI"));
    auto colonna = [&](const QString& nome) {
        Colonna c;
        if (const db::schema::ColumnDef* d = forma.column(nome)) {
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
        return c;
    };
    for (size_t i = 0; i < 15; ++i)
        x.colonne[i] = colonna(kColonneDestinazione[i]);

    const auto& o = imp_.origini;
    const bool perCodice = o[Codice].modo == OrigineCampo::Modo::Campo;
    std::optional<db::Transaction> lotto;
    QElapsedTimer tempo;
    auto chiudiLotto = [&] {
        if (lotto) {
            lotto->commit();
            lotto.reset();
        }
    };

    QVariantList riga;
    try {
        while (righe.prossima(riga)) {
            if (!lotto) {
                lotto.emplace(conn_);
                tempo.start();
            }
            if (x.tabella()) {
                ++esito.record;
                if (progresso)
                    progresso(esito.record);
            }
            x.scritture.clear();
            x.costoDaForzare.reset();

            // Finding the article, by code or else by barcode; every key is bound.
            QString chiave;
            bool senzaChiave = false;
            const OrigineCampo& origineChiave = perCodice ? o[Codice] : o[Barcode];
            chiave = x.chiaveRecord(riga, origineChiave);
            if (x.tabella() && perCodice && chiave.isEmpty())
                senzaChiave = true;
            // A blank key in a fixed-width file would make an article of blanks.
            if (x.fisso() && chiave.trimmed().isEmpty()) {
                ++esito.saltati;
                continue;
            }
            bool trovato = false;
            QVariant codiceTrovato, barcodeTrovato;
            if (!senzaChiave) {
                db::Recordset rs;
                rs.open(perCodice ? QStringLiteral("SELECT AR_CODICE, AR_BARCODE FROM ARTICOLI WHERE AR_CODICE = ?")
                                  : QStringLiteral("SELECT AR_CODICE, AR_BARCODE FROM ARTICOLI WHERE AR_BARCODE = ?"),
                        conn_, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {chiave});
                if (!rs.eof()) {
                    trovato = true;
                    codiceTrovato = rs.value(0);
                    barcodeTrovato = rs.value(1);
                }
            }
            // Whether a table's record is imported at all.
            if (x.tabella() && !senzaChiave) {
                if (o[Barcode].modo == OrigineCampo::Modo::Ignora)
                    senzaChiave = true;
                else {
                    // The barcode's field is read by its list's text, a fixed
                    // value too: a name the source lacks stops the run.
                    const bool nullo = x.campo(riga, o[Barcode], false).isNull();
                    if (nullo && !trovato)
                        senzaChiave = true;
                }
            }
            if (x.tabella() && senzaChiave && !trovato) {
                ++esito.saltati;
                continue;
            }
            const bool nuovo = !trovato;
            x.codiceCorrente = trovato ? codiceTrovato : QVariant();

            for (int i = 0; i < 15; ++i) {
                const OrigineCampo& oi = o[static_cast<size_t>(i)];
                const Colonna& col = x.colonne[static_cast<size_t>(i)];
                switch (oi.modo) {
                case OrigineCampo::Modo::Fisso: x.scriviFisso(i, col, oi.testo); break;
                case OrigineCampo::Modo::Ignora:
                    if (nuovo)
                        x.imposta(i, QVariant());
                    break;
                case OrigineCampo::Modo::Campo: x.scriviCampo(i, col, x.campo(riga, oi, false)); break;
                }
            }
            if (x.tabella()) {
                x.scritture[QStringLiteral("AR_UMOD")] = Clock::now();
                x.scritture[QStringLiteral("AR_CF_CODPV")] = imp_.codPV;
                const auto b = x.scritture.find(QStringLiteral("AR_BARCODE"));
                const QVariant barcode = b != x.scritture.end() ? b->second : barcodeTrovato;
                if (NzStr(barcode, QString()).isEmpty())
                    x.scritture[QStringLiteral("AR_BARCODE")] = QVariant();
            } else if (x.fisso()) {
                x.scritture[QStringLiteral("AR_UMOD")] = Clock::now();
            }

            // The record's writes together, or none of them.
            try {
                db::Transaction record(conn_);
                QStringList nomi;
                QVariantList valori;
                for (const auto& [nome, valore] : x.scritture) {
                    nomi << nome;
                    valori << valore;
                }
                if (nuovo) {
                    QStringList segni;
                    for (qsizetype k = 0; k < nomi.size(); ++k)
                        segni << QStringLiteral("?");
                    conn_.execute(QStringLiteral("INSERT INTO ARTICOLI (") + nomi.join(QStringLiteral(", ")) +
                                      QStringLiteral(") VALUES (") + segni.join(QStringLiteral(", ")) +
                                      QLatin1Char(')'),
                                  valori);
                } else if (!nomi.isEmpty()) {
                    valori << codiceTrovato;
                    conn_.execute(QStringLiteral("UPDATE ARTICOLI SET ") + nomi.join(QStringLiteral(" = ?, ")) +
                                      QStringLiteral(" = ? WHERE AR_CODICE = ?"),
                                  valori);
                }
                // The cost is forced only with the article it belongs to.
                const QString codice = NzStr(x.codiceCorrente, QString());
                if (x.costoDaForzare && !x.codiceCorrente.isNull())
                    ForzaCostoMedio(conn_, imp_.codPV, codice, *x.costoDaForzare, 0);
                record.commit();
            } catch (const db::DbError& e) {
                if (!x.tabella())
                    throw;
                ++esito.rifiutati;
                if (rifiuto)
                    rifiuto(e.description());
                continue;
            }
            nuovo ? ++esito.creati : ++esito.aggiornati;
            if (!x.tabella()) {
                ++esito.record;
                if (progresso)
                    progresso(esito.record);
            }
            if (tempo.elapsed() >= secondiLotto * 1000)
                chiudiLotto();
        }
        if (!righe.errore().isEmpty())
            errore(3146, righe.errore());
        chiudiLotto();
    } catch (const RuntimeError& e) {
        // What was complete before the stop stays.
        try {
            chiudiLotto();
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
