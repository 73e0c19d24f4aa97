#pragma once
// Channel (track) information the host passes to a plug-in on its channel.

#include "vst3/attributes.h"

namespace Steinberg::Vst::ChannelContext {

// 0xAARRGGBB
using ColorSpec = uint32;
inline uint8 GetAlpha(ColorSpec c) { return static_cast<uint8>(c >> 24); }
inline uint8 GetRed(ColorSpec c) { return static_cast<uint8>(c >> 16); }
inline uint8 GetGreen(ColorSpec c) { return static_cast<uint8>(c >> 8); }
inline uint8 GetBlue(ColorSpec c) { return static_cast<uint8>(c); }

// Keys of the attribute list.
inline constexpr const char* kChannelUIDKey = "channel uid";
inline constexpr const char* kChannelUIDLengthKey = "channel uid length";
inline constexpr const char* kChannelNameKey = "channel name";
inline constexpr const char* kChannelNameLengthKey = "channel name length";
inline constexpr const char* kChannelColorKey = "channel color";
inline constexpr const char* kChannelIndexKey = "channel index";
inline constexpr const char* kChannelIndexNamespaceOrderKey = "channel index namespace order";
inline constexpr const char* kChannelIndexNamespaceKey = "channel index namespace";
inline constexpr const char* kChannelIndexNamespaceLengthKey = "channel index namespace length";
inline constexpr const char* kChannelImageKey = "channel image";
inline constexpr const char* kChannelPluginLocationKey = "channel plugin location";

class IInfoListener : public FUnknown {
public:
    virtual tresult setChannelContextInfos(IAttributeList* list) = 0;

    VST3_IID(0x0F194781, 0x8D984ADA, 0xBBA0C1EF, 0xC011D8D0)
};

} // namespace Steinberg::Vst::ChannelContext
