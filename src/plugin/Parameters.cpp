#include "plugin/Parameters.h"

#include "iplug/IPluginBase.h"
#include "params/ParameterTable.h"

namespace brackmoore::plugin {

void declareParameters(iplug::IPluginBase& plug) {
    for (const ParameterSpec& s : kParameterTable) {
        iplug::IParam& param = *plug.GetParam(s.index);
        switch (s.kind) {
        case ParameterSpec::kNumber:
            param.InitDouble(s.name, s.defaultValue, s.minValue, s.maxValue, s.step, s.label, s.flags, "", s.shape,
                             s.unit);
            break;
        case ParameterSpec::kToggle: param.InitBool(s.name, s.defaultValue != 0.0, s.label, s.flags); break;
        case ParameterSpec::kChoice:
            param.InitEnum(s.name, static_cast<int>(s.defaultValue), static_cast<int>(s.texts.size()), s.label,
                           s.flags);
            for (std::size_t i = 0; i < s.texts.size(); ++i) param.SetDisplayText(static_cast<double>(i), s.texts[i]);
            break;
        }
    }
}

} // namespace brackmoore::plugin
