/*
 * Makes engine texture objects from checked descriptions, and paints the pixels of the spot cookie
 * and of cube gradients. For each texture, MakeDescribedTextures gets the bytes of the whole image
 * from LoadImage, then hands them to the maker for its kind. The maker checks the image's shape,
 * creates the object through `make`, copies level 0, and then builds mips, applies settings and
 * streams, in that order. Streamed pixels share one buffer, where each texture records its offset.
 * The sliced and cube array makers change the global GraphicsCaps for a moment, so nothing else
 * may depend on them meanwhile.
 */
#include "Tools/PlayerDataBuilder/PlayerDataTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Runtime/Graphics/TextureSettingsSteps.h"
#include "Tools/TextureTool/TextureTool.h"

namespace
{
// A PNG lists its rows from the top of the picture down, while a flat texture's first row is its
// bottom (v = 0): every flat image, and every slice of an array or a volume, is turned over so the
// picture stands upright where texture coordinates count v from the bottom. Cubemap faces keep the
// file's order, which is already the order their face coordinates count rows in (from the top).
void OrientPngRows(const DescribedTexture& texture, texturetool::RGBAImage& image)
{
    switch (texture.kind)
    {
    case DescribedTextureKind::k2D:
        texturetool::FlipRows(image, 0, image.height);
        break;
    // Each slice is turned over within its own rows, because flipping the whole image would also
    // reverse the order of the slices. With a height of 64 and 4 slices, rows 0 to 15 are flipped,
    // then 16 to 31, and so on.
    case DescribedTextureKind::k2DArray:
    case DescribedTextureKind::k3D:
        // A height that is no whole number of slices is refused when the texture is made.
        if (texture.slices > 0 && image.height % texture.slices == 0)
            for (int slice = 0, rows = image.height / texture.slices; slice < texture.slices; ++slice)
                texturetool::FlipRows(image, slice * rows, rows);
        break;
    default:
        break;
    }
}

// The stored pixels of one image of `width` x `height`: from a PNG converted into the format, or a
// block file's blocks (which keep their format).
bool LoadImage(const DescribedTexture& texture, TextureFormat& format, int& width, int& height,
               std::vector<uint8_t>& bytes, std::string& error)
{
    // Painted pixels come before any file and are not passed to OrientPngRows, since their rows
    // are already in the order cubemap faces use.
    if (!texture.pixels.empty())
    {
        format = TextureFormat(texture.format);
        width = texture.rawWidth;
        height = texture.rawHeight;
        // The makers copy by width, height and format, so the byte count has to agree with them
        // before the pixels are let through.
        if (texture.format < 0 || ComputeImageSize(width, height, format) != texture.pixels.size())
        {
            error = "the made pixels do not fill a " + std::to_string(width) + " x " +
                    std::to_string(height) + " image";
            return false;
        }
        bytes = texture.pixels;
        return true;
    }
    const std::string& path = texture.resolvedFile;
    // Only the ending ".png" in lower case, with something before it, selects the PNG reader;
    // every other name is read as a block file.
    const bool png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    if (png)
    {
        texturetool::RGBAImage image;
        // A negative format means none was given, and the PNG is then stored as RGBA32.
        format = texture.format < 0 ? kTexFormatRGBA32 : TextureFormat(texture.format);
        if (!texturetool::ReadPng(path, image, error))
            return false;
        // Rows are turned over while the image is still plain RGBA; after the conversion its bytes
        // may be grouped in blocks that hold several rows.
        OrientPngRows(texture, image);
        if (!texturetool::ConvertImage(image, format, bytes, error))
            return false;
        width = image.width;
        height = image.height;
        return true;
    }
    texturetool::BlockImage blocks;
    // A format that was not given is passed as 0, and the check below is then skipped, so whatever
    // format the reader reports is taken.
    if (!texturetool::ReadBlockFile(path, TextureFormat(std::max(texture.format, 0)), texture.rawWidth,
                                    texture.rawHeight, blocks, error))
        return false;
    if (texture.format >= 0 && TextureFormat(texture.format) != blocks.format)
    {
        error = "the block file holds format " + std::to_string(int(blocks.format)) + ", not " +
                std::to_string(texture.format);
        return false;
    }
    // The size comes from what was read and not from the description, so the makers check the
    // shape of the real image.
    format = blocks.format;
    width = blocks.width;
    height = blocks.height;
    bytes = std::move(blocks.blocks);
    return true;
}

// Copies rows [firstRow, firstRow + rows) of columns [firstColumn, firstColumn + columns) of an
// uncompressed image into `to`, tightly packed.
bool CopyRegion(const std::vector<uint8_t>& image, int imageWidth, TextureFormat format, int firstColumn,
                int firstRow, int columns, int rows, uint8_t* to)
{
    // Returns false for a block format, where a single pixel has no address of its own. The region
    // is not checked against the image: the caller must have made sure that it lies inside.
    const int pixel = GetTextureFormatBytesPerPixel(format);
    if (pixel <= 0 || IsCompressedTextureFormat(format))
        return false;
    const size_t rowBytes = size_t(imageWidth) * size_t(pixel);
    // In a 12 x 2 image of 4-byte pixels, rowBytes is 48. For the 2 x 2 face at column 6, row 1 is
    // read from byte 48 + 24 = 72 and its 8 bytes go to byte 8 of `to`.
    for (int row = 0; row < rows; ++row)
        std::memcpy(to + size_t(row) * size_t(columns) * size_t(pixel),
                    image.data() + size_t(firstRow + row) * rowBytes + size_t(firstColumn) * size_t(pixel),
                    size_t(columns) * size_t(pixel));
    return true;
}

void ApplyCommon(const DescribedTexture& described, Texture& texture)
{
    GLTextureSettings& settings = texture.GetSettings();
    settings.m_FilterMode = described.filter;
    // One described wrap mode serves all three axes.
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = described.wrap;
    TextureStoreColorSpace(texture, described.colorSpace);
    texture.SetName(described.name.c_str());
}

// Appends a copy of the pixels to the shared buffer and notes in the texture where they lie. The
// pixels must be final, mips included, since later changes to the texture do not reach the copy.
void Stream(Texture& texture, const uint8_t* data, uint64_t size, std::vector<uint8_t>& streamed)
{
    // Pads with zeros so that the data starts at a multiple of 16: a buffer of 100 bytes grows to
    // 112, and 112 becomes the offset.
    while (streamed.size() % 16 != 0)
        streamed.push_back(0);
    StreamingInfo& info = texture.GetStreamData();
    info.path = kPlayerDataStreamedResourcesName;
    // Taken after the padding and before the insert, which is the one moment when the buffer's
    // size equals the start of this texture's data.
    info.offset = streamed.size();
    info.size = uint32_t(size);
    streamed.insert(streamed.end(), data, data + size);
}

// Handles flat textures and cubemaps together, treating a cubemap as a Texture2D with six images.
// Returns null with `error` set when the image or format does not suit.
Object* Make2D(const DescribedTexture& described, const MakeFileObject& make, int64_t pathID,
               TextureFormat format, int width, int height, const std::vector<uint8_t>& bytes,
               std::vector<uint8_t>& streamed, std::string& error)
{
    const bool cube = described.kind == DescribedTextureKind::kCube;
    const int faces = cube ? kCubemapFaceCount : 1;
    // For a cubemap, `width` covers all six faces: an image of 384 x 64 has faces of side 64.
    const int side = cube ? width / kCubemapFaceCount : width;
    // Comparing against the height also refuses widths that do not divide by six, so the rounding
    // in `side` cannot go unnoticed.
    if (cube && (width != height * kCubemapFaceCount))
    {
        error = "a cubemap's image is its six square faces side by side (width = 6 x height), not " +
                std::to_string(width) + " x " + std::to_string(height);
        return nullptr;
    }
    if (described.mips && IsCompressedTextureFormat(format))
    {
        error = "mips are made only for uncompressed formats";
        return nullptr;
    }
    auto* texture = static_cast<Texture2D*>(
        make(cube ? Cubemap::GetClassRuntimeType() : Texture2D::GetClassRuntimeType(), pathID));
    if (texture == nullptr ||
        !texture->InitTexture(side, height, format, described.mips ? kTexCreateMipChain : 0, faces, -1))
    {
        error = "the texture could not be made at " + std::to_string(side) + " x " + std::to_string(height) +
                " in format " + std::to_string(int(format));
        return nullptr;
    }
    SharedTextureData* data = texture->GetSharedData();
    // The size of level 0 of one face, without the smaller mips.
    const uint64_t top = ComputeImageSize(side, height, format);
    for (int face = 0; face < faces; ++face)
    {
        // Faces are spaced by completeImageSize, the room of a face with its mips, so this points
        // at level 0 of the face.
        uint8_t* to = data->imageData.data() + uint64_t(face) * data->completeImageSize;
        // A flat image is copied in one piece, in whatever format it has; the smaller of the two
        // sizes keeps the copy from reading past the end of `bytes`.
        if (!cube)
            std::memcpy(to, bytes.data(), size_t(std::min<uint64_t>(top, bytes.size())));
        else if (!CopyRegion(bytes, width, format, face * side, 0, side, height, to))
        {
            error = "a cubemap needs an uncompressed format";
            return nullptr;
        }
    }
    // Has to follow the copy of level 0, from which the mips are made, and come before Stream,
    // which copies the finished chain.
    if (described.mips)
        texture->RebuildMipMaps();
    texture->SetIsReadable(described.readable);
    ApplyCommon(described, *texture);
    // All faces with their mips go out as one block.
    if (described.streamed)
        Stream(*texture, data->imageData.data(), data->completeImageSize * uint64_t(faces), streamed);
    return texture;
}

// The end of every kind whose data is one block (arrays, volumes, cube arrays): the mip chains,
// readability, the common settings and, when asked, the pixels streamed.
Object* FinishSliced(const DescribedTexture& described, SlicedTexture& texture,
                     std::vector<uint8_t>& streamed)
{
    // Level 0 of all slices must be in place before this is called. The mips are built ahead of
    // the streaming so that the streamed copy contains them.
    if (described.mips)
        texture.RebuildMipMaps();
    texture.SetIsReadable(described.readable);
    ApplyCommon(described, texture);
    if (described.streamed)
        Stream(texture, texture.GetData(), texture.GetDataSize(), streamed);
    return &texture;
}

// Makes arrays and volumes from an image whose slices are stacked from top to bottom. The slice
// count divides the height, so it must not be 0.
Object* MakeSliced(const DescribedTexture& described, const MakeFileObject& make, int64_t pathID,
                   TextureFormat format, int width, int height, const std::vector<uint8_t>& bytes,
                   std::vector<uint8_t>& streamed, std::string& error)
{
    const bool volume = described.kind == DescribedTextureKind::k3D;
    if (height % described.slices != 0)
    {
        error = "the image's height " + std::to_string(height) + " is not a whole number of " +
                std::to_string(described.slices) + " slices";
        return nullptr;
    }
    // An image of 64 x 256 with 4 slices gives slices of 64 x 64.
    const int sliceHeight = height / described.slices;
    // The builder has no device: creation is checked against the largest the engine stores.
    GraphicsCaps& caps = GetGraphicsCaps();
    // `caps` is a reference to the global object and this is a full copy of it, so assigning the
    // copy back undoes all the changes below.
    const GraphicsCaps saved = caps;
    caps.has2DArrayTextures = caps.has3DTextures = caps.hasCubeArrayTextures = true;
    caps.maxTextureArraySlices = 2048;
    caps.maxTextureSize = texturetool::kMaxSide;
    caps.npot = 2;
    SlicedTexture* texture = nullptr;
    bool made = false;
    if (volume)
    {
        auto* made3D = static_cast<Texture3D*>(make(Texture3D::GetClassRuntimeType(), pathID));
        // The null test comes first, so Init runs only on an object that was made; a null object
        // and a failed Init end in the same error.
        made =
            made3D != nullptr && made3D->Init(width, sliceHeight, described.slices, format, described.mips);
        texture = made3D;
    }
    else
    {
        auto* array = static_cast<Texture2DArray*>(make(Texture2DArray::GetClassRuntimeType(), pathID));
        made = array != nullptr && array->Init(width, sliceHeight, described.slices, format, described.mips);
        texture = array;
    }
    // Put back before the result is looked at, so failure and success both leave the global caps
    // as they were.
    caps = saved;
    if (!made)
    {
        error = "the texture could not be made at " + std::to_string(width) + " x " +
                std::to_string(sliceHeight) + " x " + std::to_string(described.slices) + " in format " +
                std::to_string(int(format));
        return nullptr;
    }
    const uint64_t slice = ComputeImageSize(width, sliceHeight, format);
    // Matters for block formats, where a slice that ends inside a block still needs the whole
    // block. With 4 x 4 blocks of 8 bytes, a 4 x 12 image holds 24 bytes, but 6 slices of height 2
    // take a block each, 48 bytes, and the copy would run past the end.
    if (uint64_t(described.slices) * slice > bytes.size())
    {
        error = "the slices do not fall on whole block rows of the image";
        return nullptr;
    }
    for (int i = 0; i < described.slices; ++i)
    {
        // A volume's level 0 holds the slices one after another; an array's slices are spaced by
        // their mip chains.
        uint8_t* to = texture->GetData() + uint64_t(i) * (volume ? slice : texture->GetImageSize());
        std::memcpy(to, bytes.data() + uint64_t(i) * slice, size_t(slice));
    }
    return FinishSliced(described, *texture, streamed);
}

// A cube array's image is its cubemaps stacked top to bottom, each a row of six square faces side by
// side (width = 6 x side, height = cubemaps x side); the data holds the faces cubemap after cubemap,
// each face with its mip chain.
Object* MakeCubeArray(const DescribedTexture& described, const MakeFileObject& make, int64_t pathID,
                      TextureFormat format, int width, int height, const std::vector<uint8_t>& bytes,
                      std::vector<uint8_t>& streamed, std::string& error)
{
    // The division rounds down and the test multiplies back: a width of 100 gives side 16, and 16
    // x 6 = 96 shows the mismatch. Two cubemaps of side 16 need an image of 96 x 32. The height is
    // compared in 64 bits so that the product cannot overflow.
    const int side = width / kCubemapFaceCount;
    if (width != side * kCubemapFaceCount || int64_t(height) != int64_t(side) * described.slices)
    {
        error = "a cube array's image is its " + std::to_string(described.slices) +
                " cubemaps stacked top to bottom, each six square faces side by side (width = 6 x side, "
                "height = " +
                std::to_string(described.slices) + " x side), not " + std::to_string(width) + " x " +
                std::to_string(height);
        return nullptr;
    }
    // Faces are cut out with CopyRegion, which cannot split blocks, so this is refused before an
    // object is made.
    if (IsCompressedTextureFormat(format))
    {
        error = "a cube array needs an uncompressed format";
        return nullptr;
    }
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    caps.hasCubeArrayTextures = true;
    // Counted in faces, six to a cubemap, where the array maker above counts slices.
    caps.maxTextureArraySlices = 2048 * kCubemapFaceCount;
    caps.maxTextureSize = texturetool::kMaxSide;
    auto* texture = static_cast<CubemapArray*>(make(CubemapArray::GetClassRuntimeType(), pathID));
    const bool made =
        texture != nullptr && texture->Init(side, side, described.slices, format, described.mips);
    // Restored before the check below can return, as in MakeSliced.
    caps = saved;
    if (!made)
    {
        error = "the texture could not be made at " + std::to_string(side) + " x " + std::to_string(side) +
                " x " + std::to_string(described.slices) + " cubemaps in format " +
                std::to_string(int(format));
        return nullptr;
    }
    for (int cube = 0; cube < described.slices; ++cube)
        for (int face = 0; face < kCubemapFaceCount; ++face)
        {
            // Face 2 of cubemap 1 is image 1 x 6 + 2 = 8 in the data; its pixels are read from
            // column 2 x side and row 1 x side of the source.
            uint8_t* to =
                texture->GetData() + uint64_t(cube * kCubemapFaceCount + face) * texture->GetImageSize();
            CopyRegion(bytes, width, format, face * side, cube * side, side, side, to);
        }
    return FinishSliced(described, *texture, streamed);
}
} // namespace

// Gives the textures consecutive path IDs in list order. nextPathID is passed by value, so the
// caller has to move its own counter on by the number of textures. After a failure, `listed`,
// `streamed` and the objects already made remain, so the result is not to be used.
bool MakeDescribedTextures(const std::vector<DescribedTexture>& textures, const MakeFileObject& make,
                           int64_t nextPathID, std::vector<std::pair<std::string, int64_t>>& listed,
                           std::vector<uint8_t>& streamed, std::string& error)
{
    for (const DescribedTexture& described : textures)
    {
        TextureFormat format = kTexFormatRGBA32;
        int width = 0, height = 0;
        std::vector<uint8_t> bytes;
        // Collects the bare reason; the texture's place in the description is put in front of it
        // here, so the makers need not know it.
        std::string why;
        if (!LoadImage(described, format, width, height, bytes, why))
        {
            error = described.where + ".file: " + why;
            return false;
        }
        const int64_t pathID = nextPathID++;
        const bool flat =
            described.kind == DescribedTextureKind::k2D || described.kind == DescribedTextureKind::kCube;
        Object* object = nullptr;
        if (flat)
            object = Make2D(described, make, pathID, format, width, height, bytes, streamed, why);
        else if (described.kind == DescribedTextureKind::kCubeArray)
            object = MakeCubeArray(described, make, pathID, format, width, height, bytes, streamed, why);
        else
            object = MakeSliced(described, make, pathID, format, width, height, bytes, streamed, why);
        if (object == nullptr)
        {
            error = described.where + ": " + why;
            return false;
        }
        // Reached only when the object was made, so no path is listed without its texture.
        listed.emplace_back(described.path, pathID);
    }
    return true;
}

// Paints a white square whose alpha is a soft disc: full in the middle, fading to 0 towards the
// edge.
std::vector<uint8_t> MakeSpotCookiePixels()
{
    constexpr int kSide = kPlayerDataSpotCookieSide;
    // Radii as fractions of the disc's: full light inside kInner, none from the last texel ring on.
    constexpr float kInner = 0.5f;
    const float centre = float(kSide) * 0.5f;
    // One texel short of the half side, so the outermost ring lies beyond the rim and gets alpha
    // 0. For a side of 128 the rim is 63, while the centre of an edge texel is at least 63.5 away.
    // The cookie's clamped wrap mode repeats that ring outside the texture, so it must be empty.
    const float rim = centre - 1.0f;
    // Everything starts at 255 and the loop writes only the alpha byte, which leaves the colour
    // white.
    std::vector<uint8_t> pixels(size_t(kSide) * size_t(kSide) * 4, 255);
    for (int y = 0; y < kSide; ++y)
    {
        for (int x = 0; x < kSide; ++x)
        {
            const float dx = float(x) + 0.5f - centre;
            const float dy = float(y) + 0.5f - centre;
            const float r = std::sqrt(dx * dx + dy * dy) / rim;
            // Maps the distance from kInner to the rim onto 0 .. 1; the clamp keeps the middle at
            // 0 and the corners, which lie beyond the rim, at 1.
            const float t = std::clamp((r - kInner) / (1.0f - kInner), 0.0f, 1.0f);
            // A smoothstep turned round, so the fade has no visible edge at either end. At r =
            // 0.75, t is 0.5 and alpha is 0.5, stored as 128.
            const float alpha = 1.0f - t * t * (3.0f - 2.0f * t);
            pixels[(size_t(y) * kSide + size_t(x)) * 4 + 3] = uint8_t(std::lround(alpha * 255.0f));
        }
    }
    return pixels;
}

// Makes the cookie under its own fixed path ID, apart from the IDs given out by
// MakeDescribedTextures, and with a single level, as no mip flag is passed.
bool MakeSpotCookie(const MakeFileObject& make, std::string& error)
{
    constexpr int kSide = kPlayerDataSpotCookieSide;
    auto* texture =
        static_cast<Texture2D*>(make(Texture2D::GetClassRuntimeType(), kPlayerDataSpotCookiePathID));
    if (texture == nullptr || !texture->InitTexture(kSide, kSide, kTexFormatRGBA32, 0, 1, -1))
    {
        error = std::string(kPlayerDataSpotCookieName) + ": the spot cookie's texture could not be made";
        return false;
    }
    const std::vector<uint8_t> pixels = MakeSpotCookiePixels();
    auto& image = texture->GetSharedData()->imageData;
    // Guards the memcpy below, which writes the full painted size whatever room the texture has.
    if (image.size() < pixels.size())
    {
        error =
            std::string(kPlayerDataSpotCookieName) + ": the spot cookie's texture has no room for its pixels";
        return false;
    }
    std::memcpy(image.data(), pixels.data(), pixels.size());
    texture->SetName(kPlayerDataSpotCookieName);
    GLTextureSettings& settings = texture->GetSettings();
    settings.m_FilterMode = 1;                                  // bilinear
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = 1; // clamp
    return true;
}

std::vector<uint8_t> MakeCubeGradientPixels(const DescribedCubeGradient& gradient)
{
    const int size = gradient.size;
    // An empty result stands for a size outside the limits. The test also keeps the size above
    // from reaching the divisions and the allocation below.
    if (size < kDescriptionCubeGradientMinSize || size > kDescriptionCubeGradientMaxSize)
        return {};
    // The faces lie side by side in one image, so a row of pixels runs through all six of them.
    const size_t width = size_t(size) * kCubemapFaceCount;
    std::vector<uint8_t> pixels(width * size_t(size) * 4);
    for (int face = 0; face < kCubemapFaceCount; ++face)
        for (int row = 0; row < size; ++row)
            for (int column = 0; column < size; ++column)
            {
                // The face's coordinates at the texel's centre, -1 .. 1, and the direction they
                // stand for on that face.
                const float s = (float(column) + 0.5f) / float(size) * 2.0f - 1.0f;
                // With a size of 4, the texel centres fall at -0.75, -0.25, 0.25 and 0.75, so the
                // edges -1 and 1 are not sampled themselves.
                const float t = (float(row) + 0.5f) / float(size) * 2.0f - 1.0f;
                // The faces come in the order +X, -X, +Y, -Y, +Z, -Z. On the four side faces y is
                // -t, because t grows down the rows; row 0 is therefore the upper edge.
                const float directions[kCubemapFaceCount][3] = {{1.0f, -t, -s}, {-1.0f, -t, s},
                                                                {s, 1.0f, t},   {s, -1.0f, -t},
                                                                {s, -t, 1.0f},  {-s, -t, -1.0f}};
                const float* d = directions[face];
                // The height of the direction once its length is made 1. One component is 1 or -1
                // on each face, so the length is not 0.
                const float y = d[1] / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                const float* far = y >= 0.0f ? gradient.top : gradient.bottom;
                // The share of the far colour: 0 at the horizon, 1 straight up or down. The
                // direction (1, 0.75, 0) has length 1.25, so y is 0.6 and the texel is 60 percent
                // of the way from horizon to top.
                const float amount = std::fabs(y);
                // With a size of 16, face 2, row 1 and column 3 give pixel 1 x 96 + 32 + 3 = 131,
                // which starts at byte 524.
                uint8_t* pixel = pixels.data() + (size_t(row) * width + size_t(face * size + column)) * 4;
                for (int channel = 0; channel < 4; ++channel)
                {
                    const float value =
                        gradient.horizon[channel] + (far[channel] - gradient.horizon[channel]) * amount;
                    // The clamp keeps the result within a byte even for colours outside 0 .. 1
                    // from a caller that does not check them; 0.5 is stored as 128.
                    pixel[channel] = uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
                }
            }
    return pixels;
}
