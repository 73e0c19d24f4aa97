#pragma once
// Who the plug-in is: names, version, codes, class ID and the framework
// configuration every instance is built with.

#include <cstdint>

#include "iplug/Config.h"
#include "params/EParams.h"

namespace brackmoore::plugin {

inline constexpr const char* kPluginName = "Tamberly";
inline constexpr const char* kMakerName = "Brackmoore";
inline constexpr const char* kVersionText = "0.13.0";
inline constexpr int kVersion = 0x000D00; // major << 16 | minor << 8 | patch
inline constexpr const char* kMakerUrl = "https://brackmoore.com/tamberly";
inline constexpr const char* kBundleId = "com.brackmoore.tamberly";
inline constexpr const char* kAppGroupId = "group.com.brackmoore";
inline constexpr int32_t kPluginCode = iplug::FourCC("Tmby");
inline constexpr int32_t kMakerCode = iplug::FourCC("Bkmr");

// The class ID: four words, each stored most significant byte first.
inline constexpr uint32_t kClassIdWords[4] = {0xF2AEE70Du, 0x00DE4F4Eu, static_cast<uint32_t>(kMakerCode),
                                              static_cast<uint32_t>(kPluginCode)};

inline constexpr int kEditorWidth = 542;
inline constexpr int kEditorHeight = 476;

constexpr iplug::Config makeConfig() {
    iplug::Config c;
    c.nParams = kNumParams;
    c.nPresets = 1;
    c.channelIOStr = "1-1 2-2";
    c.pluginName = kPluginName;
    c.productName = kPluginName;
    c.mfrName = kMakerName;
    c.vendorVersion = kVersion;
    c.uniqueID = kPluginCode;
    c.mfrID = kMakerCode;
    c.latency = 0;
    c.plugDoesMidiIn = false;
    c.plugDoesMidiOut = false;
    c.plugDoesMPE = false;
    c.plugDoesChunks = true;
    c.plugType = iplug::kEffect;
    c.plugHasUI = true;
    c.plugWidth = kEditorWidth;
    c.plugHeight = kEditorHeight;
    c.plugHostResize = true;
    c.plugMinWidth = 406;
    c.plugMaxWidth = 1084;
    c.plugMinHeight = 357;
    c.plugMaxHeight = 952;
    c.bundleID = kBundleId;
    c.appGroupID = kAppGroupId;
    return c;
}

} // namespace brackmoore::plugin
