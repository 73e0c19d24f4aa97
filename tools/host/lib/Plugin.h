#pragma once
#include "ComponentHandler.h"
#include "HostApplication.h"
#include "Module.h"
#include "ParameterChanges.h"

#include "vst3/attributes.h"
#include "vst3/component.h"
#include "vst3/controller.h"
#include "vst3/processor.h"
#include "vst3/ptr.h"

#include <string>
#include <vector>

namespace tamberly::host {

struct ClassDescription {
    int index = 0;
    Steinberg::FUID cid;
    std::string category, name, subCategories, vendor, version, sdkVersion;
    Steinberg::int32 cardinality = 0;
    Steinberg::uint32 classFlags = 0;
    bool hasInfo2 = false;
};

struct ParamDescription {
    Steinberg::Vst::ParamID id = 0;
    std::string title, shortTitle, units;
    Steinberg::int32 stepCount = 0;
    double defaultNormalized = 0.0;
    Steinberg::Vst::UnitID unitId = 0;
    Steinberg::int32 flags = 0;

    bool isBypass() const { return flags & Steinberg::Vst::ParameterInfo::kIsBypass; }
};

// The audio-module classes a factory lists (category "Audio Module Class").
std::vector<ClassDescription> listAudioClasses(Steinberg::IPluginFactory* factory);

// One plug-in instance, driven the way a host drives it:
// create → initialize → (connect a separate controller) → buses → setup →
// activate → process … → deactivate → terminate → release. The destructor
// undoes whatever steps were reached, in reverse order.
class PluginInstance {
public:
    PluginInstance(PluginModule& module, const ClassDescription& cls, HostApplication& host, ComponentHandler& handler);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    Steinberg::Vst::IComponent* component() const { return component_.get(); }
    Steinberg::Vst::IAudioProcessor* processor() const { return processor_.get(); }
    Steinberg::Vst::IEditController* controller() const { return controller_.get(); }
    bool singleComponent() const { return singleComponent_; }

    std::vector<ParamDescription> parameters() const;
    std::string valueText(Steinberg::Vst::ParamID id, double normalized) const;

    // Selects mono or stereo main buses, activates them and sets up processing
    // with 32-bit (or, when asked, 64-bit) sample buffers.
    void configure(int channels, double sampleRate, int maxBlock, Steinberg::int32 processMode,
                   bool doublePrecision = false);
    void setActive(bool on);
    void setProcessing(bool on);

    // Sets a parameter on the controller and queues it for the next process call.
    void setParameter(Steinberg::Vst::ParamID id, double normalized);

    // One block of audio (handed over as 64-bit when so configured). frames may be 0 (a parameter flush).
    void process(const float* const* in, float* const* out, int frames, Steinberg::Vst::ProcessContext& context);

    // Tells the plug-in about the channel it sits on, as a mixing host does
    // (ignored by plug-ins without a channel-context listener).
    void setChannelContext(const std::string& name, Steinberg::int64 index, Steinberg::uint32 argbColour);

    std::vector<char> getState() const;
    void setState(const std::vector<char>& bytes);

private:
    void create(const ClassDescription& cls);
    void teardown();

    PluginModule& module_;
    HostApplication& host_;
    ComponentHandler& handler_;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component_;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor_;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller_;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentPoint_, controllerPoint_;
    bool singleComponent_ = true;
    bool componentInitialized_ = false, controllerInitialized_ = false, connected_ = false;
    bool active_ = false, processing_ = false;
    int channels_ = 0;
    bool double_ = false;
    std::vector<std::vector<double>> in64_, out64_;
    Steinberg::int32 processMode_ = Steinberg::Vst::kRealtime;
    ParameterChanges inChanges_, outChanges_;
};

} // namespace tamberly::host
