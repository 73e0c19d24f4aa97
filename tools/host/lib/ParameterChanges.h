#pragma once
#include "HostUnknown.h"

#include "vst3/paramchanges.h"

#include <memory>
#include <vector>

namespace tamberly::host {

class ParamValueQueue final : public HostUnknown<Steinberg::Vst::IParamValueQueue> {
public:
    explicit ParamValueQueue(Steinberg::Vst::ParamID id) : id_(id) {}
    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override {
        return answer<Steinberg::Vst::IParamValueQueue>(iid, obj);
    }
    Steinberg::Vst::ParamID getParameterId() override { return id_; }
    Steinberg::int32 getPointCount() override { return static_cast<Steinberg::int32>(points_.size()); }
    Steinberg::tresult getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                Steinberg::int32& index) override;

private:
    struct Point {
        Steinberg::int32 offset;
        Steinberg::Vst::ParamValue value;
    };
    Steinberg::Vst::ParamID id_;
    std::vector<Point> points_;
};

// The parameter changes of one block (host to plug-in, or plug-in to host).
class ParameterChanges final : public HostUnknown<Steinberg::Vst::IParameterChanges> {
public:
    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override {
        return answer<Steinberg::Vst::IParameterChanges>(iid, obj);
    }
    Steinberg::int32 getParameterCount() override { return static_cast<Steinberg::int32>(queues_.size()); }
    Steinberg::Vst::IParamValueQueue* getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* addParameterData(const Steinberg::Vst::ParamID& id,
                                                       Steinberg::int32& index) override;

    // Host side: queue value at offset for id.
    void add(Steinberg::Vst::ParamID id, Steinberg::int32 offset, Steinberg::Vst::ParamValue value);
    void clear() { queues_.clear(); }
    bool empty() const { return queues_.empty(); }

private:
    std::vector<std::unique_ptr<ParamValueQueue>> queues_;
};

} // namespace tamberly::host
