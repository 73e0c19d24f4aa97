#include "Commands.h"
#include "HostError.h"

#include <cstdio>
#include <exception>

#ifndef TAMBERLY_DEFAULT_BUNDLE
#define TAMBERLY_DEFAULT_BUNDLE "Tamberly.vst3"
#endif

namespace tamberly::host {

std::string defaultBundlePath() { return TAMBERLY_DEFAULT_BUNDLE; }

std::string usageText()
{
    return "usage: tamberly-host COMMAND [options]\n"
           "\n"
           "commands:\n"
           "  info [--bundle DIR]\n"
           "      show the factory, the class, the buses and every parameter\n"
           "  render IN.wav OUT.wav [--param NAME=VALUE ...] [--block N]\n"
           "         [--state-in FILE] [--state-out FILE] [--double] [--bundle DIR]\n"
           "      process a mono or stereo sound file through the plug-in into a\n"
           "      32-bit float WAV; NAME is a parameter title as 'info' shows it,\n"
           "      VALUE a number in its units or one of its value texts (\"on\", \"24 dB/oct\");\n"
           "      --double hands the plug-in 64-bit buffers\n"
           "  demo [--out-dir DIR (default out)] [--bundle DIR]\n"
           "      write the generated demo clip, render it through the plug-in and\n"
           "      summarise the levels before and after\n"
           "  preset save NAME [--state-in FILE] [--bundle DIR]\n"
           "  preset load NAME [--state-out FILE] [--bundle DIR]\n"
           "  preset list [--bundle DIR]\n"
           "      save the plug-in's state as a user preset, or load one by name\n"
           "  editor --png FILE [--scale S] [--param NAME=VALUE ...] [--click X,Y]\n"
           "         [--drag X1,Y1:X2,Y2] [--move X,Y] [--type TEXT] [--audio IN.wav]\n"
           "         [--state-in FILE] [--state-out FILE] [--bundle DIR]\n"
           "      open the plug-in's editor headless, play the audio through it, then the\n"
           "      events in order, and write what it draws; X,Y are design-canvas units,\n"
           "      a click may add modifiers: X,Y,right  X,Y,double  X,Y,shift,ctrl\n"
           "\n"
           "The default bundle is " +
        defaultBundlePath() + ".\n";
}

int runHost(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs(usageText().c_str(), stderr);
        return 2;
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        if (command == "help" || command == "--help" || command == "-h") {
            std::fputs(usageText().c_str(), stdout);
            return 0;
        }
        if (command == "info")
            return runInfo(args);
        if (command == "render")
            return runRender(args);
        if (command == "demo")
            return runDemo(args);
        if (command == "preset")
            return runPreset(args);
        if (command == "editor")
            return runEditor(args);
        throw UsageError("unknown command '" + command + "'");
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tamberly-host: %s\n", e.what());
        std::fputs("run 'tamberly-host help' for the commands and their options\n", stderr);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tamberly-host: %s\n", e.what());
        return 1;
    }
}

} // namespace tamberly::host
