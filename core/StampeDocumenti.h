#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace bn {

namespace db {
class Connection;
}

// The document prints that the sales screen, the takings, the warehouse, the
// sales archive and the configuration ask for. The print windows live in an
// area of their own, so start-up installs them here; until then each does
// nothing. Every print reads the document on the connection it is given.
struct StampeDocumenti {
    // The invoice: on the register as non-fiscal text, or through its report.
    std::function<void(db::Connection& conn, int32_t numVen, bool suRegistratore)> fattura;
    // The invoice and the tax receipt as text on a serial receipt printer.
    std::function<void(db::Connection& conn, int32_t numVen, int16_t commPort, int32_t copie, bool taglia)>
        fatturaFiscale;
    std::function<void(db::Connection& conn, int32_t numVen, int16_t commPort, int32_t copie, bool taglia)> ricevuta;
    std::function<void(db::Connection& conn, int32_t numVen, bool suRegistratore)> notaCredito;
    // The return voucher; returns when its window is closed.
    std::function<void(db::Connection& conn, int32_t numVen)> buono;
    std::function<void(db::Connection& conn, int32_t numVen)> ddt;
    // The window of the fiscal-journal prints, modal.
    std::function<void()> memoriaFiscale;
};

StampeDocumenti& stampeDocumenti();

} // namespace bn
