#include "iplug/Resources.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace iplug {

namespace fs = std::filesystem;

std::string BundleContentsPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&BundleContentsPath), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code ec;
    const fs::path module = fs::weakly_canonical(fs::path(info.dli_fname), ec);
    if (ec)
        return {};
    const fs::path archFolder = module.parent_path();
    if (archFolder.filename() != "x86_64-linux")
        return {};
    const fs::path contents = archFolder.parent_path();
    if (contents.filename() != "Contents")
        return {};
    return contents.string();
}

EResourceLocation LocateResourceIn(const std::string& contentsPath, const char* name, WDL_String& result) {
    if (contentsPath.empty() || !name || !*name)
        return kNotFound;
    const fs::path candidate = fs::path(contentsPath) / "Resources" / name;
    std::error_code ec;
    if (!fs::is_regular_file(candidate, ec))
        return kNotFound;
    result.Set(candidate.c_str());
    return kAbsolutePath;
}

EResourceLocation LocateResource(const char* name, const char*, WDL_String& result, const char*, void*, const char*) {
    return LocateResourceIn(BundleContentsPath(), name, result);
}

} // namespace iplug
