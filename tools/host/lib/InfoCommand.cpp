#include "Args.h"
#include "Commands.h"
#include "HostError.h"
#include "Session.h"

#include "vst3/strings.h"

#include <cstdio>
#include <string>

namespace tamberly::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

std::string hexId(const FUID& id)
{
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

std::string flagText(int32 flags)
{
    std::string s;
    auto add = [&](const char* word) { s += (s.empty() ? "" : ",") + std::string(word); };
    if (flags & ParameterInfo::kCanAutomate)
        add("automatable");
    if (flags & ParameterInfo::kIsReadOnly)
        add("read-only");
    if (flags & ParameterInfo::kIsWrapAround)
        add("wrap");
    if (flags & ParameterInfo::kIsList)
        add("list");
    if (flags & ParameterInfo::kIsHidden)
        add("hidden");
    if (flags & ParameterInfo::kIsProgramChange)
        add("program-change");
    if (flags & ParameterInfo::kIsBypass)
        add("bypass");
    return s.empty() ? "-" : s;
}

std::string arrangementText(int32 channels)
{
    if (channels == 1)
        return "mono";
    if (channels == 2)
        return "stereo";
    return std::to_string(channels) + " channels";
}

void printBuses(IComponent* component)
{
    for (MediaType type : {kAudio, kEvent}) {
        for (BusDirection dir : {kInput, kOutput}) {
            int32 count = component->getBusCount(type, dir);
            for (int32 i = 0; i < count; ++i) {
                BusInfo bus {};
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

} // namespace

int runInfo(const std::vector<std::string>& argv)
{
    auto args = parseArgs(argv, {{"bundle"}, {"json", false}}, {}, {}, "info");
    const std::string bundle = args.get("bundle", defaultBundlePath());
    Session session(bundle);
    auto* factory = session.module->factory();

    PFactoryInfo fi {};
    factory->getFactoryInfo(&fi);
    std::printf("bundle         %s\n", bundle.c_str());
    std::printf("module         %s\n", session.module->libraryPath().c_str());
    std::printf("factory        vendor %s, url %s, e-mail %s, flags %d%s\n", quoted(fi.vendor).c_str(),
                quoted(fi.url).c_str(), quoted(fi.email).c_str(), fi.flags,
                fi.flags & PFactoryInfo::kUnicode ? " (unicode)" : "");
    std::printf("classes        %d\n", factory->countClasses());

    for (const auto& c : listAudioClasses(factory)) {
        std::printf("class %-8d %s\n", c.index, quoted(c.name).c_str());
        std::printf("  category       %s\n", quoted(c.category).c_str());
        if (c.hasInfo2) {
            std::printf("  subcategories  %s\n", quoted(c.subCategories).c_str());
            std::printf("  version        %s\n", quoted(c.version).c_str());
            std::printf("  sdk version    %s\n", quoted(c.sdkVersion).c_str());
            std::printf("  vendor         %s\n", quoted(c.vendor).c_str());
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
    for (const auto& p : params)
        bypassCount += p.isBypass();
    std::printf("parameters     %zu", params.size());
    if (bypassCount)
        std::printf(" (%zu plus the host bypass)", params.size() - bypassCount);
    std::printf("\n");
    std::printf("  %10s  %-22s %-5s %8s %12s %5s  %-28s %s\n", "ID", "title", "units", "default", "plain", "steps",
                "flags", "default text");
    for (const auto& p : params) {
        double plain = plugin.controller()->normalizedParamToPlain(p.id, p.defaultNormalized);
        std::printf("  %10u  %-22s %-5s %8.6g %12.10g %5d  %-28s %s\n", p.id, quoted(p.title).c_str(),
                    quoted(p.units).c_str(), p.defaultNormalized, plain, p.stepCount, flagText(p.flags).c_str(),
                    quoted(plugin.valueText(p.id, p.defaultNormalized)).c_str());
    }
    return 0;
}

} // namespace tamberly::host
