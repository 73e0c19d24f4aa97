#include "Module.h"

#include "HostError.h"

#include "vst3/module.h"

#include <dlfcn.h>
#include <filesystem>

namespace tamberly::host {

namespace fs = std::filesystem;

PluginModule::PluginModule(const std::string& bundleDir) {
    fs::path bundle(bundleDir);
    std::error_code ec;
    if (!fs::is_directory(bundle, ec))
        throw HostError("no VST3 bundle at '" + bundleDir + "' (build it first, or pass --bundle DIR)");
    // The shared object is named after the bundle, without ".vst3".
    std::string stem = fs::path(bundle).lexically_normal().filename().string();
    if (stem.empty())
        stem = bundle.lexically_normal().parent_path().filename().string();
    if (auto dot = stem.rfind(".vst3"); dot != std::string::npos && dot + 5 == stem.size())
        stem.resize(dot);
    fs::path lib = bundle / "Contents" / "x86_64-linux" / (stem + ".so");
    if (!fs::is_regular_file(lib, ec))
        throw HostError("the bundle '" + bundleDir + "' has no " + lib.string());
    libraryPath_ = fs::absolute(lib, ec).string();

    handle_ = ::dlopen(libraryPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        throw HostError("cannot load '" + libraryPath_ + "': " + (why ? why : "unknown error"));
    }
    auto entry = reinterpret_cast<Steinberg::ModuleEntryFunc>(::dlsym(handle_, "ModuleEntry"));
    auto getFactory = reinterpret_cast<Steinberg::GetFactoryProc>(::dlsym(handle_, "GetPluginFactory"));
    if (!getFactory) {
        ::dlclose(handle_);
        throw HostError("'" + libraryPath_ + "' exports no GetPluginFactory: not a VST3 module");
    }
    if (entry) {
        if (!entry(handle_)) {
            ::dlclose(handle_);
            throw HostError("the module's ModuleEntry failed");
        }
        entered_ = true;
    }
    factory_ = Steinberg::IPtr<Steinberg::IPluginFactory>::adopt(getFactory());
    if (!factory_) {
        close();
        throw HostError("GetPluginFactory returned no factory");
    }
}

PluginModule::~PluginModule() { close(); }

void PluginModule::close() {
    factory_.reset();
    if (handle_) {
        if (entered_) {
            if (auto exitFn = reinterpret_cast<Steinberg::ModuleExitFunc>(::dlsym(handle_, "ModuleExit")))
                exitFn();
        }
        ::dlclose(handle_);
        handle_ = nullptr;
    }
}

} // namespace tamberly::host
