#include "presets/Files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace brackmoore::files {

namespace {

bool usable(const fs::path& path) { return path.is_absolute() && path.has_filename(); }

std::string extensionOf(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return fileName.substr(dot);
}

bool writeAll(int fd, const std::string& contents) {
    const char* data = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// A name part no other writer (thread, instance or process) will pick.
std::string uniqueToken() {
    static std::atomic<std::uint32_t> sequence{0};
    std::uint64_t random = 0;
    try {
        std::random_device device;
        random = (static_cast<std::uint64_t>(device()) << 32) | device();
    } catch (...) {
        random = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    char text[64];
    std::snprintf(text, sizeof text, "%ld-%u-%016llx", static_cast<long>(::getpid()), sequence.fetch_add(1),
                  static_cast<unsigned long long>(random));
    return text;
}

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool isContinuationByte(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

bool isReservedDeviceName(const std::string& name) {
    std::string part = name.substr(0, name.find('.'));
    for (char& c : part)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (part == "CON" || part == "PRN" || part == "AUX" || part == "NUL")
        return true;
    return part.size() == 4 && (part.compare(0, 3, "COM") == 0 || part.compare(0, 3, "LPT") == 0) && part[3] >= '1' &&
           part[3] <= '9';
}

} // namespace

std::vector<fs::path> filesWithExtension(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> result;
    if (!folder.is_absolute())
        return result;
    std::error_code ec;
    if (!fs::is_directory(fs::status(folder, ec)))
        return result;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return result;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError))
            continue;
        if (extensionOf(it->path().filename().string()) == extension)
            result.push_back(folder / it->path().filename());
    }
    // An error while stepping ends the listing with what was found so far.
    return result;
}

bool replaceFile(const fs::path& target, const std::string& contents, std::string& error) {
    const auto fail = [&] {
        error = "could not write " + target.string();
        return false;
    };
    if (!usable(target))
        return fail();

    const fs::path folder = target.parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec); // a failure shows in the open below

    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = folder / (target.filename().string() + "." + uniqueToken() + ".partial");
        // O_EXCL: never open a file or follow a link that is already there.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail();

    bool written = writeAll(fd, contents);
    written = (::fsync(fd) == 0) && written;
    written = (::close(fd) == 0) && written;
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return fail();
    }
    syncFolder(folder);
    return true;
}

fs::path pathForName(const fs::path& folder, const std::string& displayName, const std::string& extension,
                     const std::string& fallbackName) {
    std::string name = displayName;
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20)
            c = '-';
        else
            switch (c) {
            case '"':
            case '*':
            case '/':
            case ':':
            case '<':
            case '>':
            case '?':
            case '\\':
            case '|': c = '-'; break;
            default: break;
            }
    }

    if (name.size() > kMaxSafeNameBytes) {
        std::size_t n = kMaxSafeNameBytes;
        while (n > 0 && isContinuationByte(static_cast<unsigned char>(name[n]))) --n;
        name.resize(n);
    }

    const auto first = name.find_first_not_of(". ");
    if (first == std::string::npos)
        name.clear();
    else
        name = name.substr(first, name.find_last_not_of(". ") - first + 1);

    if (name.empty())
        name = fallbackName;
    if (isReservedDeviceName(name))
        name += '-';
    return folder / (name + extension);
}

bool deleteNamedFile(const fs::path& path, std::string& error) {
    // unlink, not remove: a folder of that name is never taken away.
    if (usable(path) && ::unlink(path.c_str()) == 0)
        return true;
    error = "could not delete " + path.filename().string();
    return false;
}

std::optional<std::string> readRegularFile(const fs::path& path, std::size_t maxBytes) {
    if (!usable(path))
        return std::nullopt;
    // O_NONBLOCK so that opening a FIFO cannot hang; the type is checked next.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<std::string> result;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) <= maxBytes) {
        std::string text;
        std::array<char, 4096> buffer;
        bool ok = true;
        while (text.size() <= maxBytes) {
            const std::size_t want = std::min(buffer.size(), maxBytes + 1 - text.size());
            const ssize_t n = ::read(fd, buffer.data(), want);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            if (n == 0)
                break;
            text.append(buffer.data(), static_cast<std::size_t>(n));
        }
        if (ok && text.size() <= maxBytes)
            result = std::move(text);
    }
    ::close(fd);
    return result;
}

} // namespace brackmoore::files
