#pragma once
// Declares the 24 host parameters of kParameterTable on a plug-in object.

namespace iplug {
class IPluginBase;
}

namespace brackmoore::plugin {

void declareParameters(iplug::IPluginBase& plug);

} // namespace brackmoore::plugin
