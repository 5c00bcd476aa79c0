#pragma once
// The fake service's store and its JSON form (the kit's own; see GameKit.h).

#include <map>
#include <string>
#include <vector>

#include "GameKit/GameKit.h"

namespace gk
{
struct StoreContents
{
    std::map<std::string, Achievement> achievements;
    std::map<std::string, std::vector<Score>> scores;
};

// False (and `out` empty) for a text that is not a whole store or is above kMaxStoreBytes.
bool ParseStore(const char* text, size_t length, StoreContents& out);
std::string FormatStore(const StoreContents& store);
// A missing or bad file reads as false with `out` empty.
bool ReadStoreFile(const std::string& path, StoreContents& out);
// Writes a temporary file beside the path, then renames it over the path.
bool WriteStoreFile(const std::string& path, const StoreContents& store);
} // namespace gk
