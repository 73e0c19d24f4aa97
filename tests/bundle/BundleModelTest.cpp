// The built bundle finds its DE-BLEED model in its own Resources folder.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include "../platform/FakeHost.h"
#include "plugin/BrackmooreDeFeedback.h"

using namespace tamberly::test;

namespace {

const char* kModulePath = TAMBERLY_BUNDLE_DIR "/Contents/x86_64-linux/Tamberly.so";
const char* kBundledModel = TAMBERLY_BUNDLE_DIR "/Contents/Resources/band_gain_bin.bin";
const std::string kLead = "Tamberly 0.13.0 \xC2\xB7 bleed: band gains \xC2\xB7 0 samples latency";

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST(BundleModel, AnInstanceReportsTheModelOfItsBundle) {
    void* handle = dlopen(kModulePath, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto entry = reinterpret_cast<ModuleEntryFunc>(dlsym(handle, "ModuleEntry"));
    auto exit = reinterpret_cast<ModuleExitFunc>(dlsym(handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactoryProc>(dlsym(handle, "GetPluginFactory"));
    ASSERT_TRUE(entry && exit && getFactory);
    ASSERT_TRUE(entry(handle));
    IPluginFactory* factory = getFactory();
    PClassInfo info{};
    ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(info.cid, IAudioProcessor::iid, &obj), kResultOk);
    auto* processor = static_cast<IAudioProcessor*>(obj);

    // The bundle was linked from the same objects as this test, so the
    // instance's members lie where this test's compiler puts them.
    const std::string status = static_cast<BrackmooreDeFeedback*>(processor)->modelStatus;
    EXPECT_EQ(status.rfind(kLead, 0), 0u) << status;
    if (std::filesystem::is_regular_file(kBundledModel))
        EXPECT_TRUE(endsWith(status, " \xC2\xB7 model: band_gain_bin (bundle)")) << status;
    else
        EXPECT_TRUE(endsWith(status, " \xC2\xB7 MODEL MISSING (band_gain_bin.bin, stream could not be read): "
                                     "passing through"))
            << status;

    EXPECT_EQ(processor->release(), 0u);
    EXPECT_EQ(factory->release(), 0u);
    EXPECT_TRUE(exit());
    dlclose(handle);
}
