#pragma once
// Flush-to-zero and denormals-are-zero for the life of the guard; the
// caller's floating-point mode comes back on every exit, exceptions included.

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace iplug {

class ScopedDenormalFlush {
public:
#if defined(__SSE__) || defined(__x86_64__)
    static constexpr unsigned kFlushBits = 0x8040; // FTZ | DAZ
    ScopedDenormalFlush() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | kFlushBits); }
    ~ScopedDenormalFlush() { _mm_setcsr(mSaved); }
    static unsigned currentMode() { return _mm_getcsr(); }

private:
    unsigned mSaved;
#else
    static unsigned currentMode() { return 0; }
#endif
public:
    ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
    ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;
};

} // namespace iplug
