#pragma once
// The plug-in state chunk: a little-endian header (magic, version, accent,
// editor size, input mode) and one double per parameter.

#include <cstdint>

#include "iplug/Config.h"

namespace brackmoore::plugin {

// 'QVS1' as a little-endian int32: bytes 31 53 56 51.
inline constexpr int32_t kStateMagic = iplug::FourCC("QVS1");
inline constexpr int32_t kStateVersion = 5;
// Trailer of the older chunks without a header: tag, 1, accent index.
inline constexpr int32_t kLegacyAccentTag = iplug::FourCC("QVAC");
inline constexpr int kAccentCount = 6;

} // namespace brackmoore::plugin
