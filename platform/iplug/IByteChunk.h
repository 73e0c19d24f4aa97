#pragma once
// A growable byte block for state: little-endian values appended at the end
// and read back from a position. Every Get returns the position after the
// value read, or -1 when the value does not lie wholly inside the chunk.

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace iplug {

static_assert(std::endian::native == std::endian::little, "state chunks are little-endian");

class IByteChunk {
public:
    // Appends raw bytes; returns the new size.
    int PutBytes(const void* data, int size) {
        if (data && size > 0) {
            auto* p = static_cast<const uint8_t*>(data);
            mBytes.insert(mBytes.end(), p, p + size);
        }
        return Size();
    }
    int GetBytes(void* out, int size, int startPos) const {
        if (startPos < 0 || size < 0 || static_cast<int64_t>(startPos) + size > Size())
            return -1;
        if (size > 0)
            std::memcpy(out, mBytes.data() + startPos, size);
        return startPos + size;
    }

    template <class T>
    int Put(const T* value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return PutBytes(value, sizeof(T));
    }
    template <class T>
    int Get(T* value, int startPos) const {
        static_assert(std::is_trivially_copyable_v<T>);
        return GetBytes(value, sizeof(T), startPos);
    }

    int PutChunk(const IByteChunk* other) { return other ? PutBytes(other->GetData(), other->Size()) : Size(); }

    void Clear() { mBytes.clear(); }
    int Size() const { return static_cast<int>(mBytes.size()); }
    int Resize(int newSize) {
        mBytes.resize(newSize > 0 ? newSize : 0, 0);
        return Size();
    }
    uint8_t* GetData() { return mBytes.data(); }
    const uint8_t* GetData() const { return mBytes.data(); }
    const std::vector<uint8_t>& Bytes() const { return mBytes; }
    bool IsEqual(const IByteChunk& other) const { return mBytes == other.mBytes; }

private:
    std::vector<uint8_t> mBytes;
};

} // namespace iplug
