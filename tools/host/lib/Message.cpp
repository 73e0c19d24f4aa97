#include "Message.h"

#include <cstring>

namespace tamberly::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult AttributeList::queryInterface(const TUID iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IAttributeList::iid)) {
        *obj = static_cast<IAttributeList*>(this);
        addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 AttributeList::release() {
    uint32 left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

tresult AttributeList::setInt(AttrID id, int64 value) {
    if (!id)
        return kInvalidArgument;
    values_[id] = value;
    return kResultOk;
}

tresult AttributeList::getInt(AttrID id, int64& value) {
    auto it = id ? values_.find(id) : values_.end();
    if (it == values_.end() || !std::holds_alternative<int64>(it->second))
        return kResultFalse;
    value = std::get<int64>(it->second);
    return kResultOk;
}

tresult AttributeList::setFloat(AttrID id, double value) {
    if (!id)
        return kInvalidArgument;
    values_[id] = value;
    return kResultOk;
}

tresult AttributeList::getFloat(AttrID id, double& value) {
    auto it = id ? values_.find(id) : values_.end();
    if (it == values_.end() || !std::holds_alternative<double>(it->second))
        return kResultFalse;
    value = std::get<double>(it->second);
    return kResultOk;
}

tresult AttributeList::setString(AttrID id, const TChar* string) {
    if (!id || !string)
        return kInvalidArgument;
    values_[id] = std::u16string(string);
    return kResultOk;
}

tresult AttributeList::getString(AttrID id, TChar* string, uint32 sizeInBytes) {
    auto it = id ? values_.find(id) : values_.end();
    if (it == values_.end() || !std::holds_alternative<std::u16string>(it->second) || !string)
        return kResultFalse;
    const auto& s = std::get<std::u16string>(it->second);
    std::size_t capacity = sizeInBytes / sizeof(TChar);
    if (capacity == 0)
        return kResultFalse;
    std::size_t n = std::min(s.size(), capacity - 1);
    std::memcpy(string, s.data(), n * sizeof(TChar));
    string[n] = 0;
    return kResultOk;
}

tresult AttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes) {
    if (!id || (!data && sizeInBytes))
        return kInvalidArgument;
    const char* bytes = static_cast<const char*>(data);
    values_[id] = std::vector<char>(bytes, bytes + sizeInBytes);
    return kResultOk;
}

tresult AttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes) {
    auto it = id ? values_.find(id) : values_.end();
    if (it == values_.end() || !std::holds_alternative<std::vector<char>>(it->second))
        return kResultFalse;
    const auto& v = std::get<std::vector<char>>(it->second);
    data = v.data();
    sizeInBytes = static_cast<uint32>(v.size());
    return kResultOk;
}

Message::Message() : attributes_(new AttributeList) {}
Message::~Message() { attributes_->release(); }

tresult Message::queryInterface(const TUID iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IMessage::iid)) {
        *obj = static_cast<IMessage*>(this);
        addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 Message::release() {
    uint32 left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

} // namespace tamberly::host
