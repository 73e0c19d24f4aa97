#pragma once
// Facts the wrapper's own files share; not part of its interface.

namespace iplug::detail {

// Frames of the 64-bit working buffers; longer host blocks are processed in
// slices of this size.
inline constexpr int kMaxSliceFrames = 8192;
inline constexpr int kDefaultSliceFrames = 512;

} // namespace iplug::detail
