// Linked into the plugin library only: while the library loads, bind the console function (which
// reads the address library, ending the process on any fault) and then build the settings store.
#include "Game/GameHost.h"
#include "Settings/Settings.h"

namespace {
const bool boundAtLoad = [] {
    GameHost::BindAtLoad();
    Settings::EnsureDefaults();
    return true;
}();
}  // namespace
