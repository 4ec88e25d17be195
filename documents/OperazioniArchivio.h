#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}
struct StampeDocumenti;

// The operations of the sales archive on a selected sale besides its
// cancellation: the reprint by kind and settings, the gift receipt, the
// change of customer and of the rows' state.

// The settings the reprint reads.
struct ImpostazioniRistampa {
    bool fatturaSuRegistratore = false;
    bool ricevutaFiscale = false;
    int32_t portaFiscale = 0;
    bool copiaNonFiscale = false;
    int32_t portaNonFiscale = 0;
    static ImpostazioniRistampa correnti();
};

// The e-invoice issued again after an invoice or credit note: the check of
// the customer's data and the issuing itself (start-up installs them).
struct EmissioneFE {
    std::function<bool(db::Connection& conn, const QString& codPV, const QString& cliente,
                       const QString& titolo, bool& elettronica, int32_t idVendita)>
        check;
    std::function<bool(db::Connection& conn, int32_t idVendita, bool conferma)> emetti;
};
EmissioneFE& emissioneFE();

// Prints the document again by its kind; `chiedi` asks "Stampa fiscale?"
// (true: fiscal). Invoices and credit notes then issue the e-invoice again.
void ristampaDocumento(db::Connection& conn, int32_t id, const QString& tipoDoc,
                       const ImpostazioniRistampa& imp, const StampeDocumenti& stampe,
                       const std::function<bool()>& chiedi, const EmissioneFE& fe);

// One record of the gift receipt: the operation code and its text.
struct RecordRegalo {
    int32_t operazione;
    QString testo;
    float quantita = 0;
};
// A ticked row: its quantity text and description as listed.
struct RigaRegalo {
    QString quantita;
    QString descrizione;
};
// The records in order (open, rules, texts, rows, barcode, reference,
// close). A sale id without a gift barcode gets no barcode record.
std::vector<RecordRegalo> recordScontrinoRegalo(int32_t idVendita, const std::vector<RigaRegalo>& righe);

enum class EsitoRegalo { Stampato, Rinunciato, Rifiutato };
struct RisultatoRegalo {
    EsitoRegalo esito = EsitoRegalo::Rinunciato;
    QString messaggio;
};
// The time the register is waited for before the question, in milliseconds.
int& attesaRegistratoreRegaloMs();
// Waits for the register (bounded, then the retry question), sends the
// records and closes the document; a record the register refuses ends it,
// reported. The busy window is hidden on every way out.
RisultatoRegalo stampaScontrinoRegalo(int32_t idVendita, const std::vector<RigaRegalo>& righe);

// Copies the customer's master data into the sale's header; the display
// name ("surname name", trimmed) when written, nothing when the customer or
// the sale is not there.
std::optional<QString> cambiaCliente(db::Connection& conn, int32_t idVendita, const QString& codPVCliente,
                                     const QString& codiceCliente);

// The state a row gets: "C" becomes empty, anything else "C".
QString nuovoStatoRiga(const QString& stato);
// Writes the state and the time of the change on the row (its whole key).
void scriviStatoRiga(db::Connection& conn, const QString& codPV, int32_t id, int32_t riga,
                     const QString& stato);

} // namespace bn
