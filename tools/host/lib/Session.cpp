#include "Session.h"

#include "HostError.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace tamberly::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

Session::Session(const std::string& bundleDir) {
    module = std::make_unique<PluginModule>(bundleDir);
    auto classes = listAudioClasses(module->factory());
    if (classes.empty())
        throw HostError("the bundle '" + bundleDir + "' offers no audio-effect class");
    cls = classes.front();
    plugin = std::make_unique<PluginInstance>(*module, cls, host, handler);
}

Session::~Session() {
    plugin.reset();
    if (host.outstandingRefs() || handler.outstandingRefs() || host.runLoop().outstandingRefs())
        std::fprintf(stderr, "tamberly-host: warning: the plug-in still holds host objects after it was terminated\n");
    if (host.runLoop().timerCount() || host.runLoop().handlerCount())
        std::fprintf(stderr, "tamberly-host: warning: the plug-in left timers or handlers in the run loop\n");
    module.reset();
}

void applyStateFile(PluginInstance& plugin, const std::string& path, const std::vector<char>& bytes) {
    if (bytes.empty())
        throw HostError("the state file '" + path + "' is empty");
    try {
        plugin.setState(bytes);
    } catch (const HostError&) {
        throw HostError("the plug-in refused the state in '" + path +
                        "': it is not a state of this plug-in, or it is damaged");
    }
}

std::uint64_t renderStream(PluginInstance& plugin, RunLoop& runLoop, int nch, double sampleRate,
                           const AudioStream& stream, const RenderOptions& options) {
    // A plug-in that reports latency is fed that many extra frames of silence
    // and its first that many output frames are dropped, so the result lines
    // up with the input.
    std::uint64_t skip = plugin.processor()->getLatencySamples();
    std::uint64_t tail = skip;
    const std::size_t block = static_cast<std::size_t>(std::max(1, options.blockSize));
    std::vector<std::vector<float>> inBuf(static_cast<std::size_t>(nch), std::vector<float>(block, 0.0f));
    std::vector<std::vector<float>> outBuf = inBuf;
    float* in[2] = {};
    float* out[2] = {};
    for (int c = 0; c < nch; ++c) {
        in[c] = inBuf[static_cast<std::size_t>(c)].data();
        out[c] = outBuf[static_cast<std::size_t>(c)].data();
    }

    ProcessContext context{};
    context.sampleRate = sampleRate;
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid |
                    ProcessContext::kProjectTimeMusicValid | ProcessContext::kContTimeValid |
                    ProcessContext::kSystemTimeValid;
    auto setPosition = [&](std::uint64_t pos) {
        context.projectTimeSamples = static_cast<TSamples>(pos);
        context.continousTimeSamples = static_cast<TSamples>(pos);
        context.projectTimeMusic = static_cast<double>(pos) / sampleRate * context.tempo / 60.0;
        context.barPositionMusic = 4.0 * static_cast<double>(static_cast<long long>(context.projectTimeMusic / 4.0));
        context.systemTime =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
    };

    // A parameter flush first, as hosts do when they start: no audio, only the queued changes.
    setPosition(0);
    plugin.process(in, out, 0, context);

    std::uint64_t pos = 0, done = 0;
    bool inputEnded = false;
    for (;;) {
        std::size_t frames = inputEnded ? 0 : stream.pull(in, block);
        if (frames == 0) {
            inputEnded = true;
            frames = static_cast<std::size_t>(std::min<std::uint64_t>(block, tail));
            if (frames == 0)
                break;
            tail -= frames;
            for (auto& ch : inBuf) std::fill(ch.begin(), ch.begin() + static_cast<std::ptrdiff_t>(frames), 0.0f);
        } else {
            done += frames;
        }
        setPosition(pos);
        plugin.process(in, out, static_cast<int>(frames), context);
        pos += frames;
        runLoop.advance(1000.0 * static_cast<double>(frames) / sampleRate);
        if (options.afterBlock)
            options.afterBlock();
        const std::size_t dropped = static_cast<std::size_t>(std::min<std::uint64_t>(skip, frames));
        skip -= dropped;
        if (frames > dropped) {
            const float* rendered[2] = {};
            for (int c = 0; c < nch; ++c) rendered[c] = out[c] + dropped;
            stream.push(rendered, frames - dropped);
        }
        if (options.progress && !inputEnded)
            options.progress(done, options.totalFrames);
    }
    return done;
}

Audio renderThrough(PluginInstance& plugin, RunLoop& runLoop, const Audio& input, const RenderOptions& options) {
    const int nch = input.channelCount();
    Audio output;
    output.sampleRate = input.sampleRate;
    output.channels.assign(static_cast<std::size_t>(nch), {});
    for (auto& ch : output.channels) ch.reserve(input.frames());
    std::size_t read = 0;
    AudioStream stream;
    stream.pull = [&](float* const* channels, std::size_t frames) {
        const std::size_t n = std::min(frames, input.frames() - read);
        for (int c = 0; c < nch; ++c)
            std::copy_n(input.channels[static_cast<std::size_t>(c)].data() + read, n, channels[c]);
        read += n;
        return n;
    };
    stream.push = [&](const float* const* channels, std::size_t frames) {
        for (int c = 0; c < nch; ++c)
            output.channels[static_cast<std::size_t>(c)].insert(output.channels[static_cast<std::size_t>(c)].end(),
                                                                channels[c], channels[c] + frames);
    };
    RenderOptions withTotal = options;
    withTotal.totalFrames = input.frames();
    renderStream(plugin, runLoop, nch, input.sampleRate, stream, withTotal);
    return output;
}

} // namespace tamberly::host
