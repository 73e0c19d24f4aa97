// Module entry, the plug-in factory and instance creation.

#include <mutex>
#include <new>

#include "plugin/BrackmooreDeFeedback.h"
#include "plugin/PluginIdentity.h"
#include "vst3/ModuleInit.h"
#include "vst3/PluginFactory.h"
#include "vst3/module.h"
#include "vst3/strings.h"

using namespace Steinberg;
using namespace brackmoore::plugin;

bool InitModule() { return true; }

bool DeinitModule() { return true; }

namespace iplug {

IPlugVST3* MakePlug(const InstanceInfo& info) {
    static std::recursive_mutex constructionMutex;
    std::lock_guard<std::recursive_mutex> lock(constructionMutex);
    return new BrackmooreDeFeedback(info);
}

} // namespace iplug

namespace {

// The host never sees an exception: a failed construction is a null instance.
FUnknown* createInstance(void*) {
    try {
        iplug::IPlugVST3* plug = iplug::MakePlug(iplug::InstanceInfo{});
        return plug ? plug->GetUnknown() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

PClassInfo2 makeClassInfo() {
    PClassInfo2 info{};
    FUID(kClassIdWords[0], kClassIdWords[1], kClassIdWords[2], kClassIdWords[3]).toTUID(info.cid);
    info.cardinality = PClassInfo::kManyInstances;
    strings::copyAscii(Vst::kVstAudioEffectClass, info.category, sizeof info.category);
    strings::copyAscii(kPluginName, info.name, sizeof info.name);
    info.classFlags = Vst::kSimpleModeSupported;
    strings::copyAscii("Fx|Dynamics", info.subCategories, sizeof info.subCategories);
    strings::copyAscii("", info.vendor, sizeof info.vendor);
    strings::copyAscii(kVersionText, info.version, sizeof info.version);
    strings::copyAscii("VST 3.8.1", info.sdkVersion, sizeof info.sdkVersion);
    return info;
}

} // namespace

extern "C" __attribute__((visibility("default"))) IPluginFactory* GetPluginFactory() {
    if (gPluginFactory) {
        gPluginFactory->addRef();
        return gPluginFactory;
    }
    PFactoryInfo factoryInfo{};
    strings::copyAscii(kMakerName, factoryInfo.vendor, sizeof factoryInfo.vendor);
    strings::copyAscii(kMakerUrl, factoryInfo.url, sizeof factoryInfo.url);
    strings::copyAscii("", factoryInfo.email, sizeof factoryInfo.email);
    factoryInfo.flags = PFactoryInfo::kUnicode;
    auto* factory = new CPluginFactory(factoryInfo);
    gPluginFactory = factory;
    static const PClassInfo2 classInfo = makeClassInfo();
    factory->registerClass(&classInfo, createInstance);
    return factory;
}
