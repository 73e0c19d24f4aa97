#pragma once
// Plain types shared by the audio-module interfaces.

#include "vst3/base.h"

namespace Steinberg::Vst {

using ParamID = uint32;
using ParamValue = double;
using UnitID = int32;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using SpeakerArrangement = uint64;
using Speaker = uint64;
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;
using TSamples = int64;
using TQuarterNotes = double;
using CString = const char8*;
using TChar = Steinberg::char16;
using String128 = TChar[128];

enum MediaTypes : int32 { kAudio = 0, kEvent = 1, kNumMediaTypes };
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
enum IoModes : int32 { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };

inline constexpr UnitID kRootUnitId = 0;
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ParamID kNoParamId = 0xFFFFFFFF;

namespace SpeakerArr {
inline constexpr Speaker kSpeakerL = 1 << 0;
inline constexpr Speaker kSpeakerR = 1 << 1;
inline constexpr Speaker kSpeakerM = 1 << 19;
inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kMono = kSpeakerM;
inline constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;

// The number of channels of an arrangement: its speaker bits.
inline int32 getChannelCount(SpeakerArrangement arr) {
    int32 n = 0;
    for (; arr; arr &= arr - 1) ++n;
    return n;
}
} // namespace SpeakerArr

} // namespace Steinberg::Vst
