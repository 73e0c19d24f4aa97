#pragma once
// Per-user settings that belong to the machine rather than to a project.

#include <filesystem>
#include <string>

namespace brackmoore::plugin {

struct Preferences {
    bool logging = false; // write the diagnostic log

    // Fills the record from the file; a missing, unreadable or odd file
    // leaves the fields as they were. Never throws.
    void load(const std::filesystem::path& path);
    // Rewrites the file from the record. A failure writes nothing and is not
    // reported. Never throws.
    void save(const std::filesystem::path& path) const;
};

// The exact text save() writes for a record.
std::string preferencesText(const Preferences& preferences);

} // namespace brackmoore::plugin
