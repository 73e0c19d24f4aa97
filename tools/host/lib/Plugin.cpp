#include "Plugin.h"

#include "HostError.h"
#include "MemoryStream.h"
#include "Message.h"

#include "vst3/channelcontext.h"
#include "vst3/strings.h"

#include <cstring>

namespace tamberly::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

std::vector<ClassDescription> listAudioClasses(IPluginFactory* factory) {
    std::vector<ClassDescription> classes;
    auto factory2 = IPtr<IPluginFactory2>::query(factory);
    const int32 count = factory->countClasses();
    for (int32 i = 0; i < count; ++i) {
        ClassDescription d;
        d.index = i;
        PClassInfo2 info2{};
        PClassInfo info{};
        if (factory2 && factory2->getClassInfo2(i, &info2) == kResultOk) {
            d.hasInfo2 = true;
            d.cid = FUID::fromTUID(info2.cid);
            d.cardinality = info2.cardinality;
            d.category.assign(info2.category, strnlen(info2.category, sizeof info2.category));
            d.name.assign(info2.name, strnlen(info2.name, sizeof info2.name));
            d.classFlags = info2.classFlags;
            d.subCategories.assign(info2.subCategories, strnlen(info2.subCategories, sizeof info2.subCategories));
            d.vendor.assign(info2.vendor, strnlen(info2.vendor, sizeof info2.vendor));
            d.version.assign(info2.version, strnlen(info2.version, sizeof info2.version));
            d.sdkVersion.assign(info2.sdkVersion, strnlen(info2.sdkVersion, sizeof info2.sdkVersion));
        } else if (factory->getClassInfo(i, &info) == kResultOk) {
            d.cid = FUID::fromTUID(info.cid);
            d.cardinality = info.cardinality;
            d.category.assign(info.category, strnlen(info.category, sizeof info.category));
            d.name.assign(info.name, strnlen(info.name, sizeof info.name));
        } else {
            continue;
        }
        if (d.category == kVstAudioEffectClass)
            classes.push_back(d);
    }
    return classes;
}

PluginInstance::PluginInstance(PluginModule& module, const ClassDescription& cls, HostApplication& host,
                               ComponentHandler& handler)
    : module_(module), host_(host), handler_(handler) {
    // A failure half-way must still terminate what was initialised.
    try {
        create(cls);
    } catch (...) {
        teardown();
        throw;
    }
}

void PluginInstance::create(const ClassDescription& cls) {
    IPluginFactory* factory = module_.factory();
    void* obj = nullptr;
    if (factory->createInstance(cls.cid.bytes(), IComponent::iid, &obj) != kResultOk || !obj)
        throw HostError("the factory could not create an instance of '" + cls.name + "'");
    component_ = IPtr<IComponent>::adopt(static_cast<IComponent*>(obj));

    if (component_->initialize(&host_) != kResultOk)
        throw HostError("'" + cls.name + "' failed to initialise");
    componentInitialized_ = true;

    processor_ = IPtr<IAudioProcessor>::query(component_.get());
    if (!processor_)
        throw HostError("'" + cls.name + "' has no audio processor interface");

    controller_ = IPtr<IEditController>::query(component_.get());
    if (!controller_) {
        // A separate controller: make it from the class ID the component names and connect the two.
        singleComponent_ = false;
        TUID controllerCid{};
        if (component_->getControllerClassId(controllerCid) != kResultOk)
            throw HostError("'" + cls.name + "' names no edit controller");
        obj = nullptr;
        if (factory->createInstance(controllerCid, IEditController::iid, &obj) != kResultOk || !obj)
            throw HostError("the factory could not create the edit controller of '" + cls.name + "'");
        controller_ = IPtr<IEditController>::adopt(static_cast<IEditController*>(obj));
        if (controller_->initialize(&host_) != kResultOk)
            throw HostError("the edit controller of '" + cls.name + "' failed to initialise");
        controllerInitialized_ = true;
        componentPoint_ = IPtr<IConnectionPoint>::query(component_.get());
        controllerPoint_ = IPtr<IConnectionPoint>::query(controller_.get());
        if (componentPoint_ && controllerPoint_) {
            componentPoint_->connect(controllerPoint_.get());
            controllerPoint_->connect(componentPoint_.get());
            connected_ = true;
        }
        MemoryStream state;
        if (component_->getState(&state) == kResultOk) {
            state.rewind();
            controller_->setComponentState(&state);
        }
    }
    controller_->setComponentHandler(&handler_);
}

PluginInstance::~PluginInstance() { teardown(); }

void PluginInstance::teardown() {
    if (processing_)
        processor_->setProcessing(false);
    processing_ = false;
    if (active_)
        component_->setActive(false);
    active_ = false;
    if (controller_)
        controller_->setComponentHandler(nullptr);
    if (connected_) {
        componentPoint_->disconnect(controllerPoint_.get());
        controllerPoint_->disconnect(componentPoint_.get());
    }
    connected_ = false;
    componentPoint_.reset();
    controllerPoint_.reset();
    if (controllerInitialized_)
        controller_->terminate();
    controllerInitialized_ = false;
    controller_.reset();
    processor_.reset();
    if (componentInitialized_)
        component_->terminate();
    componentInitialized_ = false;
    component_.reset();
}

std::vector<ParamDescription> PluginInstance::parameters() const {
    std::vector<ParamDescription> params;
    const int32 count = controller_->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        ParameterInfo info{};
        if (controller_->getParameterInfo(i, info) != kResultOk)
            continue;
        ParamDescription d;
        d.id = info.id;
        d.title = strings::toUtf8(info.title, 128);
        d.shortTitle = strings::toUtf8(info.shortTitle, 128);
        d.units = strings::toUtf8(info.units, 128);
        d.stepCount = info.stepCount;
        d.defaultNormalized = info.defaultNormalizedValue;
        d.unitId = info.unitId;
        d.flags = info.flags;
        params.push_back(d);
    }
    return params;
}

std::string PluginInstance::valueText(ParamID id, double normalized) const {
    String128 text{};
    if (controller_->getParamStringByValue(id, normalized, text) != kResultOk)
        return {};
    return strings::toUtf8(text, 128);
}

void PluginInstance::configure(int channels, double sampleRate, int maxBlock, int32 processMode, bool doublePrecision) {
    SpeakerArrangement arr = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    SpeakerArrangement in = arr, out = arr;
    int32 inputs = component_->getBusCount(kAudio, kInput);
    int32 outputs = component_->getBusCount(kAudio, kOutput);
    if (inputs < 1 || outputs < 1)
        throw HostError("the plug-in has no main audio input and output");
    if (processor_->setBusArrangements(&in, 1, &out, 1) != kResultOk)
        throw HostError("the plug-in does not accept " + std::string(channels == 1 ? "mono" : "stereo") + " audio");
    component_->activateBus(kAudio, kInput, 0, true);
    component_->activateBus(kAudio, kOutput, 0, true);
    const int32 sampleSize = doublePrecision ? kSample64 : kSample32;
    if (processor_->canProcessSampleSize(sampleSize) != kResultOk)
        throw HostError(std::string("the plug-in cannot process ") + (doublePrecision ? "64" : "32") + "-bit audio");
    ProcessSetup setup{processMode, sampleSize, maxBlock, sampleRate};
    if (processor_->setupProcessing(setup) != kResultOk)
        throw HostError("the plug-in refused the processing setup");
    channels_ = channels;
    processMode_ = processMode;
    double_ = doublePrecision;
    in64_.assign(static_cast<std::size_t>(channels),
                 std::vector<double>(static_cast<std::size_t>(std::max(1, maxBlock))));
    out64_ = in64_;
}

void PluginInstance::setActive(bool on) {
    if (on == active_)
        return;
    if (component_->setActive(on) != kResultOk && on)
        throw HostError("the plug-in could not be activated");
    active_ = on;
}

void PluginInstance::setProcessing(bool on) {
    if (on == processing_)
        return;
    // Some plug-ins answer kNotImplemented here; that is not an error.
    tresult r = processor_->setProcessing(on);
    if (on && r != kResultOk && r != kNotImplemented)
        throw HostError("the plug-in could not start processing");
    processing_ = on;
}

void PluginInstance::setParameter(ParamID id, double normalized) {
    // Edits the plug-in reported before (a preset it applied) go first, so
    // this value is the one the processor keeps.
    handler_.takePending(inChanges_);
    controller_->setParamNormalized(id, normalized);
    inChanges_.add(id, 0, normalized);
}

void PluginInstance::process(const float* const* in, float* const* out, int frames, ProcessContext& context) {
    handler_.takePending(inChanges_);

    // The plug-in gets its own copy of the input: it must not be able to change the caller's audio.
    static thread_local std::vector<std::vector<float>> scratch;
    scratch.resize(static_cast<std::size_t>(channels_));
    float* inPtrs[2] = {nullptr, nullptr};
    float* outPtrs[2] = {nullptr, nullptr};
    for (int c = 0; c < channels_; ++c) {
        auto& buf = scratch[static_cast<std::size_t>(c)];
        buf.assign(in[c], in[c] + frames);
        inPtrs[c] = buf.data();
        outPtrs[c] = out[c];
    }
    AudioBusBuffers inBus, outBus;
    inBus.numChannels = channels_;
    inBus.channelBuffers32 = inPtrs;
    outBus.numChannels = channels_;
    outBus.channelBuffers32 = outPtrs;
    double* inPtrs64[2] = {nullptr, nullptr};
    double* outPtrs64[2] = {nullptr, nullptr};
    if (double_) {
        for (int c = 0; c < channels_; ++c) {
            auto& i64 = in64_[static_cast<std::size_t>(c)];
            auto& o64 = out64_[static_cast<std::size_t>(c)];
            if (i64.size() < static_cast<std::size_t>(frames)) {
                i64.resize(static_cast<std::size_t>(frames));
                o64.resize(static_cast<std::size_t>(frames));
            }
            for (int i = 0; i < frames; ++i) i64[static_cast<std::size_t>(i)] = in[c][i];
            inPtrs64[c] = i64.data();
            outPtrs64[c] = o64.data();
        }
        inBus.channelBuffers64 = inPtrs64;
        outBus.channelBuffers64 = outPtrs64;
    }

    ProcessData data;
    data.processMode = processMode_;
    data.symbolicSampleSize = double_ ? kSample64 : kSample32;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = &inChanges_;
    data.outputParameterChanges = &outChanges_;
    data.processContext = &context;
    tresult r = processor_->process(data);
    if (double_ && r == kResultOk)
        for (int c = 0; c < channels_; ++c)
            for (int i = 0; i < frames; ++i)
                out[c][i] = static_cast<float>(out64_[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)]);
    inChanges_.clear();
    outChanges_.clear();
    if (r != kResultOk)
        throw HostError("the plug-in's process call failed (result " + std::to_string(r) + ")");
}

void PluginInstance::setChannelContext(const std::string& name, int64 index, uint32 argbColour) {
    auto listener = IPtr<ChannelContext::IInfoListener>::query(controller_.get());
    if (!listener)
        return;
    auto attrs = IPtr<IAttributeList>::adopt(new AttributeList);
    std::vector<char16> name16(name.size() + 1, 0);
    strings::toUtf16(name, name16.data(), static_cast<int>(name16.size()));
    attrs->setString(ChannelContext::kChannelNameKey, name16.data());
    attrs->setInt(ChannelContext::kChannelNameLengthKey,
                  static_cast<int64>(std::char_traits<char16>::length(name16.data())));
    attrs->setInt(ChannelContext::kChannelIndexKey, index);
    attrs->setInt(ChannelContext::kChannelColorKey, static_cast<int64>(argbColour));
    listener->setChannelContextInfos(attrs.get());
}

std::vector<char> PluginInstance::getState() const {
    MemoryStream stream;
    if (component_->getState(&stream) != kResultOk)
        throw HostError("the plug-in could not save its state");
    return stream.bytes();
}

void PluginInstance::setState(const std::vector<char>& bytes) {
    MemoryStream stream(bytes);
    if (component_->setState(&stream) != kResultOk)
        throw HostError("the plug-in refused the state");
    if (!singleComponent_) {
        stream.rewind();
        controller_->setComponentState(&stream);
    }
}

} // namespace tamberly::host
