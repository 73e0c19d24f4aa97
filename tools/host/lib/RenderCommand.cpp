#include "Render.h"

#include "Args.h"
#include "Commands.h"
#include "HostError.h"
#include "MemoryStream.h"
#include "ParamValues.h"
#include "Paths.h"
#include "Presets.h"
#include "Progress.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace tamberly::host {

namespace fs = std::filesystem;

RenderResult renderFile(const RenderRequest& request) {
    if (samePath(request.input, request.output))
        throw HostError("the output '" + request.output + "' is the input file; choose another output");
    for (const auto* state : {&request.stateIn, &request.stateOut})
        if (!state->empty() &&
            (samePath(*state, request.input) || (state == &request.stateOut && samePath(*state, request.output))))
            throw HostError("the state file '" + *state + "' is one of the sound files");
    if (request.blockSize < 1 || request.blockSize > 65536)
        throw UsageError("render: --block must be from 1 to 65536");

    const OutputFormat format = outputFormatFor(request.output, request.bits);
    if (isStdStream(request.output) && ::isatty(STDOUT_FILENO) == 1)
        throw UsageError("render: standard output is a terminal; redirect it to a file or a pipe to write sound to it");
    requireWritableFolder(request.output);
    if (!request.stateOut.empty())
        requireWritableFolder(request.stateOut);

    SoundReader reader(request.input);
    const std::string inputName = displayName(request.input, StdStream::Input);
    const int nch = reader.channels();
    if (nch != 1 && nch != 2)
        throw HostError(inputName + " has " + std::to_string(nch) +
                        " channels; tamberly-host renders mono or stereo files");
    if (reader.sampleRate() <= 0)
        throw HostError(inputName + " has no valid sample rate");

    std::vector<char> stateIn;
    if (!request.stateIn.empty())
        stateIn = readBinaryFile(request.stateIn);

    Session session(request.bundle);
    PluginInstance& plugin = *session.plugin;
    auto settings = resolveSettings(plugin, request.params);
    // The input file plays the part of the track the plug-in sits on.
    plugin.setChannelContext(isStdStream(request.input) ? "stdin" : fs::path(request.input).stem().string(), 1,
                             0xFF3A7BD5u);

    if (!request.stateIn.empty())
        applyStateFile(plugin, request.stateIn, stateIn);
    if (!request.preset.empty())
        loadPreset(plugin, request.preset);
    for (const auto& s : settings) plugin.setParameter(s.param.id, s.normalized);
    if (request.onReady)
        request.onReady(plugin);

    SoundWriter writer(request.output, format, nch, reader.sampleRate());
    plugin.configure(nch, reader.sampleRate(), request.blockSize, Steinberg::Vst::kOffline, request.doublePrecision);
    plugin.setActive(true);
    plugin.setProcessing(true);

    AudioStream stream;
    stream.pull = [&](float* const* channels, std::size_t frames) { return reader.read(channels, frames); };
    stream.push = [&](const float* const* channels, std::size_t frames) { writer.write(channels, frames); };

    RenderOptions options;
    options.blockSize = request.blockSize;
    options.totalFrames = reader.expectedFrames();
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    std::unique_ptr<ProgressMeter> meter;
    if (!request.quiet && (terminal || request.progress)) {
        meter = std::make_unique<ProgressMeter>(stderr, terminal, reader.sampleRate());
        options.progress = [&](std::uint64_t done, std::uint64_t total) { meter->update(done, total); };
    }
    RenderResult result;
    result.frames = renderStream(plugin, session.host.runLoop(), nch, reader.sampleRate(), stream, options);
    plugin.setProcessing(false);
    plugin.setActive(false);

    result.promisedFrames = reader.promisedFrames();
    if (result.promisedFrames > 0)
        std::fprintf(stderr,
                     "tamberly-host: warning: %s is cut short: its header promises %llu frames (%.3f s), it "
                     "holds %llu (%.3f s); the output has the %llu frames read\n",
                     inputName.c_str(), static_cast<unsigned long long>(result.promisedFrames),
                     static_cast<double>(result.promisedFrames) / reader.sampleRate(),
                     static_cast<unsigned long long>(result.frames),
                     static_cast<double>(result.frames) / reader.sampleRate(),
                     static_cast<unsigned long long>(result.frames));

    if (!request.stateOut.empty())
        writeBinaryFile(request.stateOut, plugin.getState());
    writer.commit();
    if (meter)
        meter->finish(result.frames, request.progress);
    result.settings = settings;
    result.timerCalls = session.host.runLoop().timerCalls();
    return result;
}

int runRender(const std::vector<std::string>& argv) {
    auto args = parseArgs(argv,
                          {{"param", true, true},
                           {"block"},
                           {"state-in"},
                           {"state-out"},
                           {"preset"},
                           {"bits"},
                           {"quiet", false},
                           {"progress", false},
                           {"double", false},
                           {"bundle"}},
                          {"IN (the input sound file)", "OUT (the output sound file)"}, {}, "render");
    RenderRequest request;
    request.input = args.positionals[0];
    request.output = args.positionals[1];
    request.params = args.all("param");
    request.stateIn = args.get("state-in");
    request.stateOut = args.get("state-out");
    request.preset = args.get("preset");
    request.bits = args.get("bits");
    request.bundle = args.get("bundle", defaultBundlePath());
    request.quiet = args.has("quiet");
    request.progress = args.has("progress");
    request.doublePrecision = args.has("double");
    if (request.quiet && request.progress)
        throw UsageError("render: --quiet and --progress exclude each other");
    if (args.has("block")) {
        long block = 0;
        if (!parseInt(args.get("block"), block) || block < 1 || block > 65536)
            throw UsageError("render: --block must be a whole number from 1 to 65536");
        request.blockSize = static_cast<int>(block);
    }
    renderFile(request);
    return 0;
}

} // namespace tamberly::host
