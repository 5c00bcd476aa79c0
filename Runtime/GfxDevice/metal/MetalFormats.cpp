#include "Runtime/GfxDevice/metal/MetalFormats.h"

#include <iterator>

#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"

namespace
{
struct TextureFormatRow
{
    uint32_t format;
    uint32_t upload; // 0: unchanged
    uint32_t linear;
    uint32_t srgb;
};

const TextureFormatRow kTextureFormats[] = {
    {1, 1, 1, 1},       {2, 13, 42, 42},    {13, 13, 42, 42},   {3, 4, 70, 71},     {5, 4, 70, 71},
    {8, 4, 70, 71},     {4, 4, 70, 71},     {6, 0, 125, 125},   {20, 0, 125, 125},  {7, 7, 40, 40},
    {9, 9, 20, 20},     {14, 14, 80, 81},   {15, 15, 25, 25},   {16, 16, 65, 65},   {17, 17, 115, 115},
    {18, 18, 55, 55},   {19, 19, 105, 105}, {21, 21, 240, 240}, {22, 22, 93, 93},   {30, 30, 160, 161},
    {31, 31, 164, 165}, {32, 32, 162, 163}, {33, 33, 166, 167}, {34, 0, 180, 181},  {45, 0, 180, 181},
    {41, 41, 170, 170}, {42, 42, 172, 172}, {43, 43, 174, 174}, {44, 44, 176, 176}, {46, 46, 182, 183},
    {47, 47, 178, 179}, {48, 0, 204, 186},  {54, 0, 204, 186},  {49, 0, 206, 188},  {55, 0, 206, 188},
    {50, 0, 208, 190},  {56, 0, 208, 190},  {51, 0, 212, 194},  {57, 0, 212, 194},  {52, 0, 216, 198},
    {58, 0, 216, 198},  {53, 0, 218, 200},  {59, 0, 218, 200},  {62, 62, 30, 31},   {63, 63, 10, 11},
};

const uint32_t kRenderTextureLinear[28] = {80, 0,  115, 0,   40,  42, 41, 70, 90, 92, 110, 125, 105, 65,
                                           55, 25, 10,  123, 103, 53, 80, 0,  92, 60, 113, 30,  552, 554};
const uint32_t kRenderTextureSRGB[28] = {81, 0,  115, 0,   40,  42, 41, 71, 90, 92, 110, 125, 105, 65,
                                         55, 25, 11,  123, 103, 53, 81, 0,  92, 60, 113, 31,  553, 555};

template <size_t N>
bool In(const uint32_t (&list)[N], uint32_t value)
{
    for (uint32_t v : list)
        if (v == value)
            return true;
    return false;
}

const uint32_t kRenderable[] = {10, 11, 20, 25, 30, 31, 40,  41,  42,  53,  55,  60,  65,  70,
                                71, 80, 81, 90, 92, 93, 103, 105, 110, 115, 123, 125, 552, 554};
const uint32_t kBlendable[] = {10, 11, 20, 25, 30, 31, 40, 41,  42,  55,  60,  65,
                               70, 71, 80, 81, 90, 92, 93, 105, 110, 115, 552, 554};

// [vertex format][dimension - 1]
const uint8_t kVertexFormats[13][4] = {
    {28, 29, 30, 31}, {0, 25, 26, 27},  {0, 7, 8, 9},     {0, 7, 8, 9}, {0, 10, 11, 12},
    {0, 19, 20, 21},  {0, 22, 23, 24},  {0, 1, 2, 3},     {0, 4, 5, 6}, {0, 13, 14, 15},
    {0, 16, 17, 18},  {36, 37, 38, 39}, {32, 33, 34, 35},
};
} // namespace

uint32_t MetalPixelFormatForTextureFormat(uint32_t textureFormat, int colorSpace, uint32_t* uploadFormat)
{
    if (uploadFormat)
        *uploadFormat = textureFormat;
    for (const TextureFormatRow& row : kTextureFormats)
    {
        if (row.format != textureFormat)
            continue;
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
            return mtl::TextureType::Type3D;
        case 4:
            return mtl::TextureType::TypeCube;
        case 5:
            return mtl::TextureType::Type2DArray;
        case 6:
            return cubeArrays ? mtl::TextureType::TypeCubeArray : mtl::TextureType::Type2D;
        default:
            return mtl::TextureType::Type2D;
    }
}

uint32_t MetalPixelFormatForRenderTextureFormat(int renderTextureFormat, bool sRGB)
{
    if (renderTextureFormat < 0 || renderTextureFormat >= 28)
        return 0;
    return sRGB ? kRenderTextureSRGB[renderTextureFormat] : kRenderTextureLinear[renderTextureFormat];
}

int MetalRenderTextureFormatForGraphicsFormat(int graphicsFormat)
{
    if (graphicsFormat <= 0)
        return -1;
    for (int format = 0; format < int(std::size(kRenderTextureLinear)); ++format)
    {
        if (GetGraphicsFormatForRenderTextureFormat(format, false) == graphicsFormat ||
            GetGraphicsFormatForRenderTextureFormat(format, true) == graphicsFormat)
            return format;
    }
    return -1;
}

uint32_t MetalDepthPixelFormat(int depthFormat)
{
    return depthFormat != 0 ? 252 : 0;
}

uint32_t MetalStencilPixelFormat(int depthFormat)
{
    // The engine's 24-bit depth format, and the graphics formats D24 UNorm S8 UInt and D32 SFloat
    // S8 UInt.
    constexpr int kEngineDepth24 = 2;
    constexpr int kGraphicsD24S8 = 92;
    constexpr int kGraphicsD32S8 = 94;
    const bool stencil =
        depthFormat == kEngineDepth24 || depthFormat == kGraphicsD24S8 || depthFormat == kGraphicsD32S8;
    return stencil ? 253 : 0;
}

uint32_t MetalReadbackTextureFormat(uint32_t pixelFormat)
{
    switch (pixelFormat)
    {
        case 70:
        case 71:
            return 4;
        case 115:
            return 17;
        case 125:
            return 20;
        default:
            return 14;
    }
}

uint32_t MetalPixelFormatBytesPerPixel(uint32_t pixelFormat)
{
    static const uint32_t k1[] = {1, 10, 11, 253};
    static const uint32_t k2[] = {20, 25, 30, 31, 40, 41, 42};
    static const uint32_t k4[] = {53, 55, 60, 65, 70, 71, 80, 81, 90, 92, 93, 252, 554, 555};
    static const uint32_t k8[] = {103, 105, 110, 113, 115, 260, 552, 553};
    static const uint32_t k16[] = {123, 125};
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

uint32_t MetalPixelFormatBlockSize(uint32_t pixelFormat)
{
    switch (pixelFormat)
    {
        case 160:
        case 161:
        case 164:
        case 165:
            return 16;
        case 162:
        case 163:
        case 166:
        case 167:
            return 8;
        case 170:
        case 172:
        case 174:
        case 176:
        case 178:
        case 179:
        case 180:
        case 181:
        case 182:
        case 183:
        case 186:
        case 204:
            return 4;
        case 188:
        case 206:
            return 5;
        case 190:
        case 208:
            return 6;
        case 194:
        case 212:
            return 8;
        case 198:
        case 216:
            return 10;
        case 200:
        case 218:
            return 12;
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

uint32_t MetalVertexFormatForChannel(uint8_t vertexFormat, uint8_t dimension)
{
    const int column = int(dimension & 7) - 1;
    if (vertexFormat >= 13 || column < 0 || column > 3)
        return 0;
    return kVertexFormats[vertexFormat][column];
}

uint32_t MetalVertexFormatForDataType(uint32_t dataType)
{
    if (dataType >= 3 && dataType <= 6)
        return 28 + (dataType - 3);
    if (dataType >= 17 && dataType <= 19)
        return 25 + (dataType - 17);
    if (dataType >= 29 && dataType <= 32)
        return 32 + (dataType - 29);
    if (dataType >= 33 && dataType <= 36)
        return 36 + (dataType - 33);
    if (dataType >= 42 && dataType <= 44)
        return 13 + (dataType - 42);
    if (dataType >= 50 && dataType <= 52)
        return 1 + (dataType - 50);
    return 0;
}

uint32_t MetalAttributeFormatForDataType(uint32_t dataType, uint32_t* attributeFormat)
{
    uint32_t format = 0, component = 0, count = 0;
    auto vector = [&](uint32_t first, uint32_t base, const uint32_t* formats, uint32_t size)
    {
        format = formats[dataType - first];
        component = size;
        count = dataType - first + (base ? 0 : 1);
    };
    static const uint32_t kFloat[] = {28, 29, 30, 31};
    static const uint32_t kHalf[] = {53, 25, 26, 27};
    static const uint32_t kInt[] = {32, 33, 34, 35};
    static const uint32_t kUInt[] = {36, 37, 38, 39};
    static const uint32_t kShort[] = {50, 16, 17, 18};
    static const uint32_t kUShort[] = {49, 13, 14, 15};
    static const uint32_t kChar[] = {46, 4, 5, 6};
    static const uint32_t kUChar[] = {45, 1, 2, 3};
    if (dataType >= 3 && dataType <= 6)
        vector(3, 0, kFloat, 4);
    else if (dataType >= 16 && dataType <= 19)
        vector(16, 0, kHalf, 2);
    else if (dataType >= 29 && dataType <= 32)
        vector(29, 0, kInt, 4);
    else if (dataType >= 33 && dataType <= 36)
        vector(33, 0, kUInt, 4);
    else if (dataType >= 37 && dataType <= 40)
        vector(37, 0, kShort, 2);
    else if (dataType >= 41 && dataType <= 44)
        vector(41, 0, kUShort, 2);
    else if (dataType >= 45 && dataType <= 48)
        vector(45, 0, kChar, 1);
    else if (dataType >= 49 && dataType <= 52)
        vector(49, 0, kUChar, 1);
    else if ((dataType >= 7 && dataType <= 15) || (dataType >= 20 && dataType <= 28))
    {
        // Matrices: columns 2..4 by rows 2..4, in column-major order of the type numbers.
        const uint32_t index = dataType >= 20 ? dataType - 20 : dataType - 7;
        component = dataType >= 20 ? 2 : 4;
        count = (index / 3 + 2) * (index % 3 + 2);
    }
    else if (dataType >= 53 && dataType <= 56)
    {
        component = 1;
        count = dataType - 52;
    }
    if (attributeFormat)
        *attributeFormat = format;
    uint32_t size = component * count;
    if (size == 0)
        return 0;
    uint32_t rounded = 1;
    while (rounded < size)
        rounded <<= 1;
    return rounded;
}
