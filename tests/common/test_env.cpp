// Linked into every test program: tests never open the machine's display or sound card, whether
// they run under ctest or straight from the shell. A value set by the caller is kept.
#include <cstdlib>

namespace {

const bool kDummyDrivers = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace
