#pragma once
// Finding files shipped in the plug-in bundle.

#include <string>

#include "iplug/WDL_String.h"

namespace iplug {

enum EResourceLocation { kNotFound = 0, kAbsolutePath, kWinBinary, kPreloadedTexture };

// The bundle's Contents folder (".../Tamberly.vst3/Contents"), found from
// the path of the shared object holding this code; empty when that object
// is not inside a bundle (Contents/x86_64-linux/<name>.so).
std::string BundleContentsPath();

// Looks for `name` in Contents/Resources of the bundle. `type`, `bundleID`,
// the instance handle and the shared-resources folder are not needed on
// this platform. Found: `result` holds the absolute path.
EResourceLocation LocateResource(const char* name, const char* type, WDL_String& result, const char* bundleID,
                                 void* pHInstance, const char* sharedResourcesSubPath);

// As LocateResource, inside a given Contents folder.
EResourceLocation LocateResourceIn(const std::string& contentsPath, const char* name, WDL_String& result);

} // namespace iplug
