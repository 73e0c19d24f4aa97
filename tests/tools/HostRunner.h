#pragma once
// Runs the built tamberly-host against the built bundle and collects what it says.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tamberly::test {

struct HostRun {
    int status = -1;
    std::string out, err;
};

inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A fresh folder under the system's temporary folder, removed at the end of the test.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamberly-host-test-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// Runs tamberly-host with args; --bundle is added unless withBundle is false.
// Standard input is stdinFile (empty: none). The per-user data folder is
// always one inside dir, so no run touches the user's own presets or preferences.
inline HostRun runHost(const TempDir& dir, std::vector<std::string> args, bool withBundle = true,
                       const std::string& stdinFile = {}) {
    if (withBundle) {
        args.push_back("--bundle");
        args.push_back(TAMBERLY_BUNDLE_DIR);
    }
    std::string cmd = "XDG_DATA_HOME=" + shellQuote(dir / "data") + " " +
                      shellQuote(std::string(TAMBERLY_BINARY_DIR) + "/tamberly-host");
    for (const auto& a : args) cmd += " " + shellQuote(a);
    const std::string outFile = dir / ".stdout", errFile = dir / ".stderr";
    cmd += " >" + shellQuote(outFile) + " 2>" + shellQuote(errFile) + " <" +
           shellQuote(stdinFile.empty() ? std::string("/dev/null") : stdinFile);
    HostRun run;
    int raw = std::system(cmd.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(outFile);
    run.err = slurp(errFile);
    return run;
}

} // namespace tamberly::test
