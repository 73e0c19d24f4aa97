// The module's factory, its one class and instance creation.

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "plugin/BrackmooreDeFeedback.h"
#include "vst3/module.h"
#include "vst3/strings.h"
#include "vst3/vst3.h"

using namespace Steinberg;

namespace {

const uint8_t kClassId[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E, 'B', 'k', 'm', 'r', 'T', 'm', 'b', 'y'};

// The reference count after an addRef/release pair.
uint32 refCount(FUnknown* u) {
    u->addRef();
    return u->release();
}

} // namespace

TEST(Factory, SecondCallGivesTheSameObjectWithOneMoreReference) {
    IPluginFactory* first = GetPluginFactory();
    const uint32 afterFirst = refCount(first);
    IPluginFactory* second = GetPluginFactory();
    EXPECT_EQ(first, second);
    EXPECT_EQ(refCount(first), afterFirst + 1);
    EXPECT_EQ(second->countClasses(), 1);
    second->release();
    first->release();
}

TEST(Factory, DescribesItsOneClass) {
    IPluginFactory* f = GetPluginFactory();
    PFactoryInfo fi{};
    ASSERT_EQ(f->getFactoryInfo(&fi), kResultOk);
    EXPECT_STREQ(fi.vendor, "Brackmoore");
    EXPECT_GT(std::strlen(fi.url), 0u);
    EXPECT_STREQ(fi.email, "");
    EXPECT_EQ(fi.flags, 16);

    ASSERT_EQ(f->countClasses(), 1);
    PClassInfo ci{};
    ASSERT_EQ(f->getClassInfo(0, &ci), kResultOk);
    EXPECT_EQ(std::memcmp(ci.cid, kClassId, 16), 0);
    EXPECT_EQ(ci.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(ci.category, "Audio Module Class");
    EXPECT_STREQ(ci.name, "Tamberly");

    auto* f2 = queryInterfaceAs<IPluginFactory2>(f);
    ASSERT_NE(f2, nullptr);
    PClassInfo2 c2{};
    ASSERT_EQ(f2->getClassInfo2(0, &c2), kResultOk);
    EXPECT_EQ(std::memcmp(c2.cid, kClassId, 16), 0);
    EXPECT_EQ(c2.classFlags, 2u);
    EXPECT_STREQ(c2.subCategories, "Fx|Dynamics");
    EXPECT_STREQ(c2.vendor, "");
    EXPECT_STREQ(c2.version, "0.13.0");
    EXPECT_STREQ(c2.sdkVersion, "VST 3.8.1");
    EXPECT_EQ(f2->getClassInfo2(1, &c2), kInvalidArgument);
    f2->release();

    auto* f3 = queryInterfaceAs<IPluginFactory3>(f);
    ASSERT_NE(f3, nullptr);
    PClassInfoW cw{};
    ASSERT_EQ(f3->getClassInfoUnicode(0, &cw), kResultOk);
    EXPECT_EQ(strings::toUtf8(cw.name, 64), "Tamberly");
    EXPECT_EQ(strings::toUtf8(cw.version, 64), "0.13.0");
    f3->release();
    f->release();
}

TEST(Factory, EachInstanceIsADistinctObjectServingEveryInterface) {
    IPluginFactory* f = GetPluginFactory();
    const char* cid = reinterpret_cast<const char*>(kClassId);
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(f->createInstance(cid, Vst::IComponent::iid, &a), kResultOk);
    ASSERT_EQ(f->createInstance(cid, Vst::IAudioProcessor::iid, &b), kResultOk);
    auto* component = static_cast<Vst::IComponent*>(a);
    auto* processor = static_cast<Vst::IAudioProcessor*>(b);
    auto* controller = queryInterfaceAs<Vst::IEditController>(component);
    ASSERT_NE(controller, nullptr);
    auto* sameComponent = queryInterfaceAs<Vst::IComponent>(controller);
    EXPECT_EQ(sameComponent, component);
    auto* otherComponent = queryInterfaceAs<Vst::IComponent>(processor);
    EXPECT_NE(otherComponent, component);
    for (FUnknown* u :
         {static_cast<FUnknown*>(controller), static_cast<FUnknown*>(sameComponent),
          static_cast<FUnknown*>(otherComponent), static_cast<FUnknown*>(component), static_cast<FUnknown*>(processor)})
        u->release();
    void* none = reinterpret_cast<void*>(1);
    char wrong[16] = {};
    EXPECT_NE(f->createInstance(wrong, Vst::IComponent::iid, &none), kResultOk);
    EXPECT_EQ(none, nullptr);
    f->release();
}

TEST(Factory, AFailedConstructionYieldsNoInstanceAndNoException) {
    IPluginFactory* f = GetPluginFactory();
    const int live = iplug::IPlugVST3::LiveInstances();
    BrackmooreDeFeedback::constructionProbe = [] { throw std::runtime_error("no memory"); };
    void* obj = reinterpret_cast<void*>(1);
    tresult r = kResultOk;
    EXPECT_NO_THROW(r = f->createInstance(reinterpret_cast<const char*>(kClassId), Vst::IComponent::iid, &obj));
    BrackmooreDeFeedback::constructionProbe = nullptr;
    EXPECT_NE(r, kResultOk);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(iplug::IPlugVST3::LiveInstances(), live);
    // The next creation works again.
    ASSERT_EQ(f->createInstance(reinterpret_cast<const char*>(kClassId), Vst::IComponent::iid, &obj), kResultOk);
    static_cast<FUnknown*>(obj)->release();
    f->release();
}

TEST(Factory, InstancesTakeConsecutiveAnalysisSlots) {
    auto* a = new BrackmooreDeFeedback(iplug::InstanceInfo{});
    const uint64_t first = a->instanceNumber;
    a->release();
    auto* b = new BrackmooreDeFeedback(iplug::InstanceInfo{});
    EXPECT_EQ(b->instanceNumber, first + 1);
    b->release();
}
