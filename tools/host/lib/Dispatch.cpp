#include "Args.h"
#include "Commands.h"
#include "HostError.h"

#include <cstdio>
#include <exception>

#ifndef TAMBERLY_DEFAULT_BUNDLE
#define TAMBERLY_DEFAULT_BUNDLE "Tamberly.vst3"
#endif
#ifndef TAMBERLY_HOST_VERSION
#define TAMBERLY_HOST_VERSION "0"
#endif

namespace tamberly::host {

namespace {

struct CommandHelp {
    const char* name;
    const char* text;
};

// Each command's synopsis and what it does; "tamberly-host COMMAND --help" prints one.
const CommandHelp kCommands[] = {
    {"info", "  info [--json] [--bundle DIR]\n"
             "      show the factory, the class, the buses and every parameter: its range,\n"
             "      default and step in plain units, and the choices of a list; --json\n"
             "      prints the same as one JSON object\n"},
    {"render", "  render IN OUT [--param NAME=VALUE ...] [--preset NAME] [--state-in FILE]\n"
               "         [--state-out FILE] [--bits 16|24|32f] [--block N] [--double]\n"
               "         [--progress | --quiet] [--bundle DIR]\n"
               "      stream a mono or stereo sound file through the plug-in, a block at a time;\n"
               "      OUT is .wav, .flac or .aiff (its extension decides), 32-bit float by\n"
               "      default (24-bit for FLAC); \"-\" reads standard input or writes standard\n"
               "      output as WAV. The state comes first, then the preset, then each\n"
               "      --param: NAME is a parameter title as 'info' shows it, VALUE a number\n"
               "      with an optional unit of its own (\"-6 dB\", \"1.2 kHz\"), a list index or\n"
               "      one of its value texts (\"on\", \"24 dB/oct\"). Progress (percentage, speed,\n"
               "      time left) goes to stderr when it is a terminal, or with --progress;\n"
               "      --double hands the plug-in 64-bit buffers\n"},
    {"demo", "  demo [--out-dir DIR (default out)] [--bundle DIR]\n"
             "      write the generated demo clip, render it through the plug-in and\n"
             "      summarise the levels before and after\n"},
    {"preset", "  preset list [--bundle DIR]\n"
               "  preset save NAME [--state-in FILE] [--force] [--bundle DIR]\n"
               "  preset load NAME [--state-out FILE] [--bundle DIR]\n"
               "  preset delete NAME [--bundle DIR]\n"
               "      list the factory and user presets; save the plug-in's state (by default\n"
               "      its defaults) as a user preset (--force replaces one of the same name;\n"
               "      factory names are taken); show what a preset sets and, with --state-out,\n"
               "      write the state it gives; delete a user preset\n"},
    {"editor", "  editor --png FILE [--scale S] [--param NAME=VALUE ...] [--click X,Y]\n"
               "         [--drag X1,Y1:X2,Y2] [--move X,Y] [--type TEXT] [--audio IN.wav]\n"
               "         [--state-in FILE] [--state-out FILE] [--bundle DIR]\n"
               "      open the plug-in's editor headless, play the audio through it, then the\n"
               "      events in order, and write what it draws; X,Y are design-canvas units\n"
               "      inside the canvas, a click may add modifiers: X,Y,right  X,Y,double\n"
               "      X,Y,shift,ctrl\n"},
};

std::string commandHelp(const std::string& name) {
    for (const auto& c : kCommands)
        if (name == c.name)
            return std::string("usage: tamberly-host\n") + c.text;
    return usageText();
}

} // namespace

std::string defaultBundlePath() { return TAMBERLY_DEFAULT_BUNDLE; }

std::string versionText() { return std::string("tamberly-host ") + TAMBERLY_HOST_VERSION + "\n"; }

std::string usageText() {
    std::string text = "usage: tamberly-host COMMAND [options]\n"
                       "       tamberly-host COMMAND --help | --version\n"
                       "\n"
                       "commands:\n";
    for (const auto& c : kCommands) text += c.text;
    return text + "\nThe default bundle is " + defaultBundlePath() + ".\n";
}

int runHost(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(usageText().c_str(), stderr);
        return 2;
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        if (command == "help" || command == "--help" || command == "-h") {
            std::fputs((args.empty() ? usageText() : commandHelp(args[0])).c_str(), stdout);
            return 0;
        }
        if (command == "--version" || command == "version") {
            std::fputs(versionText().c_str(), stdout);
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
    } catch (const HelpRequested& h) {
        std::fputs(commandHelp(h.command).c_str(), stdout);
        return 0;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tamberly-host: %s\n", e.what());
        const std::string known = commandHelp(command) == usageText() ? "help" : command + " --help";
        std::fprintf(stderr, "run 'tamberly-host %s' for the options\n", known.c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tamberly-host: %s\n", e.what());
        return 1;
    }
}

} // namespace tamberly::host
