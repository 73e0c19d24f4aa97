#pragma once
// What the plug-in learns from its host about the track it sits on: REAPER
// through its host extension, any other host through the VST3 channel context.

#include <atomic>
#include <cstdint>
#include <string>

#include "host/ReaperHostApplication.h"
#include "igraphics/IGraphicsStructs.h"
#include "vst3/controller.h"

namespace iplug {
class IPlugVST3;
}

namespace brackmoore::plugin {

// The channel-context information the VST3 wrapper collected.
struct ChannelContextInfo {
    std::string name;
    int index = 0;
    std::uint32_t colour = 0; // ARGB; counts only with a non-zero alpha
};

// What the wrapper holds about the plug-in's channel now.
ChannelContextInfo channelContextOf(const iplug::IPlugVST3& plug);

class HostGlue {
public:
    HostGlue() = default;
    HostGlue(const HostGlue&) = delete;
    HostGlue& operator=(const HostGlue&) = delete;
    ~HostGlue();

    // From initialize: binds REAPER's extension when the context offers it.
    void bind(Steinberg::FUnknown* context);

    // "#n: name" (or "#n"), or empty when the host tells nothing.
    std::string trackLabel(const ChannelContextInfo& channel) const;
    // The host track colour; false when there is none (outputs untouched).
    bool trackColour(const ChannelContextInfo& channel, int& red, int& green, int& blue) const;
    // The same packed as 0xRRGGBB, or -1.
    std::int32_t trackColourPacked(const ChannelContextInfo& channel) const;

    IReaperHostApplication* reaperHost = nullptr;
    reaper::GetSetMediaTrackInfoStringFn reaperTrackInfoString = nullptr;
    reaper::ColorFromNativeFn reaperColorFromNative = nullptr;
    reaper::GetMediaTrackInfoValueFn reaperTrackInfoValue = nullptr;

private:
    reaper::MediaTrack* reaperTrack() const;
};

// A track colour scaled, all channels alike, toward a luma within 47..200 so
// the accent stays readable on the dark editor; black or no colour is Green.
iplug::igraphics::IColor accentFromTrackColour(int alpha, bool hasColour, int red, int green, int blue);

// The accent colour to draw with: a fixed row of kAccents, or for "DAW color"
// the track colour brought into the readable range (Green without one).
iplug::igraphics::IColor resolveAccent(int accentIndex, int alpha, bool hasColour, int red, int green, int blue);

// Stores an accent index (out of range: 0) and flags an editor rebuild when it changed.
void storeAccentIndex(std::atomic<std::int32_t>& accent, std::atomic<bool>& accentChanged, int index);

// 1 (left input channel only) for 1, 0 (automatic) for anything else.
inline std::int32_t inputModeFor(int mode) { return mode == 1 ? 1 : 0; }

// Asks the host to mark the project as changed; nothing without a handler
// or when the handler has no IComponentHandler2.
void markProjectModified(Steinberg::Vst::IComponentHandler* handler);

} // namespace brackmoore::plugin
