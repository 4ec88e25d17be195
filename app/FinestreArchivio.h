#pragma once

namespace bn {

// Puts the sales archive, the document search dialogs, the credit-note
// reference and the receipt of a return into the places the sales screen
// and the warehouse left for them, and the e-invoice issuing into the
// archive's reprint.
void installaFinestreArchivio();

// The undo of a sale's save, which the archive's cancellation runs: part of
// installaFinestreArchivio, and on its own for a screen that brings its own
// archive window.
void installaAnnulloVendite();

} // namespace bn
