#pragma once
// Reading system.ini into the "ini." settings.
#include <span>
#include <string>

#include "foundation/engine_settings.h"

namespace velorin {

class CDynamicVariables;
class CIni;

// Opens "system.ini" through the pack file class (disk first, then packs), writes the defaults of
// every "ini." setting into the settings store and overwrites them with the section "WINDOWS".
// A missing or unreadable file leaves the defaults. Returns the settings typed, together with the
// command-line switches already in the store.
CEngineSettings loadSystemIni();

// One key of system.ini: its name, the "ini." setting it fills and how its value reads.
struct CSystemIniKey {
    enum Kind { INT, BOOL, TEXT };
    const char* key;
    const char* setting;
    Kind kind;
};

// Every key the engine reads from system.ini, in the order it reads them.
std::span<const CSystemIniKey> systemIniKeys();

// Copies the keys of `section` that name "ini." settings into the store, each with the store's
// current value as its default. A non-positive width or height falls back to its default.
void applyIniSettings(CDynamicVariables& store, const CIni& ini, const std::string& section);

}  // namespace velorin
