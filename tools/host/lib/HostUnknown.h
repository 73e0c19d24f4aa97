#pragma once
#include "vst3/base.h"

#include <atomic>
#include <initializer_list>

namespace tamberly::host {

// FUnknown plumbing for objects the host owns (they live on the host's stack
// or in its members). The plug-in's addRef/release are counted, never delete,
// so a plug-in that keeps a reference too long cannot free host memory;
// outstandingRefs() shows such a leak after teardown.
template <class... Interfaces>
class HostUnknown : public Interfaces... {
public:
    Steinberg::uint32 addRef() override { return ++refs_; }
    Steinberg::uint32 release() override { return --refs_; }
    Steinberg::uint32 outstandingRefs() const { return refs_.load(); }

protected:
    // Answers FUnknown and each interface in the list by its ID.
    template <class First, class... Rest>
    Steinberg::tresult answer(const Steinberg::TUID iid, void** obj) {
        if (!obj)
            return Steinberg::kInvalidArgument;
        if (Steinberg::iidEqual(iid, Steinberg::FUnknown::iid) || Steinberg::iidEqual(iid, First::iid)) {
            *obj = static_cast<First*>(this);
            addRef();
            return Steinberg::kResultOk;
        }
        if constexpr (sizeof...(Rest) > 0)
            return answer<Rest...>(iid, obj);
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

private:
    std::atomic<Steinberg::uint32> refs_{0};
};

} // namespace tamberly::host
