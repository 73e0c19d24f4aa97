#pragma once
// Module lifetime. The Linux exports ModuleEntry / ModuleExit call
// bundleEntry / bundleExit, which count the host's entries and call the
// program's InitModule on the first and DeinitModule on the last.

bool bundleEntry(void* moduleHandle);
bool bundleExit();

// Defined by the program.
bool InitModule();
bool DeinitModule();
