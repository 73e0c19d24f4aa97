#pragma once
#include "vst3/factory.h"
#include "vst3/ptr.h"

#include <string>

namespace tamberly::host {

// A loaded VST3 bundle: dlopen of Contents/x86_64-linux/<name>.so, then
// ModuleEntry and GetPluginFactory. The destructor releases the factory,
// calls ModuleExit and closes the library, in that order.
class PluginModule {
public:
    explicit PluginModule(const std::string& bundleDir);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    Steinberg::IPluginFactory* factory() const { return factory_.get(); }
    const std::string& libraryPath() const { return libraryPath_; }

private:
    void close();

    void* handle_ = nullptr;
    bool entered_ = false;
    std::string libraryPath_;
    Steinberg::IPtr<Steinberg::IPluginFactory> factory_;
};

} // namespace tamberly::host
