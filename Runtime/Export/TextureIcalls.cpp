// Internal calls of RazezAraruz.Texture, Texture2D, Texture3D, Texture2DArray, Cubemap and
// CubemapArray: the sampler settings, the data size, the process-wide texture controls,
// construction, pixel access and Apply; and the format mapping of GraphicsFormatUtility that the
// classic-format constructors go through. Receivers are
// checked first (engine-object form); the pixel calls refuse what the texture's data cannot take
// (Texture2DPixels.h), so nothing a script passes reaches past the pixels.

#include <algorithm>
#include <cstring>

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/CoreClasses.h"

namespace
{
// Script calls on textures arrive as managed wrappers and plain integers; the natives resolve the
// wrapper, check the arguments and hand the work to the engine's texture functions. The creation
// calls share CreateBound and differ in the init lambda they give it. Block reads test access and
// size before they allocate, collect the pixels in a temporary array and copy that into a managed
// one. The master texture limit and the anisotropic mode are process-wide, while the other
// settings belong to one texture.
Texture& TextureSelf(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<Texture>(self);
}

// Narrower than TextureSelf: a wrapper whose object is a texture but not a Texture2D raises here
// too.
Texture2D& Texture2DSelf(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<Texture2D>(self);
}

// The pixel reads of scripts (and the volume's pixel write) refuse a texture that is not readable
// with DurezException.
void RaiseIfNotReadable(const Texture& texture)
{
    // ThrowManagedException does not come back, so callers go on without testing a result.
    if (!texture.IsReadable())
        ThrowManagedException(NewDurezException("Texture '%s' is not readable, the texture memory can not be "
                                                "accessed from scripts. You can make the "
                                                "texture readable in the Texture Import Settings.",
                                                texture.GetName()));
}

int32_t Texture_GetDataWidth(ScriptingObjectPtr self)
{
    return TextureSelf(self).GetDataWidth();
}
int32_t Texture_GetDataHeight(ScriptingObjectPtr self)
{
    return TextureSelf(self).GetDataHeight();
}
int32_t Texture_GetDimension(ScriptingObjectPtr self)
{
    return TextureSelf(self).GetDimension();
}
int32_t Texture_get_filterMode(ScriptingObjectPtr self)
{
    return TextureSelf(self).GetSettings().m_FilterMode;
}
void Texture_set_filterMode(ScriptingObjectPtr self, int32_t mode)
{
    TextureSetFilterMode(TextureSelf(self), mode);
}
int32_t Texture_get_wrapMode(ScriptingObjectPtr self)
{
    // The settings keep a mode per axis; the single managed property answers with the U axis.
    return TextureSelf(self).GetSettings().m_WrapU;
}
void Texture_set_wrapMode(ScriptingObjectPtr self, int32_t mode)
{
    TextureSetWrapMode(TextureSelf(self), mode);
}
int32_t Texture_get_anisoLevel(ScriptingObjectPtr self)
{
    return TextureSelf(self).GetSettings().m_Aniso;
}
void Texture_set_anisoLevel(ScriptingObjectPtr self, int32_t level)
{
    TextureSetAnisoLevel(TextureSelf(self), level);
}
float Texture_get_mipMapBias(ScriptingObjectPtr self)
{
    return TextureSelf(self).GetSettings().m_MipBias;
}
void Texture_set_mipMapBias(ScriptingObjectPtr self, float bias)
{
    TextureSetMipMapBias(TextureSelf(self), bias);
}
void Texture_get_texelSize_Injected(ScriptingObjectPtr self, Vector2f* out)
{
    // Both start at 1, which is the answer if GetTexelSize leaves them alone.
    float width = 1.0f, height = 1.0f;
    TextureSelf(self).GetTexelSize(width, height);
    if (out != nullptr)
        *out = Vector2f(width, height);
}
int32_t Texture_get_masterTextureLimit()
{
    return GetMasterTextureLimit();
}
void Texture_set_masterTextureLimit(int32_t limit)
{
    SetMasterTextureLimit(limit, true);
}
int32_t Texture_get_anisotropicFiltering()
{
    return int32_t(GetAnisotropicFilteringMode());
}
void Texture_set_anisotropicFiltering(int32_t mode)
{
    // Checked before the cast, so no number outside the enum reaches the engine: 3 is logged and
    // the current mode stays.
    if (mode < 0 || mode > 2)
    {
        ErrorStringMsg("Texture.anisotropicFiltering: %d is not a filtering mode (0 to 2)", mode);
        return;
    }
    SetAnisotropicFilteringMode(AnisotropicFiltering(mode));
}

// The built-in textures' managed wrappers, null before the graphics start-up made them.
ScriptingObjectPtr Texture2D_get_whiteTexture()
{
    return ManagedObjectForNative(GetWhiteTexture());
}
ScriptingObjectPtr Texture2D_get_blackTexture()
{
    return ManagedObjectForNative(GetBlackTexture());
}
int32_t Texture2D_get_format(ScriptingObjectPtr self)
{
    return Texture2DSelf(self).GetTextureFormat();
}
int32_t TextureGetMipCount(const ::Texture2D& texture)
{
    // Scripts are given GetScriptMipmapCount, which is a separate accessor from GetMipmapCount.
    return texture.GetScriptMipmapCount();
}
int32_t Texture2D_get_mipmapCount(ScriptingObjectPtr self)
{
    return TextureGetMipCount(Texture2DSelf(self));
}
bool Texture2D_IsReadable(ScriptingObjectPtr self)
{
    return Texture2DSelf(self).IsReadable();
}
// A copy of the CPU-side pixel bytes: the images of the whole mip chain, without the spare bytes the
// storage keeps after them, so the copy is exactly what LoadRawTextureData takes back (an empty
// array without them; a texture that is not readable also logs why).
ScriptingArrayPtr Texture2D_GetRawTextureData(ScriptingObjectPtr self)
{
    const ::Texture2D& texture = Texture2DSelf(self);
    const SharedTextureData* data = texture.GetSharedData();
    // Takes the smaller of the stored bytes and the bytes the images need: with one image of 1000
    // bytes in a storage of 1016, 1000 are copied. The product is made in 64 bits, and a negative
    // image count is taken as 0. If the storage is the shorter one, its size wins and the copy
    // stays inside it.
    const size_t size =
        data != nullptr
            ? size_t(std::min<uint64_t>(data->imageData.size(),
                                        data->completeImageSize * uint64_t(std::max(0, data->imageCount))))
            : 0;
    // A readable texture without data gives its empty array silently; only an unreadable one is
    // logged.
    if (size == 0 && !texture.IsReadable())
        ErrorStringObject(
            texture.GetInstanceID(),
            "Texture needs to be marked as Read/Write to be able to GetRawTextureData in player");
    // A size other than 0 implies that data is not null, so the pointer is followed only when
    // there is something to copy.
    return NativeBlockToManagedArray(scripting::ByteClass(), size != 0 ? data->imageData.data() : nullptr,
                                     size, 1);
}
// A block of a mip level as Color[]; a texture that is not readable raises DurezException, and a
// block whose pixel count does not fit 32 bits answers null.
ScriptingArrayPtr Texture2D_GetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width,
                                      int32_t height, int32_t mip)
{
    const ::Texture2D& texture = Texture2DSelf(self);
    // Comes before the size checks, so an unreadable texture raises even for a block that would
    // otherwise answer null.
    RaiseIfNotReadable(texture);
    int32_t count = 0;
    // The signs are tested first because two negatives would multiply to a valid count: -2 by -3
    // is 6. 46340 by 46340 still fits 32 bits, 46341 by 46341 does not. A zero side passes and
    // ends in an empty array.
    if (width < 0 || height < 0 || __builtin_mul_overflow(width, height, &count))
        return nullptr;
    // A block larger than its level cannot be read: refused before anything of its size is made.
    int levelWidth = 0, levelHeight = 0;
    // Only the block's size is compared, not its position: 20x4 on a 16x16 level is refused, while
    // 4x4 at x = 100 goes on to Texture2DGetPixels. A mip level that does not exist also passes
    // this test and is left to that call.
    if (Texture2DLevelPixelSize(texture, mip, levelWidth, levelHeight) &&
        (width > levelWidth || height > levelHeight))
    {
        ErrorStringObject(texture.GetInstanceID(),
                          "GetPixels block of %dx%d is larger than mip level %d (%dx%d)", width, height, mip,
                          levelWidth, levelHeight);
        return nullptr;
    }
    dynamic_array<ColorRGBAf> colors(kMemTempAlloc);
    // Running out of memory answers null like the refusals above, but without a message.
    if (!colors.resize_uninitialized(size_t(count)))
        return nullptr;
    // The array was sized without being initialised, so it is cleared first; pixels the read does
    // not write come back as 0, 0, 0, 0 and not as leftover memory.
    for (ColorRGBAf& color : colors)
        color = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    // An empty block has nothing to read and goes straight to the empty array.
    if (count != 0)
        Texture2DGetPixels(texture, x, y, width, height, mip, colors.data(), 0);
    // Copied as whole 16-byte records, four floats each, so ColorRGBAf has to keep the layout of
    // the managed Color.
    return NativeBlockToManagedArray(FindManagedClass(kCoreModuleAssembly, "RazezAraruz", "Color"),
                                     colors.data(), colors.size(), sizeof(ColorRGBAf));
}
void Texture2D_SetPixelImpl_Injected(ScriptingObjectPtr self, int32_t image, int32_t x, int32_t y,
                                     const ColorRGBAf* color)
{
    // A null colour pointer is written as a default-constructed colour.
    Texture2DSetPixel(Texture2DSelf(self), image, x, y, color != nullptr ? *color : ColorRGBAf());
}
void Texture2D_GetPixelImpl_Injected(ScriptingObjectPtr self, int32_t image, int32_t mip, int32_t x,
                                     int32_t y, ColorRGBAf* out)
{
    // The managed call passes mip before x and y, the engine function takes it after them. All are
    // integers, so a mix-up would still compile.
    const ColorRGBAf color = Texture2DGetPixel(Texture2DSelf(self), image, x, y, mip);
    if (out != nullptr)
        *out = color;
}
void Texture2D_GetPixelBilinearImpl_Injected(ScriptingObjectPtr self, int32_t image, float u, float v,
                                             ColorRGBAf* out)
{
    // The pixel is read before out is tested, so the receiver check happens even without a place
    // for the result.
    const ColorRGBAf color = Texture2DGetPixelBilinear(Texture2DSelf(self), image, u, v);
    if (out != nullptr)
        *out = color;
}
ScriptingArrayPtr Texture2D_GetPixels32(ScriptingObjectPtr self, int32_t mip)
{
    Texture2D& texture = Texture2DSelf(self);
    RaiseIfNotReadable(texture);
    int width = 0, height = 0;
    // Also supplies the width and height that size the buffer, so it has to come before the
    // allocation.
    if (!Texture2DLevelPixelSize(texture, mip, width, height))
    {
        ErrorStringObject(texture.GetInstanceID(),
                          "GetPixels32 failed: invalid miplevel, must be between 0 and %d",
                          texture.GetMipmapCount());
        return nullptr;
    }
    // A second, separate test: RaiseIfNotReadable raises, while a refusal here answers null.
    if (!CheckPixelAccess(texture))
        return nullptr;
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    // Each side is widened before the multiplication, so the product cannot overflow 32 bits. The
    // read runs only once the buffer exists. The buffer is not cleared, unlike in GetPixels,
    // because a failed read discards it whole.
    if (!colors.resize_uninitialized(size_t(width) * size_t(height)) ||
        !Texture2DGetPixels32(texture, mip, colors.data(), int64_t(colors.size())))
        return nullptr;
    return NativeBlockToManagedArray(FindManagedClass(kCoreModuleAssembly, "RazezAraruz", "Color32"),
                                     colors.data(), colors.size(), sizeof(ColorRGBA32));
}
void Texture2D_SetPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colors, int32_t mip)
{
    Texture2D& texture = Texture2DSelf(self);
    NativeArrayViewOfManaged<ColorRGBA32> view(colors);
    if (!CheckPixelAccess(texture))
        return;
    // The array's length goes along as a signed 64-bit count, so the setter knows how many colours
    // it was given.
    Texture2DSetPixels32(texture, view.data(), int64_t(view.size()), mip);
}
void Texture2D_ApplyImpl(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    Texture2DApply(Texture2DSelf(self), updateMipmaps, makeNoLongerReadable);
}
bool Texture2D_ResizeImpl(ScriptingObjectPtr self, int32_t width, int32_t height)
{
    Texture2D& texture = Texture2DSelf(self);
    // Only the size changes: the current texture format and whether there is a mip chain are
    // passed back in.
    return Texture2DResize(texture, width, height, texture.GetTextureFormat(), texture.HasMipMap());
}

// The texture format a graphics format is created as, from the format table.
TextureFormat GetTextureFormatInfoField(int32_t graphicsFormat)
{
    return TextureFormat(GraphicsFormatGetTextureFormat(graphicsFormat));
}

// The bound creation of the other kinds: a new texture initialised by `init`; on success its colour
// space follows the graphics format, it is bound to the wrapper and awoken. A texture that cannot be
// initialised is destroyed at once (nothing is left behind without a wrapper) and false answered.
template <class Kind, class Init>
bool CreateBound(ScriptingObjectPtr wrapper, int32_t graphicsFormat, Init init)
{
    // The order matters from here on: init runs before the wrapper is bound, so a failed init
    // never leaves a wrapper pointing at a destroyed texture.
    Object* object =
        ProduceObjectFromType(nullptr, Kind::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return false;
    Kind* texture = static_cast<Kind*>(object);
    const TextureFormat format = GetTextureFormatInfoField(graphicsFormat);
    if (!init(*texture, format))
    {
        DestroyObjectImmediately(texture);
        return false;
    }
    // The texture format does not say whether the colours are sRGB, so that half of the graphics
    // format is stored separately, as 1 for sRGB and 0 for linear.
    texture->StoreColorSpace(GraphicsFormatIsSRGB(graphicsFormat) ? 1 : 0);
    // A null wrapper is accepted: the texture is still created and awoken, only without a managed
    // side.
    if (wrapper != nullptr)
        BindManagedWrapper(wrapper, texture);
    // Comes last, when the pixels, the colour space and the wrapper are all in place.
    texture->AwakeFromLoad(kAwakeFromCode);
    return true;
}

// The same bit as a signed number, to match the flags that managed code passes. The kinds that
// test only this bit ignore the others, the crunched one included.
constexpr int32_t kCreationMipChain = int32_t(kTexCreateMipChain);

bool Texture3DCreateBound(ScriptingObjectPtr wrapper, int32_t width, int32_t height, int32_t depth,
                          int32_t graphicsFormat, int32_t flags)
{
    // The lambda captures by reference, which holds because CreateBound calls it before returning
    // and does not keep it.
    return CreateBound<::Texture3D>(
        wrapper, graphicsFormat,
        [&](::Texture3D& texture, TextureFormat format)
        { return Texture3DInit(texture, width, height, depth, format, (flags & kCreationMipChain) != 0); });
}
bool Texture3D_Internal_CreateImpl(ScriptingObjectPtr wrapper, int32_t width, int32_t height, int32_t depth,
                                   int32_t graphicsFormat, int32_t flags)
{
    return Texture3DCreateBound(wrapper, width, height, depth, graphicsFormat, flags);
}
::Texture3D& Texture3DSelf(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<::Texture3D>(self);
}
int32_t Texture3D_get_depth(ScriptingObjectPtr self)
{
    return Texture3DSelf(self).GetDepth();
}
bool Texture3D_IsReadable(ScriptingObjectPtr self)
{
    return Texture3DSelf(self).IsReadable();
}
void Texture3D_ApplyImpl(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    ::Texture3D& texture = Texture3DSelf(self);
    if (makeNoLongerReadable)
        texture.ReleaseByScript();
    texture.Apply(updateMipmaps);
}
void Texture3D_SetPixels(ScriptingObjectPtr self, ScriptingArrayPtr colors, int32_t mip)
{
    ::Texture3D& texture = Texture3DSelf(self);
    // Writing a volume raises for an unreadable texture, and does so even when the colour array is
    // null, since that is tested later.
    RaiseIfNotReadable(texture);
    NativeArrayViewOfManaged<ColorRGBAf> view(colors);
    // A null array is ignored here, where Texture2D_SetPixelsImpl raises for one.
    if (colors == nullptr)
        return;
    Texture3DSetPixels(texture, view.data(), int64_t(view.size()), mip);
}
bool Texture2DArrayCreateBound(ScriptingObjectPtr wrapper, int32_t width, int32_t height, int32_t depth,
                               int32_t graphicsFormat, int32_t flags)
{
    return CreateBound<::Texture2DArray>(wrapper, graphicsFormat,
                                         [&](::Texture2DArray& texture, TextureFormat format) {
                                             return Texture2DArrayInit(texture, width, height, depth, format,
                                                                       (flags & kCreationMipChain) != 0);
                                         });
}
bool Texture2DArray_Internal_CreateImpl(ScriptingObjectPtr wrapper, int32_t width, int32_t height,
                                        int32_t depth, int32_t graphicsFormat, int32_t flags)
{
    return Texture2DArrayCreateBound(wrapper, width, height, depth, graphicsFormat, flags);
}
bool Texture2DCreateBound(ScriptingObjectPtr wrapper, int32_t width, int32_t height, int32_t graphicsFormat,
                          int32_t flags, void* nativeTexture)
{
    return CreateBound<::Texture2D>(
        wrapper, graphicsFormat,
        [&](::Texture2D& texture, TextureFormat format)
        {
            // Only the mip chain and crunched bits are let through; other bits in the flags are
            // dropped before the engine sees them.
            const uint32_t creation = uint32_t(flags) & (kTexCreateMipChain | kTexCreateCrunched);
            // The 1 is the number of images, where CubemapCreateBound passes one per face.
            return texture.InitTexture(width, height, format, creation, 1, -1, nativeTexture);
        });
}
bool Texture2D_Internal_CreateImpl(ScriptingObjectPtr wrapper, int32_t width, int32_t height,
                                   int32_t graphicsFormat, int32_t flags, void* nativeTexture)
{
    return Texture2DCreateBound(wrapper, width, height, graphicsFormat, flags, nativeTexture);
}
void Texture2D_SetPixelsImpl(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height,
                             ScriptingArrayPtr colors, int32_t mip, int32_t image)
{
    ::Texture2D& texture = Texture2DSelf(self);
    // Tested after the receiver, so a call that is wrong in both ways reports the receiver.
    if (colors == nullptr)
        ThrowManagedException(NewArgumentNullException("colors"));
    NativeArrayViewOfManaged<ColorRGBAf> view(colors);
    Texture2DSetPixels(texture, x, y, width, height, view.data(), int64_t(view.size()), mip, image);
}
bool Texture2D_LoadRawTextureDataImplArray(ScriptingObjectPtr self, ScriptingArrayPtr data)
{
    ::Texture2D& texture = Texture2DSelf(self);
    // Only null raises; an empty array goes on to the loader with size 0.
    if (data == nullptr)
        ThrowManagedException(NewArgumentNullException("data"));
    NativeArrayViewOfManaged<uint8_t> view(data);
    return Texture2DLoadRawData(texture, view.data(), uint64_t(view.size()));
}
// The managed Rect: x, y, width, height.
struct ScriptRect
{
    // Filled by managed code and read through a pointer, so it must stay exactly four floats in
    // this order.
    float values[4];
};
// The source rectangle is read from the active render target; its float coordinates are taken as
// whole pixels (a rectangle past the 32-bit range, or not a number, is refused as out of bounds).
void Texture2D_ReadPixelsImpl_Injected(ScriptingObjectPtr self, const ScriptRect* source, int32_t destX,
                                       int32_t destY, bool recalculateMipMaps)
{
    ::Texture2D& texture = Texture2DSelf(self);
    // Without a rectangle nothing is read and the texture stays as it is.
    if (source == nullptr)
        return;
    int32_t rect[4];
    for (int i = 0; i < 4; ++i)
    {
        const float value = source->values[i];
        // Written as a negated range test because comparisons with NaN are false, so NaN lands in
        // the refusal as well. The upper bound is 2147483648 with a strict less-than, as a float
        // cannot hold 2147483647 exactly. The test has to precede the cast, which is undefined for
        // a value outside the integer's range. The lower bound itself is refused too.
        if (!(value > -2147483648.0f && value < 2147483648.0f))
        {
            ErrorStringObject(texture.GetInstanceID(), "Trying to read pixels out of bounds");
            return;
        }
        // The cast cuts toward zero: 10.9 becomes 10 and -0.5 becomes 0.
        rect[i] = int32_t(value);
    }
    // Reached only when all four values have passed, so a refused rectangle changes no pixel. The
    // device's projection setting is read at the time of the call.
    Texture2DReadPixels(texture, 0, rect[0], rect[1], rect[2], rect[3], destX, destY,
                        GetGfxDevice().GetInvertProjectionMatrix(), recalculateMipMaps);
}
bool CubemapCreateBound(ScriptingObjectPtr wrapper, int32_t size, int32_t graphicsFormat, int32_t flags,
                        void* nativeTexture)
{
    return CreateBound<::Cubemap>(
        wrapper, graphicsFormat,
        [&](::Cubemap& texture, TextureFormat format)
        {
            const uint32_t creation = uint32_t(flags) & (kTexCreateMipChain | kTexCreateCrunched);
            // Faces are square, so one size serves as both width and height, with one image for
            // each face.
            return texture.InitTexture(size, size, format, creation, kCubemapFaceCount, -1, nativeTexture);
        });
}
bool Cubemap_Internal_CreateImpl(ScriptingObjectPtr wrapper, int32_t size, int32_t graphicsFormat,
                                 int32_t flags, void* nativeTexture)
{
    return CubemapCreateBound(wrapper, size, graphicsFormat, flags, nativeTexture);
}

bool CubemapArray_Internal_CreateImpl(ScriptingObjectPtr wrapper, int32_t faceSize, int32_t cubemapCount,
                                      int32_t graphicsFormat, int32_t flags)
{
    return CreateBound<::CubemapArray>(wrapper, graphicsFormat,
                                       [&](::CubemapArray& texture, TextureFormat format)
                                       {
                                           // The face size is given twice, as width and height;
                                           // the count is of whole cubemaps, as get_cubemapCount
                                           // answers it, not of single faces.
                                           return CubemapArrayInit(texture, faceSize, faceSize, cubemapCount,
                                                                   format, (flags & kCreationMipChain) != 0);
                                       });
}
::CubemapArray& CubemapArraySelf(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<::CubemapArray>(self);
}
int32_t CubemapArray_get_cubemapCount(ScriptingObjectPtr self)
{
    return CubemapArraySelf(self).GetCubemapCount();
}
bool CubemapArray_IsReadable(ScriptingObjectPtr self)
{
    return CubemapArraySelf(self).IsReadable();
}
void CubemapArray_ApplyImpl(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    ::CubemapArray& texture = CubemapArraySelf(self);
    if (makeNoLongerReadable)
        texture.ReleaseByScript();
    texture.Apply(updateMipmaps);
}

// The format table's linear or sRGB graphics format of a texture format (0 for a number outside it).
int32_t GraphicsFormatUtility_GetGraphicsFormat_Native_TextureFormat(int32_t format, bool sRGB)
{
    // Goes the other way from GetTextureFormatInfoField and needs the sRGB flag, because a texture
    // format stands for both a linear and an sRGB graphics format.
    return GetGraphicsFormat(TextureFormat(format), sRGB);
}
bool GraphicsFormatUtility_IsSRGBFormat(int32_t format)
{
    return GraphicsFormatIsSRGB(format);
}
int32_t GraphicsFormatUtility_GetRenderTextureFormat(int32_t format)
{
    return GraphicsFormatGetRenderTextureFormat(format);
}
} // namespace

// The tables are included after the unnamed namespace closes; its functions can still be named
// here because this is the same translation unit.
#define SCRIPTING_MEMBERS_ENTRIES CoreModuleTexture
#include "Managed/RazezAraruz.CoreModule/CoreModuleTexture.members.inc"

// The name is defined again for each table, so the file included before must have undefined it;
// two different definitions in a row would not compile.
#define SCRIPTING_MEMBERS_ENTRIES CoreModuleTexture2D
#include "Managed/RazezAraruz.CoreModule/CoreModuleTexture2D.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleTexture3D
#include "Managed/RazezAraruz.CoreModule/CoreModuleTexture3D.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleCubemapArray
#include "Managed/RazezAraruz.CoreModule/CoreModuleCubemapArray.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleTexture2DArray
#include "Managed/RazezAraruz.CoreModule/CoreModuleTexture2DArray.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleCubemap
#include "Managed/RazezAraruz.CoreModule/CoreModuleCubemap.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleGraphicsFormatUtility
#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphicsFormatUtility.members.inc"
