// The VST3 wrapper as a host drives it: lifecycle orders, buses, process
// calls, automation, bypass, state, parameter export, host gestures and the
// idle timer.

#include <gtest/gtest.h>

#include <thread>

#include "WrapperHarness.h"
#include "iplug/IByteChunk.h"
#include "support/AllocationCounter.h"

using namespace tamberly::test;
using iplug::IPlugVST3;

namespace {

constexpr ParamID kBypass = IPlugVST3::kBypassParamID;

double expected(int c, int i, bool processed) {
    const double x = static_cast<float>(Harness::signal(c, i));
    return processed ? x * 0.5 : x;
}

} // namespace

TEST(Wrapper, LegalLifecycleOrdersWork) {
    // Each letter is one host call: i initialize, a/A setActive on/off,
    // s setupProcessing, p/P setProcessing on/off, x process, t terminate.
    const char* orders[] = {"isapxPAt", "it", "isaAt", "isapxxPpxPAt", "isapPAsapxPAt", "isapxPAsapxt"};
    for (const char* order : orders) {
        SCOPED_TRACE(order);
        Harness h;
        int expectedResets = 0;
        for (const char* op = order; *op; ++op) {
            switch (*op) {
            case 'i': h.initialize(); break;
            case 'a': EXPECT_EQ(h.component()->setActive(true), kResultOk); break;
            case 'A': EXPECT_EQ(h.component()->setActive(false), kResultOk); break;
            case 's': {
                ProcessSetup s{kRealtime, kSample32, 128, 44100.};
                EXPECT_EQ(h.processor()->setupProcessing(s), kResultOk);
                ++expectedResets;
                break;
            }
            case 'p': EXPECT_EQ(h.processor()->setProcessing(true), kResultOk); break;
            case 'P':
                EXPECT_EQ(h.processor()->setProcessing(false), kResultOk);
                ++expectedResets;
                break;
            case 'x': {
                auto out = h.run(2, 64);
                EXPECT_EQ(h.lastResult, kResultOk);
                EXPECT_DOUBLE_EQ(out[1][5], expected(1, 5, true));
                break;
            }
            case 't':
                EXPECT_EQ(h.component()->terminate(), kResultOk);
                h.initialized = false;
                break;
            }
        }
        EXPECT_EQ(h.plug->resets, expectedResets);
    }
}

TEST(Wrapper, OnlyMonoToMonoAndStereoToStereo) {
    struct Case {
        SpeakerArrangement in, out;
        tresult result;
    } cases[] = {
        {SpeakerArr::kMono, SpeakerArr::kMono, kResultTrue},
        {SpeakerArr::kStereo, SpeakerArr::kStereo, kResultTrue},
        {SpeakerArr::kMono, SpeakerArr::kStereo, kResultFalse},
        {SpeakerArr::kStereo, SpeakerArr::kMono, kResultFalse},
        {SpeakerArr::kSpeakerL | SpeakerArr::kSpeakerR | SpeakerArr::kSpeakerM,
         SpeakerArr::kSpeakerL | SpeakerArr::kSpeakerR | SpeakerArr::kSpeakerM, kResultFalse},
    };
    for (const auto& c : cases) {
        Harness h;
        EXPECT_EQ(h.arrange(c.in, c.out), c.result);
        SpeakerArrangement arr = 0;
        EXPECT_EQ(h.processor()->getBusArrangement(Vst::kOutput, 0, arr), kResultOk);
        EXPECT_EQ(arr, c.result == kResultTrue ? c.out : SpeakerArr::kStereo);
        BusInfo bus{};
        EXPECT_EQ(h.component()->getBusInfo(kAudio, Vst::kInput, 0, bus), kResultOk);
        EXPECT_EQ(bus.channelCount, SpeakerArr::getChannelCount(arr));
    }
    Harness h;
    SpeakerArrangement two[] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
    EXPECT_EQ(h.processor()->setBusArrangements(two, 2, two, 1), kResultFalse);
    EXPECT_EQ(h.component()->getBusCount(kAudio, Vst::kInput), 1);
    EXPECT_EQ(h.component()->getBusCount(kEvent, Vst::kInput), 0);
}

TEST(Wrapper, BlocksOfAnySizeInBothFormatsAndLayouts) {
    for (int32 size : {kSample32, kSample64}) {
        for (int channels : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "size " << size << " channels " << channels);
            Harness h;
            h.initialize();
            h.setup(channels, 256, size);
            for (int frames : {1, 17, 255, 256}) {
                const int blocksBefore = h.plug->blocks;
                auto out = h.run(channels, frames);
                EXPECT_EQ(h.plug->blocks, blocksBefore + 1);
                EXPECT_EQ(h.plug->frames.back(), frames);
                EXPECT_EQ(h.plug->NChannelsConnected(iplug::kInput), channels);
                EXPECT_EQ(h.plug->NChannelsConnected(iplug::kOutput), channels);
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < frames; ++i) ASSERT_DOUBLE_EQ(out[c][i], expected(c, i, true)) << c << " " << i;
            }
        }
    }
}

TEST(Wrapper, LongBlocksArriveInSlicesWithoutAllocating) {
    Harness h;
    h.initialize();
    h.setup(2, 20000, kSample64);
    h.run(2, 64); // warm up
    auto frames = 20000;
    std::vector<std::vector<double>> out;
    {
        // The harness's own vectors allocate; count only the process call.
        Buffers<double> bi(2, frames), bo(2, frames);
        Harness::fill(bi.store);
        ProcessCall<double> call(bi, bo, frames);
        h.plug->frames.clear();
        h.plug->frames.reserve(16);
        AllocationScope scope;
        EXPECT_EQ(h.processor()->process(call.data), kResultOk);
        EXPECT_EQ(scope.count(), 0u);
        out = bo.store;
    }
    int total = 0;
    for (int f : h.plug->frames) {
        EXPECT_LE(f, 8192);
        total += f;
    }
    EXPECT_EQ(total, frames);
    EXPECT_DOUBLE_EQ(out[0][19999], Harness::signal(0, 19999) * 0.5);
}

TEST(Wrapper, ZeroFramesAndParameterFlushes) {
    Harness h;
    h.initialize();
    h.setup(2, 128);
    ParameterChanges changes;
    changes.add(::kInput, 0, 0.75);
    ProcessData flush; // no buffers at all
    flush.numSamples = 0;
    flush.inputParameterChanges = &changes;
    EXPECT_EQ(h.processor()->process(flush), kResultOk);
    EXPECT_DOUBLE_EQ(h.plug->GetParam(::kInput)->Value(), 12.);
    auto out = h.run(2, 0);
    EXPECT_EQ(h.lastResult, kResultOk);
    EXPECT_EQ(h.plug->frames.back(), 0);
}

TEST(Wrapper, LastPointOfEachQueueIsAppliedBeforeTheBlock) {
    Harness h;
    h.initialize();
    h.setup(2, 128);
    ParameterChanges changes;
    changes.add(::kInput, 0, 0.25);
    changes.add(::kInput, 100, 0.75);
    changes.add(kHighPassSlope, 3, 1.0);
    changes.add(999, 0, 1.0); // unknown IDs are ignored
    const size_t uiBefore = h.plug->uiChanges.size();
    h.run(2, 128, &changes);
    EXPECT_DOUBLE_EQ(h.plug->inputAtBlock, 12.);
    EXPECT_DOUBLE_EQ(h.plug->GetParam(kHighPassSlope)->Value(), 5.);
    // Nothing reaches the main-thread hook from the process call ...
    EXPECT_EQ(h.plug->uiChanges.size(), uiBefore);
    // ... until the idle timer hands the changes over.
    ManualRunLoop loop;
    HostApplication host(&loop);
    Harness h2;
    h2.initialize(&host);
    h2.setup(2, 128);
    h2.plug->uiChanges.clear();
    h2.run(2, 64, &changes);
    EXPECT_TRUE(h2.plug->uiChanges.empty());
    loop.tick();
    EXPECT_EQ(h2.plug->uiChanges, (std::vector<int>{::kInput, kHighPassSlope}));
    EXPECT_EQ(h2.plug->idles, 1);
}

TEST(Wrapper, HostBypassPassesAudioWithoutProcessBlock) {
    for (int32 size : {kSample32, kSample64}) {
        Harness h;
        h.initialize();
        h.setup(2, 64, size);
        ParameterChanges on;
        on.add(kBypass, 0, 1.0);
        const int blocks = h.plug->blocks;
        auto out = h.run(2, 64, &on);
        EXPECT_EQ(h.plug->blocks, blocks);
        EXPECT_DOUBLE_EQ(out[0][10], expected(0, 10, false));
        EXPECT_DOUBLE_EQ(h.controller()->getParamNormalized(kBypass), 1.);
        EXPECT_EQ(h.controller()->setParamNormalized(kBypass, 0.), kResultOk);
        out = h.run(2, 64);
        EXPECT_EQ(h.plug->blocks, blocks + 1);
        EXPECT_DOUBLE_EQ(out[1][10], expected(1, 10, true));
    }
}

TEST(Wrapper, StateRoundTripIsByteExactWithTheBypassWord) {
    Harness a;
    a.initialize();
    a.controller()->setParamNormalized(::kInput, 0.3);
    a.controller()->setParamNormalized(kLowPassSlope, 1.0);
    a.controller()->setParamNormalized(kBypass, 1.0);
    const auto bytes = a.state();
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{1, 0, 0, 0}));

    Harness b;
    b.initialize();
    EXPECT_EQ(b.setState(bytes), kResultOk);
    EXPECT_EQ(b.state(), bytes);
    EXPECT_DOUBLE_EQ(b.plug->GetParam(kLowPassSlope)->Value(), 5.);
    EXPECT_TRUE(b.plug->GetBypassed());

    // The bypass word is read where the state reader stopped.
    auto off = bytes;
    off[off.size() - 4] = 0;
    EXPECT_EQ(b.setState(off), kResultOk);
    EXPECT_FALSE(b.plug->GetBypassed());
    // A stream with nothing in it is harmless.
    EXPECT_EQ(b.setState({}), kResultOk);
}

TEST(Wrapper, StateRecallReachesTheMainThreadHookOncePerParameter) {
    Harness a;
    a.initialize();
    const auto bytes = a.state();
    Harness b;
    b.initialize();
    b.plug->uiChanges.clear();
    b.setState(bytes);
    std::vector<int> all(kNumParams);
    for (int i = 0; i < kNumParams; ++i) all[i] = i;
    EXPECT_EQ(b.plug->uiChanges, all);
}

TEST(Wrapper, InitialisationAndControllerSetsReachTheMainThreadHook) {
    Harness h;
    h.initialize();
    ASSERT_EQ(h.plug->uiChanges.size(), static_cast<size_t>(kNumParams));
    h.plug->uiChanges.clear();
    EXPECT_EQ(h.controller()->setParamNormalized(kBeefKnob, 1.0), kResultOk);
    EXPECT_EQ(h.plug->uiChanges, std::vector<int>{kBeefKnob});
    EXPECT_DOUBLE_EQ(h.plug->GetParam(kBeefKnob)->Value(), 1.);
    EXPECT_EQ(h.controller()->setParamNormalized(kNumParams, 0.5), kInvalidArgument);
}

TEST(Wrapper, ParameterExport) {
    Harness h;
    EXPECT_EQ(h.controller()->getParameterCount(), kNumParams + 1);
    struct Case {
        int index;
        const char* title;
        const char* units;
        int stepCount;
        double defaultNormalized;
        int32 flags;
    } cases[] = {
        {::kInput, "Input", "dB", 0, 0.5, ParameterInfo::kCanAutomate},
        {kHighPass, "High-Pass", "Hz", 0, 0., ParameterInfo::kCanAutomate},
        {kHighPassOn, "High-Pass On", "", 1, 1., ParameterInfo::kCanAutomate},
        {kUnused9, "(unused)", "", 1, 0., 0},
        {kAirFreq, "Air Freq", "Hz", 0, 0.5, ParameterInfo::kCanAutomate},
        {kBeefKnob, "BEEF Knob", "", 1, 0., ParameterInfo::kCanAutomate | ParameterInfo::kIsList},
        {kLowPassSlope, "Low-Pass Slope", "", 5, 0.6, ParameterInfo::kCanAutomate | ParameterInfo::kIsList},
        {kNumParams, "Bypass", "", 1, 0., ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ParameterInfo info{};
        ASSERT_EQ(h.controller()->getParameterInfo(c.index, info), kResultOk);
        EXPECT_EQ(info.id, c.index == kNumParams ? kBypass : static_cast<ParamID>(c.index));
        EXPECT_EQ(strings::toUtf8(info.title, 128), c.title);
        EXPECT_EQ(strings::toUtf8(info.units, 128), c.units);
        EXPECT_EQ(info.stepCount, c.stepCount);
        EXPECT_NEAR(info.defaultNormalizedValue, c.defaultNormalized, 1e-12);
        EXPECT_EQ(info.flags, c.flags);
    }
    int automatable = 0;
    for (int i = 0; i < kNumParams; ++i) {
        ParameterInfo info{};
        h.controller()->getParameterInfo(i, info);
        automatable += (info.flags & ParameterInfo::kCanAutomate) ? 1 : 0;
    }
    EXPECT_EQ(automatable, 23);
    ParameterInfo none{};
    EXPECT_EQ(h.controller()->getParameterInfo(kNumParams + 1, none), kInvalidArgument);
}

TEST(Wrapper, ValueTextsBothWays) {
    Harness h;
    struct Case {
        ParamID id;
        double normalized;
        const char* text;
    } cases[] = {
        {::kInput, 0.5, "0.0"},  {kHighPassOn, 1., "on"}, {kBeefKnob, 1., "High"}, {kLowPassSlope, 0.6, "24 dB/oct"},
        {kAirFreq, 0.5, "9000"}, {kBypass, 1., "on"},
    };
    for (const auto& c : cases) {
        String128 text{};
        ASSERT_EQ(h.controller()->getParamStringByValue(c.id, c.normalized, text), kResultOk);
        EXPECT_EQ(strings::toUtf8(text, 128), c.text);
        ParamValue back = -1.;
        ASSERT_EQ(h.controller()->getParamValueByString(c.id, text, back), kResultOk);
        EXPECT_NEAR(back, c.normalized, 1e-9) << c.text;
    }
    EXPECT_DOUBLE_EQ(h.controller()->normalizedParamToPlain(kHighPass, 1.), 1000.);
    EXPECT_DOUBLE_EQ(h.controller()->plainParamToNormalized(::kInput, 24.), 1.);
}

TEST(Wrapper, GesturesReachTheComponentHandler) {
    Harness h;
    h.initialize();
    RecordingHandler handler;
    h.controller()->setComponentHandler(&handler);
    h.plug->BeginInformHostOfParamChangeFromUI(::kOutput);
    h.plug->SendParameterValueFromUI(::kOutput, 0.75);
    h.plug->EndInformHostOfParamChangeFromUI(::kOutput);
    h.plug->EndInformHostOfParamChangeFromUI(::kOutput); // unbalanced: harmless
    h.plug->BeginInformHostOfParamChange(kAir);
    h.plug->BeginInformHostOfParamChange(kAir); // nested: one host gesture
    h.plug->InformHostOfParamChange(kAir, 0.5);
    h.plug->EndInformHostOfParamChange(kAir);
    h.plug->EndInformHostOfParamChange(kAir);
    EXPECT_EQ(handler.events,
              (std::vector<std::string>{"begin 3", "perform 3 0.75", "end 3", "begin 10", "perform 10 0.5", "end 10"}));
    EXPECT_DOUBLE_EQ(h.plug->GetParam(::kOutput)->Value(), 12.);
    EXPECT_EQ(h.plug->uiChanges.back(), ::kOutput);
    EXPECT_EQ(h.plug->GetComponentHandler(), &handler);
    h.controller()->setComponentHandler(nullptr);
    EXPECT_EQ(handler.refs.load(), 1u);
}

TEST(Wrapper, HostContextMenuForAParameter) {
    Harness h;
    h.initialize();
    EXPECT_FALSE(h.plug->PopupHostContextMenuForParam(kAir, 10.f, 20.f)); // no handler
    RecordingHandler without3(true, false);
    h.controller()->setComponentHandler(&without3);
    EXPECT_FALSE(h.plug->PopupHostContextMenuForParam(kAir, 10.f, 20.f));
    RecordingHandler handler;
    h.controller()->setComponentHandler(&handler);
    EXPECT_TRUE(h.plug->PopupHostContextMenuForParam(kAir, 10.f, 20.f));
    EXPECT_EQ(handler.menuRequests, std::vector<int>{kAir});
    EXPECT_EQ(handler.menu.popups, (std::vector<std::pair<int, int>>{{10, 20}}));
    EXPECT_EQ(handler.menu.refs.load(), 1u);
    h.controller()->setComponentHandler(nullptr);
}

TEST(Wrapper, IdleTimerRunsOnTheHostRunLoopOnly) {
    ManualRunLoop loop;
    HostApplication host(&loop);
    {
        Harness h;
        h.initialize(&host);
        ASSERT_EQ(loop.timers.size(), 1u);
        EXPECT_EQ(loop.timers.begin()->second, 20u);
        loop.tick();
        loop.tick();
        EXPECT_EQ(h.plug->idles, 2);
        h.component()->terminate();
        h.initialized = false;
        EXPECT_TRUE(loop.timers.empty());
        loop.tick();
        EXPECT_EQ(h.plug->idles, 2);
    }
    EXPECT_EQ(loop.refs.load(), 1u);
    EXPECT_EQ(host.outstandingRefs(), 0u);

    HostApplication noLoop(nullptr);
    Harness h;
    h.initialize(&noLoop);
    EXPECT_EQ(h.plug->GetRunLoop(), nullptr);
}

TEST(Wrapper, FrameworkValuesFromSetupAndContext) {
    Harness h;
    h.initialize();
    h.setup(1, 333, kSample64, 96000.);
    EXPECT_DOUBLE_EQ(h.plug->GetSampleRate(), 96000.);
    EXPECT_EQ(h.plug->GetBlockSize(), 333);
    ProcessContext ctx{};
    ctx.state = ProcessContext::kPlaying;
    ctx.projectTimeSamples = 123456;
    h.run(1, 10, nullptr, &ctx);
    EXPECT_DOUBLE_EQ(h.plug->GetSamplePos(), 123456.);
    EXPECT_TRUE(h.plug->GetTransportIsRunning());
    EXPECT_EQ(h.plug->NChannelsConnected(iplug::kInput), 1);
    ctx.state = 0;
    h.run(1, 10, nullptr, &ctx);
    EXPECT_FALSE(h.plug->GetTransportIsRunning());
}

TEST(Wrapper, ChannelContextIsStored) {
    Harness h;
    AttributeList list;
    String128 name{};
    strings::toUtf16("Lead Vox", name, 128);
    list.setString(ChannelContext::kChannelNameKey, name);
    list.setInt(ChannelContext::kChannelIndexKey, 4);
    list.setInt(ChannelContext::kChannelColorKey, 0xFF102030);
    auto* listener = queryInterfaceAs<ChannelContext::IInfoListener>(h.component());
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->setChannelContextInfos(&list), kResultOk);
    listener->release();
    EXPECT_STREQ(h.plug->GetChannelContextName().Get(), "Lead Vox");
    EXPECT_EQ(h.plug->GetChannelContextIndex(), 4);
    EXPECT_EQ(h.plug->GetChannelContextColor(), 0xFF102030u);
}

TEST(Wrapper, InterfacesAreOneObjectAndTheLastReleaseDestroysIt) {
    const int before = IPlugVST3::LiveInstances();
    auto* plug = new ProbePlug;
    IAudioProcessor* processor = plug;
    auto* component = queryInterfaceAs<IComponent>(processor);
    auto* controller = queryInterfaceAs<IEditController>(component);
    auto* point = queryInterfaceAs<IConnectionPoint>(controller);
    ASSERT_TRUE(component && controller && point);
    auto* unknownA = queryInterfaceAs<FUnknown>(processor);
    auto* unknownB = queryInterfaceAs<FUnknown>(controller);
    EXPECT_EQ(unknownA, unknownB);
    TUID controllerClass{};
    EXPECT_EQ(component->getControllerClassId(controllerClass), kResultFalse);
    EXPECT_EQ(point->notify(nullptr), kInvalidArgument);
    for (FUnknown* u : {static_cast<FUnknown*>(component), static_cast<FUnknown*>(controller),
                        static_cast<FUnknown*>(point), unknownA, unknownB})
        u->release();
    EXPECT_EQ(IPlugVST3::LiveInstances(), before + 1);
    processor->release();
    EXPECT_EQ(IPlugVST3::LiveInstances(), before);
}

TEST(Wrapper, InstancesSideBySideKeepTheirOwnValues) {
    Harness a, b;
    a.initialize();
    b.initialize();
    a.setup(2, 64);
    b.setup(1, 64, kSample64);
    EXPECT_EQ(b.plug->instanceNumber, a.plug->instanceNumber + 1);
    a.controller()->setParamNormalized(::kInput, 1.);
    b.controller()->setParamNormalized(::kInput, 0.);
    std::thread other([&] { b.run(1, 64); });
    a.run(2, 64);
    other.join();
    EXPECT_DOUBLE_EQ(a.plug->inputAtBlock, 24.);
    EXPECT_DOUBLE_EQ(b.plug->inputAtBlock, -24.);
    EXPECT_EQ(a.plug->NChannelsConnected(iplug::kInput), 2);
    EXPECT_EQ(b.plug->NChannelsConnected(iplug::kInput), 1);
}

TEST(Wrapper, EditorViewOnlyForTheEditorName) {
    Harness h;
    h.initialize();
    EXPECT_EQ(h.controller()->createView("other"), nullptr);
    EXPECT_EQ(h.controller()->createView(nullptr), nullptr);
    if (IPlugView* view = h.controller()->createView(ViewType::kEditor))
        view->release();
}
