#pragma once
// Host-side objects for driving a VST3 plug-in in tests: the command-line
// host's own memory stream, parameter changes, attribute list and host
// context, plus what only tests need: a recording component handler (with
// the optional handler 2 and 3 interfaces), a context menu that records its
// popups and a run loop whose timers the test fires by hand.

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "lib/HostApplication.h"
#include "lib/MemoryStream.h"
#include "lib/Message.h"
#include "lib/ParameterChanges.h"
#include "vst3/vst3.h"

namespace tamberly::test {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Deletes itself on its last release: a test holds one on the stack only
// where the plug-in keeps no reference (channel context infos).
using host::AttributeList;
using host::HostApplication;
using host::MemoryStream;
using host::ParameterChanges;

// Reference counting for stack- or member-held fakes: counts, never deletes.
#define FAKE_REFCOUNT                                                                                                  \
    std::atomic<uint32> refs{1};                                                                                       \
    uint32 addRef() override { return ++refs; }                                                                        \
    uint32 release() override { return --refs; }

template <class... Is>
tresult queryFrom(FUnknown* self, const TUID iid, void** obj, Is*... candidates) {
    if (iidEqual(iid, FUnknown::iid)) {
        self->addRef();
        *obj = self;
        return kResultOk;
    }
    bool found = false;
    ((!found && iidEqual(iid, Is::iid) ? (found = true, *obj = candidates, 0) : 0), ...);
    if (found) {
        self->addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

class FakeContextMenu final : public IContextMenu {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        return queryFrom(this, iid, obj, static_cast<IContextMenu*>(this));
    }
    FAKE_REFCOUNT
    int32 getItemCount() override { return 0; }
    tresult getItem(int32, Item&, IContextMenuTarget**) override { return kResultFalse; }
    tresult addItem(const Item&, IContextMenuTarget*) override { return kResultOk; }
    tresult removeItem(const Item&, IContextMenuTarget*) override { return kResultOk; }
    tresult popup(UCoord x, UCoord y) override {
        popups.emplace_back(x, y);
        return kResultOk;
    }
    std::vector<std::pair<int, int>> popups;
};

// Records every edit as text: "begin 3", "perform 3 0.5", "end 3", "dirty 1".
class RecordingHandler final : public IComponentHandler, public IComponentHandler2, public IComponentHandler3 {
public:
    explicit RecordingHandler(bool withHandler2 = true, bool withHandler3 = true)
        : has2(withHandler2), has3(withHandler3) {}
    tresult queryInterface(const TUID iid, void** obj) override {
        if (has2 && iidEqual(iid, IComponentHandler2::iid)) {
            addRef();
            *obj = static_cast<IComponentHandler2*>(this);
            return kResultOk;
        }
        if (has3 && iidEqual(iid, IComponentHandler3::iid)) {
            addRef();
            *obj = static_cast<IComponentHandler3*>(this);
            return kResultOk;
        }
        return queryFrom(static_cast<IComponentHandler*>(this), iid, obj, static_cast<IComponentHandler*>(this));
    }
    FAKE_REFCOUNT
    tresult beginEdit(ParamID id) override { return log("begin " + std::to_string(id)); }
    tresult performEdit(ParamID id, ParamValue v) override {
        char buf[64];
        std::snprintf(buf, sizeof buf, "perform %u %.6g", id, v);
        return log(buf);
    }
    tresult endEdit(ParamID id) override { return log("end " + std::to_string(id)); }
    tresult restartComponent(int32 flags) override { return log("restart " + std::to_string(flags)); }
    tresult setDirty(TBool state) override { return log("dirty " + std::to_string(state)); }
    tresult requestOpenEditor(FIDString) override { return kResultOk; }
    tresult startGroupEdit() override { return kResultOk; }
    tresult finishGroupEdit() override { return kResultOk; }
    IContextMenu* createContextMenu(IPlugView* view, const ParamID* id) override {
        menuRequests.push_back(id ? static_cast<int>(*id) : -1);
        menuViews.push_back(view);
        menu.addRef();
        return &menu;
    }
    tresult log(const std::string& s) {
        events.push_back(s);
        return kResultOk;
    }
    bool has2, has3;
    std::vector<std::string> events;
    std::vector<int> menuRequests;
    std::vector<IPlugView*> menuViews;
    FakeContextMenu menu;
};

// Timers fire only when the test calls tick().
class ManualRunLoop final : public Linux::IRunLoop {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        return queryFrom(this, iid, obj, static_cast<Linux::IRunLoop*>(this));
    }
    FAKE_REFCOUNT
    tresult registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override { return kResultOk; }
    tresult unregisterEventHandler(Linux::IEventHandler*) override { return kResultOk; }
    tresult registerTimer(Linux::ITimerHandler* h, Linux::TimerInterval ms) override {
        h->addRef();
        timers[h] = ms;
        return kResultOk;
    }
    tresult unregisterTimer(Linux::ITimerHandler* h) override {
        auto it = timers.find(h);
        if (it == timers.end())
            return kInvalidArgument;
        timers.erase(it);
        h->release();
        return kResultOk;
    }
    void tick() {
        auto copy = timers;
        for (auto& [h, ms] : copy) h->onTimer();
    }
    std::map<Linux::ITimerHandler*, Linux::TimerInterval> timers;
};

#undef FAKE_REFCOUNT

// Channel buffers for one process call.
template <class T>
struct Buffers {
    Buffers(int channels, int frames) : store(channels, std::vector<T>(frames)), ptrs(channels) {
        for (int c = 0; c < channels; ++c) ptrs[c] = store[c].data();
    }
    std::vector<std::vector<T>> store;
    std::vector<T*> ptrs;
};

// The process data of one call from in to out, one bus each way, 32- or
// 64-bit by T; the test adds parameter changes or a context to data. It
// points at its own buses, so it stays where it is made.
template <class T>
struct ProcessCall {
    ProcessCall(Buffers<T>& in, Buffers<T>& out, int frames) {
        inBus.numChannels = static_cast<int32>(in.ptrs.size());
        outBus.numChannels = static_cast<int32>(out.ptrs.size());
        if constexpr (sizeof(T) == 8) {
            inBus.channelBuffers64 = in.ptrs.data();
            outBus.channelBuffers64 = out.ptrs.data();
        } else {
            inBus.channelBuffers32 = in.ptrs.data();
            outBus.channelBuffers32 = out.ptrs.data();
        }
        data.processMode = kRealtime;
        data.symbolicSampleSize = sizeof(T) == 8 ? kSample64 : kSample32;
        data.numSamples = frames;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
    }
    ProcessCall(const ProcessCall&) = delete;
    ProcessCall& operator=(const ProcessCall&) = delete;

    AudioBusBuffers inBus, outBus;
    ProcessData data;
};

} // namespace tamberly::test
