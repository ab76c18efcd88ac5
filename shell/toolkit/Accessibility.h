// What assistive technology sees of the program's windows: only the
// controls that are shown (a taken coin pile and the hidden number box are
// not there), and each picture frame as a graphic with its own name.
#pragma once

namespace Toolkit {

// Installs the program's accessibility interfaces; once per process.
void installAccessibility();

} // namespace Toolkit
