#pragma once

namespace bn {

// The handheld terminals' windows behind the terminal keys of the inventory
// and arrival pages and of the sales screen.
void installaFinestreTerminali();

} // namespace bn
