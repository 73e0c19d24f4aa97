#include "Session.h"

#include "HostError.h"

#include <chrono>
#include <cstdio>

namespace tamberly::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

Session::Session(const std::string& bundleDir)
{
    module = std::make_unique<PluginModule>(bundleDir);
    auto classes = listAudioClasses(module->factory());
    if (classes.empty())
        throw HostError("the bundle '" + bundleDir + "' offers no audio-effect class");
    cls = classes.front();
    plugin = std::make_unique<PluginInstance>(*module, cls, host, handler);
}

Session::~Session()
{
    plugin.reset();
    if (host.outstandingRefs() || handler.outstandingRefs() || host.runLoop().outstandingRefs())
        std::fprintf(stderr, "tamberly-host: warning: the plug-in still holds host objects after it was terminated\n");
    if (host.runLoop().timerCount() || host.runLoop().handlerCount())
        std::fprintf(stderr, "tamberly-host: warning: the plug-in left timers or handlers in the run loop\n");
    module.reset();
}

void applyStateFile(PluginInstance& plugin, const std::string& path, const std::vector<char>& bytes)
{
    if (bytes.empty())
        throw HostError("the state file '" + path + "' is empty");
    try {
        plugin.setState(bytes);
    } catch (const HostError&) {
        throw HostError("the plug-in refused the state in '" + path + "': it is not a state of this plug-in, or it is damaged");
    }
}

Audio renderThrough(PluginInstance& plugin, RunLoop& runLoop, const Audio& source, const RenderOptions& options)
{
    // A plug-in that reports latency is fed that many extra frames of silence
    // and its output is read that much later, so the result lines up with the input.
    const std::size_t latency = plugin.processor()->getLatencySamples();
    Audio padded;
    if (latency > 0) {
        padded = source;
        for (auto& ch : padded.channels)
            ch.resize(ch.size() + latency, 0.0f);
    }
    const Audio& input = latency > 0 ? padded : source;
    const int nch = input.channelCount();
    const std::size_t total = input.frames();
    Audio output;
    output.sampleRate = input.sampleRate;
    output.channels.assign(static_cast<std::size_t>(nch), std::vector<float>(total, 0.0f));

    ProcessContext context {};
    context.sampleRate = input.sampleRate;
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid |
                    ProcessContext::kProjectTimeMusicValid | ProcessContext::kContTimeValid |
                    ProcessContext::kSystemTimeValid;
    auto setPosition = [&](std::size_t pos) {
        context.projectTimeSamples = static_cast<TSamples>(pos);
        context.continousTimeSamples = static_cast<TSamples>(pos);
        context.projectTimeMusic = static_cast<double>(pos) / input.sampleRate * context.tempo / 60.0;
        context.barPositionMusic = 4.0 * static_cast<double>(static_cast<long long>(context.projectTimeMusic / 4.0));
        context.systemTime = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    };

    const float* in[2] = {};
    float* out[2] = {};
    // A parameter flush first, as hosts do when they start: no audio, only the queued changes.
    setPosition(0);
    for (int c = 0; c < nch; ++c) {
        in[c] = input.channels[static_cast<std::size_t>(c)].data();
        out[c] = output.channels[static_cast<std::size_t>(c)].data();
    }
    plugin.process(in, out, 0, context);

    const std::size_t block = static_cast<std::size_t>(std::max(1, options.blockSize));
    std::size_t lastReport = 0;
    for (std::size_t pos = 0; pos < total; pos += block) {
        const int frames = static_cast<int>(std::min(block, total - pos));
        for (int c = 0; c < nch; ++c) {
            in[c] = input.channels[static_cast<std::size_t>(c)].data() + pos;
            out[c] = output.channels[static_cast<std::size_t>(c)].data() + pos;
        }
        setPosition(pos);
        plugin.process(in, out, frames, context);
        runLoop.advance(1000.0 * frames / input.sampleRate);
        if (options.afterBlock)
            options.afterBlock();
        if (options.progress && (pos + frames - lastReport >= total / 20 || pos + frames == total)) {
            lastReport = pos + frames;
            options.progress(pos + frames, total);
        }
    }
    if (latency > 0)
        for (auto& ch : output.channels)
            ch.erase(ch.begin(), ch.begin() + static_cast<std::ptrdiff_t>(latency));
    return output;
}

} // namespace tamberly::host
