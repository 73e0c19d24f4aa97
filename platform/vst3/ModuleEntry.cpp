#include <mutex>

#include "vst3/ModuleInit.h"
#include "vst3/module.h"

namespace {
std::mutex gModuleMutex;
int gModuleEntries = 0;
} // namespace

bool bundleEntry(void*) {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    if (gModuleEntries > 0) {
        ++gModuleEntries;
        return true;
    }
    if (!InitModule())
        return false;
    ++gModuleEntries;
    return true;
}

bool bundleExit() {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    if (gModuleEntries == 0)
        return false;
    if (--gModuleEntries == 0)
        return DeinitModule();
    return true;
}

extern "C" {
__attribute__((visibility("default"))) bool ModuleEntry(void* sharedLibraryHandle) {
    return bundleEntry(sharedLibraryHandle);
}
__attribute__((visibility("default"))) bool ModuleExit() { return bundleExit(); }
}
