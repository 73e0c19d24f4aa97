#pragma once
#include "HostUnknown.h"

#include "vst3/stream.h"

#include <string>
#include <vector>

namespace tamberly::host {

// An IBStream over a byte vector: what get-state writes into and set-state reads from.
class MemoryStream final : public HostUnknown<Steinberg::IBStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<char> bytes) : data_(std::move(bytes)) {}

    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override {
        return answer<Steinberg::IBStream>(iid, obj);
    }
    Steinberg::tresult read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult tell(Steinberg::int64* pos) override;

    const std::vector<char>& bytes() const { return data_; }
    void rewind() { pos_ = 0; }
    std::size_t position() const { return pos_; }

private:
    std::vector<char> data_;
    std::size_t pos_ = 0;
};

// Whole-file helpers for state files; throw HostError.
std::vector<char> readBinaryFile(const std::string& path);
void writeBinaryFile(const std::string& path, const std::vector<char>& bytes);

} // namespace tamberly::host
