#pragma once
#include <string>
#include <utility>
#include <vector>

namespace tamberly::host {

// One option a command accepts: "--name VALUE" / "--name=VALUE", or a bare flag.
struct OptionSpec {
    std::string name; // without the leading dashes
    bool takesValue = true;
    bool repeatable = false;
};

struct ParsedArgs {
    std::vector<std::string> positionals;
    std::vector<std::pair<std::string, std::string>> options; // in command-line order

    bool has(const std::string& name) const;
    // The value of a single-valued option, or fallback when it is absent.
    std::string get(const std::string& name, const std::string& fallback = {}) const;
    std::vector<std::string> all(const std::string& name) const;
};

// Parses args against specs; throws UsageError naming the offending argument,
// or HelpRequested when they hold --help. "--" ends the options. The plain
// arguments are the required ones, then up to optional.size() more; their
// names (IN, OUT) appear in the messages.
ParsedArgs parseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                     const std::vector<std::string>& required, const std::vector<std::string>& optional,
                     const std::string& command);

struct HelpRequested {
    std::string command;
};

// A decimal number at the start of text: [+-] digits [. digits] [e [+-] digits]
// (no hexadecimal, no "inf"). Returns the characters used, 0 when none.
std::size_t scanNumber(const std::string& text, double& out);

// Whole-string number parsing: nothing but optional surrounding blanks may follow the number.
bool parseNumber(const std::string& text, double& out);
bool parseInt(const std::string& text, long& out);

} // namespace tamberly::host
