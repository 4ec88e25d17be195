// What the exchange system refuses that the field checks let through: the
// schema's patterns and ranges, the codes of the ordinary format and the rules
// on natures. Each entry names its field the way the field checks do.
#include "einvoice/ControlloFE.h"

#include "einvoice/FormatoXml.h"
#include "einvoice/RigheControllo.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <optional>
#include <vector>

namespace bn::fe {

using namespace righe;

namespace {

const QString kFormato = QStringLiteral("formato non ammesso");
const QString kCaratteri = QStringLiteral("caratteri non ammessi");
const QString kIntervallo = QStringLiteral("valore fuori intervallo");
const QString kTipoDocumento = QStringLiteral("tipo documento non ammesso nel formato ordinario");
const QString kNaturaMancante = QStringLiteral("natura obbligatoria con aliquota 0");
const QString kNaturaInutile = QStringLiteral("natura non ammessa con aliquota maggiore di 0");
const QString kNaturaGenerica = QStringLiteral("natura generica non più ammessa");
const QString kIdentificativo = QStringLiteral("indicare IdFiscaleIVA o CodiceFiscale");
const QString kDataFattura = QStringLiteral("data anteriore al 1970");

// Anchored at both ends, so the whole value has to match and not just a part of it; the anchors
// also enclose the alternatives of a pattern with "|".
QRegularExpression intero(const char* schema) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(schema)));
}
// The patterns here are static locals: each is built on the first call and shared by later ones.
const QRegularExpression& reCodiceDestinatario() {
    static const QRegularExpression r = intero("[A-Z0-9]{6,7}");
    return r;
}
// Five digits; pagamenti() uses it for ABI and CAB as well.
const QRegularExpression& reCap() {
    static const QRegularExpression r = intero("[0-9]{5}");
    return r;
}
const QRegularExpression& reDueLettere() {
    static const QRegularExpression r = intero("[A-Z]{2}");
    return r;
}
const QRegularExpression& reCodiceFiscale() {
    static const QRegularExpression r = intero("[A-Z0-9]{11,16}");
    return r;
}
// Four fixed places and 11 to 30 more make 15 to 34 characters. Both cases are accepted and there
// is no place for blanks.
const QRegularExpression& reIban() {
    static const QRegularExpression r = intero("[a-zA-Z]{2}[0-9]{2}[a-zA-Z0-9]{11,30}");
    return r;
}
// Asks for something before the "@", and after it for text on both sides of a dot; a domain with
// no dot is refused.
const QRegularExpression& reEmail() {
    static const QRegularExpression r = intero(".+@.+[.]+.+");
    return r;
}
// The schema's address form: a local part and a domain (or an address
// literal), each of the characters it allows.
const QRegularExpression& rePec() {
    // A dot may stand only between two runs of allowed characters, so an unquoted local part that
    // starts with a dot or has two in a row is refused. The domain may be a single run with no
    // dot.
    static const QRegularExpression r =
        intero("([!#-'*+/-9=?A-Z^-~-]+(\\.[!#-'*+/-9=?A-Z^-~-]+)*|\"(\\[\\]!#-[^-~ \\t]|(\\\\[\\t -~]))+\")"
               "@([!#-'*+/-9=?A-Z^-~-]+(\\.[!#-'*+/-9=?A-Z^-~-]+)*|\\[[\\t -Z^-~]*\\])");
    return r;
}

// Two decimals, as the writer rounds amounts, rates and weights.
double centesimi(double v) { return std::round(v * 100.0) / 100.0; }

// Reduces the alternatives of a field value to one number for the range checks. Text counts as 0,
// so a text passed to intervallo() is judged as 0 and not refused for being text.
double numeroDi(const ValoreFE& v) {
    return std::visit(
        [](const auto& x) -> double {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, QString>)
                return 0;
            else if constexpr (std::is_same_v<X, Currency>)
                return x.toDouble();
            else
                return static_cast<double>(x);
        },
        v);
}

// The first character of a value that its written form carries beyond
// `limite`, and where it stands among the characters as typed (from 1).
struct CarattereRifiutato {
    char32_t codice;
    // Counts characters, not UTF-16 units: what follows one surrogate pair stands at 2, though it
    // is the third unit of the string.
    qsizetype posizione;
};
std::optional<CarattereRifiutato> primoRifiutato(const QString& valore, char16_t limite) {
    const auto oltre = [limite](const QString& scritto) {
        for (const QChar ch : scritto) {
            if (ch.unicode() > limite)
                return true;
        }
        return false;
    };
    // The limit applies to what testoLatino() returns, not to what was typed, so a character that
    // it turns into an allowed one is no fault. The value is first tried whole, and the search
    // below runs only when something is left over the limit.
    if (!oltre(testoLatino(valore)))
        return std::nullopt;
    qsizetype posizione = 0;
    for (qsizetype i = 0; i < valore.size(); ++i) {
        ++posizione;
        // A pair is converted as one character: split in two halves it would be neither recognised
        // nor shown correctly. An unpaired half goes on as a single unit.
        const bool coppia =
            valore[i].isHighSurrogate() && i + 1 < valore.size() && valore[i + 1].isLowSurrogate();
        const char32_t codice =
            coppia ? QChar::surrogateToUcs4(valore[i], valore[i + 1]) : char32_t(valore[i].unicode());
        const qsizetype n = coppia ? 2 : 1;
        if (oltre(testoLatino(valore.mid(i, n))))
            return CarattereRifiutato{codice, posizione};
        // Skips the second half of a pair, which would otherwise be counted as a character of its
        // own.
        i += n - 1;
    }
    // Reached when the value is over the limit as a whole but no character is when converted
    // alone; the caller then reports nothing.
    return std::nullopt;
}

// Runs the single checks against a ControlloFE, which holds the current prefix and collects the
// faults. Callers set the prefix for a block and call elemento() for each further list element,
// then pass fields by name. Nearly all checks report through errore(), which drops repeated
// messages, so when several checks look at one field the first to fail decides the message.
class Interscambio {
public:
    explicit Interscambio(ControlloFE& c) : m_c(c) {}

    // A new block, or a new element of a list: its fields are new faults.
    void prefisso(const char* p) {
        m_c.setPrefisso(QString::fromLatin1(p));
        elemento();
    }
    // Field names carry no element index, so the second line of an invoice uses the same names as
    // the first. Without this its faults would pass for already told.
    void elemento() { m_detti.clear(); }

    // One fault, one message: nothing more on a value that the field checks
    // refused, nor a second message on one field of one element.
    void errore(const QString& elemento, const ValoreFE& valore, const QString& messaggio) {
        // Prefix and name are joined as they stand, and some prefixes end without a dot. The
        // result is the name given to rifiutato(), so adding a dot or changing the case of a
        // prefix would change which earlier refusals are recognised.
        const QString campo = m_c.prefisso() + elemento;
        if (m_c.rifiutato(campo, valore) || m_detti.contains(campo))
            return;
        m_detti.insert(campo);
        m_c.aggiungi(campo, messaggio);
        m_c.segnala();
    }
    void richiesto(const QString& elemento, const QString& valore) {
        if (valore.trimmed().isEmpty())
            errore(elemento, valore, kVuoto);
    }
    // Whether a fault has been told on a field under one of these paths.
    bool errateSotto(std::initializer_list<const char*> percorsi) const {
        // Goes through the faults held by the ControlloFE, not just the names in m_detti, so those
        // told before this object was made count too. The comparison is case-sensitive.
        for (const auto& e : *m_c.errori())
            for (const char* p : percorsi)
                if (e->Field.startsWith(QLatin1String(p)))
                    return true;
        return false;
    }
    // A value the writer upper-cases is matched in capitals.
    void schema(const QString& elemento, const QString& valore, const QRegularExpression& re, bool maiuscolo = false) {
        // Empty passes: whether a field must be filled is a matter for richiesto().
        if (valore.isEmpty())
            return;
        // The converted text is matched, but errore() gets the value as typed, since rifiutato()
        // is asked about that one.
        const QString scritto = testoLatino(maiuscolo ? valore.toUpper() : valore);
        if (!re.match(scritto).hasMatch())
            errore(elemento, valore, kFormato);
    }
    // Fields of the schema's plain (Basic Latin) string types.
    void latino(const QString& elemento, const QString& valore) { caratteri(elemento, valore, 0x7F); }
    // Fields of the schema's Latin text types: Latin-1 at most.
    void latino1(const QString& elemento, const QString& valore) { caratteri(elemento, valore, 0xFF); }
    // The title is measured with its blanks collapsed, as the schema does.
    void titolo(const QString& elemento, const QString& valore) {
        // Characters come before length: after a message on a character, one on the length of the
        // same title is dropped.
        latino(elemento, valore);
        // A title typed as "Dott.", three blanks and "Ing." counts as 10 characters and passes. A
        // title of blanks counts as 0 and is refused.
        const qsizetype n = valore.simplified().size();
        if (!valore.isEmpty() && (n < 2 || n > 10))
            errore(elemento, valore, kLunghezza);
    }
    // A code of a list, spelled as the list spells it (the file keeps case);
    // a code of blanks is written as it is and refused.
    void codice(const QString& elemento, const QString& valore, const std::shared_ptr<StringEnumCollection>& lista) {
        // An empty code passes, and without a list there is nothing to compare with.
        if (valore.isEmpty() || !lista)
            return;
        if (valore.trimmed().isEmpty()) {
            errore(elemento, valore, kNonValido);
            return;
        }
        // An exact match anywhere in the list is accepted before case is ignored. The second loop
        // refuses a code that differs from a key in case alone, such as "td01" against "TD01". A
        // code that matches no key even so gets no message from this method.
        for (const auto& e : *lista) {
            if (e->Key == valore)
                return;
        }
        for (const auto& e : *lista) {
            if (e->Key.compare(valore, Qt::CaseInsensitive) == 0) {
                errore(elemento, valore, kNonValido);
                return;
            }
        }
    }
    // Numbers as the writer rounds them, to two decimals.
    void intervallo(const QString& elemento, const ValoreFE& valore, double minimo, double massimo) {
        // The bounds are included and apply after rounding: with a maximum of 100, 100.004 becomes
        // 100.00 and passes, while 100.01 is refused.
        const double v = centesimi(numeroDi(valore));
        if (v < minimo || v > massimo)
            errore(elemento, valore, kIntervallo);
    }
    void aliquota(const QString& elemento, const ValoreFE& valore) { intervallo(elemento, valore, 0, 100); }
    void importo(const QString& elemento, const ValoreFE& valore) {
        // Leaves at most eleven digits before the decimal point, with either sign: 99999999999.99
        // passes, 100000000000 does not.
        if (std::fabs(centesimi(numeroDi(valore))) >= 1e11)
            errore(elemento, valore, kIntervallo);
    }
    void data(const QString& elemento, const QString& valore) {
        const QString campo = m_c.prefisso() + elemento;
        // CheckValue() gives the verdict here instead of errore(), so the same guard against a
        // second message is repeated.
        if (m_c.rifiutato(campo, valore) || m_detti.contains(campo))
            return;
        if (!m_c.CheckValue(campo, valore, false, 10, 10, QStringLiteral("D")))
            m_c.segnala();
    }
    // Natura against the rate, and the generic natures.
    void natura(double aliquotaIva, const QString& valore) {
        const QString l = QStringLiteral("Natura");
        // The rate is rounded first, as in the file: 0.004 counts as 0 and needs a nature. A
        // negative rate meets neither this rule nor the next.
        if (centesimi(aliquotaIva) == 0 && valore.trimmed().isEmpty())
            errore(l, valore, kNaturaMancante);
        if (centesimi(aliquotaIva) > 0 && !valore.trimmed().isEmpty())
            errore(l, valore, kNaturaInutile);
        const QString n = valore.trimmed().toUpper();
        // The whole code is compared, so "N2.1" is not taken for the generic "N2". With a rate
        // above 0 the message given before stands and this one is dropped.
        if (n == QLatin1String("N2") || n == QLatin1String("N3") || n == QLatin1String("N6"))
            errore(l, valore, kNaturaGenerica);
    }

private:
    // The message names the character and where it stands, so that the shop
    // can find it in the card it came from.
    void caratteri(const QString& elemento, const QString& valore, char16_t limite) {
        // Two conversions may be at work here: the search looks at the written form, while the
        // character and position reported are those typed.
        const std::optional<CarattereRifiutato> c = primoRifiutato(valore, limite);
        if (!c)
            return;
        const char32_t carattere[] = {c->codice};
        // At least four hexadecimal digits, filled with zeros: code 0x20AC reads U+20AC and 0x153
        // reads U+0153. Longer codes are not cut.
        const QString codice = QStringLiteral("%1").arg(static_cast<uint>(c->codice), 4, 16, QLatin1Char('0'));
        errore(elemento, valore,
               kCaratteri + QStringLiteral(": \"%1\" (U+%2) in posizione %3")
                                .arg(QString::fromUcs4(carattere, 1), codice.toUpper())
                                .arg(c->posizione));
    }

    ControlloFE& m_c;
    // Holds full names, prefix included, and is emptied by prefisso() and elemento().
    QSet<QString> m_detti; // the fields of this element with their message
};

QString L(const char* s) { return QString::fromLatin1(s); }

// Shared by seller, buyer and carrier: the names join whatever prefix the caller has just set, so
// prefisso() has to come first.
void nomi(Interscambio& x, const AnagraficaType& a) {
    x.latino1(L("Denominazione"), a.Denominazione);
    x.latino1(L("Cognome"), a.Cognome);
    x.latino1(L("Nome"), a.Nome);
    x.titolo(L("Titolo"), a.Titolo);
}

// Empty fields pass here. An address that must have a Cap gets that check from its caller, before
// this one. Provincia and Nazione are matched in capitals, so "rm" is accepted.
void indirizzo(Interscambio& x, const IndirizzoType& s) {
    x.latino1(L("Indirizzo"), s.Indirizzo);
    x.latino1(L("Comune"), s.Comune);
    x.schema(L("Cap"), s.CAP, reCap());
    x.schema(L("Provincia"), s.Provincia, reDueLettere(), true);
    x.schema(L("Nazione"), s.Nazione, reDueLettere(), true);
    x.latino(L("NumeroCivico"), s.NumeroCivico);
}

// Goes through transmission data, seller and buyer in turn. Every block sets its prefix before its
// first check, and a check moved across a prefisso() call would report under the wrong block.
void intestazione(Interscambio& x, FatturaElettronicaHeader& h) {
    DatiTrasmissioneType& dt = rif(h.DatiTrasmissione);
    x.prefisso("FatturaElettronicaHeader.DatiTrasmissione.");
    x.latino(L("ProgressivoInvio"), dt.ProgressivoInvio);
    x.schema(L("CodiceDestinatario"), dt.CodiceDestinatario, reCodiceDestinatario(), true);
    // An empty address passes, and one over 256 characters is not matched against the pattern
    // here.
    if (!dt.PECDestinatario.isEmpty() && dt.PECDestinatario.size() <= 256)
        x.schema(L("PecDestinatario"), dt.PECDestinatario, rePec());
    x.prefisso("FatturaElettronicaHeader.DatiTrasmissione.ContattiTrasmittente");
    x.latino(L("Telefono"), rif(dt.ContattiTrasmittente).Telefono);
    x.schema(L("Email"), rif(dt.ContattiTrasmittente).Email, reEmail());

    CedentePrestatoreType& cp = rif(h.CedentePrestatore);
    DatiAnagraficiType& da = rif(cp.DatiAnagrafici);
    x.prefisso("FatturaElettronicaHeader.CedentePrestatore.Datianagrafici.");
    x.schema(L("CodiceFiscale"), da.CodiceFiscale, reCodiceFiscale(), true);
    x.latino1(L("AlboProfessionale"), da.AlboProfessionale);
    x.schema(L("ProvinciaAlbo"), da.ProvinciaAlbo, reDueLettere(), true);
    x.latino(L("NumeroIscrizioneAlbo"), da.NumeroIscrizioneAlbo);
    x.data(L("DataIscrizioneAlbo"), da.DataIscrizioneAlbo);
    x.richiesto(L("RegimeFiscale"), da.RegimeFiscale);
    if (!da.RegimeFiscale.trimmed().isEmpty()) {
        // Unlike codice(), this also refuses a code that is nowhere in the list. The comparison is
        // exact, so a code in small letters or with blanks around it is refused too. A blank value
        // has already had its message from richiesto().
        bool trovato = false;
        for (const auto& e : *colRegimeFiscale)
            trovato = trovato || e->Key == da.RegimeFiscale;
        if (!trovato)
            x.errore(L("RegimeFiscale"), da.RegimeFiscale, kNonValido);
    }
    x.prefisso("FatturaElettronicaHeader.CedentePrestatore.Datianagrafici.Anagrafica.");
    nomi(x, rif(da.Anagrafica));
    x.prefisso("FatturaElettronicaHeader.CedentePrestatore.Sede.");
    indirizzo(x, rif(cp.Sede));
    IscrizioneREAType& rea = rif(cp.IscrizioneRea);
    x.prefisso("FatturaElettronicaHeader.CedentePrestatore.IscrizioneREA.");
    x.schema(L("Ufficio"), rea.Ufficio, reDueLettere(), true);
    x.latino(L("NumeroREA"), rea.NumeroREA);
    x.importo(L("CapitaleSociale"), rea.CapitaleSociale);
    x.codice(L("SocioUnico"), rea.SocioUnico, colSocioUnico);
    x.codice(L("StatoLiquidazione"), rea.StatoLiquidazione, colStatoLiquidazione);
    x.prefisso("FatturaElettronicaHeader.CedentePrestatore.Contatti.");
    x.latino(L("Telefono"), rif(cp.Contatti).Telefono);
    x.schema(L("Email"), rif(cp.Contatti).Email, reEmail());
    x.prefisso("FatturaElettronicaHeader.CedentePrestatore.");
    x.latino(L("RiferimentoAmministrazione"), cp.RiferimentoAmministrazione);

    CessionarioCommittenteType& cc = rif(h.CessionarioCommittente);
    DatiAnagraficiType& db = rif(cc.DatiAnagrafici);
    IdFiscaleType& idb = rif(db.IdFiscaleIVA);
    x.prefisso("FatturaElettronicaHeader.CessionarioCommittente.Datianagrafici.IdFiscaleIva");
    // The country is required only when there is a tax number for it to go with; a country given
    // without one is still checked for its form.
    if (!idb.IdCodice.trimmed().isEmpty())
        x.richiesto(L("IdPaese"), idb.IdPaese);
    x.schema(L("IdPaese"), idb.IdPaese, reDueLettere(), true);
    x.prefisso("FatturaElettronicaHeader.CessionarioCommittente.Datianagrafici.");
    x.schema(L("CodiceFiscale"), db.CodiceFiscale, reCodiceFiscale(), true);
    // Either identifier is enough. When both are blank the fault is told on CodiceFiscale alone.
    if (idb.IdCodice.trimmed().isEmpty() && db.CodiceFiscale.trimmed().isEmpty())
        x.errore(L("CodiceFiscale"), db.CodiceFiscale, kIdentificativo);
    x.latino1(L("AlboProfessionale"), db.AlboProfessionale);
    x.schema(L("ProvinciaAlbo"), db.ProvinciaAlbo, reDueLettere(), true);
    x.latino(L("NumeroIscrizioneAlbo"), db.NumeroIscrizioneAlbo);
    x.data(L("DataIscrizioneAlbo"), db.DataIscrizioneAlbo);
    x.prefisso("FatturaElettronicaHeader.CessionarioCommittente.Datianagrafici.Anagrafica.");
    nomi(x, rif(db.Anagrafica));
    x.prefisso("FatturaElettronicaHeader.CessionarioCommittente.Sede.");
    // Required for the buyer, and asked before indirizzo(): a Cap of blanks is told as empty, and
    // the message on its format is then dropped.
    x.richiesto(L("Cap"), rif(cc.Sede).CAP);
    indirizzo(x, rif(cc.Sede));
}

void documento(Interscambio& x, DatiGeneraliDocumentoType& dg) {
    x.prefisso("FatturaElettronicaBody.DatiGenerali.DatiGeneraliDocumento.");
    // Trimmed and in capitals, so " td07" is caught as well. Since this check comes before
    // codice(), its more precise message is the one kept.
    const QString tipo = dg.TipoDocumento.trimmed().toUpper();
    if (tipo == QLatin1String("TD07") || tipo == QLatin1String("TD08"))
        x.errore(L("TipoDocumento"), dg.TipoDocumento, kTipoDocumento);
    x.codice(L("TipoDocumento"), dg.TipoDocumento, colTipoDocumento);
    // Dates written year first sort as text in calendar order, so "1969-12-31" is below the limit.
    // The length and the dash in fifth place keep out other layouts: "31-12-1969" has a digit
    // there and is not compared.
    if (dg.Data.size() == 10 && dg.Data < QLatin1String("1970-01-01") && dg.Data[4] == QLatin1Char('-'))
        x.errore(L("Data"), dg.Data, kDataFattura);
    x.latino(L("Numero"), dg.Numero);
    x.latino1(L("Causale"), dg.Causale);
    // Told under the same name as the first one, so if both have a wrong character the message is
    // about the first.
    x.latino1(L("Causale"), dg.Causale2);
    x.importo(L("ImportoTotaleDocumento"), dg.ImportoTotaleDocumento);
    x.importo(L("Arrotondamento"), dg.Arrotondamento);
    DatiRitenutaType& rit = rif(dg.DatiRitenuta);
    // With an amount of zero the block is skipped, and codes left in it give no fault.
    if (!rit.ImportoRitenuta.isZero()) {
        x.prefisso("FatturaElettronicaBody.DatiGenerali.DatiGeneraliDocumento.DatiRitenuta.");
        x.codice(L("TipoRitenuta"), rit.TipoRitenuta, colTipoRitenuta);
        x.importo(L("ImportoRitenuta"), rit.ImportoRitenuta);
        x.aliquota(L("AliquotaRitenuta"), rit.AliquotaRitenuta);
        x.codice(L("CausalePagamento"), rit.CausalePagamento, colCausalePagamento);
    }
    DatiBolloType& bollo = rif(dg.DatiBollo);
    if (!bollo.ImportoBollo.isZero()) {
        x.prefisso("FatturaElettronicaBody.DatiGenerali.DatiGeneraliDocumento.DatiBollo.");
        x.importo(L("ImportoBollo"), bollo.ImportoBollo);
    }
    x.prefisso("DatiGeneraliDocumento.DatiCassaPrevidenziale");
    // The prefix is set once for the list; elemento() then lets each entry have its own messages.
    for (const auto& e : *dg.DatiCassaPrevidenziale) {
        x.elemento();
        DatiCassaPrevidenzialeType& c = rif(e);
        x.codice(L("TipoCassa"), c.TipoCassa, colTipoCassa);
        x.aliquota(L("AlCassa"), c.AlCassa);
        x.importo(L("ImportoContributoCassa"), c.ImportoContributoCassa);
        x.importo(L("ImponibileCassa"), c.ImponibileCassa);
        x.aliquota(L("AliquotaIva"), c.AliquotaIva);
        // Spelling before rules: a nature refused by codice() gets no second message from
        // natura(), which works on the same field.
        x.codice(L("Natura"), c.Natura, colNatura);
        x.natura(c.AliquotaIva, c.Natura);
        x.latino(L("RiferimentoAmministrazione"), c.RiferimentoAmministrazione);
    }
    x.prefisso("DatiGeneraliDocumento.ScontoMaggiorazione");
    for (const auto& e : *dg.ScontoMaggiorazione) {
        x.elemento();
        ScontoMaggiorazioneType& s = rif(e);
        x.codice(L("Tipo"), s.Tipo, colTipoScontoMaggiorazione);
        x.aliquota(L("Percentuale"), s.Percentuale);
        x.importo(L("Importo"), s.Importo);
    }
}

void riferimenti(Interscambio& x, DatiGeneraliType& g) {
    // The five lists have the same element type, so one loop serves them all. The table refers to
    // the lists without copying them and gives each its path, which does not begin the same way
    // for all five.
    struct Blocco {
        const Collezione<DatiOrdineAcquistoType>& lista;
        const char* percorso;
    };
    const Blocco blocchi[] = {
        {*g.DatiOrdineAcquisto, "DatiGenerali.DatiOrdineAcquisto."},
        {*g.DatiContratto, "DatiGenerali.DatiContratto."},
        {*g.DatiConvenzione, "DatiGenerali.DatiConvenzione."},
        {*g.DatiRicezione, "DatiGenerali.DatiRicezione."},
        {*g.DatiFattureCollegate, "FatturaElettronicaBody.DatiGenerali.DatiFattureCollegate."},
    };
    for (const Blocco& b : blocchi) {
        x.prefisso(b.percorso);
        for (const auto& e : b.lista) {
            DatiOrdineAcquistoType& o = rif(e);
            for (const auto& l : *o.RiferimentoNumeroLinea) {
                // Each line number is an element of its own, so two wrong numbers in one order
                // give two messages.
                x.elemento();
                x.intervallo(L("RiferimentoNumeroLinea"), rif(l).NumeroLinea, 1, 9999);
            }
            // Needed even after the loop above: an order without line numbers would otherwise
            // start with the told fields of the previous order, and the same fault would be lost.
            x.elemento();
            x.latino(L("IdDocumento"), o.IdDocumento);
            x.latino(L("NumItem"), o.NumItem);
            x.latino1(L("CodiceCommessaConvenzione"), o.CodiceCommessaConvenzione);
            x.latino(L("CodiceCUP"), o.CodiceCUP);
            x.latino(L("CodiceCIG"), o.CodiceCIG);
        }
    }
    x.prefisso("FatturaElettronicaBody.DatiGenerali.DatiSAL.");
    for (const auto& e : *g.DatiSAL) {
        x.elemento();
        // Phases run from 1 to 999, while line numbers go up to 9999.
        x.intervallo(L("RiferimentoFase"), rif(e).RiferimentoFase, 1, 999);
    }
    x.prefisso("FatturaElettronicaBody.DatiGenerali.DatiDDT");
    for (const auto& e : *g.DatiDDT) {
        DatiDDTType& d = rif(e);
        x.elemento();
        x.latino(L("NumeroDDT"), d.NumeroDDT);
        // Comes last for the document: from here on its told fields are cleared for every line
        // number.
        for (const auto& l : *d.RiferimentoNumeroLinea) {
            x.elemento();
            x.intervallo(L("RiferimentoNumeroLinea"), rif(l).NumeroLinea, 1, 9999);
        }
    }
}

void trasporto(Interscambio& x, DatiTrasportoType& t) {
    // Without a reason for the transport the whole block is passed over, carrier and delivery
    // address included.
    if (t.CausaleTrasporto.isEmpty())
        return;
    // The carrier is optional, and so is the delivery address below: a null pointer just skips its
    // checks.
    if (t.DatiAnagraficiVettore) {
        AnagraficaVettoreType& v = *t.DatiAnagraficiVettore;
        x.prefisso("FatturaElettronicaBody.DatiGenerali.DatiTrasporto.DatiAnagraficiVettore.IdFiscaleIva");
        x.schema(L("IdPaese"), rif(v.IdFiscaleIVA).IdPaese, reDueLettere(), true);
        x.prefisso("FatturaElettronicaBody.DatiGenerali.DatiTrasporto.DatiAnagraficiVettore");
        x.schema(L("CodiceFiscale"), v.CodiceFiscale, reCodiceFiscale(), true);
        x.prefisso("FatturaElettronicaBody.DatiGenerali.DatiTrasporto.DatiAnagraficiVettore.Anagrafica.");
        nomi(x, rif(v.Anagrafica));
        x.prefisso("FatturaElettronicaBody.DatiGenerali.DatiTrasporto.DatiAnagraficiVettore.");
        x.latino(L("NumeroLicenzaGuida"), v.NumeroLicenzaGuida);
    }
    x.prefisso("FatturaElettronicaBody.DatiGenerali.DatiTrasporto");
    x.latino1(L("MezzoTrasporto"), t.MezzoTrasporto);
    x.latino1(L("CausaleTrasporto"), t.CausaleTrasporto);
    x.latino1(L("Descrizione"), t.Descrizione);
    x.latino(L("UnitaMisuraPeso"), t.UnitaMisuraPeso);
    // The minimum is so low that in practice only the upper limit counts: 9999.99 passes, 10000 is
    // refused, and a negative weight gets no message here.
    x.intervallo(L("PesoLordo"), t.PesoLordo, -1e300, 9999.99);
    x.intervallo(L("PesoNetto"), t.PesoNetto, -1e300, 9999.99);
    x.codice(L("TipoResa"), t.TipoResa, colTipoResa);
    if (t.IndirizzoResa) {
        x.prefisso("FatturaElettronicaBody.DatiGenerali.DatiTrasporto.IndirizzoResa");
        indirizzo(x, *t.IndirizzoResa);
    }
}

// A rate as written, in hundredths, with the nature that goes with a rate
// of 0: the exchange pairs lines and summaries by the two.
struct GruppoAliquota {
    // A whole number, so that equal rates compare equal without the small errors of binary
    // fractions: 22% is 2200.
    int64_t aliquota = 0; // hundredths
    // Empty for a rate other than 0; trimmed and in capitals otherwise.
    QString natura;
    double righe = 0;     // the lines' totals, each to the cent
    double riepilogo = 0; // the summaries' taxable amounts with their charges and rounding
    bool conRighe = false;
    bool conRiepilogo = false;
};
// Finds the group of a rate and nature or adds it at the end, with totals of 0. The reference is
// good until the next call, because adding a group can move the others in memory; callers finish
// with it before asking for another.
GruppoAliquota& gruppo(std::vector<GruppoAliquota>& gruppi, double aliquota, const QString& natura) {
    const int64_t a = std::llround(centesimi(aliquota) * 100.0);
    // A nature beside a rate other than 0 is ignored, so such a line still joins the group of its
    // rate. At 0 the natures are kept apart: "N1" and "N4" make two groups.
    const QString n = a == 0 ? natura.trimmed().toUpper() : QString();
    for (GruppoAliquota& g : gruppi)
        if (g.aliquota == a && g.natura == n)
            return g;
    gruppi.push_back({a, n});
    return gruppi.back();
}

// Gives "22.00" for a rate with no nature and "0.00 N4" for one with it.
QString testoAliquota(const GruppoAliquota& g) {
    const QString aliquota = QString::number(static_cast<double>(g.aliquota) / 100.0, 'f', 2);
    return g.natura.isEmpty() ? aliquota : aliquota + QLatin1Char(' ') + g.natura;
}

// Lines against summaries as the exchange adds them up: each rate and
// nature of the lines has its summary, and a summary's taxable amount is
// the sum of its lines' totals, and of the pension-fund contributions of
// that rate, within one euro.
void accordoLineeRiepilogo(Interscambio& x, DatiBeniServiziType& bs, const DatiGeneraliDocumentoType* dg) {
    // A missing, unreadable or refused line or summary has been told: its
    // amounts are not added up on top of that.
    if (x.errateSotto({"FatturaElettronicaBody.DatiBeniServizi.", "FatturaElettronicaBody.DettaglioLinee.",
                       "FatturaElettronicaBody.DatiRiepilogo."}))
        return;
    // Lines, contributions and summaries are added to the same groups, which stay in the order of
    // their first appearance; the messages below follow that order.
    std::vector<GruppoAliquota> gruppi;
    for (const auto& e : *bs.DettaglioLinee) {
        const DettaglioLineeType& l = rif(e);
        GruppoAliquota& g = gruppo(gruppi, l.AliquotaIva, l.Natura);
        // Rounded one by one before adding, so that the sum is that of the amounts as written:
        // three lines of 0.004 add up to 0.00 and not 0.01.
        g.righe += centesimi(l.PrezzoTotale.toDouble());
        g.conRighe = true;
    }
    // Without general data the contributions are left out and the lines are compared alone.
    if (dg && dg->DatiCassaPrevidenziale) {
        for (const auto& e : *dg->DatiCassaPrevidenziale) {
            const DatiCassaPrevidenzialeType& c = rif(e);
            GruppoAliquota& g = gruppo(gruppi, c.AliquotaIva, c.Natura);
            g.righe += centesimi(c.ImportoContributoCassa.toDouble());
            g.conRighe = true;
        }
    }
    for (const auto& e : *bs.DatiRiepilogo) {
        const DatiRiepilogoType& r = rif(e);
        GruppoAliquota& g = gruppo(gruppi, r.AliquotaIva, r.Natura);
        // The taxable amount of a summary includes its charges and rounding, which no line
        // carries, so they are taken off first. With lines of 100.00 and charges of 5.00, a
        // taxable amount of 105.00 comes back to 100.00 and agrees.
        g.riepilogo += centesimi(r.ImponibileImporto.toDouble()) - centesimi(r.SpeseAccessorie.toDouble()) -
                       centesimi(r.Arrotondamento.toDouble());
        g.conRiepilogo = true;
    }
    x.prefisso("FatturaElettronicaBody.DatiRiepilogo.");
    for (const GruppoAliquota& g : gruppi) {
        // The groups share the same field names; without this only the first rate at fault would
        // be told.
        x.elemento();
        // A group with no summary gets just this message, since a difference in amounts would add
        // nothing to it.
        if (!g.conRiepilogo) {
            x.errore(L("AliquotaIva"), static_cast<double>(g.aliquota) / 100.0,
                     QStringLiteral("manca il riepilogo dell'aliquota %1 delle righe di dettaglio").arg(testoAliquota(g)));
        } else if (std::fabs(g.righe - g.riepilogo) > 1.0 + 1e-9) {
            // A difference of exactly 1.00 is accepted, and the tiny margin keeps binary errors
            // from refusing it: against lines of 100.00 a summary of 99.00 passes and one of 98.99
            // does not. The amount shown is the one left after charges and rounding, so it can
            // differ from the ImponibileImporto of the summary. A summary whose rate no line has
            // is compared with 0.
            x.errore(L("ImponibileImporto"), g.riepilogo,
                     QStringLiteral("l'imponibile dell'aliquota %1 (%2) non corrisponde alla somma delle righe di "
                                    "dettaglio (%3)")
                         .arg(testoAliquota(g), QString::number(g.riepilogo, 'f', 2), QString::number(g.righe, 'f', 2)));
        }
    }
}

void beniServizi(Interscambio& x, DatiBeniServiziType& bs, const DatiGeneraliDocumentoType* dg) {
    for (const auto& e : *bs.DettaglioLinee) {
        DettaglioLineeType& l = rif(e);
        // Set again for each line, because the previous one ended under another prefix. This also
        // clears the told fields, so no elemento() is needed here.
        x.prefisso("FatturaElettronicaBody.DatiBeniServizi.DettaglioLinee.");
        x.intervallo(L("NumeroLinea"), l.NumeroLinea, 1, 9999);
        x.codice(L("TipoCessionePrestazione"), l.TipoCessionePrestazione, colTipoCessionePrestazione);
        for (const auto& a : *l.CodiceArticolo) {
            // Also forgets the told fields of the line itself, which does no harm because they are
            // not checked again after this loop.
            x.elemento();
            x.latino(L("CodiceArticolo.CodiceTipo"), rif(a).CodiceTipo);
            x.latino1(L("CodiceArticolo.CodiceValore"), rif(a).CodiceValore);
        }
        // The fields from here on are reported without "DatiBeniServizi" in their path;
        // accordoLineeRiepilogo() looks for both forms.
        x.prefisso("FatturaElettronicaBody.DettaglioLinee.");
        x.latino1(L("Descrizione"), l.Descrizione);
        x.importo(L("Quantita"), l.Quantita);
        x.latino(L("UnitaMisura"), l.UnitaMisura);
        x.importo(L("PrezzoUnitario"), l.PrezzoUnitario);
        x.prefisso("FatturaElettronicaBody.DettaglioLinee.ScontoMaggiorazioneDettaglio.");
        for (const auto& s : *l.ScontoMaggiorazioneDettaglio) {
            x.elemento();
            x.codice(L("Tipo"), rif(s).Tipo, colTipoScontoMaggiorazione);
            x.aliquota(L("Percentuale"), rif(s).Percentuale);
            x.importo(L("Importo"), rif(s).Importo);
        }
        // Brings back the prefix of the line after the discounts; without it the total and the
        // rate would be told as fields of a discount.
        x.prefisso("FatturaElettronicaBody.DettaglioLinee.");
        x.importo(L("PrezzoTotale"), l.PrezzoTotale);
        x.aliquota(L("AliquotaIva"), l.AliquotaIva);
        x.codice(L("Natura"), l.Natura, colNatura);
        x.natura(l.AliquotaIva, l.Natura);
        x.latino(L("RiferimentoAmministrazione"), l.RiferimentoAmministrazione);
        AltriDatiGestionaliType& a = rif(l.AltriDatiGestionali);
        // TipoDato decides for the block: when it is empty, the text and number beside it are not
        // checked.
        if (!a.TipoDato.isEmpty()) {
            x.prefisso("FatturaElettronicaBody.DettaglioLinee.AltriDatiGestionali");
            x.latino(L("TipoDato"), a.TipoDato);
            x.latino1(L("RiferimentoTesto"), a.RiferimentoTesto);
            x.importo(L("RiferimentoNumero"), a.RiferimentoNumero);
        }
    }
    x.prefisso("FatturaElettronicaBody.DatiRiepilogo.");
    for (const auto& e : *bs.DatiRiepilogo) {
        x.elemento();
        DatiRiepilogoType& r = rif(e);
        x.aliquota(L("AliquotaIva"), r.AliquotaIva);
        x.codice(L("Natura"), r.Natura, colNatura);
        x.natura(r.AliquotaIva, r.Natura);
        x.importo(L("SpeseAccessorie"), r.SpeseAccessorie);
        x.importo(L("Arrotondamento"), r.Arrotondamento);
        x.importo(L("ImponibileImporto"), r.ImponibileImporto);
        x.importo(L("Imposta"), r.Imposta);
        x.codice(L("EsigibilitaIva"), r.EsigibilitaIva, colEsigibilitaIVA);
        x.latino1(L("RiferimentoNormativo"), r.RiferimentoNormativo);
    }
    // Has to come last, because it gives up if a line or summary already has a fault, including
    // those told just above. Even a wrong character in a description is enough to put the
    // comparison of amounts off.
    accordoLineeRiepilogo(x, bs, dg);
}

void pagamenti(Interscambio& x, FatturaElettronicaBody& b) {
    for (const auto& e : *b.DatiPagamento) {
        DatiPagamentoType& p = rif(e);
        // Set for each payment, since the details below leave their own prefix in place.
        x.prefisso("FatturaElettronicaBody.DatiPagamento.");
        x.codice(L("CondizioniPagamento"), p.CondizioniPagamento, colCondizioniPagamento);
        x.prefisso("FatturaElettronicaBody.DatiPagamento.DettaglioPagamento.");
        for (const auto& d : *p.DettaglioPagamento) {
            x.elemento();
            DettaglioPagamentoType& dp = rif(d);
            x.codice(L("ModalitaPagamento"), dp.ModalitaPagamento, colModalitaPagamento);
            x.importo(L("ImportoPagamento"), dp.ImportoPagamento);
            // Matched as typed, without turning it into capitals, because the pattern takes both
            // cases.
            x.schema(L("IBAN"), dp.IBAN, reIban());
            x.schema(L("ABI"), dp.ABI, reCap());
            x.schema(L("CAB"), dp.CAB, reCap());
            x.latino(L("CodicePagamento"), dp.CodicePagamento);
        }
    }
}

} // namespace

// Checks goods, summaries and payments alone, with no header and no general data checks. General
// data may be missing: the contributions are then left out of the comparison with the summaries.
// As in the full check, the field checks must have run on the same ControlloFE before, or
// rifiutato() has no refusals to recognise and a value could be told twice.
void controllaCorpoInterscambio(ControlloFE& c, FatturaElettronicaBody& b) {
    Interscambio x(c);
    const DatiGeneraliType* g = b.DatiGenerali.get();
    beniServizi(x, rif(b.DatiBeniServizi), g ? g->DatiGeneraliDocumento.get() : nullptr);
    pagamenti(x, b);
}

// Runs the whole set in the order of the invoice, header first, with one Interscambio for all the
// blocks. Faults in the header or general data do not stop the comparison of lines and summaries,
// which looks only at faults under their own paths.
void controllaSistemaInterscambio(ControlloFE& c, FatturaElettronicaHeader& h, FatturaElettronicaBody& b) {
    Interscambio x(c);
    intestazione(x, h);
    DatiGeneraliType& g = rif(b.DatiGenerali);
    documento(x, rif(g.DatiGeneraliDocumento));
    riferimenti(x, g);
    trasporto(x, rif(g.DatiTrasporto));
    beniServizi(x, rif(b.DatiBeniServizi), g.DatiGeneraliDocumento.get());
    pagamenti(x, b);
}

} // namespace bn::fe
