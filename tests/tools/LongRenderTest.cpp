// A long render streams: the host's memory stays flat whatever the length,
// and it reports its progress as it goes.

#include "HostRunner.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

using namespace tamberly::test;

namespace {

constexpr int kRate = 48000;
constexpr sf_count_t kFrames = 10LL * 60 * kRate; // ten minutes

// The host's own peak memory must stay below this. A sanitizer's shadow
// memory and quarantine are not the host's: a sanitized build gets room for them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long kPeakLimitKb = 800 * 1024;
#else
constexpr long kPeakLimitKb = 200 * 1024;
#endif

// Ten minutes of quiet stereo noise as 16-bit WAV, written a block at a time.
void writeLongInput(const std::string& path) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<short> block(2 * 65536);
    std::uint32_t seed = 12345;
    for (sf_count_t done = 0; done < kFrames;) {
        const sf_count_t n = std::min<sf_count_t>(65536, kFrames - done);
        for (sf_count_t i = 0; i < 2 * n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            block[static_cast<std::size_t>(i)] = static_cast<short>(static_cast<int>(seed >> 20) - 2048);
        }
        ASSERT_EQ(sf_writef_short(f, block.data(), n), n);
        done += n;
    }
    sf_close(f);
}

struct ChildRun {
    int status = -1;
    long peakKb = 0;
    std::string err;
};

// Runs tamberly-host as a child of its own and reads that child's peak
// resident memory; with interruptAfterMs, sends it SIGINT that much later.
ChildRun runMeasured(const TempDir& dir, const std::vector<std::string>& args, int interruptAfterMs = 0) {
    std::vector<std::string> argv = {std::string(TAMBERLY_BINARY_DIR) + "/tamberly-host"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("--bundle");
    argv.push_back(TAMBERLY_BUNDLE_DIR);
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<std::string> env = {"XDG_DATA_HOME=" + dir / "data"};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0)
            env.push_back(*e);
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string errFile = dir / ".stderr";
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ChildRun run;
    const int spawned = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    if (interruptAfterMs > 0) {
        ::usleep(static_cast<useconds_t>(interruptAfterMs) * 1000);
        ::kill(pid, SIGINT);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) == pid)
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakKb = usage.ru_maxrss; // kilobytes on Linux
    run.err = slurp(errFile);
    return run;
}

// The files in dir other than the given ones and the runner's own.
std::vector<std::string> filesBesides(const TempDir& dir, const std::vector<std::string>& known) {
    std::vector<std::string> others;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
        const std::string name = e.path().filename().string();
        if (name != ".stderr" && name != "data" && std::find(known.begin(), known.end(), name) == known.end())
            others.push_back(name);
    }
    return others;
}

TEST(LongRender, TenMinutesStreamInFlatMemoryWithProgress) {
    TempDir dir;
    writeLongInput(dir / "long.wav");
    ASSERT_FALSE(HasFatalFailure());

    const ChildRun run = runMeasured(dir, {"render", dir / "long.wav", dir / "out.wav", "--bits", "16", "--progress"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GT(run.peakKb, 0);
    EXPECT_LT(run.peakKb, kPeakLimitKb) << "peak resident memory " << run.peakKb / 1024 << " MB";

    SF_INFO info{};
    SNDFILE* out = sf_open((dir / "out.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(out, nullptr);
    sf_close(out);
    EXPECT_EQ(info.frames, kFrames);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(filesBesides(dir, {"long.wav", "out.wav"}), std::vector<std::string>{});

    // Each progress line has the share done, the speed and the time left; the last sums up.
    EXPECT_NE(run.err.find("% "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("x real time"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" left\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("rendered 10:00 of audio in "), std::string::npos) << run.err;
}

// Without --progress, stderr that is no terminal gets no progress; an
// interrupted render leaves neither the output nor its temporary file.
TEST(LongRender, QuietOffATerminalAndLeavesNothingWhenInterrupted) {
    TempDir dir;
    writeLongInput(dir / "long.wav");
    ASSERT_FALSE(HasFatalFailure());

    const ChildRun plain = runMeasured(dir, {"render", dir / "long.wav", dir / "out.wav", "--bits", "16"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    std::filesystem::remove(dir / "out.wav");

    const ChildRun stopped = runMeasured(dir, {"render", dir / "long.wav", dir / "out.wav", "--bits", "16"}, 700);
    EXPECT_EQ(stopped.status, 128 + SIGINT);
    EXPECT_EQ(filesBesides(dir, {"long.wav"}), std::vector<std::string>{});
}

} // namespace
