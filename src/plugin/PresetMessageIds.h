#pragma once
// How a host without our editor (the command-line host) reaches the user
// presets: an IMessage sent to the component's IConnectionPoint::notify, on
// the main thread. Shared by the plug-in and the host; header-only, so the
// host links none of the plug-in's code.
//
//   id "Tamberly.preset.save"    string "name": save the current state as the
//                                user preset of that name; with int "replace"
//                                0 it refuses a name a user preset has
//   id "Tamberly.preset.load"    string "name": apply the user preset of that
//                                name, or else the factory preset of that name;
//                                answers int "factory" (1 when it was one)
//   id "Tamberly.preset.list"    answers int "count" and strings "name.0" ...
//                                "name.<count-1>" (the user presets), and int
//                                "factory.count" and strings "factory.0" ...
//                                (the factory presets), written into the
//                                message's attributes
//   id "Tamberly.preset.delete"  string "name": delete the user preset of
//                                that name (factory presets cannot be deleted)
//
// The plug-in answers kResultOk when done, kResultFalse with a string "error"
// when not, kNotImplemented for any other message id.

namespace brackmoore::plugin::presetmsg {

inline constexpr const char* kSave = "Tamberly.preset.save";
inline constexpr const char* kLoad = "Tamberly.preset.load";
inline constexpr const char* kList = "Tamberly.preset.list";
inline constexpr const char* kDelete = "Tamberly.preset.delete";
inline constexpr const char* kName = "name";
inline constexpr const char* kError = "error";
inline constexpr const char* kCount = "count";
inline constexpr const char* kListItemPrefix = "name.";
inline constexpr const char* kFactoryCount = "factory.count";
inline constexpr const char* kFactoryItemPrefix = "factory.";
inline constexpr const char* kReplace = "replace";
inline constexpr const char* kFactory = "factory";

} // namespace brackmoore::plugin::presetmsg
