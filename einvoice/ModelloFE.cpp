/*
 * Builds the invoice tree. The constructors make the fixed children, so a new header or body can
 * be filled in at once along those paths. The Add methods work alike: make an element, set its
 * values, hand it to the collection's aggiungi and return what that gives back. Nothing is checked
 * or summed on the way, so it is up to the caller that totals, rates and line numbers agree. Lists
 * and objects passed as pointers are shared with the caller, not copied.
 */
#include "einvoice/ModelloFE.h"

namespace bn::fe {

// Both children exist from the start with empty texts, so a caller can set IdTrasmittente->IdPaese
// straight away. The pointers stay public and can still be replaced, even by null.
DatiTrasmissioneType::DatiTrasmissioneType()
    : IdTrasmittente(std::make_shared<IdTrasmittenteType>()), ContattiTrasmittente(std::make_shared<ContattiType>()) {}

DatiAnagraficiType::DatiAnagraficiType()
    : IdFiscaleIVA(std::make_shared<IdFiscaleType>()), Anagrafica(std::make_shared<AnagraficaType>()) {}

CedentePrestatoreType::CedentePrestatoreType()
    : DatiAnagrafici(std::make_shared<DatiAnagraficiType>()), Sede(std::make_shared<IndirizzoType>()),
      IscrizioneRea(std::make_shared<IscrizioneREAType>()), Contatti(std::make_shared<ContattiType>()) {}

CessionarioCommittenteType::CessionarioCommittenteType()
    : DatiAnagrafici(std::make_shared<DatiAnagraficiType>()), Sede(std::make_shared<IndirizzoType>()) {}

// Making the header makes its whole tree, because make_shared runs each child's constructor in
// turn: CedentePrestatore->DatiAnagrafici->Anagrafica can be followed right after this returns.
FatturaElettronicaHeader::FatturaElettronicaHeader()
    : DatiTrasmissione(std::make_shared<DatiTrasmissioneType>()),
      CedentePrestatore(std::make_shared<CedentePrestatoreType>()),
      CessionarioCommittente(std::make_shared<CessionarioCommittenteType>()) {}

// The fe:: prefix is needed where a member carries the name of its class: inside this constructor
// the bare name DatiCassaPrevidenziale means the pointer member, not the type.
DatiGeneraliDocumentoType::DatiGeneraliDocumentoType()
    : DatiRitenuta(std::make_shared<DatiRitenutaType>()), DatiBollo(std::make_shared<DatiBolloType>()),
      DatiCassaPrevidenziale(std::make_shared<fe::DatiCassaPrevidenziale>()),
      ScontoMaggiorazione(std::make_shared<fe::ScontoMaggiorazione>()) {}

// The lists are made here although SuLettura would also make them on first read; one that is later
// set to null comes back empty the next time it is read.
DatiGeneraliType::DatiGeneraliType()
    : DatiGeneraliDocumento(std::make_shared<DatiGeneraliDocumentoType>()),
      DatiOrdineAcquisto(std::make_shared<fe::DatiOrdineAcquisto>()),
      DatiContratto(std::make_shared<fe::DatiContratto>()), DatiConvenzione(std::make_shared<fe::DatiConvenzione>()),
      DatiRicezione(std::make_shared<fe::DatiRicezione>()),
      DatiFattureCollegate(std::make_shared<fe::DatiFattureCollegate>()), DatiSAL(std::make_shared<fe::DatiSAL>()),
      DatiDDT(std::make_shared<fe::DatiDDT>()), DatiTrasporto(std::make_shared<DatiTrasportoType>()) {}

// DatiBeniServiziType does not make its lists; DettaglioLinee and DatiRiepilogo appear when first
// read.
FatturaElettronicaBody::FatturaElettronicaBody()
    : DatiGenerali(std::make_shared<DatiGeneraliType>()), DatiBeniServizi(std::make_shared<DatiBeniServiziType>()),
      DatiPagamento(std::make_shared<fe::DatiPagamento>()) {}

const DatiPagamento::Elemento& DatiPagamento::Add(const QString& CondizioniPagamento,
                                                  std::shared_ptr<fe::DettaglioPagamento> DettaglioPagamento,
                                                  const QString& sKey) {
    auto e = std::make_shared<DatiPagamentoType>();
    e->CondizioniPagamento = CondizioniPagamento;
    // Moved in rather than copied: a caller that kept its own pointer can go on adding details to
    // the same list after this call.
    e->DettaglioPagamento = std::move(DettaglioPagamento);
    return aggiungi(std::move(e), sKey);
}

namespace {
// Fills one element for both kinds of reference list without storing it; the two Add methods below
// pass it to their own collection. The six arguments share one type, so the compiler does not
// notice a swapped pair.
std::shared_ptr<DatiOrdineAcquistoType> riferimento(const QString& IdDocumento, const QString& Data,
                                                    const QString& NumItem, const QString& CodiceCommessaConvenzione,
                                                    const QString& CodiceCUP, const QString& CodiceCIG) {
    auto e = std::make_shared<DatiOrdineAcquistoType>();
    e->IdDocumento = IdDocumento;
    e->Data = Data;
    e->NumItem = NumItem;
    e->CodiceCommessaConvenzione = CodiceCommessaConvenzione;
    e->CodiceCUP = CodiceCUP;
    e->CodiceCIG = CodiceCIG;
    // Each reference gets a line list of its own.
    e->RiferimentoNumeroLinea = std::make_shared<RiferimentoNumeroLinea>();
    return e;
}
} // namespace

const ListaRiferimenti::Elemento& ListaRiferimenti::Add(const QString& IdDocumento, const QString& Data,
                                                        const QString& NumItem,
                                                        const QString& CodiceCommessaConvenzione,
                                                        const QString& CodiceCUP, const QString& CodiceCIG,
                                                        const QString& sKey) {
    return aggiungi(riferimento(IdDocumento, Data, NumItem, CodiceCommessaConvenzione, CodiceCUP, CodiceCIG), sKey);
}

// The line number is accepted and dropped: a call with 5 first leaves the new element's
// RiferimentoNumeroLinea list empty. Lines that must be kept are added to that list afterwards.
const ListaRiferimentiConLinea::Elemento&
ListaRiferimentiConLinea::Add(int32_t /*RiferimentoNumeroLinea: not kept*/, const QString& IdDocumento,
                              const QString& Data, const QString& NumItem, const QString& CodiceCommessaConvenzione,
                              const QString& CodiceCUP, const QString& CodiceCIG, const QString& sKey) {
    return aggiungi(riferimento(IdDocumento, Data, NumItem, CodiceCommessaConvenzione, CodiceCUP, CodiceCIG), sKey);
}

const DatiSAL::Elemento& DatiSAL::Add(int32_t RiferimentoFase, const QString& sKey) {
    auto e = std::make_shared<DatiSALType>();
    e->RiferimentoFase = RiferimentoFase;
    return aggiungi(std::move(e), sKey);
}

const DatiDDT::Elemento& DatiDDT::Add(const QString& NumeroDDT, const QString& DataDDT, const QString& sKey) {
    auto e = std::make_shared<DatiDDTType>();
    e->NumeroDDT = NumeroDDT;
    e->DataDDT = DataDDT;
    e->RiferimentoNumeroLinea = std::make_shared<RiferimentoNumeroLinea>();
    return aggiungi(std::move(e), sKey);
}

// ImportoContributoCassa comes before ImponibileCassa, and AlCassa and AliquotaIva are both float;
// exchanging either pair compiles and gives a wrong element, so check the order at each call.
const DatiCassaPrevidenziale::Elemento&
DatiCassaPrevidenziale::Add(const QString& TipoCassa, float AlCassa, Currency ImportoContributoCassa,
                            Currency ImponibileCassa, float AliquotaIva, const QString& Ritenuta,
                            const QString& Natura, const QString& RiferimentoAmministrazione, const QString& sKey) {
    auto e = std::make_shared<DatiCassaPrevidenzialeType>();
    e->TipoCassa = TipoCassa;
    e->AlCassa = AlCassa;
    e->ImportoContributoCassa = ImportoContributoCassa;
    e->ImponibileCassa = ImponibileCassa;
    e->AliquotaIva = AliquotaIva;
    e->Ritenuta = Ritenuta;
    e->Natura = Natura;
    e->RiferimentoAmministrazione = RiferimentoAmministrazione;
    return aggiungi(std::move(e), sKey);
}

// Percentuale and Importo are independent here: an entry of 10 percent with amount 0 is stored
// just so, and neither is worked out from the other.
const ListaSconti::Elemento& ListaSconti::Add(const QString& Tipo, float Percentuale, Currency Importo,
                                              const QString& sKey) {
    auto e = std::make_shared<ScontoMaggiorazioneType>();
    e->Tipo = Tipo;
    e->Percentuale = Percentuale;
    e->Importo = Importo;
    return aggiungi(std::move(e), sKey);
}

const RiferimentoNumeroLinea::Elemento& RiferimentoNumeroLinea::Add(int32_t NumeroLinea, const QString& sKey) {
    auto e = std::make_shared<RiferimentoNumeroLineaType>();
    e->NumeroLinea = NumeroLinea;
    return aggiungi(std::move(e), sKey);
}

// PrezzoTotale is taken as given and not worked out from quantity, price and discounts, so a
// caller that changes one of these must change the total too.
const DettaglioLinee::Elemento&
DettaglioLinee::Add(int32_t NumeroLinea, const QString& TipoCessionePrestazione,
                    std::shared_ptr<fe::CodiceArticolo> CodiceArticolo, const QString& Descrizione, float Quantita,
                    const QString& UnitaMisura, const QString& DataInizioPeriodo, const QString& DataFinePeriodo,
                    double PrezzoUnitario, std::shared_ptr<fe::ScontoMaggiorazioneDettaglio> ScontoMaggiorazioneDettaglio,
                    Currency PrezzoTotale, float AliquotaIva, const QString& Ritenuta, const QString& Natura,
                    const QString& RiferimentoAmministrazione,
                    std::shared_ptr<AltriDatiGestionaliType> AltriDatiGestionali, const QString& sKey) {
    auto e = std::make_shared<DettaglioLineeType>();
    e->NumeroLinea = NumeroLinea;
    e->TipoCessionePrestazione = TipoCessionePrestazione;
    // The test is evaluated first and only the chosen branch runs, so the pointer is moved from
    // only when it holds a list. The bare name here is the parameter, hence fe:: for the class.
    e->CodiceArticolo = CodiceArticolo ? std::move(CodiceArticolo) : std::make_shared<fe::CodiceArticolo>();
    e->Descrizione = Descrizione;
    e->Quantita = Quantita;
    e->UnitaMisura = UnitaMisura;
    e->DataInizioPeriodo = DataInizioPeriodo;
    e->DataFinePeriodo = DataFinePeriodo;
    e->PrezzoUnitario = PrezzoUnitario;
    e->ScontoMaggiorazioneDettaglio = ScontoMaggiorazioneDettaglio
                                          ? std::move(ScontoMaggiorazioneDettaglio)
                                          : std::make_shared<fe::ScontoMaggiorazioneDettaglio>();
    e->PrezzoTotale = PrezzoTotale;
    e->AliquotaIva = AliquotaIva;
    e->Ritenuta = Ritenuta;
    e->Natura = Natura;
    e->RiferimentoAmministrazione = RiferimentoAmministrazione;
    // Unlike the two lists above, this member is a plain shared_ptr that is not made on read.
    // Without the fallback a null argument would stay null and readers would have to test for it.
    e->AltriDatiGestionali =
        AltriDatiGestionali ? std::move(AltriDatiGestionali) : std::make_shared<AltriDatiGestionaliType>();
    return aggiungi(std::move(e), sKey);
}

const CodiceArticolo::Elemento& CodiceArticolo::Add(const QString& CodiceTipo, const QString& CodiceValore,
                                                    const QString& sKey) {
    auto e = std::make_shared<CodiceArticoloType>();
    e->CodiceTipo = CodiceTipo;
    e->CodiceValore = CodiceValore;
    return aggiungi(std::move(e), sKey);
}

// Takes no key, unlike the line and discount lists. Rate and Natura are stored side by side and
// not compared with each other.
const DatiRiepilogo::Elemento& DatiRiepilogo::Add(float AliquotaIva, const QString& Natura, Currency SpeseAccessorie,
                                                  Currency Arrotondamento, Currency ImponibileImporto,
                                                  Currency Imposta, const QString& EsigibilitaIva,
                                                  const QString& RiferimentoNormativo) {
    auto e = std::make_shared<DatiRiepilogoType>();
    e->AliquotaIva = AliquotaIva;
    e->Natura = Natura;
    e->SpeseAccessorie = SpeseAccessorie;
    e->Arrotondamento = Arrotondamento;
    e->ImponibileImporto = ImponibileImporto;
    e->Imposta = Imposta;
    e->EsigibilitaIva = EsigibilitaIva;
    e->RiferimentoNormativo = RiferimentoNormativo;
    return aggiungi(std::move(e));
}

const DettaglioPagamento::Elemento& DettaglioPagamento::Add(const QString& ModalitaPagamento,
                                                            const QString& DataScadenzaPagamento,
                                                            Currency ImportoPagamento, const QString& IBAN,
                                                            const QString& ABI, const QString& CAB,
                                                            const QString& CodicePagamento) {
    auto e = std::make_shared<DettaglioPagamentoType>();
    e->ModalitaPagamento = ModalitaPagamento;
    e->DataScadenzaPagamento = DataScadenzaPagamento;
    e->ImportoPagamento = ImportoPagamento;
    e->IBAN = IBAN;
    e->ABI = ABI;
    e->CAB = CAB;
    e->CodicePagamento = CodicePagamento;
    return aggiungi(std::move(e));
}

// Only records the finding; whoever runs the checks has to look at the collection afterwards.
const DataErrors::Elemento& DataErrors::Add(int32_t LineNumber, const QString& Field, const QString& Description) {
    auto e = std::make_shared<DataError>();
    e->LineNumber = LineNumber;
    e->Field = Field;
    e->Description = Description;
    return aggiungi(std::move(e));
}

const StringEnumCollection::Elemento& StringEnumCollection::Add(const QString& Description, const QString& Key) {
    auto e = std::make_shared<StringEnumElementType>();
    e->Description = Description;
    e->Key = Key;
    // The code goes in twice, in the element's Key and as the collection key, so the two start out
    // equal.
    return aggiungi(std::move(e), Key);
}

} // namespace bn::fe
