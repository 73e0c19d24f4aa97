#include "ComponentHandler.h"

namespace tamberly::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult ComponentHandler::beginEdit(ParamID id) {
    calls_.push_back({"begin", id, 0.0});
    return kResultOk;
}

tresult ComponentHandler::performEdit(ParamID id, ParamValue value) {
    calls_.push_back({"perform", id, value});
    pending_.emplace_back(id, value);
    return kResultOk;
}

tresult ComponentHandler::endEdit(ParamID id) {
    calls_.push_back({"end", id, 0.0});
    return kResultOk;
}

tresult ComponentHandler::restartComponent(int32 flags) {
    calls_.push_back({"restart", 0, static_cast<double>(flags)});
    return kResultOk;
}

tresult ComponentHandler::setDirty(TBool state) {
    calls_.push_back({"dirty", 0, state ? 1.0 : 0.0});
    return kResultOk;
}

tresult ComponentHandler::requestOpenEditor(FIDString) {
    calls_.push_back({"open-editor", 0, 0.0});
    return kResultFalse;
}

tresult ComponentHandler::startGroupEdit() {
    calls_.push_back({"group-start", 0, 0.0});
    return kResultOk;
}

tresult ComponentHandler::finishGroupEdit() {
    calls_.push_back({"group-end", 0, 0.0});
    return kResultOk;
}

void ComponentHandler::takePending(ParameterChanges& changes) {
    for (const auto& [id, value] : pending_) changes.add(id, 0, value);
    pending_.clear();
}

} // namespace tamberly::host
