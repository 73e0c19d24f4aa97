#include "Analysis.h"
#include "Args.h"
#include "Commands.h"
#include "DemoClip.h"
#include "HostError.h"
#include "Render.h"

#include <cstdio>
#include <filesystem>

namespace tamberly::host {

namespace fs = std::filesystem;

// The clip meets the chain as the factory preset sets it up (DE-BLEED on the
// drum bleed; filters, rider and air on the voice), with DE-FEEDBACK turned
// fully up so that the howl gets the whole depth of its cut.
static const char* const kDemoPreset = "Live vocals";
static const std::vector<std::string> kDemoSettings = {"Feedback Reduction=100"};

int runDemo(const std::vector<std::string>& argv) {
    auto args = parseArgs(argv, {{"bundle"}, {"out-dir"}}, {}, {}, "demo");
    const fs::path outDir = args.get("out-dir", "out");
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (!fs::is_directory(outDir, ec))
        throw HostError("cannot create the folder '" + outDir.string() + "'");

    DemoClip clip = makeDemoClip();
    const std::string inPath = (outDir / "demo-input.wav").string();
    const std::string outPath = (outDir / "demo-output.wav").string();
    writeWavFloat(inPath, clip.audio);

    // One instance applies its own factory preset and renders the clip, so the
    // result does not hang on how many instances the process made before; what
    // the preset sets heads the summary, and the final state is kept.
    const std::string statePath = (outDir / "demo.state").string();

    RenderRequest request;
    request.input = inPath;
    request.output = outPath;
    request.params = kDemoSettings;
    request.preset = kDemoPreset;
    request.stateOut = statePath;
    request.bundle = args.get("bundle", defaultBundlePath());
    request.onReady = [](PluginInstance& plugin) {
        std::printf("the plug-in renders with (the parameters not listed at their defaults):\n");
        printChangedSettings(plugin);
    };
    request.quiet = true;
    renderFile(request);
    const Audio input = clip.audio, output = readAudioFile(outPath);

    const double seconds = static_cast<double>(clip.audio.frames()) / clip.audio.sampleRate;
    const double bandFrom = seconds - 5.0, bandTo = seconds;
    Level in = measureLevel(input), out = measureLevel(output);
    double howlIn = bandLevelDb(input, clip.howlHz, 30.0, bandFrom, bandTo);
    double howlOut = bandLevelDb(output, clip.howlHz, 30.0, bandFrom, bandTo);

    // When the rendering first holds the howl band 6 dB below the input's.
    double caughtAt = -1.0;
    for (double t = clip.howlStartS; t + 0.25 <= seconds; t += 0.25) {
        if (bandLevelDb(output, clip.howlHz, 30.0, t, t + 0.25) <
            bandLevelDb(input, clip.howlHz, 30.0, t, t + 0.25) - 6.0) {
            caughtAt = t;
            break;
        }
    }

    std::printf(
        "\ndemo clip  %s  (generated: %.1f s, %.0f Hz, %s; voice, breath, drum bleed, a howl growing from %.0f s)\n",
        inPath.c_str(), seconds, clip.audio.sampleRate, clip.audio.channelCount() == 2 ? "stereo" : "mono",
        clip.howlStartS);
    std::printf("rendered   %s\n", outPath.c_str());
    std::printf("settings   the factory preset \"%s\" (above), then", kDemoPreset);
    for (const auto& s : kDemoSettings) std::printf(" \"%s\"", s.c_str());
    std::printf("; the state in %s\n\n", statePath.c_str());
    std::printf("%-10s %10s %11s   %s\n", "", "peak", "RMS", "howl band");
    std::printf("%-10s %10s %11s   (%.0f Hz, last %.0f s)\n", "", "", "", clip.howlHz, bandTo - bandFrom);
    std::printf("%-10s %5.1f dBFS %6.1f dBFS   %5.1f dBFS\n", "input", in.peakDb, in.rmsDb, howlIn);
    std::printf("%-10s %5.1f dBFS %6.1f dBFS   %5.1f dBFS\n", "output", out.peakDb, out.rmsDb, howlOut);
    std::printf("%-10s %5.1f dB   %6.1f dB     %5.1f dB\n", "change", out.peakDb - in.peakDb, out.rmsDb - in.rmsDb,
                howlOut - howlIn);
    if (caughtAt >= 0.0)
        std::printf("\nthe howl band is held down from %.2f s on\n", caughtAt);
    else
        std::printf("\nthe howl band is not held down\n");
    return 0;
}

} // namespace tamberly::host
