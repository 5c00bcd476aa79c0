#pragma once
// The description's "textures": texture objects of resources.assets made from image files, listed in
// the resource manager's table by their path (so Resources.Load finds them). An entry names the
// file (a PNG, a .pkm or .astc block file, or raw blocks with "format", "width" and "height"), the
// kind ("2D", "Cube": six square faces side by side, "2DArray" and "3D": "slices" images stacked top
// to bottom, "CubeArray": "slices" cubemaps stacked top to bottom, each six faces side by side), the
// stored format (uncompressed formats are converted from the image; block files keep
// their own), whether the mip chain is made, whether the texture stays readable, its filter, wrap and
// colour space, and whether its pixels are streamed into resources.assets.resS beside the file
// (m_StreamData) instead of travelling inside it. A "Cube" entry may give a "gradient" in place of
// the file: the builder paints the six faces itself (MakeCubeGradientPixels).
// A PNG's rows run from the top of the picture down; a flat texture's first row is its bottom (v = 0),
// so the builder stands every flat image, and every slice of an array or volume, upright. Cube faces
// keep the file's order, which is the order their face coordinates count rows in. Block files keep
// their blocks as they are (texture order).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Runtime/Graphics/TextureFormat.h"

class Object;
struct RuntimeTypeRecord;

enum class DescribedTextureKind
{
    k2D,
    kCube,
    k2DArray,
    k3D,
    kCubeArray,
};

struct DescribedTexture
{
    std::string path;
    std::string name;
    std::string file;         // relative to the description's folder
    std::string resolvedFile; // the file joined to the description's folder (LoadDescribedTextureFiles)
    DescribedTextureKind kind = DescribedTextureKind::k2D;
    int format = -1; // -1: the file's own (RGBA32 for a PNG)
    int rawWidth = 0;
    int rawHeight = 0;
    int slices = 1;
    bool mips = false;
    bool readable = false;
    int filter = 1;
    int wrap = 0;
    int colorSpace = 0;
    bool streamed = false;
    // Pixels made by the builder itself (an SDF font's atlas), rows top first, in `format` at
    // rawWidth x rawHeight; a texture with pixels has no file.
    std::vector<uint8_t> pixels;
    std::string where; // "textures[1]"
};
inline constexpr size_t kDescriptionMaxTextures = 1000;
inline constexpr char kPlayerDataStreamedResourcesName[] = "resources.assets.resS";

// A cube map painted by the builder: every texel takes the colour of its direction's height, `top`
// straight up, `horizon` level and `bottom` straight down, mixed linearly in the direction's y.
struct DescribedCubeGradient
{
    int size = 0; // the side of a face, in texels
    float top[4] = {};
    float horizon[4] = {};
    float bottom[4] = {};
};
inline constexpr int kDescriptionCubeGradientMinSize = 4;
inline constexpr int kDescriptionCubeGradientMaxSize = 512;

// The RGBA32 pixels of the six faces side by side (+X, -X, +Y, -Y, +Z, -Z; 6 x size by size), each
// face's rows in the order the device reads a cube face (row 0 at t = 0).
std::vector<uint8_t> MakeCubeGradientPixels(const DescribedCubeGradient& gradient);

// Reads "textures" (checked: paths unique among themselves and not in `usedPaths`, contained file
// paths, kinds, formats and ranges). False with `error` set ("textures[i].field: what").
bool ReadDescribedTextures(const rapidjson::Value& value, const std::vector<std::string>& usedPaths,
                           std::vector<DescribedTexture>& out, std::string& error);

// Joins the file of every texture not resolved yet (an included description's are resolved in its
// own folder first) to `folder` (the description's) and checks that it is a regular file. False
// with `error` set.
bool LoadDescribedTextureFiles(std::vector<DescribedTexture>& textures, const std::string& folder,
                               std::string& error);

// Makes an object of a class at a path ID of resources.assets (null when it cannot be made).
using MakeFileObject = std::function<Object*(const RuntimeTypeRecord* type, int64_t pathID)>;

// Makes the textures from nextPathID on, listing (path, path ID) pairs; streamed pixels go to
// `streamed` (each range 16-byte aligned). False with `error` set.
bool MakeDescribedTextures(const std::vector<DescribedTexture>& textures, const MakeFileObject& make,
                           int64_t nextPathID, std::vector<std::pair<std::string, int64_t>>& listed,
                           std::vector<uint8_t>& streamed, std::string& error);

// The default spot cookie of the default resources: the built-in resource table's "Soft.psd" at
// local identifier 10001, which spot lights without a cookie of their own project. A square alpha
// disc, opaque over the inner part of the cone and falling smoothly to nothing at its rim; the
// outermost texels are clear, so the clamped border keeps everything outside the cone dark.
inline constexpr int64_t kPlayerDataSpotCookiePathID = 10001;
inline constexpr int kPlayerDataSpotCookieSide = 64;
inline constexpr char kPlayerDataSpotCookieName[] = "Soft";

// The cookie's RGBA pixels (white, the disc in alpha), side x side, rows bottom first.
std::vector<uint8_t> MakeSpotCookiePixels();

// Makes the cookie's texture (bilinear, clamped, no mips). False with `error` set.
bool MakeSpotCookie(const MakeFileObject& make, std::string& error);
