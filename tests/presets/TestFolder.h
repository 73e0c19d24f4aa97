#pragma once
// A temporary per-user folder for one test: XDG_DATA_HOME points into a fresh
// directory under the system's temp folder, HOME at a sibling, so nothing
// reaches the real home. Both are restored and the directory removed after.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

namespace tamberly::test {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

class TestFolder {
public:
    TestFolder()
        : root_(makeRoot()), dataHome_("XDG_DATA_HOME", (root_ / "data").c_str()),
          home_("HOME", (root_ / "home").c_str()) {
        std::filesystem::create_directories(root_ / "data");
        std::filesystem::create_directories(root_ / "home");
    }
    ~TestFolder() {
        std::error_code ec;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root_, ec);
    }
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path data() const { return root_ / "data"; }
    // The plug-in's presets folder below data().
    std::filesystem::path presets() const { return data() / "Tamberly" / "presets"; }

private:
    static std::filesystem::path makeRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamberly-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }
    std::filesystem::path root_;
    ScopedEnv dataHome_;
    ScopedEnv home_;
};

inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeAll(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::size_t countEntries(const std::filesystem::path& folder) {
    std::size_t n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec); it != std::filesystem::directory_iterator(); ++it)
        ++n;
    return n;
}

} // namespace tamberly::test
