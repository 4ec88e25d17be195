#pragma once

#include "einvoice/ModelloFE.h"

#include <QString>

#include <memory>
#include <vector>

namespace bn::fe {

// The e-invoice code lists. Each run of CaricaTabelleFE puts new lists here;
// a reader that kept an earlier one keeps it.
extern std::shared_ptr<StringEnumCollection> colTipoDocumento;
extern std::shared_ptr<StringEnumCollection> colNatura;
extern std::shared_ptr<StringEnumCollection> colEsigibilitaIVA;
extern std::shared_ptr<StringEnumCollection> colSocioUnico;
extern std::shared_ptr<StringEnumCollection> colStatoLiquidazione;
extern std::shared_ptr<StringEnumCollection> colRegimeFiscale;
extern std::shared_ptr<StringEnumCollection> colTipoRitenuta;
extern std::shared_ptr<StringEnumCollection> colTipoCassa;
extern std::shared_ptr<StringEnumCollection> colCodiceTipo;
extern std::shared_ptr<StringEnumCollection> colTipoCessionePrestazione;
extern std::shared_ptr<StringEnumCollection> colCondizioniPagamento;
extern std::shared_ptr<StringEnumCollection> colModalitaPagamento;
extern std::shared_ptr<StringEnumCollection> colCausalePagamento;
extern std::shared_ptr<StringEnumCollection> colTipoScontoMaggiorazione;
extern std::shared_ptr<StringEnumCollection> colTipoResa;
extern std::shared_ptr<StringEnumCollection> colPaesi;
extern std::shared_ptr<StringEnumCollection> colProvince;

// Builds all 17 lists anew: the fixed ones, then the countries and the
// provinces from paesi.csv and province.csv in gDataPath. A missing file
// leaves its list empty; a record whose code is already there is skipped.
void CaricaTabelleFE();

// The lists by name, in the order they are built (for the windows that
// show them and for tests).
struct ListaFE {
    const char* nome;
    std::shared_ptr<StringEnumCollection>* lista;
};
const std::vector<ListaFE>& listeFE();

// Reads a Windows-1252 list file as one stream of fields, two to a record;
// keyFirst tells which of the two is the code. Records whose code is already
// in the list are skipped. False when the file does not open.
bool leggiListaCsv(const QString& path, StringEnumCollection& lista, bool keyFirst);

// Copies the shipped paesi.csv and province.csv into the data folder when
// a file of that name is missing there; existing files are left alone.
// True when a file was copied.
bool InstallaTabelleFE(const QString& dataPath);

} // namespace bn::fe
