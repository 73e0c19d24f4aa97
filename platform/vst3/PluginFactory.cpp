#include "vst3/PluginFactory.h"

#include <cstring>
#include <string_view>

#include "vst3/strings.h"

namespace Steinberg {

IPluginFactory* gPluginFactory = nullptr;

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : mInfo(info) {}

CPluginFactory::~CPluginFactory() {
    if (gPluginFactory == this)
        gPluginFactory = nullptr;
}

bool CPluginFactory::registerClass(const PClassInfo2* info, CreateFunc createFunc, void* context) {
    if (!info || !createFunc || isClassRegistered(FUID::fromTUID(info->cid)))
        return false;
    mClasses.push_back({*info, createFunc, context});
    return true;
}

bool CPluginFactory::isClassRegistered(const FUID& cid) const {
    for (const auto& entry : mClasses)
        if (cid.matches(entry.info.cid))
            return true;
    return false;
}

tresult CPluginFactory::queryInterface(const TUID iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IPluginFactory::iid) || iidEqual(iid, IPluginFactory2::iid) ||
        iidEqual(iid, IPluginFactory3::iid)) {
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 CPluginFactory::addRef() { return mRefCount.fetch_add(1) + 1; }

uint32 CPluginFactory::release() {
    const uint32 n = mRefCount.fetch_sub(1) - 1;
    if (n == 0)
        delete this;
    return n;
}

tresult CPluginFactory::getFactoryInfo(PFactoryInfo* info) {
    if (!info)
        return kInvalidArgument;
    *info = mInfo;
    return kResultOk;
}

int32 CPluginFactory::countClasses() { return static_cast<int32>(mClasses.size()); }

tresult CPluginFactory::getClassInfo(int32 index, PClassInfo* info) {
    if (!info || index < 0 || index >= countClasses())
        return kInvalidArgument;
    const PClassInfo2& c = mClasses[index].info;
    std::memcpy(info->cid, c.cid, sizeof(TUID));
    info->cardinality = c.cardinality;
    std::memcpy(info->category, c.category, sizeof info->category);
    std::memcpy(info->name, c.name, sizeof info->name);
    return kResultOk;
}

tresult CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
    if (!info || index < 0 || index >= countClasses())
        return kInvalidArgument;
    *info = mClasses[index].info;
    return kResultOk;
}

tresult CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    if (!info || index < 0 || index >= countClasses())
        return kInvalidArgument;
    const PClassInfo2& c = mClasses[index].info;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->cid, c.cid, sizeof(TUID));
    info->cardinality = c.cardinality;
    std::memcpy(info->category, c.category, sizeof info->category);
    auto field = [](const char8* text, size_t size) { return std::string_view(text, strnlen(text, size)); };
    strings::toUtf16(field(c.name, sizeof c.name), info->name, PClassInfo::kNameSize);
    info->classFlags = c.classFlags;
    std::memcpy(info->subCategories, c.subCategories, sizeof info->subCategories);
    strings::toUtf16(field(c.vendor, sizeof c.vendor), info->vendor, PClassInfo2::kVendorSize);
    strings::toUtf16(field(c.version, sizeof c.version), info->version, PClassInfo2::kVersionSize);
    strings::toUtf16(field(c.sdkVersion, sizeof c.sdkVersion), info->sdkVersion, PClassInfo2::kVersionSize);
    return kResultOk;
}

tresult CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid)
        return kInvalidArgument;
    for (const auto& entry : mClasses) {
        if (!iidEqual(entry.info.cid, cid))
            continue;
        FUnknown* instance = nullptr;
        try {
            instance = entry.create(entry.context);
        } catch (...) {
            instance = nullptr; // never let an exception reach the host
        }
        if (!instance)
            return kOutOfMemory;
        const tresult result = instance->queryInterface(iid, obj);
        instance->release();
        if (result != kResultOk)
            *obj = nullptr;
        return result;
    }
    return kNoInterface;
}

tresult CPluginFactory::setHostContext(FUnknown*) { return kNotImplemented; }

} // namespace Steinberg
