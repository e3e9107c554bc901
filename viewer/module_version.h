#pragma once
// The file version of a module from its version resource, as "a.b.c.d"; "0.0.0.0" without one.

#include <string>

// The version of the given executable or library file.
std::string ModuleFileVersionString(const char* path);
// The version of the running program.
std::string GetModuleVersionString();
