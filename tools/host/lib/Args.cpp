#include "Args.h"

#include "HostError.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tamberly::host {

bool ParsedArgs::has(const std::string& name) const
{
    for (const auto& [key, value] : options)
        if (key == name)
            return true;
    return false;
}

std::string ParsedArgs::get(const std::string& name, const std::string& fallback) const
{
    for (const auto& [key, value] : options)
        if (key == name)
            return value;
    return fallback;
}

std::vector<std::string> ParsedArgs::all(const std::string& name) const
{
    std::vector<std::string> values;
    for (const auto& [key, value] : options)
        if (key == name)
            values.push_back(value);
    return values;
}

ParsedArgs parseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                     std::size_t minPositionals, std::size_t maxPositionals, const std::string& command)
{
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
            if (i + 1 >= args.size())
                throw UsageError(command + ": option --" + name + " needs a value");
            value = args[++i];
        } else if (!spec->takesValue && inlineValue) {
            throw UsageError(command + ": option --" + name + " takes no value");
        }
        if (!spec->repeatable && parsed.has(name))
            throw UsageError(command + ": option --" + name + " given twice");
        parsed.options.emplace_back(name, value);
    }
    if (parsed.positionals.size() < minPositionals)
        throw UsageError(command + ": missing argument (see tamberly-host help)");
    if (parsed.positionals.size() > maxPositionals)
        throw UsageError(command + ": unexpected argument '" + parsed.positionals[maxPositionals] + "'");
    return parsed;
}

static bool onlyBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p == '\0';
}

bool parseNumber(const std::string& text, double& out)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE || !onlyBlanks(end) || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool parseInt(const std::string& text, long& out)
{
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
