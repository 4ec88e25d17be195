#pragma once

#include <memory>

namespace bn {

class frmIncassi;

// The pages of the takings window that belong to the cash book and the
// invoicing from takings: the window's load and tab switch reach their fills
// through this interface. Until those pages are installed nothing happens.
class PagineIncassi {
public:
    virtual ~PagineIncassi() = default;
    virtual void opCliente_Click(frmIncassi&, int) {}
    virtual void opTipoSel_Click(frmIncassi&, int) {}
    virtual void opPagati_Click(frmIncassi&, int) {}
    virtual void opTipo_Click(frmIncassi&, int) {}
    virtual void AggiornaRiepilogoClienti(frmIncassi&) {}
    virtual void AggiornaBuoniPasto(frmIncassi&) {}
    // Lays out the return-voucher grid from the columns of an empty selection.
    virtual void CaricaGrigliaBuoniReso(frmIncassi&) {}
};

// The pages in use (a default that does nothing until others are installed).
PagineIncassi& pagineIncassi();
void impostaPagineIncassi(std::unique_ptr<PagineIncassi> pagine);

} // namespace bn
