#pragma once
// The description's "flares": lens-flare assets of resources.assets (class 121), listed in the
// resource manager's table by their path, after the meshes, so that a light's "m_Flare" names one.
//
// A flare has "path" (required) and "name" (the path's last part), and its stored fields by their
// stored names: "m_FlareTexture" (the path of a described texture, or absent for none),
// "m_TextureLayout" (0 to 64), "m_UseFog" (true) and "m_Elements" (at most 256), each element
// {"m_ImageIndex" (0 to 65535), "m_Position", "m_Size", "m_Color" ([r, g, b, a]), "m_UseLightColor",
// "m_Rotate", "m_Zoom", "m_Fade"} with the asset's defaults for what is left out (image 0, position
// 0, size 0.5, colour (1, 1, 1, 0), light colour, zoom and fade on, rotate off). A flare without
// "m_Elements" has the one default element, as a flare made new does.
//
// Threads: the builder's main thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Tools/PlayerDataBuilder/PlayerDataTextures.h"

class Texture2D;

inline constexpr size_t kDescriptionMaxFlares = 1000;
inline constexpr size_t kDescriptionMaxFlareElements = 256;
inline constexpr int32_t kDescriptionMaxFlareLayout = 64;

struct DescribedFlareElement
{
    uint32_t imageIndex = 0;
    float position = 0.0f;
    float size = 0.5f;
    std::array<float, 4> color{1.0f, 1.0f, 1.0f, 0.0f};
    bool useLightColor = true;
    bool rotate = false;
    bool zoom = true;
    bool fade = true;
};

struct DescribedFlare
{
    std::string path;
    std::string name;
    std::string texturePath; // empty: none
    int32_t textureLayout = 0;
    bool useFog = true;
    bool hasElements = false; // false: the one default element
    std::vector<DescribedFlareElement> elements;
    std::string where; // "flares[0]"
};

// Reads "flares". Paths are unique and not in `usedPaths`; a texture is one of `texturePaths`.
// False with `error` set ("flares[i].field: what").
bool ReadDescribedFlares(const rapidjson::Value& flares, const std::vector<std::string>& usedPaths,
                         const std::vector<std::string>& texturePaths, std::vector<DescribedFlare>& out,
                         std::string& error);

// Makes the flares from nextPathID on, listing (path, path ID) pairs; findTexture gives a listed
// texture by path. False with `error` set.
bool MakeDescribedFlares(const std::vector<DescribedFlare>& flares, const MakeFileObject& make,
                         const std::function<Texture2D*(const std::string& path)>& findTexture,
                         int64_t nextPathID, std::vector<std::pair<std::string, int64_t>>& listed,
                         std::string& error);
