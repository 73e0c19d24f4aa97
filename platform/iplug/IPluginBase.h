#pragma once
// The framework half every plug-in shares: its configuration, its parameters
// and the parameter part of its state.

#include <memory>
#include <vector>

#include "igraphics/IGEditorDelegate.h"
#include "iplug/Config.h"
#include "iplug/IByteChunk.h"
#include "iplug/IParam.h"
#include "iplug/WDL_String.h"

namespace iplug {

class IPluginBase : public igraphics::IGEditorDelegate {
public:
    explicit IPluginBase(const Config& config);
    ~IPluginBase() override;

    IParam* GetParam(int paramIdx) override;
    const IParam* GetParam(int paramIdx) const override;
    int NParams() const override { return static_cast<int>(mParams.size()); }

    const Config& GetConfig() const { return mConfig; }
    const char* GetPluginName() const { return mConfig.pluginName; }
    const char* GetProductName() const { return mConfig.productName; }
    const char* GetMfrName() const { return mConfig.mfrName; }
    const char* GetBundleID() const { return mConfig.bundleID ? mConfig.bundleID : ""; }
    const char* GetAppGroupID() const { return mConfig.appGroupID ? mConfig.appGroupID : ""; }
    int GetUniqueID() const { return mConfig.uniqueID; }
    int GetMfrID() const { return mConfig.mfrID; }
    // major << 16 | minor << 8 | patch
    int GetPluginVersion() const { return mConfig.vendorVersion; }
    // "major.minor.patch"
    void GetPluginVersionStr(WDL_String& out) const;
    bool HasUI() const { return mConfig.plugHasUI; }

    // Appends each parameter's value as a double, in index order.
    bool SerializeParams(IByteChunk& chunk) const;
    // Reads doubles into parameters 0, 1, ... until the data (or the
    // parameters) end, snapping and clamping each, then reports the recall
    // (OnParamReset). Returns the position after the last value read.
    int UnserializeParams(const IByteChunk& chunk, int startPos);

    // The plug-in's whole state; by default its parameters.
    virtual bool SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }
    // Applies a state starting at startPos; returns the position after it.
    virtual int UnserializeState(const IByteChunk& chunk, int startPos) { return UnserializeParams(chunk, startPos); }

    // Main thread, every 20 ms while the host provides a run loop.
    virtual void OnIdle() {}

    // Main thread: every parameter changed at once (initialisation, state or
    // preset recall). Updates an open editor's controls and calls
    // OnParamChangeUI once per parameter.
    void OnParamReset(EParamSource source);

protected:
    // Storage for the declared parameters; filled by the constructor with
    // config.nParams default parameters for the plug-in to initialise.
    std::vector<std::unique_ptr<IParam>> mParams;
    Config mConfig;
};

} // namespace iplug
