#pragma once
#include "vst3/attributes.h"

#include <atomic>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tamberly::host {

// Heap objects handed to the plug-in with one reference; the last release deletes them.
class AttributeList final : public Steinberg::Vst::IAttributeList {
public:
    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 addRef() override { return ++refs_; }
    Steinberg::uint32 release() override;

    Steinberg::tresult setInt(Steinberg::Vst::AttrID id, Steinberg::int64 value) override;
    Steinberg::tresult getInt(Steinberg::Vst::AttrID id, Steinberg::int64& value) override;
    Steinberg::tresult setFloat(Steinberg::Vst::AttrID id, double value) override;
    Steinberg::tresult getFloat(Steinberg::Vst::AttrID id, double& value) override;
    Steinberg::tresult setString(Steinberg::Vst::AttrID id, const Steinberg::TChar* string) override;
    Steinberg::tresult getString(Steinberg::Vst::AttrID id, Steinberg::TChar* string,
                                 Steinberg::uint32 sizeInBytes) override;
    Steinberg::tresult setBinary(Steinberg::Vst::AttrID id, const void* data, Steinberg::uint32 sizeInBytes) override;
    Steinberg::tresult getBinary(Steinberg::Vst::AttrID id, const void*& data, Steinberg::uint32& sizeInBytes) override;

private:
    using Value = std::variant<Steinberg::int64, double, std::u16string, std::vector<char>>;
    std::map<std::string, Value> values_;
    std::atomic<Steinberg::uint32> refs_{1};
};

class Message final : public Steinberg::Vst::IMessage {
public:
    Message();
    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 addRef() override { return ++refs_; }
    Steinberg::uint32 release() override;

    Steinberg::FIDString getMessageID() override { return id_.c_str(); }
    void setMessageID(Steinberg::FIDString id) override { id_ = id ? id : ""; }
    Steinberg::Vst::IAttributeList* getAttributes() override { return attributes_; }

private:
    ~Message();
    std::string id_;
    AttributeList* attributes_;
    std::atomic<Steinberg::uint32> refs_{1};
};

} // namespace tamberly::host
