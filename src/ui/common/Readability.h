#pragma once
// The reading aids of the whole program: high contrast (light text on black, the desktop's
// palette otherwise) and larger text (a quarter larger than the desktop's font, everywhere).

class MemIniFile;

namespace Readability {

// Applies both settings to the application; turning one off gives the desktop's choice back.
void Apply(const MemIniFile& settings);

} // namespace Readability
