#pragma once
#include <string>
#include <vector>

namespace tamberly::host {

// Each command takes the arguments after its own name and returns the exit
// status; failures are thrown as HostError / UsageError.
int runInfo(const std::vector<std::string>& args);
int runRender(const std::vector<std::string>& args);
int runDemo(const std::vector<std::string>& args);
int runPreset(const std::vector<std::string>& args);
int runEditor(const std::vector<std::string>& args);

// Dispatches argv[1] to its command, prints errors, returns the exit status
// (0 success, 1 failure, 2 bad command line).
int runHost(int argc, char** argv);

std::string usageText();
std::string versionText();
std::string defaultBundlePath();

} // namespace tamberly::host
