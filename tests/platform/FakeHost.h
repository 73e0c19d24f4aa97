#pragma once
// Host-side objects for driving a VST3 plug-in in tests: a memory stream,
// parameter changes, a recording component handler (with the optional
// handler 2 and 3 interfaces), a run loop whose timers the test fires by
// hand, an attribute list and a host context.

#include <atomic>
#include <deque>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "vst3/vst3.h"

namespace tamberly::test {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Reference counting for stack- or member-held fakes: counts, never deletes.
#define FAKE_REFCOUNT                                                                              \
    std::atomic<uint32> refs{1};                                                                   \
    uint32 addRef() override { return ++refs; }                                                    \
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

class MemoryStream final : public IBStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}
    tresult queryInterface(const TUID iid, void** obj) override {
        return queryFrom(this, iid, obj, static_cast<IBStream*>(this));
    }
    FAKE_REFCOUNT
    tresult read(void* buffer, int32 n, int32* got) override {
        const int64 left = static_cast<int64>(data.size()) - pos;
        const int32 k = static_cast<int32>(std::max<int64>(0, std::min<int64>(n, left)));
        if (k > 0)
            std::memcpy(buffer, data.data() + pos, k);
        pos += k;
        if (got)
            *got = k;
        return kResultOk;
    }
    tresult write(void* buffer, int32 n, int32* written) override {
        if (n < 0)
            return kInvalidArgument;
        if (pos + n > static_cast<int64>(data.size()))
            data.resize(pos + n);
        std::memcpy(data.data() + pos, buffer, n);
        pos += n;
        if (written)
            *written = n;
        return kResultOk;
    }
    tresult seek(int64 p, int32 mode, int64* result) override {
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? pos : static_cast<int64>(data.size());
        if (base + p < 0)
            return kResultFalse;
        pos = base + p;
        if (result)
            *result = pos;
        return kResultOk;
    }
    tresult tell(int64* p) override {
        if (p)
            *p = pos;
        return kResultOk;
    }
    std::vector<uint8_t> data;
    int64 pos = 0;
};

class ValueQueue final : public IParamValueQueue {
public:
    explicit ValueQueue(ParamID id) : id(id) {}
    tresult queryInterface(const TUID iid, void** obj) override {
        return queryFrom(this, iid, obj, static_cast<IParamValueQueue*>(this));
    }
    FAKE_REFCOUNT
    ParamID getParameterId() override { return id; }
    int32 getPointCount() override { return static_cast<int32>(points.size()); }
    tresult getPoint(int32 i, int32& offset, ParamValue& value) override {
        if (i < 0 || i >= getPointCount())
            return kInvalidArgument;
        offset = points[i].first;
        value = points[i].second;
        return kResultOk;
    }
    tresult addPoint(int32 offset, ParamValue value, int32& index) override {
        index = getPointCount();
        points.emplace_back(offset, value);
        return kResultOk;
    }
    ParamID id;
    std::vector<std::pair<int32, ParamValue>> points;
};

class ParamChanges final : public IParameterChanges {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        return queryFrom(this, iid, obj, static_cast<IParameterChanges*>(this));
    }
    FAKE_REFCOUNT
    int32 getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* getParameterData(int32 i) override {
        return (i >= 0 && i < getParameterCount()) ? &queues[i] : nullptr;
    }
    IParamValueQueue* addParameterData(const ParamID& id, int32& index) override {
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i].id == id) {
                index = static_cast<int32>(i);
                return &queues[i];
            }
        index = getParameterCount();
        queues.emplace_back(id);
        return &queues.back();
    }
    void add(ParamID id, int32 offset, ParamValue value) {
        int32 index = 0, point = 0;
        addParameterData(id, index)->addPoint(offset, value, point);
    }
    std::deque<ValueQueue> queues;
};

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
class RecordingHandler final : public IComponentHandler,
                               public IComponentHandler2,
                               public IComponentHandler3 {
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
        return queryFrom(static_cast<IComponentHandler*>(this), iid, obj,
                         static_cast<IComponentHandler*>(this));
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
        for (auto& [h, ms] : copy)
            h->onTimer();
    }
    std::map<Linux::ITimerHandler*, Linux::TimerInterval> timers;
};

// The host context handed to initialize; offers a run loop when given one.
class FakeHostApplication final : public IHostApplication {
public:
    explicit FakeHostApplication(Linux::IRunLoop* loop = nullptr) : runLoop(loop) {}
    tresult queryInterface(const TUID iid, void** obj) override {
        if (runLoop && iidEqual(iid, Linux::IRunLoop::iid)) {
            runLoop->addRef();
            *obj = runLoop;
            return kResultOk;
        }
        return queryFrom(this, iid, obj, static_cast<IHostApplication*>(this));
    }
    FAKE_REFCOUNT
    tresult getName(String128 name) override {
        strings::toUtf16("test host", name, 128);
        return kResultOk;
    }
    tresult createInstance(TUID, TUID, void** obj) override {
        *obj = nullptr;
        return kResultFalse;
    }
    Linux::IRunLoop* runLoop;
};

class FakeAttributeList final : public IAttributeList {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        return queryFrom(this, iid, obj, static_cast<IAttributeList*>(this));
    }
    FAKE_REFCOUNT
    tresult setInt(AttrID id, int64 v) override {
        ints[id] = v;
        return kResultOk;
    }
    tresult getInt(AttrID id, int64& v) override {
        auto it = ints.find(id);
        if (it == ints.end())
            return kResultFalse;
        v = it->second;
        return kResultOk;
    }
    tresult setFloat(AttrID, double) override { return kResultOk; }
    tresult getFloat(AttrID, double&) override { return kResultFalse; }
    tresult setString(AttrID id, const TChar* s) override {
        texts[id] = strings::toUtf8(s);
        return kResultOk;
    }
    tresult getString(AttrID id, TChar* out, uint32 sizeInBytes) override {
        auto it = texts.find(id);
        if (it == texts.end())
            return kResultFalse;
        strings::toUtf16(it->second, out, static_cast<int>(sizeInBytes / sizeof(TChar)));
        return kResultOk;
    }
    tresult setBinary(AttrID, const void*, uint32) override { return kResultOk; }
    tresult getBinary(AttrID, const void*&, uint32&) override { return kResultFalse; }
    std::map<std::string, int64> ints;
    std::map<std::string, std::string> texts;
};

#undef FAKE_REFCOUNT

// Channel buffers for one process call.
template <class T>
struct Buffers {
    Buffers(int channels, int frames) : store(channels, std::vector<T>(frames)), ptrs(channels) {
        for (int c = 0; c < channels; ++c)
            ptrs[c] = store[c].data();
    }
    std::vector<std::vector<T>> store;
    std::vector<T*> ptrs;
};

} // namespace tamberly::test
