// Linked into every test executable: run directly or under ctest, tests never
// reach the maker's update server and never touch the real per-user folder.
// Values already in the environment win.
#include <cstdlib>

namespace {
struct HermeticEnvironment {
    HermeticEnvironment() {
        setenv("BRACKMOORE_UPDATES_URL", "http://127.0.0.1:9/updates.json", 0);
        setenv("XDG_DATA_HOME", TAMBERLY_BINARY_DIR "/test-home", 0);
    }
} gHermeticEnvironment;
} // namespace
