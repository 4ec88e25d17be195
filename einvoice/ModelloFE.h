/*
 * Holds an invoice in memory as two trees, rooted in FatturaElettronicaHeader and
 * FatturaElettronicaBody. Plain structs hang below the roots, and the lists among them are classes
 * derived from Collezione, whose Add makes and stores one element. Values are kept as given except
 * party names, which NomeTagliato trims and cuts. Since children are held by shared pointer,
 * copying a struct copies the pointers, and the children that exist are then edited through both
 * copies.
 */
#pragma once

#include "einvoice/Collezione.h"
#include "base/Currency.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace bn::fe {

// The FatturaPA 1.2 invoice held in memory: one class per schema type, named
// after it, one member per child element. Texts start empty and numbers at 0.
// Children are shared by counted reference; the ones made with their parent
// are made by the constructors, the collections below marked SuLettura are
// also made the first time they are read while null.

// A collection that is made empty when read while it holds none.
template <typename C> class SuLettura {
public:
    SuLettura() = default;
    SuLettura(std::shared_ptr<C> p) : m_p(std::move(p)) {} // NOLINT: held as given
    // Replaces the list as a whole. Copies of the old pointer keep the old list alive, while a
    // reference obtained from get() is bound to this member and sees the new one. Assigning null
    // makes the next read start with a new empty list.
    SuLettura& operator=(std::shared_ptr<C> p) {
        m_p = std::move(p);
        return *this;
    }
    // Never returns null. The method is const but may write m_p, so a first read counts as a
    // write: two threads must not make it on one object at the same time without a lock. C must be
    // fully defined where this is called, not just named.
    const std::shared_ptr<C>& get() const {
        if (!m_p)
            m_p = std::make_shared<C>();
        return m_p;
    }
    operator const std::shared_ptr<C>&() const { return get(); } // NOLINT: reads as the collection
    // Even a test for emptiness through here makes the list, so a reader cannot tell a list that
    // was never set from an empty one.
    C* operator->() const { return get().get(); }
    C& operator*() const { return *get(); }

private:
    mutable std::shared_ptr<C> m_p;
};

// A name that keeps no blanks around it and at most N characters.
template <int N> class NomeTagliato {
public:
    // Only the blank U+0020 is trimmed, not tabs or no-break spaces, and trimming comes before the
    // cut so that leading blanks do not use up the N characters. With N = 60, two blanks, Rossi
    // and one blank give inizio 2 and fine 7 out of 8, so mid(2, 5) keeps Rossi.
    NomeTagliato& operator=(const QString& valore) {
        qsizetype inizio = 0, fine = valore.size();
        while (inizio < fine && valore[inizio] == QLatin1Char(' '))
            ++inizio;
        // The test against inizio stops this loop on an all-blank value, where the first loop has
        // already reached the end; the stored text is then empty.
        while (fine > inizio && valore[fine - 1] == QLatin1Char(' '))
            --fine;
        m_testo = valore.mid(inizio, fine - inizio).left(N);
        return *this;
    }
    // Takes the bytes as UTF-8 and goes through the assignment above, so literals are trimmed and
    // cut too.
    NomeTagliato& operator=(const char* valore) { return *this = QString::fromUtf8(valore); }
    operator const QString&() const { return m_testo; } // NOLINT: reads as its text
    const QString& testo() const { return m_testo; }
    bool isEmpty() const { return m_testo.isEmpty(); }

private:
    QString m_testo;
};

// The structs below point to these lists, and the lists in turn need the finished structs as
// element types. shared_ptr and SuLettura can be declared on a class that is only named, which
// breaks the circle.
class RiferimentoNumeroLinea;
class CodiceArticolo;
class ScontoMaggiorazione;
class ScontoMaggiorazioneDettaglio;
class DatiCassaPrevidenziale;
class DatiOrdineAcquisto;
class DatiContratto;
class DatiConvenzione;
class DatiRicezione;
class DatiFattureCollegate;
class DatiSAL;
class DatiDDT;
class DettaglioLinee;
class DatiRiepilogo;
class DatiPagamento;
class DettaglioPagamento;

// ---- header ----

struct IdTrasmittenteType {
    QString IdPaese, IdCodice;
};

struct ContattiType {
    QString Telefono, Email;
};

struct DatiTrasmissioneType {
    DatiTrasmissioneType();
    std::shared_ptr<IdTrasmittenteType> IdTrasmittente;
    QString ProgressivoInvio;
    QString FormatoTrasmissione;
    QString CodiceDestinatario;
    std::shared_ptr<ContattiType> ContattiTrasmittente;
    QString PECDestinatario;
};

// Same fields as IdTrasmittenteType but a separate type, so the sender's identity cannot be
// assigned where a party's tax number is expected.
struct IdFiscaleType {
    QString IdPaese, IdCodice;
};

// Only these three names are cut, at the moment they are assigned; Titolo and CodEORI are kept
// whole. Whether Denominazione or Nome and Cognome are filled is left to the caller.
struct AnagraficaType {
    NomeTagliato<80> Denominazione;
    NomeTagliato<60> Nome;
    NomeTagliato<60> Cognome;
    QString Titolo, CodEORI;
};

struct DatiAnagraficiType {
    DatiAnagraficiType();
    std::shared_ptr<IdFiscaleType> IdFiscaleIVA;
    QString CodiceFiscale;
    std::shared_ptr<AnagraficaType> Anagrafica;
    QString AlboProfessionale, ProvinciaAlbo, NumeroIscrizioneAlbo, DataIscrizioneAlbo;
    QString RegimeFiscale;
};

// Used for the seat of both parties and for IndirizzoResa in DatiTrasportoType.
struct IndirizzoType {
    QString Indirizzo, NumeroCivico, CAP, Comune, Provincia, Nazione;
};

struct IscrizioneREAType {
    QString Ufficio, NumeroREA;
    Currency CapitaleSociale;
    QString SocioUnico, StatoLiquidazione;
};

struct CedentePrestatoreType {
    CedentePrestatoreType();
    std::shared_ptr<DatiAnagraficiType> DatiAnagrafici;
    std::shared_ptr<IndirizzoType> Sede;
    std::shared_ptr<IscrizioneREAType> IscrizioneRea;
    std::shared_ptr<ContattiType> Contatti;
    QString RiferimentoAmministrazione;
};

struct CessionarioCommittenteType {
    CessionarioCommittenteType();
    std::shared_ptr<DatiAnagraficiType> DatiAnagrafici;
    std::shared_ptr<IndirizzoType> Sede;
};

struct FatturaElettronicaHeader {
    FatturaElettronicaHeader();
    std::shared_ptr<DatiTrasmissioneType> DatiTrasmissione;
    std::shared_ptr<CedentePrestatoreType> CedentePrestatore;
    std::shared_ptr<CessionarioCommittenteType> CessionarioCommittente;
    QString SoggettoEmittente;
};

// ---- body ----

struct DatiRitenutaType {
    QString TipoRitenuta;
    Currency ImportoRitenuta;
    // The explicit 0 matters for the built-in number types here and below: unlike QString, a float
    // declared without one has no defined value in a local struct.
    float AliquotaRitenuta = 0;
    QString CausalePagamento;
};

struct DatiBolloType {
    QString BolloVirtuale;
    Currency ImportoBollo;
};

struct DatiCassaPrevidenzialeType {
    QString TipoCassa;
    float AlCassa = 0;
    Currency ImportoContributoCassa, ImponibileCassa;
    float AliquotaIva = 0;
    QString Ritenuta, Natura, RiferimentoAmministrazione;
};

struct ScontoMaggiorazioneType {
    QString Tipo;
    float Percentuale = 0;
    Currency Importo;
};

struct RiferimentoNumeroLineaType {
    int32_t NumeroLinea = 0;
};

// Element of five lists: orders, contracts, agreements, receipts and linked invoices. The list's
// class alone says which kind a reference is; the element does not carry it.
struct DatiOrdineAcquistoType {
    SuLettura<fe::RiferimentoNumeroLinea> RiferimentoNumeroLinea;
    QString IdDocumento, Data, NumItem, CodiceCommessaConvenzione, CodiceCUP, CodiceCIG;
};

struct DatiSALType {
    int32_t RiferimentoFase = 0;
};

struct DatiDDTType {
    QString NumeroDDT, DataDDT;
    SuLettura<fe::RiferimentoNumeroLinea> RiferimentoNumeroLinea;
};

// No constructor makes these objects: both pointers are null until someone sets them, unlike the
// same pair in DatiAnagraficiType.
struct AnagraficaVettoreType {
    std::shared_ptr<IdFiscaleType> IdFiscaleIVA;
    QString CodiceFiscale;
    std::shared_ptr<AnagraficaType> Anagrafica;
    QString NumeroLicenzaGuida;
};

// The DatiGeneraliType constructor makes this struct for each invoice body, so its presence says
// nothing about transport. DatiAnagraficiVettore and IndirizzoResa start null and must be made
// before they are written through.
struct DatiTrasportoType {
    std::shared_ptr<AnagraficaVettoreType> DatiAnagraficiVettore;
    QString MezzoTrasporto, CausaleTrasporto;
    int32_t NumeroColli = 0;
    QString Descrizione, UnitaMisuraPeso;
    float PesoLordo = 0, PesoNetto = 0;
    QString DataOraRitiro, DataInizioTrasporto, TipoResa;
    std::shared_ptr<IndirizzoType> IndirizzoResa;
    QString DataOraConsegna;
};

struct CodiceArticoloType {
    QString CodiceTipo, CodiceValore;
};

struct AltriDatiGestionaliType {
    QString TipoDato, RiferimentoTesto;
    float RiferimentoNumero = 0;
    QString RiferimentoData;
};

// Quantita and AliquotaIva are float, the unit price is double. Passed to FormatDenaro a float is
// widened first: 0.1 becomes 0.100000001490116 at 15 digits, and two decimals still write 0.10.
struct DettaglioLineeType {
    int32_t NumeroLinea = 0;
    QString TipoCessionePrestazione;
    SuLettura<fe::CodiceArticolo> CodiceArticolo;
    QString Descrizione;
    float Quantita = 0;
    QString UnitaMisura, DataInizioPeriodo, DataFinePeriodo;
    double PrezzoUnitario = 0;
    SuLettura<fe::ScontoMaggiorazioneDettaglio> ScontoMaggiorazioneDettaglio;
    Currency PrezzoTotale;
    float AliquotaIva = 0;
    QString Ritenuta, Natura, RiferimentoAmministrazione;
    std::shared_ptr<AltriDatiGestionaliType> AltriDatiGestionali;
};

struct DatiRiepilogoType {
    float AliquotaIva = 0;
    QString Natura;
    Currency SpeseAccessorie, Arrotondamento, ImponibileImporto, Imposta;
    QString EsigibilitaIva, RiferimentoNormativo;
};

struct DettaglioPagamentoType {
    QString ModalitaPagamento, DataScadenzaPagamento;
    Currency ImportoPagamento;
    QString IBAN, ABI, CAB, CodicePagamento;
};

struct DatiPagamentoType {
    QString CondizioniPagamento;
    SuLettura<fe::DettaglioPagamento> DettaglioPagamento;
};

// DatiRitenuta, DatiBollo and DatiCassaPrevidenziale are made with the document, so a non-null
// pointer does not mean the invoice has one; readers have to look at the contents.
struct DatiGeneraliDocumentoType {
    DatiGeneraliDocumentoType();
    QString TipoDocumento, Divisa, Data, Numero;
    std::shared_ptr<DatiRitenutaType> DatiRitenuta;
    std::shared_ptr<DatiBolloType> DatiBollo;
    // Not wrapped in SuLettura, unlike ScontoMaggiorazione: once set to null it stays null on
    // read.
    std::shared_ptr<fe::DatiCassaPrevidenziale> DatiCassaPrevidenziale;
    SuLettura<fe::ScontoMaggiorazione> ScontoMaggiorazione;
    Currency ImportoTotaleDocumento, Arrotondamento;
    QString Causale, Causale2, Causale3;
    QString Art73;
};

struct DatiGeneraliType {
    DatiGeneraliType();
    std::shared_ptr<DatiGeneraliDocumentoType> DatiGeneraliDocumento;
    SuLettura<fe::DatiOrdineAcquisto> DatiOrdineAcquisto;
    SuLettura<fe::DatiContratto> DatiContratto;
    SuLettura<fe::DatiConvenzione> DatiConvenzione;
    SuLettura<fe::DatiRicezione> DatiRicezione;
    SuLettura<fe::DatiFattureCollegate> DatiFattureCollegate;
    SuLettura<fe::DatiSAL> DatiSAL;
    SuLettura<fe::DatiDDT> DatiDDT;
    std::shared_ptr<DatiTrasportoType> DatiTrasporto;
};

struct DatiBeniServiziType {
    SuLettura<fe::DettaglioLinee> DettaglioLinee;
    SuLettura<fe::DatiRiepilogo> DatiRiepilogo;
};

struct FatturaElettronicaBody {
    FatturaElettronicaBody();
    std::shared_ptr<DatiGeneraliType> DatiGenerali;
    std::shared_ptr<DatiBeniServiziType> DatiBeniServizi;
    SuLettura<fe::DatiPagamento> DatiPagamento;
};

// ---- support ----

struct DataError {
    int32_t LineNumber = 0;
    QString Field, Description;
};

struct StringEnumElementType {
    QString Key, Description;
};

// ---- collections: Add takes the element's values in the model's order ----

class DatiPagamento : public Collezione<DatiPagamentoType> {
public:
    // Keeps the detail list passed (null: made on read).
    const Elemento& Add(const QString& CondizioniPagamento, std::shared_ptr<fe::DettaglioPagamento> DettaglioPagamento,
                        const QString& sKey = QString());
};

// The order, contract and agreement references share one element class.
class ListaRiferimenti : public Collezione<DatiOrdineAcquistoType> {
public:
    const Elemento& Add(const QString& IdDocumento, const QString& Data, const QString& NumItem,
                        const QString& CodiceCommessaConvenzione, const QString& CodiceCUP, const QString& CodiceCIG,
                        const QString& sKey = QString());
};
// These classes add nothing but a type of their own, so a contract list cannot be put where the
// order list belongs.
class DatiOrdineAcquisto : public ListaRiferimenti {};
class DatiContratto : public ListaRiferimenti {};
class DatiConvenzione : public ListaRiferimenti {};

// Receipts and linked invoices take a leading line number they do not keep.
class ListaRiferimentiConLinea : public Collezione<DatiOrdineAcquistoType> {
public:
    const Elemento& Add(int32_t RiferimentoNumeroLinea, const QString& IdDocumento, const QString& Data,
                        const QString& NumItem, const QString& CodiceCommessaConvenzione, const QString& CodiceCUP,
                        const QString& CodiceCIG, const QString& sKey = QString());
};
class DatiRicezione : public ListaRiferimentiConLinea {};
class DatiFattureCollegate : public ListaRiferimentiConLinea {};

class DatiSAL : public Collezione<DatiSALType> {
public:
    const Elemento& Add(int32_t RiferimentoFase, const QString& sKey = QString());
};

class DatiDDT : public Collezione<DatiDDTType> {
public:
    const Elemento& Add(const QString& NumeroDDT, const QString& DataDDT, const QString& sKey = QString());
};

class DatiCassaPrevidenziale : public Collezione<DatiCassaPrevidenzialeType> {
public:
    const Elemento& Add(const QString& TipoCassa, float AlCassa, Currency ImportoContributoCassa,
                        Currency ImponibileCassa, float AliquotaIva, const QString& Ritenuta, const QString& Natura,
                        const QString& RiferimentoAmministrazione, const QString& sKey = QString());
};

// Shared by the discounts on the whole document and those on one line; the two classes below
// differ only in type.
class ListaSconti : public Collezione<ScontoMaggiorazioneType> {
public:
    const Elemento& Add(const QString& Tipo, float Percentuale, Currency Importo, const QString& sKey = QString());
};
class ScontoMaggiorazione : public ListaSconti {};
class ScontoMaggiorazioneDettaglio : public ListaSconti {};

class RiferimentoNumeroLinea : public Collezione<RiferimentoNumeroLineaType> {
public:
    const Elemento& Add(int32_t NumeroLinea, const QString& sKey = QString());
};

class DettaglioLinee : public Collezione<DettaglioLineeType> {
public:
    // Keeps the lists and the object passed; a null one becomes a new empty one.
    const Elemento& Add(int32_t NumeroLinea, const QString& TipoCessionePrestazione,
                        std::shared_ptr<fe::CodiceArticolo> CodiceArticolo, const QString& Descrizione, float Quantita,
                        const QString& UnitaMisura, const QString& DataInizioPeriodo, const QString& DataFinePeriodo,
                        double PrezzoUnitario,
                        std::shared_ptr<fe::ScontoMaggiorazioneDettaglio> ScontoMaggiorazioneDettaglio,
                        Currency PrezzoTotale, float AliquotaIva, const QString& Ritenuta, const QString& Natura,
                        const QString& RiferimentoAmministrazione,
                        std::shared_ptr<AltriDatiGestionaliType> AltriDatiGestionali, const QString& sKey = QString());
};

class CodiceArticolo : public Collezione<CodiceArticoloType> {
public:
    const Elemento& Add(const QString& CodiceTipo, const QString& CodiceValore, const QString& sKey = QString());
};

class DatiRiepilogo : public Collezione<DatiRiepilogoType> {
public:
    // Add does not look for an earlier row with the same rate and Natura, so the caller groups the
    // amounts beforehand.
    const Elemento& Add(float AliquotaIva, const QString& Natura, Currency SpeseAccessorie, Currency Arrotondamento,
                        Currency ImponibileImporto, Currency Imposta, const QString& EsigibilitaIva,
                        const QString& RiferimentoNormativo);
};

class DettaglioPagamento : public Collezione<DettaglioPagamentoType> {
public:
    // Several calls make several instalments under one DatiPagamentoType, each with its own due
    // date and amount.
    const Elemento& Add(const QString& ModalitaPagamento, const QString& DataScadenzaPagamento,
                        Currency ImportoPagamento, const QString& IBAN, const QString& ABI, const QString& CAB,
                        const QString& CodicePagamento);
};

class DataErrors : public Collezione<DataError> {
public:
    const Elemento& Add(int32_t LineNumber, const QString& Field, const QString& Description);
};

// A code list: each entry stored under its code.
class StringEnumCollection : public Collezione<StringEnumElementType> {
public:
    // Description comes before Key, the reverse of the fields in StringEnumElementType; both are
    // QString, so the compiler accepts them in the wrong order.
    const Elemento& Add(const QString& Description, const QString& Key);
};

} // namespace bn::fe
