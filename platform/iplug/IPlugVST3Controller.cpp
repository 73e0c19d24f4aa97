// The controller side of the wrapper: parameters as the host sees them, the
// editor view, the host's channel information and the gestures reported to
// the host's component handler. Main thread.

#include <cmath>
#include <cstring>
#include <string>

#include "iplug/IPlugVST3.h"
#include "vst3/contextmenu.h"
#include "vst3/strings.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace iplug {

// ---------------------------------------------------------------- IEditController

tresult IPlugVST3::setComponentState(IBStream*) {
    // The component and the controller are one object: setState applied it.
    return kResultOk;
}

tresult IPlugVST3::setControllerState(IBStream*) { return kResultOk; }

tresult IPlugVST3::getControllerState(IBStream*) { return kResultOk; }

int32 IPlugVST3::getParameterCount() { return NParams() + 1; }

tresult IPlugVST3::getParameterInfo(int32 index, ParameterInfo& info) {
    if (index < 0 || index > NParams())
        return kInvalidArgument;
    std::memset(&info, 0, sizeof info);
    info.unitId = kRootUnitId;
    if (index == NParams()) {
        info.id = kBypassParamID;
        strings::toUtf16("Bypass", info.title, 128);
        strings::toUtf16("Bypass", info.shortTitle, 128);
        info.stepCount = 1;
        info.defaultNormalizedValue = 0.;
        info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
        return kResultOk;
    }
    const IParam* param = mParams[index].get();
    info.id = static_cast<ParamID>(index);
    strings::toUtf16(param->GetName(), info.title, 128);
    strings::toUtf16(param->GetName(), info.shortTitle, 128);
    strings::toUtf16(param->GetLabel(), info.units, 128);
    info.stepCount = param->GetStepped() ? static_cast<int32>(std::lround(param->GetRange())) : 0;
    info.defaultNormalizedValue = param->GetDefault(true);
    info.flags = param->GetCanAutomate() ? ParameterInfo::kCanAutomate : 0;
    if (param->Type() == IParam::kTypeEnum)
        info.flags |= ParameterInfo::kIsList;
    return kResultOk;
}

tresult IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
    if (!string)
        return kInvalidArgument;
    if (id == kBypassParamID) {
        strings::toUtf16(valueNormalized >= 0.5 ? "on" : "off", string, 128);
        return kResultOk;
    }
    const IParam* param = paramById(id);
    if (!param)
        return kInvalidArgument;
    WDL_String text;
    param->GetDisplay(valueNormalized, true, text);
    strings::toUtf16(text.Get(), string, 128);
    return kResultOk;
}

tresult IPlugVST3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
    if (!string)
        return kInvalidArgument;
    const std::string text = strings::toUtf8(string, 128);
    if (id == kBypassParamID) {
        if (text == "on" || text == "1") {
            valueNormalized = 1.;
            return kResultOk;
        }
        if (text == "off" || text == "0") {
            valueNormalized = 0.;
            return kResultOk;
        }
        return kResultFalse;
    }
    const IParam* param = paramById(id);
    double value = 0.;
    if (!param)
        return kInvalidArgument;
    if (!param->StringToValue(text.c_str(), value))
        return kResultFalse;
    valueNormalized = param->ToNormalized(value);
    return kResultOk;
}

ParamValue IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    if (id == kBypassParamID)
        return valueNormalized >= 0.5 ? 1. : 0.;
    const IParam* param = paramById(id);
    return param ? param->FromNormalized(valueNormalized) : valueNormalized;
}

ParamValue IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    if (id == kBypassParamID)
        return plainValue >= 0.5 ? 1. : 0.;
    const IParam* param = paramById(id);
    return param ? param->ToNormalized(plainValue) : plainValue;
}

ParamValue IPlugVST3::getParamNormalized(ParamID id) {
    if (id == kBypassParamID)
        return GetBypassed() ? 1. : 0.;
    const IParam* param = paramById(id);
    return param ? param->GetNormalized() : 0.;
}

tresult IPlugVST3::setParamNormalized(ParamID id, ParamValue value) {
    if (id == kBypassParamID) {
        mBypassed.store(value >= 0.5, std::memory_order_relaxed);
        return kResultOk;
    }
    IParam* param = paramById(id);
    if (!param)
        return kInvalidArgument;
    param->SetNormalized(value);
    SendParameterValueFromDelegate(static_cast<int>(id), param->GetNormalized(), true);
    return kResultOk;
}

tresult IPlugVST3::setComponentHandler(IComponentHandler* handler) {
    if (handler == mComponentHandler)
        return kResultOk;
    if (handler)
        handler->addRef();
    if (mComponentHandler)
        mComponentHandler->release();
    mComponentHandler = handler;
    return kResultOk;
}

IPlugView* IPlugVST3::createView(FIDString name) {
    if (!name || std::strcmp(name, ViewType::kEditor) != 0 || !HasUI())
        return nullptr;
    return CreateEditorView();
}

// ---------------------------------------------------------------- channel context

tresult IPlugVST3::setChannelContextInfos(IAttributeList* list) {
    if (!list)
        return kInvalidArgument;
    String128 name = {};
    if (list->getString(ChannelContext::kChannelNameKey, name, sizeof name) == kResultOk)
        mChannelName.Set(strings::toUtf8(name, 128).c_str());
    int64 value = 0;
    if (list->getInt(ChannelContext::kChannelIndexKey, value) == kResultOk)
        mChannelIndex = static_cast<int>(value);
    if (list->getInt(ChannelContext::kChannelColorKey, value) == kResultOk)
        mChannelColor = static_cast<uint32>(value);
    return kResultOk;
}

// ---------------------------------------------------------------- host gestures

void IPlugVST3::BeginInformHostOfParamChange(int paramIdx) {
    if (paramIdx < 0 || paramIdx >= static_cast<int>(mGestureDepth.size()))
        return;
    if (mGestureDepth[paramIdx]++ == 0 && mComponentHandler)
        mComponentHandler->beginEdit(static_cast<ParamID>(paramIdx));
}

void IPlugVST3::InformHostOfParamChange(int paramIdx, double normalizedValue) {
    if (paramIdx >= 0 && paramIdx < NParams() && mComponentHandler)
        mComponentHandler->performEdit(static_cast<ParamID>(paramIdx), normalizedValue);
}

void IPlugVST3::EndInformHostOfParamChange(int paramIdx) {
    if (paramIdx < 0 || paramIdx >= static_cast<int>(mGestureDepth.size()) || mGestureDepth[paramIdx] == 0)
        return;
    if (--mGestureDepth[paramIdx] == 0 && mComponentHandler)
        mComponentHandler->endEdit(static_cast<ParamID>(paramIdx));
}

void IPlugVST3::BeginInformHostOfParamChangeFromUI(int paramIdx) { BeginInformHostOfParamChange(paramIdx); }

void IPlugVST3::SendParameterValueFromUI(int paramIdx, double normalizedValue) {
    IParam* param = GetParam(paramIdx);
    if (!param)
        return;
    param->SetNormalized(normalizedValue);
    InformHostOfParamChange(paramIdx, param->GetNormalized());
    OnParamChangeUI(paramIdx, kUI);
}

void IPlugVST3::EndInformHostOfParamChangeFromUI(int paramIdx) { EndInformHostOfParamChange(paramIdx); }

bool IPlugVST3::PopupHostContextMenuForParam(int paramIdx, float x, float y) {
    if (!mComponentHandler || paramIdx < 0 || paramIdx >= NParams())
        return false;
    auto* handler3 = queryInterfaceAs<IComponentHandler3>(mComponentHandler);
    if (!handler3)
        return false;
    const ParamID id = static_cast<ParamID>(paramIdx);
    IContextMenu* menu = handler3->createContextMenu(GetActiveView(), &id);
    handler3->release();
    if (!menu)
        return false;
    menu->popup(static_cast<UCoord>(std::lround(x)), static_cast<UCoord>(std::lround(y)));
    menu->release();
    return true;
}

} // namespace iplug
