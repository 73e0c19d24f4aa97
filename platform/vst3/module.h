#pragma once
// The Linux module entry points of a VST3 bundle's shared object. A host
// dlopens Contents/x86_64-linux/<name>.so, calls ModuleEntry with the dlopen
// handle, then GetPluginFactory; ModuleExit before dlclose.

#include "vst3/factory.h"

namespace Steinberg {
using ModuleEntryFunc = bool (*)(void* sharedLibraryHandle);
using ModuleExitFunc = bool (*)();
using GetFactoryProc = IPluginFactory* (*)();
} // namespace Steinberg

extern "C" {
__attribute__((visibility("default"))) bool ModuleEntry(void* sharedLibraryHandle);
__attribute__((visibility("default"))) bool ModuleExit();
__attribute__((visibility("default"))) Steinberg::IPluginFactory* GetPluginFactory();
}
