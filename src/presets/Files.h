#pragma once
// Generic file operations for the per-user files (presets, preferences).
// None of them throws on a file-system failure: they report a bool and, on
// failure only, an error text. Paths that are not absolute are refused, so a
// missing per-user folder can never make them touch the current folder.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brackmoore::files {

// Longest safe file name made by pathForName, in bytes (extension excluded).
inline constexpr std::size_t kMaxSafeNameBytes = 80;

// Regular files (links to them included) directly inside folder whose
// extension (from the last '.', a leading dot excluded) equals extension
// byte for byte. Unsorted; empty for a missing folder or a non-folder.
std::vector<std::filesystem::path> filesWithExtension(const std::filesystem::path& folder,
                                                      const std::string& extension);

// Replaces target with contents through a temporary sibling: a uniquely
// named file created exclusively (an existing file or link of that name is
// never opened), written whole, flushed to disk and then renamed over the
// target. A crash at any moment leaves either the old or the new file.
// On failure: error = "could not write " + target, and no temporary remains.
bool replaceFile(const std::filesystem::path& target, const std::string& contents, std::string& error);

// folder / (safe form of displayName + extension). The safe form maps
// control bytes and the characters " * / : < > ? \ | to '-', keeps at most
// 80 bytes without splitting a UTF-8 character, trims leading and trailing
// dots and spaces, falls back to fallbackName when nothing remains, and
// appends '-' to reserved device names (CON, PRN, AUX, NUL, COM1-9, LPT1-9).
std::filesystem::path pathForName(const std::filesystem::path& folder, const std::string& displayName,
                                  const std::string& extension, const std::string& fallbackName);

// Removes one file (never a folder). On failure:
// error = "could not delete " + the path's file name.
bool deleteNamedFile(const std::filesystem::path& path, std::string& error);

// The whole contents of a regular file (a link to one counts) of at most
// maxBytes. A FIFO, device, folder or larger file gives no text, without
// blocking or reading more than maxBytes + 1 bytes.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

} // namespace brackmoore::files
