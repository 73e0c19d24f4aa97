#pragma once
// The VST3 binary interface on Linux x86_64, declared from the public
// interface documentation: plain C++ classes whose vtables follow the
// documented method order, the SysV calling convention (no PLUGIN_API
// decoration on Linux), and interface IDs in the non-COM byte order, each of
// the four 32-bit words stored most significant byte first.

#include <cstdint>
#include <cstring>

namespace Steinberg {

using int8 = char;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using TBool = uint8;
using tresult = int32;
using FIDString = const char8*;
using UCoord = int32;

// An interface or class ID: 16 bytes.
using TUID = int8[16];
using String128 = char16[128];

// Result codes (the non-COM values used on Linux and macOS).
enum : tresult {
    kNoInterface = -1,
    kResultOk = 0,
    kResultTrue = kResultOk,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
};

#define VST3_IID_WORD(w)                                                                                               \
    static_cast<char>(((w) >> 24) & 0xFF), static_cast<char>(((w) >> 16) & 0xFF),                                      \
        static_cast<char>(((w) >> 8) & 0xFF), static_cast<char>((w)&0xFF)

// Declares an interface's ID inside its class body, from the four documented
// words: `VST3_IID(0x..., 0x..., 0x..., 0x...)`. The ID is `Interface::iid`.
#define VST3_IID(l1, l2, l3, l4)                                                                                       \
    static constexpr ::Steinberg::TUID iid = {VST3_IID_WORD(l1), VST3_IID_WORD(l2), VST3_IID_WORD(l3),                 \
                                              VST3_IID_WORD(l4)};

inline bool iidEqual(const void* a, const void* b) { return a && b && std::memcmp(a, b, 16) == 0; }

// A class ID built from four words, most significant byte first.
class FUID {
public:
    constexpr FUID() = default;
    constexpr FUID(uint32 l1, uint32 l2, uint32 l3, uint32 l4)
        : data{VST3_IID_WORD(l1), VST3_IID_WORD(l2), VST3_IID_WORD(l3), VST3_IID_WORD(l4)} {}
    static FUID fromTUID(const void* bytes) {
        FUID f;
        std::memcpy(f.data, bytes, 16);
        return f;
    }
    void toTUID(TUID out) const { std::memcpy(out, data, 16); }
    const int8* bytes() const { return data; }
    bool operator==(const FUID& other) const { return std::memcmp(data, other.data, 16) == 0; }
    bool matches(const void* tuid) const { return iidEqual(data, tuid); }

    TUID data = {};
};

class FUnknown {
public:
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;

    VST3_IID(0x00000000, 0x00000000, 0xC0000000, 0x00000046)
};

// Asks `unknown` for interface I; the result carries one reference (or is null).
template <class I>
I* queryInterfaceAs(FUnknown* unknown) {
    void* obj = nullptr;
    if (!unknown || unknown->queryInterface(I::iid, &obj) != kResultOk)
        return nullptr;
    return static_cast<I*>(obj);
}

} // namespace Steinberg
