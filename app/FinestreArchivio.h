#pragma once

namespace bn {

// Puts the sales archive, the document search dialogs and the credit-note
// reference into the places the sales screen and the warehouse left for
// them, and the e-invoice issuing into the archive's reprint.
void installaFinestreArchivio();

} // namespace bn
