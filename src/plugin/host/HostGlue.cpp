#include "plugin/host/HostGlue.h"

#include <algorithm>
#include <cstdio>

#include "iplug/IPlugVST3.h"
#include "editor/Accents.h"

namespace brackmoore::plugin {

namespace {
constexpr int kCustomColourFlag = 0x1000000;

// REAPER hands integers over as doubles; one outside int range (or NaN) counts as 0
// rather than being converted with undefined results.
int truncatedInt(double v) { return v >= -2147483648.0 && v < 2147483648.0 ? static_cast<int>(v) : 0; }

// printf-style into at most `limit` characters.
template <typename... Args>
std::string formatLimited(std::size_t limit, const char* format, Args... args) {
    char buffer[256];
    const std::size_t size = std::min(limit + 1, sizeof buffer);
    std::snprintf(buffer, size, format, args...);
    return buffer;
}
} // namespace

ChannelContextInfo channelContextOf(const iplug::IPlugVST3& plug) {
    return {plug.GetChannelContextName().Get(), plug.GetChannelContextIndex(), plug.GetChannelContextColor()};
}

HostGlue::~HostGlue() {
    if (reaperHost)
        reaperHost->release();
}

void HostGlue::bind(Steinberg::FUnknown* context) {
    if (!context || reaperHost)
        return;
    auto* host = Steinberg::queryInterfaceAs<IReaperHostApplication>(context);
    if (!host)
        return;
    reaperHost = host;
    reaperTrackInfoString =
        reinterpret_cast<reaper::GetSetMediaTrackInfoStringFn>(host->getReaperApi("GetSetMediaTrackInfo_String"));
    reaperTrackInfoValue =
        reinterpret_cast<reaper::GetMediaTrackInfoValueFn>(host->getReaperApi("GetMediaTrackInfo_Value"));
    reaperColorFromNative = reinterpret_cast<reaper::ColorFromNativeFn>(host->getReaperApi("ColorFromNative"));
}

reaper::MediaTrack* HostGlue::reaperTrack() const {
    return reaperHost ? static_cast<reaper::MediaTrack*>(reaperHost->getReaperParent(1)) : nullptr;
}

std::string HostGlue::trackLabel(const ChannelContextInfo& channel) const {
    if (reaperHost && reaperTrackInfoString && reaperTrackInfoValue) {
        if (reaper::MediaTrack* track = reaperTrack()) {
            char name[512] = {};
            if (reaperTrackInfoString(track, "P_NAME", name, false)) {
                name[sizeof name - 1] = 0;
                const int number = truncatedInt(reaperTrackInfoValue(track, "IP_TRACKNUMBER"));
                return name[0] == 0 ? formatLimited(160, "#%d", number) : formatLimited(160, "#%d: %s", number, name);
            }
        }
    }
    if (!channel.name.empty())
        return formatLimited(128, "#%d: %s", channel.index, channel.name.c_str());
    return {};
}

bool HostGlue::trackColour(const ChannelContextInfo& channel, int& red, int& green, int& blue) const {
    if (reaperHost && reaperTrackInfoValue && reaperColorFromNative) {
        if (reaper::MediaTrack* track = reaperTrack()) {
            const int value = truncatedInt(reaperTrackInfoValue(track, "I_CUSTOMCOLOR"));
            if (value & kCustomColourFlag) {
                reaperColorFromNative(value & 0xFFFFFF, &red, &green, &blue);
                return true;
            }
        }
    }
    if ((channel.colour >> 24) != 0) {
        red = static_cast<int>((channel.colour >> 16) & 0xFF);
        green = static_cast<int>((channel.colour >> 8) & 0xFF);
        blue = static_cast<int>(channel.colour & 0xFF);
        return true;
    }
    return false;
}

std::int32_t HostGlue::trackColourPacked(const ChannelContextInfo& channel) const {
    int r = 0, g = 0, b = 0;
    if (!trackColour(channel, r, g, b))
        return -1;
    return r * 65536 + g * 256 + b;
}

iplug::igraphics::IColor accentFromTrackColour(int alpha, bool hasColour, int red, int green, int blue) {
    const Accent& green0 = kAccents[0];
    if (!hasColour)
        return {alpha, green0.red, green0.green, green0.blue};
    const float luma =
        0.2126f * static_cast<float>(red) + 0.7152f * static_cast<float>(green) + 0.0722f * static_cast<float>(blue);
    if (luma < 1.0f)
        return {alpha, green0.red, green0.green, green0.blue};
    const float scale = luma < 47.0f ? 47.0f / luma : luma > 200.0f ? 200.0f / luma : 1.0f;
    auto channel = [scale](int v) {
        const float scaled = std::min(255.0f, static_cast<float>(v) * scale);
        return std::max(0, static_cast<int>(scaled));
    };
    return {alpha, channel(red), channel(green), channel(blue)};
}

iplug::igraphics::IColor resolveAccent(int accentIndex, int alpha, bool hasColour, int red, int green, int blue) {
    if (accentIndex != kDawColourAccent) {
        const Accent& row = kAccents[static_cast<std::size_t>(validAccentIndex(accentIndex))];
        return {alpha, row.red, row.green, row.blue};
    }
    return accentFromTrackColour(alpha, hasColour, red, green, blue);
}

void storeAccentIndex(std::atomic<std::int32_t>& accent, std::atomic<bool>& accentChanged, int index) {
    const std::int32_t valid = validAccentIndex(index);
    if (accent.exchange(valid) != valid)
        accentChanged.store(true);
}

void markProjectModified(Steinberg::Vst::IComponentHandler* handler) {
    if (!handler)
        return;
    auto* handler2 = Steinberg::queryInterfaceAs<Steinberg::Vst::IComponentHandler2>(handler);
    if (!handler2)
        return;
    handler2->setDirty(true);
    handler2->release();
}

} // namespace brackmoore::plugin
