/*
 * Maps the engine's texture, render-texture, depth and vertex format numbers to Metal's, mostly by
 * searching or indexing constant tables. The tables hold no mutable state, so the lookups can be
 * called in any order. A pixel format returned by one of the mapping functions is the input of the
 * later ones, which give its byte size, its block size and whether it can be rendered to or
 * blended. The vertex lookups serve pipeline creation, where the attribute sizes returned here
 * decide the layout of patch data. A pixel format added to a mapping table therefore also needs a
 * look at the size lists and at kRenderable and kBlendable.
 */
#include "Runtime/GfxDevice/metal/MetalFormats.h"

#include <iterator>

#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"

using namespace mtl;

namespace
{
// One engine texture format with both of its pixel formats. A format without an sRGB twin repeats
// its linear pixel format in srgb, so the lookup can pick a column without a special case.
struct TextureFormatRow
{
    uint32_t format;
    uint32_t upload; // 0: unchanged
    uint32_t linear;
    uint32_t srgb;
};

// Each format number has one row, so the order of the rows does not matter. Several engine formats
// may share a pixel format: 3, 5 and 8 are converted to format 4 before upload and then stored as
// RGBA8, just as 4 itself is. An upload value equal to the row's own format also means no
// conversion.
const TextureFormatRow kTextureFormats[] = {
    {1, 1, mtl::PixelFormatA8Unorm, mtl::PixelFormatA8Unorm},
    {2, 13, mtl::PixelFormatABGR4Unorm, mtl::PixelFormatABGR4Unorm},
    {13, 13, mtl::PixelFormatABGR4Unorm, mtl::PixelFormatABGR4Unorm},
    {3, 4, mtl::PixelFormatRGBA8Unorm, mtl::PixelFormatRGBA8Unorm_sRGB},
    {5, 4, mtl::PixelFormatRGBA8Unorm, mtl::PixelFormatRGBA8Unorm_sRGB},
    {8, 4, mtl::PixelFormatRGBA8Unorm, mtl::PixelFormatRGBA8Unorm_sRGB},
    {4, 4, mtl::PixelFormatRGBA8Unorm, mtl::PixelFormatRGBA8Unorm_sRGB},
    {6, 0, mtl::PixelFormatRGBA32Float, mtl::PixelFormatRGBA32Float},
    {20, 0, mtl::PixelFormatRGBA32Float, mtl::PixelFormatRGBA32Float},
    {7, 7, mtl::PixelFormatB5G6R5Unorm, mtl::PixelFormatB5G6R5Unorm},
    {9, 9, mtl::PixelFormatR16Unorm, mtl::PixelFormatR16Unorm},
    {14, 14, mtl::PixelFormatBGRA8Unorm, mtl::PixelFormatBGRA8Unorm_sRGB},
    {15, 15, mtl::PixelFormatR16Float, mtl::PixelFormatR16Float},
    {16, 16, mtl::PixelFormatRG16Float, mtl::PixelFormatRG16Float},
    {17, 17, mtl::PixelFormatRGBA16Float, mtl::PixelFormatRGBA16Float},
    {18, 18, mtl::PixelFormatR32Float, mtl::PixelFormatR32Float},
    {19, 19, mtl::PixelFormatRG32Float, mtl::PixelFormatRG32Float},
    {21, 21, mtl::PixelFormatGBGR422, mtl::PixelFormatGBGR422},
    {22, 22, mtl::PixelFormatRGB9E5Float, mtl::PixelFormatRGB9E5Float},
    {30, 30, mtl::PixelFormatPVRTC_RGB_2BPP, mtl::PixelFormatPVRTC_RGB_2BPP_sRGB},
    {31, 31, mtl::PixelFormatPVRTC_RGBA_2BPP, mtl::PixelFormatPVRTC_RGBA_2BPP_sRGB},
    {32, 32, mtl::PixelFormatPVRTC_RGB_4BPP, mtl::PixelFormatPVRTC_RGB_4BPP_sRGB},
    {33, 33, mtl::PixelFormatPVRTC_RGBA_4BPP, mtl::PixelFormatPVRTC_RGBA_4BPP_sRGB},
    {34, 0, mtl::PixelFormatETC2_RGB8, mtl::PixelFormatETC2_RGB8_sRGB},
    {45, 0, mtl::PixelFormatETC2_RGB8, mtl::PixelFormatETC2_RGB8_sRGB},
    {41, 41, mtl::PixelFormatEAC_R11Unorm, mtl::PixelFormatEAC_R11Unorm},
    {42, 42, mtl::PixelFormatEAC_R11Snorm, mtl::PixelFormatEAC_R11Snorm},
    {43, 43, mtl::PixelFormatEAC_RG11Unorm, mtl::PixelFormatEAC_RG11Unorm},
    {44, 44, mtl::PixelFormatEAC_RG11Snorm, mtl::PixelFormatEAC_RG11Snorm},
    {46, 46, mtl::PixelFormatETC2_RGB8A1, mtl::PixelFormatETC2_RGB8A1_sRGB},
    {47, 47, mtl::PixelFormatEAC_RGBA8, mtl::PixelFormatEAC_RGBA8_sRGB},
    {48, 0, mtl::PixelFormatASTC_4x4_LDR, mtl::PixelFormatASTC_4x4_sRGB},
    {54, 0, mtl::PixelFormatASTC_4x4_LDR, mtl::PixelFormatASTC_4x4_sRGB},
    {49, 0, mtl::PixelFormatASTC_5x5_LDR, mtl::PixelFormatASTC_5x5_sRGB},
    {55, 0, mtl::PixelFormatASTC_5x5_LDR, mtl::PixelFormatASTC_5x5_sRGB},
    {50, 0, mtl::PixelFormatASTC_6x6_LDR, mtl::PixelFormatASTC_6x6_sRGB},
    {56, 0, mtl::PixelFormatASTC_6x6_LDR, mtl::PixelFormatASTC_6x6_sRGB},
    {51, 0, mtl::PixelFormatASTC_8x8_LDR, mtl::PixelFormatASTC_8x8_sRGB},
    {57, 0, mtl::PixelFormatASTC_8x8_LDR, mtl::PixelFormatASTC_8x8_sRGB},
    {52, 0, mtl::PixelFormatASTC_10x10_LDR, mtl::PixelFormatASTC_10x10_sRGB},
    {58, 0, mtl::PixelFormatASTC_10x10_LDR, mtl::PixelFormatASTC_10x10_sRGB},
    {53, 0, mtl::PixelFormatASTC_12x12_LDR, mtl::PixelFormatASTC_12x12_sRGB},
    {59, 0, mtl::PixelFormatASTC_12x12_LDR, mtl::PixelFormatASTC_12x12_sRGB},
    {62, 62, mtl::PixelFormatRG8Unorm, mtl::PixelFormatRG8Unorm_sRGB},
    {63, 63, mtl::PixelFormatR8Unorm, mtl::PixelFormatR8Unorm_sRGB},
};

// Indexed directly by the render-texture format number, so entries must keep their position. A 0
// marks a number that has no pixel format here (1, 3 and 21). Two numbers may share a pixel
// format, as 0 and 20 do with BGRA8Unorm. The bounds check in
// MetalPixelFormatForRenderTextureFormat spells out the length 28 and has to change with the
// table.
const mtl::PixelFormat kRenderTextureLinear[28] = {
    mtl::PixelFormatBGRA8Unorm,   // 0
    0,                            // 1
    mtl::PixelFormatRGBA16Float,  // 2
    0,                            // 3
    mtl::PixelFormatB5G6R5Unorm,  // 4
    mtl::PixelFormatABGR4Unorm,   // 5
    mtl::PixelFormatA1BGR5Unorm,  // 6
    mtl::PixelFormatRGBA8Unorm,   // 7
    mtl::PixelFormatRGB10A2Unorm, // 8
    mtl::PixelFormatRG11B10Float, // 9
    mtl::PixelFormatRGBA16Unorm,  // 10
    mtl::PixelFormatRGBA32Float,  // 11
    mtl::PixelFormatRG32Float,    // 12
    mtl::PixelFormatRG16Float,    // 13
    mtl::PixelFormatR32Float,     // 14
    mtl::PixelFormatR16Float,     // 15
    mtl::PixelFormatR8Unorm,      // 16
    mtl::PixelFormatRGBA32Uint,   // 17
    mtl::PixelFormatRG32Uint,     // 18
    mtl::PixelFormatR32Uint,      // 19
    mtl::PixelFormatBGRA8Unorm,   // 20
    0,                            // 21
    mtl::PixelFormatRG11B10Float, // 22
    mtl::PixelFormatRG16Unorm,    // 23
    mtl::PixelFormatRGBA16Uint,   // 24
    mtl::PixelFormatRG8Unorm,     // 25
    mtl::PixelFormatBGRA10_XR,    // 26
    mtl::PixelFormatBGR10_XR,     // 27
};
// Runs parallel to kRenderTextureLinear and needs the same length and order. It differs from that
// table at 0, 7, 16, 20, 25, 26 and 27; the other numbers have no sRGB variant in it and repeat
// the linear entry, so an sRGB request for 2 still gets RGBA16Float.
const mtl::PixelFormat kRenderTextureSRGB[28] = {
    mtl::PixelFormatBGRA8Unorm_sRGB, // 0
    0,                               // 1
    mtl::PixelFormatRGBA16Float,     // 2
    0,                               // 3
    mtl::PixelFormatB5G6R5Unorm,     // 4
    mtl::PixelFormatABGR4Unorm,      // 5
    mtl::PixelFormatA1BGR5Unorm,     // 6
    mtl::PixelFormatRGBA8Unorm_sRGB, // 7
    mtl::PixelFormatRGB10A2Unorm,    // 8
    mtl::PixelFormatRG11B10Float,    // 9
    mtl::PixelFormatRGBA16Unorm,     // 10
    mtl::PixelFormatRGBA32Float,     // 11
    mtl::PixelFormatRG32Float,       // 12
    mtl::PixelFormatRG16Float,       // 13
    mtl::PixelFormatR32Float,        // 14
    mtl::PixelFormatR16Float,        // 15
    mtl::PixelFormatR8Unorm_sRGB,    // 16
    mtl::PixelFormatRGBA32Uint,      // 17
    mtl::PixelFormatRG32Uint,        // 18
    mtl::PixelFormatR32Uint,         // 19
    mtl::PixelFormatBGRA8Unorm_sRGB, // 20
    0,                               // 21
    mtl::PixelFormatRG11B10Float,    // 22
    mtl::PixelFormatRG16Unorm,       // 23
    mtl::PixelFormatRGBA16Uint,      // 24
    mtl::PixelFormatRG8Unorm_sRGB,   // 25
    mtl::PixelFormatBGRA10_XR_sRGB,  // 26
    mtl::PixelFormatBGR10_XR_sRGB,   // 27
};

// Linear search of a fixed array. Taking the array by reference lets the compiler deduce its
// length, so a list can grow without a separate count to maintain.
template <size_t N>
bool In(const uint32_t (&list)[N], uint32_t value)
{
    for (uint32_t v : list)
        if (v == value)
            return true;
    return false;
}

// Colour formats accepted as render targets. Depth and stencil formats are left out on purpose of
// the name: MetalIsRenderableColorFormat answers false for them.
const mtl::PixelFormat kRenderable[] = {
    mtl::PixelFormatR8Unorm,      mtl::PixelFormatR8Unorm_sRGB,    mtl::PixelFormatR16Unorm,
    mtl::PixelFormatR16Float,     mtl::PixelFormatRG8Unorm,        mtl::PixelFormatRG8Unorm_sRGB,
    mtl::PixelFormatB5G6R5Unorm,  mtl::PixelFormatA1BGR5Unorm,     mtl::PixelFormatABGR4Unorm,
    mtl::PixelFormatR32Uint,      mtl::PixelFormatR32Float,        mtl::PixelFormatRG16Unorm,
    mtl::PixelFormatRG16Float,    mtl::PixelFormatRGBA8Unorm,      mtl::PixelFormatRGBA8Unorm_sRGB,
    mtl::PixelFormatBGRA8Unorm,   mtl::PixelFormatBGRA8Unorm_sRGB, mtl::PixelFormatRGB10A2Unorm,
    mtl::PixelFormatRG11B10Float, mtl::PixelFormatRGB9E5Float,     mtl::PixelFormatRG32Uint,
    mtl::PixelFormatRG32Float,    mtl::PixelFormatRGBA16Unorm,     mtl::PixelFormatRGBA16Float,
    mtl::PixelFormatRGBA32Uint,   mtl::PixelFormatRGBA32Float,     mtl::PixelFormatBGRA10_XR,
    mtl::PixelFormatBGR10_XR,
};
// This is kRenderable without RGBA32Float and the three 32-bit unsigned integer formats.
// CreateRenderPipelineState consults it before it sets up blending, and prints a message instead
// when a target's format is missing from it.
const mtl::PixelFormat kBlendable[] = {
    mtl::PixelFormatR8Unorm,         mtl::PixelFormatR8Unorm_sRGB,    mtl::PixelFormatR16Unorm,
    mtl::PixelFormatR16Float,        mtl::PixelFormatRG8Unorm,        mtl::PixelFormatRG8Unorm_sRGB,
    mtl::PixelFormatB5G6R5Unorm,     mtl::PixelFormatA1BGR5Unorm,     mtl::PixelFormatABGR4Unorm,
    mtl::PixelFormatR32Float,        mtl::PixelFormatRG16Unorm,       mtl::PixelFormatRG16Float,
    mtl::PixelFormatRGBA8Unorm,      mtl::PixelFormatRGBA8Unorm_sRGB, mtl::PixelFormatBGRA8Unorm,
    mtl::PixelFormatBGRA8Unorm_sRGB, mtl::PixelFormatRGB10A2Unorm,    mtl::PixelFormatRG11B10Float,
    mtl::PixelFormatRGB9E5Float,     mtl::PixelFormatRG32Float,       mtl::PixelFormatRGBA16Unorm,
    mtl::PixelFormatRGBA16Float,     mtl::PixelFormatBGRA10_XR,       mtl::PixelFormatBGR10_XR,
};

// [vertex format][dimension - 1]: dimension 1 only for float, 32-bit unsigned and signed components.
const VertexFormat kVertexFormats[13][4] = {
    {VertexFormatFloat, VertexFormatFloat2, VertexFormatFloat3, VertexFormatFloat4},
    {0, VertexFormatHalf2, VertexFormatHalf3, VertexFormatHalf4},
    {0, VertexFormatUChar2Normalized, VertexFormatUChar3Normalized, VertexFormatUChar4Normalized},
    {0, VertexFormatUChar2Normalized, VertexFormatUChar3Normalized, VertexFormatUChar4Normalized},
    {0, VertexFormatChar2Normalized, VertexFormatChar3Normalized, VertexFormatChar4Normalized},
    {0, VertexFormatUShort2Normalized, VertexFormatUShort3Normalized, VertexFormatUShort4Normalized},
    {0, VertexFormatShort2Normalized, VertexFormatShort3Normalized, VertexFormatShort4Normalized},
    {0, VertexFormatUChar2, VertexFormatUChar3, VertexFormatUChar4},
    {0, VertexFormatChar2, VertexFormatChar3, VertexFormatChar4},
    {0, VertexFormatUShort2, VertexFormatUShort3, VertexFormatUShort4},
    {0, VertexFormatShort2, VertexFormatShort3, VertexFormatShort4},
    {VertexFormatUInt, VertexFormatUInt2, VertexFormatUInt3, VertexFormatUInt4},
    {VertexFormatInt, VertexFormatInt2, VertexFormatInt3, VertexFormatInt4},
};
} // namespace

// Scans kTextureFormats for the format and picks the column by colour space. For example, format 5
// with colour space 1 returns RGBA8Unorm_sRGB and sets the upload format to 4, while the same
// format with colour space 0 returns RGBA8Unorm.
uint32_t MetalPixelFormatForTextureFormat(uint32_t textureFormat, int colorSpace, uint32_t* uploadFormat)
{
    // Written before the search, so the caller's variable holds a defined value even when the
    // format is unlisted and the function returns 0. The pointer may be null if the caller does
    // not need it.
    if (uploadFormat)
        *uploadFormat = textureFormat;
    for (const TextureFormatRow& row : kTextureFormats)
    {
        if (row.format != textureFormat)
            continue;
        // An upload value of 0 must not be copied out: it stands for "keep the input format",
        // which is already stored.
        if (uploadFormat && row.upload != 0)
            *uploadFormat = row.upload;
        return colorSpace == 1 ? row.srgb : row.linear;
    }
    return 0;
}

mtl::TextureType MetalTextureTypeForDimension(int dimension, bool cubeArrays)
{
    switch (dimension)
    {
        case 3:
            return mtl::TextureType3D;
        case 4:
            return mtl::TextureTypeCube;
        case 5:
            return mtl::TextureType2DArray;
        case 6:
            return cubeArrays ? mtl::TextureTypeCubeArray : mtl::TextureType2D;
        // Dimension 2 arrives here along with unknown and negative numbers, so the answer is a
        // valid texture type for any input.
        default:
            return mtl::TextureType2D;
    }
}

// Returns 0 both for a number outside the tables and for one of their empty slots, so a caller can
// test for "not available" in one way.
uint32_t MetalPixelFormatForRenderTextureFormat(int renderTextureFormat, bool sRGB)
{
    // The parameter is signed, so negative numbers have to be turned away as well before it is
    // used as an index.
    if (renderTextureFormat < 0 || renderTextureFormat >= 28)
        return 0;
    return sRGB ? kRenderTextureSRGB[renderTextureFormat] : kRenderTextureLinear[renderTextureFormat];
}

// Reverse lookup: walks the render-texture format numbers and asks for the graphics format of
// each. The answer does not say whether the linear or the sRGB form matched, so a caller that goes
// on to MetalPixelFormatForRenderTextureFormat has to supply the sRGB flag itself.
int MetalRenderTextureFormatForGraphicsFormat(int graphicsFormat)
{
    // Zero and negative numbers are rejected before the search, so they cannot match a
    // render-texture format whose own graphics format comes back as 0.
    if (graphicsFormat <= 0)
        return -1;
    // The search goes upward and stops at the first match, so if two render-texture formats share
    // a graphics format, the lower number wins. The limit comes from the table's length and
    // follows it when the table grows.
    for (int format = 0; format < int(std::size(kRenderTextureLinear)); ++format)
    {
        if (GetGraphicsFormatForRenderTextureFormat(format, false) == graphicsFormat ||
            GetGraphicsFormatForRenderTextureFormat(format, true) == graphicsFormat)
            return format;
    }
    return -1;
}

// Any non-zero request gets the same 32-bit float format, so a 16-bit request (1) costs 32 bits
// per pixel too. Stencil is not packed in; MetalStencilPixelFormat is asked separately with the
// same number.
uint32_t MetalDepthPixelFormat(int depthFormat)
{
    return depthFormat != 0 ? mtl::PixelFormatDepth32Float : mtl::PixelFormatInvalid;
}

// Accepts both numberings in one parameter, which works because their values do not overlap.
// Request 92 gives Stencil8 here and Depth32Float above, whereas request 1 gives a depth format
// but PixelFormatInvalid here.
uint32_t MetalStencilPixelFormat(int depthFormat)
{
    // The engine's 24-bit depth format, and the graphics formats D24 UNorm S8 UInt and D32 SFloat
    // S8 UInt.
    constexpr int kEngineDepth24 = 2;
    constexpr int kGraphicsD24S8 = 92;
    constexpr int kGraphicsD32S8 = 94;
    const bool stencil =
        depthFormat == kEngineDepth24 || depthFormat == kGraphicsD24S8 || depthFormat == kGraphicsD32S8;
    return stencil ? mtl::PixelFormatStencil8 : mtl::PixelFormatInvalid;
}

// For the listed formats and BGRA8 this undoes kTextureFormats: texture format 17 maps to
// RGBA16Float, and RGBA16Float comes back as 17.
uint32_t MetalReadbackTextureFormat(uint32_t pixelFormat)
{
    // Texture formats 4 (RGBA32), 17 (RGBAHalf), 20 (RGBAFloat) and 14 (BGRA32).
    switch (pixelFormat)
    {
        // Both variants give the same number because colour space is not part of a texture format;
        // it was a separate argument on the way in.
        case mtl::PixelFormatRGBA8Unorm:
        case mtl::PixelFormatRGBA8Unorm_sRGB:
            return 4;
        case mtl::PixelFormatRGBA16Float:
            return 17;
        case mtl::PixelFormatRGBA32Float:
            return 20;
        // Takes BGRA8 and also anything unlisted, so an answer of 14 does not by itself prove that
        // the pixels are stored as BGRA.
        default:
            return 14;
    }
}

// Sorts the known formats into lists by size and returns the size of the list that holds the
// format. A format belongs in one list; if it were in two, the smaller size would win, since the
// lists are tested in ascending order.
uint32_t MetalPixelFormatBytesPerPixel(uint32_t pixelFormat)
{
    static const PixelFormat k1[] = {PixelFormatA8Unorm, PixelFormatR8Unorm, PixelFormatR8Unorm_sRGB,
                                     PixelFormatStencil8};
    // The packed formats fill 16 bits: 5+6+5, 1+5+5+5 and 4+4+4+4.
    static const PixelFormat k2[] = {PixelFormatR16Unorm,      PixelFormatR16Float,    PixelFormatRG8Unorm,
                                     PixelFormatRG8Unorm_sRGB, PixelFormatB5G6R5Unorm, PixelFormatA1BGR5Unorm,
                                     PixelFormatABGR4Unorm};
    // The packed formats fill 32 bits: 10+10+10+2 for RGB10A2, 11+11+10 for RG11B10 and 9+9+9+5
    // for RGB9E5, whose exponent is shared.
    static const PixelFormat k4[] = {
        PixelFormatR32Uint,      PixelFormatR32Float,        PixelFormatRG16Unorm,
        PixelFormatRG16Float,    PixelFormatRGBA8Unorm,      PixelFormatRGBA8Unorm_sRGB,
        PixelFormatBGRA8Unorm,   PixelFormatBGRA8Unorm_sRGB, PixelFormatRGB10A2Unorm,
        PixelFormatRG11B10Float, PixelFormatRGB9E5Float,     PixelFormatDepth32Float,
        PixelFormatBGR10_XR,     PixelFormatBGR10_XR_sRGB};
    // BGRA10_XR has four channels and takes 64 bits per pixel, while the three-channel BGR10_XR
    // packs into 32 and is in the list above.
    static const PixelFormat k8[] = {PixelFormatRG32Uint,    PixelFormatRG32Float,
                                     PixelFormatRGBA16Unorm, PixelFormatRGBA16Uint,
                                     PixelFormatRGBA16Float, PixelFormatDepth32Float_Stencil8,
                                     PixelFormatBGRA10_XR,   PixelFormatBGRA10_XR_sRGB};
    static const PixelFormat k16[] = {PixelFormatRGBA32Uint, PixelFormatRGBA32Float};
    if (In(k1, pixelFormat))
        return 1;
    if (In(k2, pixelFormat))
        return 2;
    if (In(k4, pixelFormat))
        return 4;
    if (In(k8, pixelFormat))
        return 8;
    if (In(k16, pixelFormat))
        return 16;
    return 0;
}

// Gives a block extent in texels, not a size in bytes: EAC_R11 with 8-byte blocks and EAC_RGBA8
// with 16-byte blocks both answer 4. The result is at least 1, so it can be used as a divisor: a
// width of 10 at block size 4 needs (10 + 3) / 4 = 3 blocks.
uint32_t MetalPixelFormatBlockSize(uint32_t pixelFormat)
{
    switch (pixelFormat)
    {
        // A PVRTC block is 8 by 4 texels at 2 bits per pixel and 4 by 4 at 4 bits, so 16 here and
        // 8 below are twice the block's width.
        case PixelFormatPVRTC_RGB_2BPP:
        case PixelFormatPVRTC_RGB_2BPP_sRGB:
        case PixelFormatPVRTC_RGBA_2BPP:
        case PixelFormatPVRTC_RGBA_2BPP_sRGB:
            return 16;
        case PixelFormatPVRTC_RGB_4BPP:
        case PixelFormatPVRTC_RGB_4BPP_sRGB:
        case PixelFormatPVRTC_RGBA_4BPP:
        case PixelFormatPVRTC_RGBA_4BPP_sRGB:
            return 8;
        // ETC2 and EAC formats use blocks of 4 by 4 texels whatever their channel count, and so
        // share a result with ASTC 4x4.
        case PixelFormatEAC_R11Unorm:
        case PixelFormatEAC_R11Snorm:
        case PixelFormatEAC_RG11Unorm:
        case PixelFormatEAC_RG11Snorm:
        case PixelFormatEAC_RGBA8:
        case PixelFormatEAC_RGBA8_sRGB:
        case PixelFormatETC2_RGB8:
        case PixelFormatETC2_RGB8_sRGB:
        case PixelFormatETC2_RGB8A1:
        case PixelFormatETC2_RGB8A1_sRGB:
        case PixelFormatASTC_4x4_sRGB:
        case PixelFormatASTC_4x4_LDR:
            return 4;
        case PixelFormatASTC_5x5_sRGB:
        case PixelFormatASTC_5x5_LDR:
            return 5;
        case PixelFormatASTC_6x6_sRGB:
        case PixelFormatASTC_6x6_LDR:
            return 6;
        case PixelFormatASTC_8x8_sRGB:
        case PixelFormatASTC_8x8_LDR:
            return 8;
        case PixelFormatASTC_10x10_sRGB:
        case PixelFormatASTC_10x10_LDR:
            return 10;
        case PixelFormatASTC_12x12_sRGB:
        case PixelFormatASTC_12x12_LDR:
            return 12;
        // Uncompressed formats count as blocks of one texel. Unknown numbers land here too, so a
        // result of 1 does not show that a format is supported.
        default:
            return 1;
    }
}

bool MetalIsRenderableColorFormat(uint32_t pixelFormat)
{
    return In(kRenderable, pixelFormat);
}

bool MetalIsBlendableFormat(uint32_t pixelFormat)
{
    return In(kBlendable, pixelFormat);
}

// Indexes kVertexFormats by format and by dimension less one. Format 1 with dimension 3 reads row
// 1, column 2 and gives Half3; format 1 with dimension 1 meets a 0 entry, since that row has no
// scalar.
uint32_t MetalVertexFormatForChannel(uint8_t vertexFormat, uint8_t dimension)
{
    // The upper five bits of the dimension are ignored: 0x13 counts as 3. Dimension 0 becomes
    // column -1 and dimensions 5 to 7 become columns 4 to 6, which the range check below rejects.
    const int column = int(dimension & 7) - 1;
    if (vertexFormat >= 13 || column < 0 || column > 3)
        return 0;
    return kVertexFormats[vertexFormat][column];
}

// Used for vertex inputs when there is no vertex declaration. Types outside the runs, such as
// matrices, bools and the scalar half, give VertexFormatInvalid.
uint32_t MetalVertexFormatForDataType(uint32_t dataType)
{
    // Runs of consecutive data types map onto runs of consecutive vertex formats.
    struct Run
    {
        DataType first, last;
        // The vertex format of `first`; later types in the run are reached by their distance from
        // it.
        VertexFormat format;
    };
    // Half, ushort and uchar start at two components because their scalar vertex formats are not
    // numbered next to the vector ones, so the offset arithmetic would give a wrong format.
    static const Run kRuns[] = {
        {DataTypeFloat, DataTypeFloat4, VertexFormatFloat},
        {DataTypeHalf2, DataTypeHalf4, VertexFormatHalf2},
        {DataTypeInt, DataTypeInt4, VertexFormatInt},
        {DataTypeUInt, DataTypeUInt4, VertexFormatUInt},
        {DataTypeUShort2, DataTypeUShort4, VertexFormatUShort2},
        {DataTypeUChar2, DataTypeUChar4, VertexFormatUChar2},
    };
    for (const Run& run : kRuns)
        if (dataType >= run.first && dataType <= run.last)
            return run.format + (dataType - run.first);
    return VertexFormatInvalid;
}

// Works out a component size and a component count, multiplies them and rounds up.
// DescribePatchInputs uses the result both as the attribute's size and as its alignment, so
// changing the rounding moves the fields of control-point and patch data.
uint32_t MetalAttributeFormatForDataType(uint32_t dataType, uint32_t* attributeFormat)
{
    // Scalar and vector types: the attribute formats of one, two, three and four components.
    struct Vector
    {
        DataType first;
        // Indexed by component count less one.
        AttributeFormat formats[4];
        uint32_t componentSize;
    };
    // The formats are written out rather than computed, because Metal does not number each scalar
    // attribute format next to its vectors. The data types do come in consecutive groups of four,
    // which the range test below relies on.
    static const Vector kVectors[] = {
        {DataTypeFloat,
         {AttributeFormatFloat, AttributeFormatFloat2, AttributeFormatFloat3, AttributeFormatFloat4},
         4},
        {DataTypeHalf,
         {AttributeFormatHalf, AttributeFormatHalf2, AttributeFormatHalf3, AttributeFormatHalf4},
         2},
        {DataTypeInt, {AttributeFormatInt, AttributeFormatInt2, AttributeFormatInt3, AttributeFormatInt4}, 4},
        {DataTypeUInt,
         {AttributeFormatUInt, AttributeFormatUInt2, AttributeFormatUInt3, AttributeFormatUInt4},
         4},
        {DataTypeShort,
         {AttributeFormatShort, AttributeFormatShort2, AttributeFormatShort3, AttributeFormatShort4},
         2},
        {DataTypeUShort,
         {AttributeFormatUShort, AttributeFormatUShort2, AttributeFormatUShort3, AttributeFormatUShort4},
         2},
        {DataTypeChar,
         {AttributeFormatChar, AttributeFormatChar2, AttributeFormatChar3, AttributeFormatChar4},
         1},
        {DataTypeUChar,
         {AttributeFormatUChar, AttributeFormatUChar2, AttributeFormatUChar3, AttributeFormatUChar4},
         1},
    };
    AttributeFormat format = AttributeFormatInvalid;
    uint32_t component = 0, count = 0;
    bool listed = false;
    for (const Vector& vector : kVectors)
    {
        // For DataTypeHalf3 the distance is 2, so the format is Half3 with 3 components of 2
        // bytes: 6 bytes, returned as 8.
        if (dataType >= vector.first && dataType < vector.first + 4)
        {
            format = vector.formats[dataType - vector.first];
            component = vector.componentSize;
            count = dataType - vector.first + 1;
            listed = true;
            break;
        }
    }
    // Matrices get a size but no format: `format` stays AttributeFormatInvalid, as it does for the
    // bool types below.
    if (!listed && ((dataType >= DataTypeFloat2x2 && dataType <= DataTypeFloat4x4) ||
                    (dataType >= DataTypeHalf2x2 && dataType <= DataTypeHalf4x4)))
    {
        // Matrices: columns 2..4 by rows 2..4, in column-major order of the type numbers.
        const bool half = dataType >= DataTypeHalf2x2;
        const uint32_t index = dataType - (half ? DataTypeHalf2x2 : DataTypeFloat2x2);
        component = half ? 2 : 4;
        // Rows vary fastest. Float3x4 has index 5, so 5 / 3 + 2 = 3 columns and 5 % 3 + 2 = 4
        // rows: 12 components, 48 bytes, returned as 64.
        count = (index / 3 + 2) * (index % 3 + 2);
    }
    else if (!listed && dataType >= DataTypeBool && dataType <= DataTypeBool4)
    {
        component = 1;
        count = dataType - DataTypeBool + 1;
    }
    // Also stored for types without an attribute format, so a caller that needs a usable one has
    // to check it and not rely on a non-zero size.
    if (attributeFormat)
        *attributeFormat = format;
    uint32_t size = component * count;
    // Unlisted types have to leave here, because the rounding loop would turn a size of 0 into 1.
    if (size == 0)
        return 0;
    // Doubles until the size fits: 12 bytes for a float3 go through 1, 2, 4 and 8 to 16. The
    // largest type, Float4x4, is exactly 64, so the shift cannot overflow.
    uint32_t rounded = 1;
    while (rounded < size)
        rounded <<= 1;
    return rounded;
}
