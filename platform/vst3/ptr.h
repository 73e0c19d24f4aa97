#pragma once
// A small owning pointer for VST3 interfaces: holds one reference.

#include <utility>

#include "vst3/base.h"

namespace Steinberg {

template <class I>
class IPtr {
public:
    IPtr() = default;
    // Takes over a reference the caller already holds (as from queryInterface).
    static IPtr adopt(I* p) {
        IPtr r;
        r.ptr = p;
        return r;
    }
    // Adds its own reference.
    static IPtr share(I* p) {
        if (p)
            p->addRef();
        return adopt(p);
    }
    // Queries `unknown` for I.
    static IPtr query(FUnknown* unknown) { return adopt(queryInterfaceAs<I>(unknown)); }

    IPtr(const IPtr& o) : ptr(o.ptr) {
        if (ptr)
            ptr->addRef();
    }
    IPtr(IPtr&& o) noexcept : ptr(std::exchange(o.ptr, nullptr)) {}
    IPtr& operator=(IPtr o) noexcept {
        std::swap(ptr, o.ptr);
        return *this;
    }
    ~IPtr() { reset(); }

    void reset() {
        if (auto* p = std::exchange(ptr, nullptr))
            p->release();
    }
    I* get() const { return ptr; }
    I* operator->() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }

private:
    I* ptr = nullptr;
};

} // namespace Steinberg
