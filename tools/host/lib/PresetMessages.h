#pragma once
// How a host reaches the plug-in's user presets: an IMessage sent to the
// component's IConnectionPoint::notify, on the main thread.
//
//   id "Tamberly.preset.save"  attribute "name" (string): save the current state
//                              as the user preset of that name
//   id "Tamberly.preset.load"  attribute "name" (string): load the user preset
//                              (or factory preset) of that name
//   id "Tamberly.preset.list"  answer: "count" (int) and "name.0" ... "name.<count-1>"
//                              (strings), written into the message's attributes
//
// The plug-in answers kResultOk when done; kResultFalse when the operation
// failed, optionally with an "error" string attribute; kNotImplemented for an
// id it does not know.
namespace tamberly::host::presetmsg {
constexpr const char* kSave = "Tamberly.preset.save";
constexpr const char* kLoad = "Tamberly.preset.load";
constexpr const char* kList = "Tamberly.preset.list";
constexpr const char* kName = "name";
constexpr const char* kError = "error";
constexpr const char* kCount = "count";
constexpr const char* kListItemPrefix = "name.";
} // namespace tamberly::host::presetmsg
