#include "Args.h"
#include "Commands.h"
#include "HostError.h"
#include "ParamValues.h"
#include "Session.h"

#include "vst3/strings.h"

#include <cstdio>
#include <cstring>
#include <vector>
#include <string>

namespace tamberly::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

std::string hexId(const FUID& id) {
    std::string s;
    char buf[4];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(id.data[i]));
        s += buf;
        if (i % 4 == 3 && i != 15)
            s += ' ';
    }
    return s;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::vector<std::string> flagWords(int32 flags) {
    std::vector<std::string> words;
    if (flags & ParameterInfo::kCanAutomate)
        words.push_back("automatable");
    if (flags & ParameterInfo::kIsReadOnly)
        words.push_back("read-only");
    if (flags & ParameterInfo::kIsWrapAround)
        words.push_back("wrap");
    if (flags & ParameterInfo::kIsList)
        words.push_back("list");
    if (flags & ParameterInfo::kIsHidden)
        words.push_back("hidden");
    if (flags & ParameterInfo::kIsProgramChange)
        words.push_back("program-change");
    if (flags & ParameterInfo::kIsBypass)
        words.push_back("bypass");
    return words;
}

std::string flagText(int32 flags) {
    std::string s;
    for (const auto& word : flagWords(flags)) s += (s.empty() ? "" : ",") + word;
    return s.empty() ? "-" : s;
}

std::string arrangementText(int32 channels) {
    if (channels == 1)
        return "mono";
    if (channels == 2)
        return "stereo";
    return std::to_string(channels) + " channels";
}

void printBuses(IComponent* component) {
    for (MediaType type : {kAudio, kEvent}) {
        for (BusDirection dir : {kInput, kOutput}) {
            int32 count = component->getBusCount(type, dir);
            for (int32 i = 0; i < count; ++i) {
                BusInfo bus{};
                if (component->getBusInfo(type, dir, i, bus) != kResultOk)
                    continue;
                std::printf("  %-5s %-6s %d  %-12s %-7s %s%s\n", type == kAudio ? "audio" : "event",
                            dir == kInput ? "in" : "out", i, quoted(strings::toUtf8(bus.name, 128)).c_str(),
                            type == kAudio ? arrangementText(bus.channelCount).c_str() : "",
                            bus.busType == kMain ? "main" : "aux",
                            bus.flags & BusInfo::kDefaultActive ? ", active by default" : "");
            }
        }
    }
}


std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\')
            out += std::string("\\") + ch;
        else if (c == '\n')
            out += "\\n";
        else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else
            out += ch;
    }
    return out + "\"";
}

template <class T, class F>
std::string jsonArray(const std::vector<T>& items, F each) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + each(items[i]);
    return out + "]";
}

// A class's vendor: its own, else (as VST3 has it) the factory's.
std::string classVendor(const ClassDescription& c, const PFactoryInfo& fi) {
    return c.vendor.empty() ? std::string(fi.vendor, strnlen(fi.vendor, sizeof fi.vendor)) : c.vendor;
}

std::string factoryField(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

int printJson(Session& session, const std::string& bundle) {
    auto* factory = session.module->factory();
    PFactoryInfo fi{};
    factory->getFactoryInfo(&fi);
    PluginInstance& plugin = *session.plugin;
    std::string j = "{\n";
    j += "  \"bundle\": " + jsonString(bundle) + ",\n";
    j += "  \"module\": " + jsonString(session.module->libraryPath()) + ",\n";
    j += "  \"factory\": {\"vendor\": " + jsonString(factoryField(fi.vendor, sizeof fi.vendor)) +
         ", \"url\": " + jsonString(factoryField(fi.url, sizeof fi.url)) +
         ", \"email\": " + jsonString(factoryField(fi.email, sizeof fi.email)) +
         ", \"flags\": " + std::to_string(fi.flags) + ", \"classes\": " + std::to_string(factory->countClasses()) +
         "},\n";
    j += "  \"classes\": " +
         jsonArray(listAudioClasses(factory),
                   [&](const ClassDescription& c) {
                       return "{\"index\": " + std::to_string(c.index) + ", \"name\": " + jsonString(c.name) +
                              ", \"category\": " + jsonString(c.category) +
                              ", \"subcategories\": " + jsonString(c.subCategories) +
                              ", \"version\": " + jsonString(c.version) +
                              ", \"sdkVersion\": " + jsonString(c.sdkVersion) +
                              ", \"vendor\": " + jsonString(classVendor(c, fi)) +
                              ", \"classFlags\": " + std::to_string(c.classFlags) +
                              ", \"classId\": " + jsonString(hexId(c.cid)) + ", \"cardinality\": " +
                              (c.cardinality == PClassInfo::kManyInstances ? std::string("\"many\"")
                                                                           : std::to_string(c.cardinality)) +
                              "}";
                   }) +
         ",\n";
    j += "  \"singleComponent\": " + std::string(plugin.singleComponent() ? "true" : "false") + ",\n";
    j += "  \"latencySamples\": " + std::to_string(plugin.processor()->getLatencySamples()) + ",\n";
    j += "  \"audio64\": " +
         std::string(plugin.processor()->canProcessSampleSize(kSample64) == kResultOk ? "true" : "false") + ",\n";
    std::vector<std::string> buses;
    for (MediaType type : {kAudio, kEvent})
        for (BusDirection dir : {kInput, kOutput})
            for (int32 i = 0; i < plugin.component()->getBusCount(type, dir); ++i) {
                BusInfo bus{};
                if (plugin.component()->getBusInfo(type, dir, i, bus) != kResultOk)
                    continue;
                buses.push_back(
                    "{\"media\": \"" + std::string(type == kAudio ? "audio" : "event") + "\", \"direction\": \"" +
                    (dir == kInput ? "in" : "out") + "\", \"index\": " + std::to_string(i) + ", \"name\": " +
                    jsonString(strings::toUtf8(bus.name, 128)) + ", \"channels\": " + std::to_string(bus.channelCount) +
                    ", \"main\": " + (bus.busType == kMain ? "true" : "false") +
                    ", \"activeByDefault\": " + (bus.flags & BusInfo::kDefaultActive ? "true" : "false") + "}");
            }
    j += "  \"buses\": " + jsonArray(buses, [](const std::string& b) { return b; }) + ",\n";
    const auto params = plugin.parameters();
    j += "  \"parameters\": [\n";
    for (std::size_t i = 0; i < params.size(); ++i) {
        const auto& p = params[i];
        const ParamRange r = describeRange(plugin, p);
        j += "    {\"id\": " + std::to_string(p.id) + ", \"title\": " + jsonString(p.title) +
             ", \"shortTitle\": " + jsonString(p.shortTitle) + ", \"units\": " + jsonString(p.units) +
             ", \"unitForms\": " + jsonArray(unitForms(p.units), [](const UnitForm& f) { return jsonString(f.text); }) +
             ", \"min\": " + numberText(r.min) + ", \"max\": " + numberText(r.max) +
             ", \"default\": " + numberText(r.defaultPlain) +
             ", \"defaultNormalized\": " + numberText(p.defaultNormalized) +
             ", \"defaultText\": " + jsonString(plugin.valueText(p.id, p.defaultNormalized)) +
             ", \"stepCount\": " + std::to_string(p.stepCount) +
             ", \"step\": " + (p.stepCount > 0 ? numberText(r.step) : std::string("null")) +
             ", \"choices\": " + jsonArray(r.choices, [](const std::string& c) { return jsonString(c); }) +
             ", \"flags\": " + jsonArray(flagWords(p.flags), [](const std::string& f) { return jsonString(f); }) + "}" +
             (i + 1 < params.size() ? ",\n" : "\n");
    }
    j += "  ]\n}\n";
    std::fputs(j.c_str(), stdout);
    return 0;
}

} // namespace

int runInfo(const std::vector<std::string>& argv) {
    auto args = parseArgs(argv, {{"bundle"}, {"json", false}}, {}, {}, "info");
    const std::string bundle = args.get("bundle", defaultBundlePath());
    Session session(bundle);
    if (args.has("json"))
        return printJson(session, bundle);
    auto* factory = session.module->factory();

    PFactoryInfo fi{};
    factory->getFactoryInfo(&fi);
    const std::string email = factoryField(fi.email, sizeof fi.email);
    std::printf("bundle         %s\n", bundle.c_str());
    std::printf("module         %s\n", session.module->libraryPath().c_str());
    std::printf("factory        vendor %s, url %s, e-mail %s, flags %d%s\n",
                quoted(factoryField(fi.vendor, sizeof fi.vendor)).c_str(),
                quoted(factoryField(fi.url, sizeof fi.url)).c_str(),
                email.empty() ? "(none given)" : quoted(email).c_str(), fi.flags,
                fi.flags & PFactoryInfo::kUnicode ? " (unicode)" : "");
    std::printf("classes        %d\n", factory->countClasses());

    for (const auto& c : listAudioClasses(factory)) {
        std::printf("class %-8d %s\n", c.index, quoted(c.name).c_str());
        std::printf("  category       %s\n", quoted(c.category).c_str());
        if (c.hasInfo2) {
            std::printf("  subcategories  %s\n", quoted(c.subCategories).c_str());
            std::printf("  version        %s\n", quoted(c.version).c_str());
            std::printf("  sdk version    %s\n", quoted(c.sdkVersion).c_str());
            std::printf("  vendor         %s%s\n", quoted(classVendor(c, fi)).c_str(),
                        c.vendor.empty() ? " (the factory's)" : "");
            std::printf("  class flags    %u%s\n", c.classFlags,
                        c.classFlags & kSimpleModeSupported ? " (simple mode supported)" : "");
        }
        std::printf("  class id       %s\n", hexId(c.cid).c_str());
        std::printf("  cardinality    %s\n",
                    c.cardinality == PClassInfo::kManyInstances ? "many" : std::to_string(c.cardinality).c_str());
    }

    PluginInstance& plugin = *session.plugin;
    std::printf("instance       %s\n", plugin.singleComponent()
                                           ? "single component (component and edit controller are one object)"
                                           : "separate edit controller");
    std::printf("latency        %u samples\n", plugin.processor()->getLatencySamples());
    std::printf("64-bit audio   %s\n", plugin.processor()->canProcessSampleSize(kSample64) == kResultOk ? "yes" : "no");
    std::printf("buses\n");
    printBuses(plugin.component());

    auto params = plugin.parameters();
    std::size_t bypassCount = 0;
    for (const auto& p : params) bypassCount += p.isBypass();
    std::printf("parameters     %zu", params.size());
    if (bypassCount)
        std::printf(" (%zu plus the host bypass)", params.size() - bypassCount);
    std::printf("\n");
    // Plain values throughout: the range, the default and the step in the
    // parameter's units; a stepped parameter's plain value is its step index.
    std::printf("  %10s  %-22s %-6s %-16s %9s %5s %5s  %-28s %s\n", "ID", "title", "units", "range", "default", "step",
                "steps", "flags", "default text");
    for (const auto& p : params) {
        const ParamRange r = describeRange(plugin, p);
        const std::string range = numberText(r.min) + ".." + numberText(r.max);
        std::printf("  %10u  %-22s %-6s %-16s %9s %5s %5d  %-28s %s\n", p.id, quoted(p.title).c_str(),
                    quoted(p.units).c_str(), range.c_str(), numberText(r.defaultPlain).c_str(),
                    p.stepCount > 0 ? numberText(r.step).c_str() : "-", p.stepCount, flagText(p.flags).c_str(),
                    quoted(plugin.valueText(p.id, p.defaultNormalized)).c_str());
        if (p.stepCount > 0) {
            std::string choices;
            for (std::size_t i = 0; i < r.choices.size(); ++i)
                choices +=
                    (i ? ", " : "") + numberText(r.min + static_cast<double>(i) * r.step) + " " + quoted(r.choices[i]);
            std::printf("  %10s  choices %s\n", "", choices.c_str());
        }
    }
    const auto forms = [&] {
        std::string s;
        for (const auto& p : params)
            if (unitForms(p.units).size() > 1 && s.find(p.units) == std::string::npos)
                for (const auto& f : unitForms(p.units)) s += (s.empty() ? "" : ", ") + f.text;
        return s;
    }();
    if (!forms.empty())
        std::printf("values take their own units or a scaled form of them (%s)\n", forms.c_str());
    return 0;
}

} // namespace tamberly::host
