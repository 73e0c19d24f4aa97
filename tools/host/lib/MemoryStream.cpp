#include "MemoryStream.h"

#include "HostError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tamberly::host {

using namespace Steinberg;

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    if (numBytesRead)
        *numBytesRead = 0;
    if (numBytes < 0 || (!buffer && numBytes > 0))
        return kInvalidArgument;
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(numBytes), data_.size() - pos_);
    if (n)
        std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    if (numBytesRead)
        *numBytesRead = static_cast<int32>(n);
    return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
    if (numBytesWritten)
        *numBytesWritten = 0;
    if (numBytes < 0 || (!buffer && numBytes > 0))
        return kInvalidArgument;
    std::size_t n = static_cast<std::size_t>(numBytes);
    if (pos_ + n > data_.size())
        data_.resize(pos_ + n);
    if (n)
        std::memcpy(data_.data() + pos_, buffer, n);
    pos_ += n;
    if (numBytesWritten)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result) {
    int64 base = 0;
    switch (mode) {
    case IBStream::kIBSeekSet: base = 0; break;
    case IBStream::kIBSeekCur: base = static_cast<int64>(pos_); break;
    case IBStream::kIBSeekEnd: base = static_cast<int64>(data_.size()); break;
    default: return kInvalidArgument;
    }
    int64 target = base + pos;
    if (target < 0)
        return kInvalidArgument;
    // Seeking past the end is allowed; a later write fills the gap with zeros.
    pos_ = static_cast<std::size_t>(target);
    if (pos_ > data_.size())
        data_.resize(pos_);
    if (result)
        *result = target;
    return kResultOk;
}

tresult MemoryStream::tell(int64* pos) {
    if (!pos)
        return kInvalidArgument;
    *pos = static_cast<int64>(pos_);
    return kResultOk;
}

std::vector<char> readBinaryFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw HostError("cannot read '" + path + "': " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw HostError("cannot read '" + path + "': not a regular file");
    constexpr off_t kMaxState = 64 << 20;
    if (st.st_size > kMaxState)
        throw HostError("cannot read '" + path + "': too large for a plug-in state");
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes(static_cast<std::size_t>(st.st_size));
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw HostError("cannot read '" + path + "'");
    return bytes;
}

void writeBinaryFile(const std::string& path, const std::vector<char>& bytes) {
    std::string temp = path + ".partial-" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
            std::remove(temp.c_str());
            throw HostError("cannot write '" + path + "'");
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        throw HostError("cannot write '" + path + "': " + ec.message());
    }
}

} // namespace tamberly::host
