#include "Render.h"

#include "Args.h"
#include "Commands.h"
#include "HostError.h"
#include "MemoryStream.h"
#include "ParamValues.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace tamberly::host {

namespace fs = std::filesystem;

namespace {

// True when a and b name the same file, or would once the first is written.
bool samePath(const std::string& a, const std::string& b)
{
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec))
        return true;
    return fs::weakly_canonical(fs::absolute(a, ec), ec) == fs::weakly_canonical(fs::absolute(b, ec), ec);
}

void printProgress(std::size_t done, std::size_t total)
{
    static const bool tty = ::isatty(2);
    int percent = total ? static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(total)) : 100;
    static int lastLogged = -1;
    if (tty) {
        std::fprintf(stderr, "\rrendering %3d%%%s", percent, done == total ? "\n" : "");
    } else if (percent / 25 != lastLogged / 25 || done == total) {
        // A log file gets a line per quarter, not a stream of carriage returns.
        lastLogged = percent;
        std::fprintf(stderr, "rendering %3d%%\n", percent);
    }
    std::fflush(stderr);
}

// Fails early, before a long render, when a file could not be written later.
void requireWritableFolder(const std::string& path)
{
    fs::path folder = fs::absolute(fs::path(path)).parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw HostError("cannot write '" + path + "': the folder " + folder.string() + " does not exist");
    if (::access(folder.c_str(), W_OK) != 0)
        throw HostError("cannot write '" + path + "': the folder " + folder.string() + " is not writable");
}

} // namespace

RenderResult renderFile(const RenderRequest& request)
{
    if (samePath(request.input, request.output))
        throw HostError("the output '" + request.output + "' is the input file; choose another output");
    for (const auto* state : {&request.stateIn, &request.stateOut})
        if (!state->empty() && (samePath(*state, request.input) || (state == &request.stateOut && samePath(*state, request.output))))
            throw HostError("the state file '" + *state + "' is one of the sound files");
    if (request.blockSize < 1 || request.blockSize > 65536)
        throw UsageError("render: --block must be from 1 to 65536");

    requireWritableFolder(request.output);
    if (!request.stateOut.empty())
        requireWritableFolder(request.stateOut);

    RenderResult result;
    result.input = readAudioFile(request.input);
    const int nch = result.input.channelCount();
    if (nch != 1 && nch != 2)
        throw HostError("'" + request.input + "' has " + std::to_string(nch) +
                        " channels; tamberly-host renders mono or stereo files");
    if (result.input.sampleRate <= 0)
        throw HostError("'" + request.input + "' has no valid sample rate");

    std::vector<char> stateIn;
    if (!request.stateIn.empty())
        stateIn = readBinaryFile(request.stateIn);

    Session session(request.bundle);
    PluginInstance& plugin = *session.plugin;
    auto settings = resolveSettings(plugin, request.params);
    // The input file plays the part of the track the plug-in sits on.
    plugin.setChannelContext(fs::path(request.input).stem().string(), 1, 0xFF3A7BD5u);

    if (!request.stateIn.empty())
        applyStateFile(plugin, request.stateIn, stateIn);
    for (const auto& s : settings)
        plugin.setParameter(s.param.id, s.normalized);

    plugin.configure(nch, result.input.sampleRate, request.blockSize, Steinberg::Vst::kOffline, request.doublePrecision);
    plugin.setActive(true);
    plugin.setProcessing(true);

    RenderOptions options;
    options.blockSize = request.blockSize;
    const double seconds = static_cast<double>(result.input.frames()) / result.input.sampleRate;
    if (request.showProgress && seconds > 30.0)
        options.progress = printProgress;
    result.output = renderThrough(plugin, session.host.runLoop(), result.input, options);
    plugin.setProcessing(false);
    plugin.setActive(false);

    if (!request.stateOut.empty())
        writeBinaryFile(request.stateOut, plugin.getState());
    writeWavFloat(request.output, result.output);
    result.settings = settings;
    result.timerCalls = session.host.runLoop().timerCalls();
    return result;
}

int runRender(const std::vector<std::string>& argv)
{
    auto args = parseArgs(argv,
                          {{"param", true, true}, {"block"}, {"state-in"}, {"state-out"}, {"double", false}, {"bundle"}},
                          2, 2, "render");
    RenderRequest request;
    request.input = args.positionals[0];
    request.output = args.positionals[1];
    request.params = args.all("param");
    request.stateIn = args.get("state-in");
    request.stateOut = args.get("state-out");
    request.bundle = args.get("bundle", defaultBundlePath());
    request.doublePrecision = args.has("double");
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
