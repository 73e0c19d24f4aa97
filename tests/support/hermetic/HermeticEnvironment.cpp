// Linked into every test executable, the one place the test environment is
// set: run directly or under ctest, tests never reach the maker's update
// server and never touch the real per-user folder. Values already in the
// environment win. Runs before any other static initialiser of the
// executable, so nothing that reads the environment sees it unset.
#include <cstdlib>

namespace {
struct HermeticEnvironment {
    HermeticEnvironment() {
        setenv("BRACKMOORE_UPDATES_URL", "http://127.0.0.1:9/updates.json", 0);
        setenv("XDG_DATA_HOME", TAMBERLY_BINARY_DIR "/test-home", 0);
    }
} gHermeticEnvironment __attribute__((init_priority(101)));
} // namespace
