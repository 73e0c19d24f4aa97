#pragma once
#include "HostUnknown.h"
#include "ParameterChanges.h"

#include "vst3/controller.h"

#include <string>
#include <vector>

namespace tamberly::host {

// Receives the controller's edits. Every call is recorded (a test or the
// editor command can show them); performed values are also kept so the host
// hands them to the processor in its next block, as a host does with edits
// made in the editor.
class ComponentHandler final
    : public HostUnknown<Steinberg::Vst::IComponentHandler, Steinberg::Vst::IComponentHandler2> {
public:
    struct Call {
        std::string kind; // "begin", "perform", "end", "restart", "dirty", "group-start", "group-end", "open-editor"
        Steinberg::Vst::ParamID id = 0;
        double value = 0.0;
    };

    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override {
        return answer<Steinberg::Vst::IComponentHandler, Steinberg::Vst::IComponentHandler2>(iid, obj);
    }

    Steinberg::tresult beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult restartComponent(Steinberg::int32 flags) override;
    Steinberg::tresult setDirty(Steinberg::TBool state) override;
    Steinberg::tresult requestOpenEditor(Steinberg::FIDString name) override;
    Steinberg::tresult startGroupEdit() override;
    Steinberg::tresult finishGroupEdit() override;

    const std::vector<Call>& calls() const { return calls_; }
    // Moves the performed values not yet sent into changes (at offset 0).
    void takePending(ParameterChanges& changes);

private:
    std::vector<Call> calls_;
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> pending_;
};

} // namespace tamberly::host
