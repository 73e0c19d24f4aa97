#include "Args.h"

#include "HostError.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace tamberly::host {

bool ParsedArgs::has(const std::string& name) const {
    for (const auto& [key, value] : options)
        if (key == name)
            return true;
    return false;
}

std::string ParsedArgs::get(const std::string& name, const std::string& fallback) const {
    for (const auto& [key, value] : options)
        if (key == name)
            return value;
    return fallback;
}

std::vector<std::string> ParsedArgs::all(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : options)
        if (key == name)
            values.push_back(value);
    return values;
}

ParsedArgs parseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                     const std::vector<std::string>& required, const std::vector<std::string>& optional,
                     const std::string& command) {

    ParsedArgs parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            parsed.positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help")
            throw HelpRequested{command};
        std::string name = arg.substr(2);
        std::string value;
        bool inlineValue = false;
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inlineValue = true;
        }
        const OptionSpec* spec = nullptr;
        for (const auto& s : specs)
            if (s.name == name)
                spec = &s;
        if (!spec)
            throw UsageError(command + ": unknown option --" + name);
        if (spec->takesValue && !inlineValue) {
            // Another option where the value should be means the value was left out.
            const bool nextIsOption =
                i + 1 < args.size() && args[i + 1].compare(0, 2, "--") == 0 &&
                (args[i + 1] == "--help" || std::any_of(specs.begin(), specs.end(), [&](const OptionSpec& o) {
                     const std::string& next = args[i + 1];
                     return next.compare(2, o.name.size(), o.name) == 0 &&
                            (next.size() == o.name.size() + 2 || next[o.name.size() + 2] == '=');
                 }));
            if (i + 1 >= args.size() || nextIsOption)
                throw UsageError(command + ": option --" + name + " needs a value");
            value = args[++i];
        } else if (!spec->takesValue && inlineValue) {
            throw UsageError(command + ": option --" + name + " takes no value");
        }
        if (!spec->repeatable && parsed.has(name))
            throw UsageError(command + ": option --" + name + " given twice");
        parsed.options.emplace_back(name, value);
    }
    if (parsed.positionals.size() < required.size()) {
        std::string missing;
        for (std::size_t i = parsed.positionals.size(); i < required.size(); ++i)
            missing += (missing.empty() ? "" : " and ") + required[i];
        throw UsageError(command + ": missing argument" +
                         (required.size() - parsed.positionals.size() > 1 ? "s " : " ") + missing);
    }
    const std::size_t most = required.size() + optional.size();
    if (parsed.positionals.size() > most)
        throw UsageError(command + ": unexpected argument '" + parsed.positionals[most] + "'");
    return parsed;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool onlyBlanks(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return *p == '\0';
}

} // namespace

std::size_t scanNumber(const std::string& text, double& out) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < n && isDigit(text[i])) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j])) ++j;
            i = j;
        }
    }
    // Only the characters scanned reach strtod, so it reads exactly them.
    const std::string token = text.substr(0, i);
    const double v = std::strtod(token.c_str(), nullptr);
    if (!std::isfinite(v))
        return 0;
    out = v;
    return i;
}

bool parseNumber(const std::string& text, double& out) {
    std::size_t b = 0;
    while (b < text.size() && (text[b] == ' ' || text[b] == '\t')) ++b;
    const std::string rest = text.substr(b);
    double v = 0.0;
    const std::size_t used = scanNumber(rest, v);
    if (used == 0 || !onlyBlanks(rest.c_str() + used))
        return false;
    out = v;
    return true;
}

bool parseInt(const std::string& text, long& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || !onlyBlanks(end))
        return false;
    out = v;
    return true;
}

} // namespace tamberly::host
