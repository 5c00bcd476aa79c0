/*
 * Generates the engine's built-in textures in code (solid colours, ramps, lookup tables, dither
 * masks and one default per texture dimension) and hands them out by kind.
 * InitializeBuiltinTextures makes each one through the Create helpers, remembers it by instance
 * ID, copies the defaults into a table indexed by dimension, and finally writes texture IDs into
 * the device's built-in shader parameters. Getters resolve the stored ID on each call and create
 * nothing, so before initialization, or after a failed creation, they return null or an empty ID.
 * Resetting forgets the IDs, while destroying deletes the textures first and then resets.
 */
#include "Runtime/Graphics/BuiltinTextures.h"

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/LightAttenuation.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureSettingsSteps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/Random.h"

namespace
{
constexpr int kBuiltinCount = int(BuiltinTexture::Count);
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr int kGraphicsFormatR16UNorm = 21;
// All four bytes are equal, so byte order does not matter, and a memset with the low byte (sliced
// defaults) gives the same texel as copying the whole word (2D and cube defaults).
constexpr uint32_t kDefaultTextureValue = 0x80808080u;

bool g_Created = false;
// Instance IDs rather than pointers, with 0 for a texture that was not made. The dimension table
// below repeats IDs from this one and owns nothing itself.
int32_t g_Textures[kBuiltinCount] = {};
int32_t g_DefaultTextures[kDefaultTextureDimensionCount] = {};
// One binding per dimension, plus a last entry that holds the 2D default again with flag 1,
// returned for secondary 2D requests.
ShaderTextureBinding g_DefaultBindings[kDefaultTextureDimensionCount + 1];
// Whether the current table is made under kDefaultTextureBindingsName (false before the table is
// filled and after a reset). The name's ID is looked up when it is asked for.
bool g_DefaultBindingsNamed = false;
const ShaderTextureBinding kEmptyBinding{0, 1, 0, 0, {1, 1, 1, 1}, {1, 1, 0, 0}};

// The generator behind the random rotation texture: seeded with 0, advanced only while that texture
// is filled, and seeded again when the textures are reset, so textures made again after a reset
// equal the first ones.
RandomState MakeRotationRandom()
{
    RandomState state;
    RandomSeed(state, 0);
    return state;
}
RandomState g_RotationRandom = MakeRotationRandom();

// Looks the object up again on each call and checks its type, so an ID that no longer leads to a
// texture gives null instead of a stale pointer.
Texture* Resolve(int32_t instanceID)
{
    Object* object = instanceID != 0 ? InstanceIDMapFind(instanceID) : nullptr;
    return object != nullptr && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr;
}

void Remember(BuiltinTexture which, Texture* texture)
{
    g_Textures[int(which)] = texture != nullptr ? texture->GetInstanceID() : 0;
}

// Makes an object that is named and flagged but has no storage yet. The caller must initialize it,
// and either remember its ID or delete it when that fails.
template <class Kind>
Kind* Produce(const char* name, uint32_t hideFlags)
{
    Object* object =
        ProduceObjectFromType(nullptr, Kind::GetClassRuntimeType(), 0, kMemTexture, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    object->SetName(name);
    object->SetHideFlags(hideFlags);
    return static_cast<Kind*>(object);
}

// Maps -1..1 to a byte, clamped and rounded to nearest: -1 gives 0, 0 gives 128 (0.5 * 255 + 0.5)
// and 1 gives 255.
uint8_t UnitToByte(float v)
{
    return uint8_t(std::floor(std::fmin(std::fmax(v * 0.5f + 0.5f, 0.0f), 1.0f) * 255.0f + 0.5f));
}

// Rounds 0..1 to a byte without clamping, so the caller must keep v in range: 0.5 gives 128, 1
// gives 255.
uint8_t Round255(float v)
{
    return uint8_t(std::trunc(v * 255.0f + 0.5f));
}

// Visits every pixel, y upward and x fastest, with the pixel's bytes, its position and the size.
template <class Fill>
void FillPixels(Texture2D& texture, Fill&& fill)
{
    SharedTextureData* data = texture.GetSharedData();
    if (data == nullptr)
        return;
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    const int bytesPerPixel = GetTextureFormatBytesPerPixel(TextureFormat(data->format));
    // The fill writes through a bare pointer, so the buffer must hold the whole first image. The
    // product is taken in size_t so that it cannot overflow an int. When the check fails, no pixel
    // is visited.
    if (bytesPerPixel <= 0 || data->imageData.size() < size_t(width) * size_t(height) * size_t(bytesPerPixel))
        return;
    uint8_t* pixel = data->imageData.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, pixel += bytesPerPixel)
            fill(pixel, x, y, width, height);
}

// A 2D texture made, named, filled and uploaded (with its mips rebuilt when it has them).
template <class Fill>
Texture2D* Create2D(const char* name, int width, int height, TextureFormat format, bool mips, int colorSpace,
                    Fill&& fill)
{
    Texture2D* texture = Produce<Texture2D>(name, kBuiltinTextureHideFlags);
    if (texture == nullptr)
        return nullptr;
    if (!texture->InitTexture(width, height, format, mips ? kTexCreateMipChain : 0, 1, -1))
    {
        // Nothing else refers to the new object yet, so a failed setup has to delete it here or it
        // would stay alive unremembered.
        DeleteObjectInternal(texture);
        return nullptr;
    }
    TextureStoreColorSpace(*texture, colorSpace);
    texture->GetSettings().m_Aniso = 0;
    FillPixels(*texture, fill);
    // The fill touches only the full-size image; smaller levels exist only when a mip chain was
    // asked for and are built from it here.
    if (mips)
        texture->ApplyWithMips();
    else
        texture->ApplyWithoutMips();
    return texture;
}

Texture2D* CreateSolid2D(const char* name, int width, int height, uint32_t rgba, int colorSpace,
                         bool mips = false)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &rgba, 4);
    return Create2D(name, width, height, kTexFormatRGBA32, mips, colorSpace,
                    [&](uint8_t* pixel, int, int, int, int) { std::memcpy(pixel, bytes, 4); });
}

// Packs the channels in memory order, so copying the value into an RGBA32 texel puts r in the
// first byte whatever the machine's byte order.
uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const uint8_t bytes[4] = {r, g, b, a};
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

void Clamp(Texture* texture)
{
    if (texture != nullptr)
        TextureSetWrapMode(*texture, kTexWrapClamp);
}

Cubemap* CreateSolidCubemap(const char* name, uint32_t value)
{
    Cubemap* cube = Produce<Cubemap>(name, kBuiltinSolidTextureHideFlags);
    if (cube == nullptr)
        return nullptr;
    if (!cube->InitTexture(1, 1, kTexFormatRGBA32, 0, kCubemapFaceCount, -1))
    {
        DeleteObjectInternal(cube);
        return nullptr;
    }
    TextureStoreColorSpace(*cube, 1);
    if (SharedTextureData* data = cube->GetSharedData())
        for (int face = 0; face < kCubemapFaceCount; ++face)
        {
            // Faces lie one after another, completeImageSize bytes apart, and a 1x1 RGBA32 face is
            // a single 4-byte texel. With a face size of 4, face 5 starts at byte 20 and needs 24
            // bytes in the buffer.
            const size_t offset = size_t(face) * size_t(data->completeImageSize);
            if (offset + 4 <= data->imageData.size())
                std::memcpy(data->imageData.data() + offset, &value, 4);
        }
    cube->ApplyWithoutMips();
    cube->GetSettings().m_WrapU = cube->GetSettings().m_WrapV = cube->GetSettings().m_WrapW = kTexWrapClamp;
    // The wrap modes above were written straight into the settings after the upload, so they are
    // applied separately.
    cube->ApplySettings();
    return cube;
}

// A 1x1 default of a sliced kind, filled with 0x80 in every byte and uploaded.
template <class Kind>
Kind* CreateSlicedDefault(const char* name, bool (*init)(Kind&))
{
    Kind* texture = Produce<Kind>(name, kBuiltinSolidTextureHideFlags);
    if (texture == nullptr)
        return nullptr;
    TextureStoreColorSpace(*texture, 1);
    if (!init(*texture) || texture->GetData() == nullptr)
    {
        DeleteObjectInternal(texture);
        return nullptr;
    }
    std::memset(texture->GetData(), int(kDefaultTextureValue & 0xFF), texture->GetDataSize());
    texture->Apply(false);
    return texture;
}

// Each texel holds a 2x2 rotation matrix (cos, -sin, sin, cos) by a random angle, packed from
// -1..1 into bytes. One generator step is used per texel, so the visiting order of FillPixels
// decides which texel gets which angle.
void FillRandomRotation(uint8_t* pixel, int, int, int, int)
{
    const uint32_t w = RandomStep(g_RotationRandom);
    float unitStep;
    // These bits are the float just above 2^-23, so the low 23 bits of the random word scale to
    // 0..1 with the largest value rounding to 1, and then to an angle of 0 to 2 pi.
    const uint32_t unitBits = 0x34000001u;
    std::memcpy(&unitStep, &unitBits, 4);
    const float angle = float(w & 0x7FFFFFu) * unitStep * kTwoPi;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    pixel[0] = UnitToByte(c);
    pixel[1] = UnitToByte(-s);
    pixel[2] = UnitToByte(s);
    pixel[3] = UnitToByte(c);
}

// A round spot that fades with the squared distance from the centre. The half-texel offset makes
// it symmetric: at width 64, columns 31 and 32 give u = -1/64 and 1/64. The four middle texels are
// 255, the corners 0, and the middle of an edge still 8 (1 - 0.969, times 255, rounded).
void FillHalo(uint8_t* pixel, int x, int y, int width, int height)
{
    const int halfW = width / 2;
    const int halfH = height / 2;
    const float u = (float(x - halfW) + 0.5f) / float(halfW);
    const float v = (float(y - halfH) + 0.5f) / float(halfH);
    pixel[0] = Round255(1.0f - std::fmin(u * u + v * v, 1.0f));
}

// Lets through only formats whose texel layout WriteAttenuationTexel handles. Any other would
// reach its default case, which writes a single byte per texel, so it is replaced by the one-byte
// Alpha8 with a warning.
TextureFormat AttenuationStorage(int32_t format)
{
    switch (format)
    {
        case kTexFormatR16:
        case kTexFormatRHalf:
        case kTexFormatRGBAHalf:
        case kTexFormatR8:
        case kTexFormatAlpha8:
            return TextureFormat(format);
        default:
            WarningStringMsg(
                "TextureFormat %d is not supported as attenuation texture, falling back to Alpha8", format);
            return kTexFormatAlpha8;
    }
}

Texture2D* CreateAttenuation()
{
    const TextureFormat format =
        AttenuationStorage(ChooseAttenuationTextureFormat(GetGraphicsCaps().attenuationFormat));
    return Create2D("DurezAttenuation", 1024, 1, format, false, 0,
                    [format](uint8_t* pixel, int x, int, int width, int)
                    { WriteAttenuationTexel(format, x, width, pixel); });
}

// The standard linear-to-sRGB curve, with results held to 0..1: a straight line up to 0.0031308, a
// power curve above it.
float EncodeSRGB(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return 12.92f * value;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
    return 1.0f;
}

// A table of a normalized specular power lobe: x is the fourth power of the lobe's base and y the
// roughness. Values are stored sRGB-encoded, which gives small ones more of the available steps,
// in 16 bits where R16 is supported and otherwise in 8.
Texture2D* CreateNHxRoughness()
{
    const bool wide = GraphicsCapsIsFormatSupported(GetGraphicsCaps(), kGraphicsFormatR16UNorm, 0, 0);
    return Create2D("DurezNHxRoughness", 256, 64, wide ? kTexFormatR16 : kTexFormatR8, false, 0,
                    [wide](uint8_t* pixel, int x, int y, int width, int height)
                    {
                        // Dividing by width - 1 makes the last column exactly 1, the peak of the
                        // lobe. The row divisor is height - 0.5, so t stops at 63 / 63.5, about
                        // 0.992.
                        const float u = float(x) / float(width - 1);
                        const float t = float(y) / (float(height) - 0.5f);
                        // Keeps r between about 0.038 and 0.998. At 1 the logarithm below would be
                        // 0 and the division by it would fail.
                        const float r = (1.0f - t) * 0.968f + 0.03f;
                        const float n = 10.0f / std::log2(r);
                        // The exponent falls from about 3 million in row 0 (r = 0.998) to about
                        // 1.12 in row 63, so the lobe goes from a needle to a broad highlight.
                        const float p = n * n / 4.0f;
                        // The fourth root undoes the fourth power held by x before the lobe's
                        // exponent is applied. The factor (p + 2) / 2 pi normalizes the lobe, and
                        // the last divisor scales it down for storage; sharp rows still exceed 1
                        // at the peak and are clamped next.
                        float d = std::pow(std::pow(u, 0.25f), p) * (p + 2.0f) / kTwoPi / 445.72195f;
                        d = std::fmin(std::fmax(d, 0.0f), 1.0f);
                        float encoded = EncodeSRGB(d);
                        // Fades the peak column out over the smoothest rows. With height 64 this
                        // covers rows 0 to 3, with factors 0, 0.31, 0.63 and 0.94, so a perfectly
                        // smooth surface reads 0 at the peak.
                        if (x >= width - 1 && t <= 0.05f)
                            encoded *= t / 0.05f;
                        if (wide)
                        {
                            const uint16_t value = uint16_t(std::trunc(encoded * 65535.0f + 0.5f));
                            std::memcpy(pixel, &value, 2);
                        }
                        else
                            pixel[0] = Round255(encoded);
                    });
}

// Sixteen 4x4 masks: mask k (k < 8) sets the texels whose threshold is below k, mask 15 - k is its
// inverse.
void BuildDitherMasks(uint8_t masks[16][16])
{
    // Thresholds 0 to 6 each appear once, so mask k sets exactly k texels and its inverse 16 - k.
    // The sixteen masks therefore cover 0 to 7 and then 9 to 16 texels in rising order. Texels
    // marked 7 or 9 are set only in the inverted half.
    static const uint8_t kThreshold[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 16; ++j)
        {
            masks[k][j] = kThreshold[j] < k ? 255 : 0;
            masks[15 - k][j] = uint8_t(255 - masks[k][j]);
        }
}

// The same 256 bytes serve both layouts: in the 4x64 texture mask k starts at row 4k, in the
// 4x4x16 volume it is slice k. Each texture is remembered only after a successful upload and
// deleted otherwise, and one failing does not stop the other.
void CreateDitherMasks()
{
    uint8_t masks[16][16];
    BuildDitherMasks(masks);
    Texture2D* flat = Produce<Texture2D>("DurezDitherMask2D", kBuiltinSolidTextureHideFlags);
    if (flat != nullptr && flat->InitTexture(4, 64, kTexFormatAlpha8, 0, 1, -1) &&
        flat->GetSharedData() != nullptr && flat->GetSharedData()->imageData.size() >= sizeof(masks))
    {
        std::memcpy(flat->GetSharedData()->imageData.data(), masks, sizeof(masks));
        flat->ApplyWithoutMips();
        Remember(BuiltinTexture::DitherMask2D, flat);
    }
    else if (flat != nullptr)
        DeleteObjectInternal(flat);

    if (!GetGraphicsCaps().has3DTextures)
        return;
    Texture3D* volume = Produce<Texture3D>("DurezDitherMask3D", kBuiltinSolidTextureHideFlags);
    if (volume != nullptr && volume->Init(4, 4, 16, kTexFormatAlpha8, false) &&
        volume->GetData() != nullptr && volume->GetDataSize() >= sizeof(masks))
    {
        std::memcpy(volume->GetData(), masks, sizeof(masks));
        volume->Apply(false);
        Remember(BuiltinTexture::DitherMask3D, volume);
    }
    else if (volume != nullptr)
        DeleteObjectInternal(volume);
}

// A null texture keeps the empty binding's ID and dimension, and only the flag is set.
ShaderTextureBinding BindingOf(const Texture* texture, uint8_t flag)
{
    ShaderTextureBinding binding = kEmptyBinding;
    if (texture != nullptr)
    {
        binding.textureID = texture->GetTextureID();
        binding.dimension = texture->GetDimension();
    }
    binding.flag = flag;
    return binding;
}

// Must run after the default textures have been made, since it copies their IDs. The bindings
// capture texture ID and dimension at this moment and do not follow later changes; a dimension
// whose default was not made gets an empty binding.
void FillDefaultTable()
{
    g_DefaultTextures[0] = g_DefaultTextures[1] = 0;
    g_DefaultTextures[kTexDim2D] = g_Textures[int(BuiltinTexture::Default2D)];
    g_DefaultTextures[kTexDim3D] = g_Textures[int(BuiltinTexture::Default3D)];
    g_DefaultTextures[kTexDimCube] = g_Textures[int(BuiltinTexture::DefaultCube)];
    g_DefaultTextures[kTexDim2DArray] = g_Textures[int(BuiltinTexture::Default2DArray)];
    g_DefaultTextures[kTexDimCubeArray] = g_Textures[int(BuiltinTexture::DefaultCubeArray)];
    for (int d = 0; d < kDefaultTextureDimensionCount; ++d)
        g_DefaultBindings[d] = BindingOf(Resolve(g_DefaultTextures[d]), 0);
    g_DefaultBindings[kDefaultTextureDimensionCount] = BindingOf(Resolve(g_DefaultTextures[kTexDim2D]), 1);
    g_DefaultBindingsNamed = true;
}

bool Init3D(Texture3D& texture)
{
    return texture.Init(1, 1, 1, kTexFormatRGBA32, false);
}
bool Init2DArray(Texture2DArray& texture)
{
    return texture.Init(1, 1, 1, kTexFormatRGBA32, false);
}
bool InitCubeArray(CubemapArray& texture)
{
    return texture.Init(1, 1, 1, kTexFormatRGBA32, false);
}

// The built-in texture parameters 0..20 and the texture each binds.
constexpr BuiltinTexture kNone = BuiltinTexture::Count;
// The position in this list is the parameter's slot in the device's values, so entries must not be
// reordered. The dither volume is missing on devices without 3D textures, and its slot then gets
// no texture.
constexpr BuiltinTexture kParameterTextures[] = {
    BuiltinTexture::White,          BuiltinTexture::Black,        BuiltinTexture::Red,
    BuiltinTexture::Grey,           BuiltinTexture::Grey,         BuiltinTexture::GrayscaleRamp,
    BuiltinTexture::GrayscaleRamp,  BuiltinTexture::NormalMap,    BuiltinTexture::BlackCube,
    BuiltinTexture::Black,          BuiltinTexture::Black,        BuiltinTexture::Black,
    BuiltinTexture::White,          BuiltinTexture::Black,        BuiltinTexture::Black,
    BuiltinTexture::Black,          BuiltinTexture::DitherMask3D, BuiltinTexture::DitherMask2D,
    BuiltinTexture::RandomRotation, BuiltinTexture::NHxRoughness, BuiltinTexture::BlackCube,
};
static_assert(sizeof(kParameterTextures) / sizeof(kParameterTextures[0]) == 21);
} // namespace

// A format set in the caps wins even if it cannot be stored, which AttenuationStorage sorts out
// later. Only -1 leaves the choice to this function: R16 when supported, else R8.
int32_t ChooseAttenuationTextureFormat(int32_t capsFormat)
{
    if (capsFormat != -1)
        return capsFormat;
    return GraphicsCapsIsFormatSupported(GetGraphicsCaps(), kGraphicsFormatR16UNorm, 0, 0) ? kTexFormatR16
                                                                                           : kTexFormatR8;
}

// The falloff is sampled at x / width, so texel 512 of 1024 takes the value for 0.5. The last
// texel is forced to 0, and because the texture is clamped, lookups past the end read that 0 as
// well.
void WriteAttenuationTexel(TextureFormat format, int x, int width, uint8_t* pixel)
{
    const float f = x >= width - 1 ? 0.0f : LightAttenuationForSquaredDistance(float(x) / float(width));
    switch (format)
    {
        case kTexFormatR16:
        {
            const uint16_t value = uint16_t(std::trunc(f * 65535.0f + 0.5f));
            std::memcpy(pixel, &value, 2);
            break;
        }
        case kTexFormatRHalf:
        case kTexFormatRGBAHalf:
        {
            const uint16_t half = FloatToHalf(f);
            // The four-channel half format repeats the value in each channel, 8 bytes per texel;
            // the single-channel one writes 2.
            const int channels = format == kTexFormatRHalf ? 1 : 4;
            for (int c = 0; c < channels; ++c)
                std::memcpy(pixel + 2 * c, &half, 2);
            break;
        }
        default:
            pixel[0] = Round255(f);
            break;
    }
}

void InitializeBuiltinTextures()
{
    if (g_Created)
        return;
    // Set before anything is made, so a later call returns at once even if some textures failed;
    // only a reset allows another attempt.
    g_Created = true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // A flat normal: 127 unpacks to about -0.004 and 255 to 1, so it points straight along z.
    Remember(BuiltinTexture::NormalMap, CreateSolid2D("DurezNormalMap", 4, 4, Rgba(127, 127, 255, 255), 0));
    Remember(BuiltinTexture::White, CreateSolid2D("DurezWhite", 4, 4, Rgba(255, 255, 255, 255), 1));
    Remember(BuiltinTexture::Black, CreateSolid2D("DurezBlack", 4, 4, Rgba(0, 0, 0, 0), 1));
    Remember(BuiltinTexture::RandomRotation,
             Create2D("DurezRandomRotation", 16, 16, kTexFormatRGBA32, false, 0, &FillRandomRotation));
    Remember(BuiltinTexture::Red, CreateSolid2D("DurezRed", 4, 4, Rgba(255, 0, 0, 0), 1, true));
    Remember(BuiltinTexture::Grey, CreateSolid2D("DurezGrey", 4, 4, Rgba(127, 127, 127, 127), 1));
    // Column x holds the value x in all four bytes; 256 columns cover the byte range exactly.
    // Clamping keeps lookups at one end from blending with the other.
    Texture2D* ramp = Create2D("DurezGrayscaleRamp", 256, 2, kTexFormatRGBA32, false, 0,
                               [](uint8_t* pixel, int x, int, int, int) { std::memset(pixel, x, 4); });
    Clamp(ramp);
    Remember(BuiltinTexture::GrayscaleRamp, ramp);
    Texture2D* halo = Create2D("DurezHalo", 64, 64, kTexFormatAlpha8, false, 0, &FillHalo);
    Clamp(halo);
    Remember(BuiltinTexture::Halo, halo);
    Texture2D* attenuation = CreateAttenuation();
    Clamp(attenuation);
    Remember(BuiltinTexture::Attenuation, attenuation);
    Remember(BuiltinTexture::BlackCube, CreateSolidCubemap("DurezBlackCube", 0));
    Remember(BuiltinTexture::Default2D, CreateSolid2D("DurezDefault2D", 16, 16, kDefaultTextureValue, 1));
    if (caps.has3DTextures)
        Remember(BuiltinTexture::Default3D, CreateSlicedDefault<Texture3D>("DurezDefault3D", &Init3D));
    if (caps.has2DArrayTextures)
        Remember(BuiltinTexture::Default2DArray,
                 CreateSlicedDefault<Texture2DArray>("DurezDefault2DArray", &Init2DArray));
    if (caps.hasCubeArrayTextures)
        Remember(BuiltinTexture::DefaultCubeArray,
                 CreateSlicedDefault<CubemapArray>("DurezDefaultCubeArray", &InitCubeArray));
    Remember(BuiltinTexture::DefaultCube, CreateSolidCubemap("DurezDefaultCube", kDefaultTextureValue));
    // Placed after the last default is made, and before entry 1 is set below: filling the table
    // writes 0 to that entry and would undo it.
    FillDefaultTable();
    CreateDitherMasks();
    Texture2D* roughness = CreateNHxRoughness();
    Clamp(roughness);
    Remember(BuiltinTexture::NHxRoughness, roughness);
    // The table's "any dimension" entry names the 2D default; its binding stays empty.
    g_DefaultTextures[1] = g_Textures[int(BuiltinTexture::Default2D)];
    // Comes last because it reads the remembered IDs; a texture made after this point would not
    // reach the device's parameters.
    BindBuiltinTextureParameters();
}

// Only forgets: the texture objects stay alive, so a caller that wants them gone has to use
// DestroyBuiltinTextures.
void ResetBuiltinTextures()
{
    g_Created = false;
    g_RotationRandom = MakeRotationRandom();
    for (int32_t& id : g_Textures)
        id = 0;
    for (int d = 0; d < kDefaultTextureDimensionCount; ++d)
    {
        g_DefaultTextures[d] = 0;
        g_DefaultBindings[d] = kEmptyBinding;
    }
    g_DefaultBindings[kDefaultTextureDimensionCount] = kEmptyBinding;
    g_DefaultBindingsNamed = false;
}

void DestroyBuiltinTextures()
{
    for (int i = 0; i < kBuiltinCount; ++i)
        if (Texture* texture = GetBuiltinTexture(BuiltinTexture(i)))
            DeleteObjectInternal(texture);
    // Has to follow the loop, which finds the textures through the IDs that this clears. The
    // dimension table names the same objects, so it needs no deletion of its own.
    ResetBuiltinTextures();
}

// An index outside the table, Count included, gives null, as does a texture that was never made.
Texture* GetBuiltinTexture(BuiltinTexture which)
{
    const int index = int(which);
    return index >= 0 && index < kBuiltinCount ? Resolve(g_Textures[index]) : nullptr;
}

namespace
{
// Checks the real type before casting, so a wrong kind gives null rather than a bad pointer.
template <class Kind>
Kind* BuiltinAs(BuiltinTexture which)
{
    Texture* texture = GetBuiltinTexture(which);
    return texture != nullptr && texture->Is<Kind>() ? static_cast<Kind*>(texture) : nullptr;
}
TextureID IDOf(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : kNoTextureID;
}
} // namespace

Texture2D* GetWhiteTexture()
{
    return BuiltinAs<Texture2D>(BuiltinTexture::White);
}
Texture2D* GetBlackTexture()
{
    return BuiltinAs<Texture2D>(BuiltinTexture::Black);
}
Cubemap* GetBlackCubeTexture()
{
    return BuiltinAs<Cubemap>(BuiltinTexture::BlackCube);
}
Texture2D* GetHaloTexture()
{
    return BuiltinAs<Texture2D>(BuiltinTexture::Halo);
}
Texture2D* GetAttenuationTexture()
{
    return BuiltinAs<Texture2D>(BuiltinTexture::Attenuation);
}
TextureID GetBlackTextureID()
{
    return IDOf(GetBlackTexture());
}
TextureID GetBlackCubeTextureID()
{
    return IDOf(GetBlackCubeTexture());
}

FastPropertyName GetDefaultTextureBindingsName()
{
    // Asked of the registry that lives now: nothing is queued while there is none, and a registry
    // made again answers with its own ID.
    FastPropertyName name;
    if (g_DefaultBindingsNamed && IsPropertyNameRegistryCreated())
        name.index = FastPropertyNameFromString(kDefaultTextureBindingsName);
    return name;
}

// Returns a reference into the static table, so a reference that is kept shows the empty binding
// after a reset and new values after a refill. The secondary flag matters only for 2D. Dimension 1
// gives the empty binding here, although GetDefaultTextureIDForDimension(1) gives the 2D default.
const ShaderTextureBinding& GetDefaultTextureBinding(int dimension, bool secondary)
{
    if (dimension < 0 || dimension >= kDefaultTextureDimensionCount)
        return kEmptyBinding;
    if (secondary && dimension == kTexDim2D)
        return g_DefaultBindings[kDefaultTextureDimensionCount];
    return g_DefaultBindings[dimension];
}

TextureID GetDefaultTextureIDForDimension(int dimension)
{
    if (dimension < 0 || dimension >= kDefaultTextureDimensionCount)
        return kNoTextureID;
    // Resolved at call time, unlike the stored bindings, so a default that no longer exists gives
    // kNoTextureID.
    return IDOf(Resolve(g_DefaultTextures[dimension]));
}

// Without a device nothing is stored for later, so it has to be called again once there is one.
void BindBuiltinTextureParameters()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    values.dirty = 1;
    for (size_t i = 0; i < sizeof(kParameterTextures) / sizeof(kParameterTextures[0]); ++i)
    {
        const Texture* texture =
            kParameterTextures[i] != kNone ? GetBuiltinTexture(kParameterTextures[i]) : nullptr;
        // A missing texture clears the slot's ID, while the slot's dimension keeps the value it
        // had.
        values.textures[i].textureID = IDOf(texture);
        if (texture != nullptr)
            values.textures[i].dimension = texture->GetDimension();
    }
}
