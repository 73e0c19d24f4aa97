// The built bundle as a Linux host loads it: only through its exported entry
// points and the VST3 interfaces.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "../platform/FakeHost.h"

using namespace tamberly::test;

namespace {

const char* kModulePath = TAMBERLY_BUNDLE_DIR "/Contents/x86_64-linux/Tamberly.so";

struct Module {
    Module() {
        handle = dlopen(kModulePath, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        entry = reinterpret_cast<ModuleEntryFunc>(dlsym(handle, "ModuleEntry"));
        exit = reinterpret_cast<ModuleExitFunc>(dlsym(handle, "ModuleExit"));
        factory = reinterpret_cast<GetFactoryProc>(dlsym(handle, "GetPluginFactory"));
    }
    ~Module() {
        if (handle)
            dlclose(handle);
    }
    void* handle = nullptr;
    ModuleEntryFunc entry = nullptr;
    ModuleExitFunc exit = nullptr;
    GetFactoryProc factory = nullptr;
};

} // namespace

TEST(Bundle, ExportsOnlyTheThreeEntryPoints) {
    Module m;
    ASSERT_NE(m.handle, nullptr) << dlerror();
    EXPECT_NE(m.entry, nullptr);
    EXPECT_NE(m.exit, nullptr);
    EXPECT_NE(m.factory, nullptr);
    EXPECT_EQ(dlsym(m.handle, "InitModule"), nullptr);
    EXPECT_EQ(dlsym(m.handle, "_Z10InitModulev"), nullptr);
    EXPECT_EQ(dlsym(m.handle, "bundleEntry"), nullptr);
}

TEST(Bundle, LoadsListsCreatesProcessesAndUnloads) {
    Module m;
    ASSERT_TRUE(m.handle && m.entry && m.exit && m.factory) << dlerror();
    ASSERT_TRUE(m.entry(m.handle));

    IPluginFactory* factory = m.factory();
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->countClasses(), 1);
    auto* factory2 = queryInterfaceAs<IPluginFactory2>(factory);
    ASSERT_NE(factory2, nullptr);
    PClassInfo2 info{};
    ASSERT_EQ(factory2->getClassInfo2(0, &info), kResultOk);
    EXPECT_STREQ(info.name, "Tamberly");
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.subCategories, "Fx|Dynamics");
    EXPECT_STREQ(info.version, "0.13.0");
    factory2->release();

    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(info.cid, IComponent::iid, &obj), kResultOk);
    auto* component = static_cast<IComponent*>(obj);
    HostApplication host(nullptr);
    ASSERT_EQ(component->initialize(&host), kResultOk);
    TUID controllerId{};
    EXPECT_NE(component->getControllerClassId(controllerId), kResultOk); // single component
    auto* controller = queryInterfaceAs<IEditController>(component);
    auto* processor = queryInterfaceAs<IAudioProcessor>(component);
    ASSERT_TRUE(controller && processor);
    RecordingHandler handler;
    controller->setComponentHandler(&handler);

    ASSERT_EQ(controller->getParameterCount(), 25);
    std::vector<std::string> titles;
    int automatable = 0;
    for (int i = 0; i < 25; ++i) {
        ParameterInfo p{};
        ASSERT_EQ(controller->getParameterInfo(i, p), kResultOk);
        titles.push_back(strings::toUtf8(p.title, 128));
        automatable += (p.flags & ParameterInfo::kCanAutomate) ? 1 : 0;
        if (i < 24)
            EXPECT_EQ(p.id, static_cast<ParamID>(i));
        else
            EXPECT_TRUE(p.flags & ParameterInfo::kIsBypass);
    }
    EXPECT_EQ(titles.front(), "Input");
    EXPECT_EQ(titles[9], "(unused)");
    EXPECT_EQ(titles[23], "Low-Pass Slope");
    EXPECT_EQ(titles.back(), "Bypass");
    EXPECT_EQ(automatable, 24); // 23 of ours plus the host bypass

    SpeakerArrangement stereo = SpeakerArr::kStereo;
    ASSERT_EQ(processor->setBusArrangements(&stereo, 1, &stereo, 1), kResultTrue);
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);
    ASSERT_EQ(processor->setProcessing(true), kResultOk);

    const int frames = 512;
    Buffers<float> in(2, frames), out(2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i) in.store[c][i] = static_cast<float>((c ? 0.25 : -0.5) * ((i % 50) / 50.0));
    ProcessCall<float> call(in, out, frames);
    ASSERT_EQ(processor->process(call.data), kResultOk);
    EXPECT_EQ(out.store, in.store);

    MemoryStream state;
    ASSERT_EQ(component->getState(&state), kResultOk);
    EXPECT_GE(state.bytes().size(), 4u + 24u * 8u);
    state.rewind();
    EXPECT_EQ(component->setState(&state), kResultOk);

    processor->setProcessing(false);
    component->setActive(false);
    controller->setComponentHandler(nullptr);
    component->terminate();
    processor->release();
    controller->release();
    EXPECT_EQ(component->release(), 0u);
    EXPECT_EQ(factory->release(), 0u);
    EXPECT_EQ(handler.refs.load(), 1u);
    EXPECT_EQ(host.outstandingRefs(), 0u);
    EXPECT_TRUE(m.exit());
}
