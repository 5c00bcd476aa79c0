#pragma once
// frame-run --data DIR --list-shaders: the shaders of a data folder (its default resources first,
// then resources.assets) loaded on the current device, each listed with its platform, sub-shaders,
// passes, variants and the GPU programs the device made, and whether a pass draws with the error
// shader. Main thread; needs the device current.

#include <string>

// Prints the listing to standard output; false (with the reason on standard error) when the data
// folder or its shaders cannot be read.
bool ListShadersOfDataFolder(const std::string& dataFolder);
