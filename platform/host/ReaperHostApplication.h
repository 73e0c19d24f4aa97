#pragma once
// REAPER's published VST3 host extension: the host application context
// answers queryInterface for it when the host is REAPER.

#include "vst3/base.h"

namespace reaper {
struct MediaTrack;

using GetSetMediaTrackInfoStringFn = bool (*)(MediaTrack* track, const char* parm, char* buffer, bool setNewValue);
using GetMediaTrackInfoValueFn = double (*)(MediaTrack* track, const char* parm);
using ColorFromNativeFn = void (*)(int colour, int* red, int* green, int* blue);
} // namespace reaper

class IReaperHostApplication : public Steinberg::FUnknown {
public:
    // A REAPER API function by name, or null.
    virtual void* getReaperApi(const char* funcName) = 0;
    // The object holding the plug-in: 1 track, 2 take, 3 project, 4 fx chain, 5 track channel.
    virtual void* getReaperParent(Steinberg::uint32 what) = 0;
    virtual void* reaperExtended(Steinberg::uint32 call, void* parm1, void* parm2, void* parm3) = 0;

    VST3_IID(0x79655E36, 0x77EE4267, 0xA573FEF7, 0x4912C27C)
};
