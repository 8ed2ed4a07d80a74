// The start-up steps that run while the library loads, before the host calls the entry: bind the
// console function (which reads the address library, ending the process on any fault), then build
// the settings store. Linked into the plugin library only, so that tests and tools can link the
// rest without an address library at start.
#include "Game/GameHost.h"
#include "Settings/Settings.h"

namespace {
const bool boundAtLoad = [] {
    GameHost::BindAtLoad();
    Settings::EnsureDefaults();
    return true;
}();
}  // namespace
