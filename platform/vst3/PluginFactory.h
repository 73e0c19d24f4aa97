#pragma once
// A plug-in factory that lists registered classes and creates their
// instances. The module keeps one process-wide factory in gPluginFactory;
// it clears the pointer when its last reference goes.

#include <atomic>
#include <vector>

#include "vst3/factory.h"

namespace Steinberg {

class CPluginFactory : public IPluginFactory3 {
public:
    using CreateFunc = FUnknown* (*)(void* context);

    explicit CPluginFactory(const PFactoryInfo& info);
    virtual ~CPluginFactory();

    bool registerClass(const PClassInfo2* info, CreateFunc createFunc, void* context = nullptr);
    bool isClassRegistered(const FUID& cid) const;

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    tresult getFactoryInfo(PFactoryInfo* info) override;
    int32 countClasses() override;
    tresult getClassInfo(int32 index, PClassInfo* info) override;
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override;
    tresult getClassInfo2(int32 index, PClassInfo2* info) override;
    tresult getClassInfoUnicode(int32 index, PClassInfoW* info) override;
    tresult setHostContext(FUnknown* context) override;

private:
    struct Entry {
        PClassInfo2 info;
        CreateFunc create;
        void* context;
    };
    std::atomic<uint32> mRefCount{1};
    PFactoryInfo mInfo;
    std::vector<Entry> mClasses;
};

// The module's factory, or null.
extern IPluginFactory* gPluginFactory;

} // namespace Steinberg
