#pragma once
#include <cstddef>

// Counts global operator new calls made on the calling thread while a
// scope is active, so a test can show that an audio-thread call allocates nothing.
namespace tamberly::test {

std::size_t allocationsOnThisThread();

class AllocationScope {
public:
    AllocationScope();
    std::size_t count() const { return allocationsOnThisThread() - start_; }

private:
    std::size_t start_;
};

} // namespace tamberly::test
