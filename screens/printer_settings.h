#pragma once
// The list printer settings screen: the model, the paper and page lengths, the line width,
// the page breaks, the print mode and the copies.

namespace velm {

// Edits the printer settings of the settings record: 0, or the result of a failed load,
// save or reload.
int EditPrinterSettings();

}  // namespace velm
