#pragma once
// The description's "renderTextures": render texture assets of resources.assets (class 84), listed
// by their path, that materials name among their "textures" and video players as their target.
// An entry has "path" (required), "name" (the path's last part), "width" and "height" (1 to 4096;
// 256), "cube" (false: a cube map of width x width faces; the height must then equal the width) and
// "depth" (0, 16 or 24; 0). The textures have no mip maps.
//
// Threads: the builder's main thread.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "Tools/PlayerDataBuilder/PlayerDataTextures.h"

inline constexpr size_t kDescriptionMaxRenderTextures = 64;

struct DescribedRenderTexture
{
    std::string path;
    std::string name;
    int32_t width = 256;
    int32_t height = 256;
    bool cube = false;
    int32_t depth = 0;
    std::string where; // "renderTextures[0]"
};

// Reads "renderTextures". Paths are unique and not in `usedPaths`. False with `error` set.
bool ReadDescribedRenderTextures(const rapidjson::Value& textures, const std::vector<std::string>& usedPaths,
                                 std::vector<DescribedRenderTexture>& out, std::string& error);

// Makes the textures from nextPathID on, listing (path, path ID) pairs. False with `error` set.
bool MakeDescribedRenderTextures(const std::vector<DescribedRenderTexture>& textures,
                                 const MakeFileObject& make, int64_t nextPathID,
                                 std::vector<std::pair<std::string, int64_t>>& listed, std::string& error);
