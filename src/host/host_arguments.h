#pragma once

#include <string>
#include <vector>

// A command-line argument in the locale's encoding as UTF-8; empty when it
// cannot be converted (bytes the encoding does not allow).
std::string localeArgumentToUtf8(const char *argument);

// The arguments after the program's own path, each as UTF-8, in order.
std::vector<std::string> hostCommandLineArguments(int argc, char **argv);
