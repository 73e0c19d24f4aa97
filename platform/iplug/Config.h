#pragma once
// The plug-in's fixed configuration and instance creation.

#include <cstdint>

namespace iplug {

// A four-character code, first character in the most significant byte.
constexpr int32_t FourCC(const char (&code)[5]) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
                                static_cast<uint32_t>(static_cast<uint8_t>(code[3])));
}

enum EIPlugPluginType { kEffect = 0, kInstrument = 1, kMIDIEffect = 2 };

struct Config {
    int nParams = 0;
    int nPresets = 1;
    const char* channelIOStr = "2-2"; // space-separated "in-out" channel pairs
    const char* pluginName = "";
    const char* productName = "";
    const char* mfrName = "";
    int vendorVersion = 0; // major << 16 | minor << 8 | patch
    int uniqueID = 0;
    int mfrID = 0;
    int latency = 0;
    bool plugDoesMidiIn = false;
    bool plugDoesMidiOut = false;
    bool plugDoesMPE = false;
    bool plugDoesChunks = true;
    int plugType = kEffect;
    bool plugHasUI = false;
    int plugWidth = 0;
    int plugHeight = 0;
    bool plugHostResize = false;
    int plugMinWidth = 0;
    int plugMaxWidth = 0;
    int plugMinHeight = 0;
    int plugMaxHeight = 0;
    const char* bundleID = "";
    const char* appGroupID = "";
};

// Carries nothing on this platform.
struct InstanceInfo {};

class IPlugVST3;

// Defined by the program: constructs one plug-in instance.
IPlugVST3* MakePlug(const InstanceInfo& info);

} // namespace iplug
