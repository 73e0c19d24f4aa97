#include "iplug/IPluginBase.h"

namespace iplug {

IPluginBase::IPluginBase(const Config& config) : mConfig(config) {
    mParams.reserve(config.nParams > 0 ? config.nParams : 0);
    for (int i = 0; i < config.nParams; ++i) mParams.push_back(std::make_unique<IParam>());
    SetEditorSize(config.plugWidth, config.plugHeight);
}

IPluginBase::~IPluginBase() = default;

IParam* IPluginBase::GetParam(int paramIdx) {
    return (paramIdx >= 0 && paramIdx < NParams()) ? mParams[paramIdx].get() : nullptr;
}

const IParam* IPluginBase::GetParam(int paramIdx) const {
    return (paramIdx >= 0 && paramIdx < NParams()) ? mParams[paramIdx].get() : nullptr;
}

void IPluginBase::GetPluginVersionStr(WDL_String& out) const {
    const int v = mConfig.vendorVersion;
    out.SetFormatted(32, "%d.%d.%d", (v >> 16) & 0xFFFF, (v >> 8) & 0xFF, v & 0xFF);
}

bool IPluginBase::SerializeParams(IByteChunk& chunk) const {
    for (const auto& param : mParams) {
        const double v = param->Value();
        chunk.Put(&v);
    }
    return true;
}

int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos) {
    int pos = startPos;
    for (auto& param : mParams) {
        double v = 0.;
        const int next = chunk.Get(&v, pos);
        if (next < 0)
            break;
        param->Set(v);
        pos = next;
    }
    OnParamReset(kPresetRecall);
    return pos;
}

void IPluginBase::OnParamReset(EParamSource source) {
    (void)source;
    for (int i = 0; i < NParams(); ++i) SendParameterValueFromDelegate(i, mParams[i]->GetNormalized(), true);
}

} // namespace iplug
