// The texture classes the script cache checks image-filter callbacks against (RazezAraruz.Texture
// and RazezAraruz.RenderTexture, declared in CoreModule.h), Texture's and Texture2D's engine-backed
// members (thin callers of their internal calls) (Sprite: CoreModuleSprites.cpp).

#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"

#include <algorithm>
#include <iterator>

#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezException.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVectors.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StringFormat.h"

namespace RazezAraruz
{
namespace
{
// The texture format used by Texture2D::Construct, whose caller names none.
constexpr std::int32_t kRGBA32 = 4;

// CreateNonReadableException puts the texture's name in place of {0}.
constexpr const char* kNonReadableFormat =
    "Texture '{0}' is not readable: its pixels cannot be reached from scripts. Make it readable when it is "
    "imported.";
// Shared by Texture2D, Texture3D and Cubemap creation; the two array classes use the message
// below.
constexpr const char* kTextureCreationRefused =
    "Failed to create the texture: the engine refused its size or format.";
constexpr const char* kArrayCreationRefused =
    "Failed to create the texture array: the engine refused its size, slice count or format.";
// This text is logged and LoadRawTextureData returns false, while the one below is raised as an
// exception.
constexpr const char* kRawDataEmpty = "No texture data provided to LoadRawTextureData";
constexpr const char* kRawDataSizeRefused =
    "LoadRawTextureData: not enough data provided (will result in overread).";
// Formatted with the texture's name and the graphics format, by the usage asked for.
constexpr const char* kUnsampledFormatFormat =
    "Texture '{0}' was not created: the device cannot sample graphics format {1}.";
// ValidateFormat picks this text when the usage is kFormatUsageRender and the sampling text for
// any other usage.
constexpr const char* kUnrenderedFormatFormat =
    "Render texture '{0}' was not created: the device cannot render to graphics format {1}.";
// The usage a created texture needs of its format: sampling.
constexpr std::int32_t kFormatUsageSample = 0;
// The usage a render texture needs of its graphics format: rendering to it.
constexpr std::int32_t kFormatUsageRender = 3;

// The creation flags of a classic-format constructor.
std::int32_t ClassicCreationFlags(std::int32_t textureFormat, bool mipChain)
{
    std::int32_t flags = mipChain ? kTextureCreationMipChain : 0;
    if (Experimental::Rendering::GraphicsFormatUtility::IsCrunchFormat(textureFormat))
        flags |= kTextureCreationCrunch;
    return flags;
}
// Turns the engine's false result into a DurezException, so a constructor that uses it does not
// return normally after a refused creation.
void RaiseIfRefused(bool created, const char* message)
{
    if (!created)
        RaiseDurezException(message);
}
// The caller passes in its own get_isReadable result, which lets one guard serve Texture2D,
// Texture3D and CubemapArray. It has to run before the engine call it protects.
void RaiseIfNotReadable(Texture* texture, bool readable)
{
    if (!readable)
        scripting::Raise(Texture::CreateNonReadableException(texture));
}

// The colour format used when the caller gives none, in RenderTextureDescriptor::Construct and
// RenderTexture::ConstructWithDepth.
constexpr std::int32_t kRenderTextureFormatDefault = 7;
constexpr std::int32_t kTextureDimension2D = 2;
// Compared with the active colour space to decide what RenderTextureReadWrite::Default means.
constexpr std::int32_t kColorSpaceLinear = 1;
// The depth bits each depth-format index of a descriptor stands for.
constexpr std::int32_t kDepthFormatBits[] = {0, 16, 24};

// The parameter name ends up in the exception, so a script can tell which descriptor field was
// refused. Being noreturn, it ends the validation at the first bad field.
[[noreturn]] void RaiseDescriptorArgument(const char* message, const char* parameter)
{
    scripting::Raise(scripting::ExceptionNewArgument(message, parameter));
}
} // namespace

// Uses the default colour format and 0 depth bits, which is stored as depth index 0.
void RenderTextureDescriptor::Construct(std::int32_t w, std::int32_t h)
{
    ConstructWithFormat(w, h, static_cast<RenderTextureFormat>(kRenderTextureFormatDefault), 0);
}
// Resets the whole descriptor before filling it, so nothing from an earlier use survives. Width
// and height are stored unchecked; ValidateRenderTextureDesc tests them when the descriptor is
// used to construct or fetch a render texture.
void RenderTextureDescriptor::ConstructWithFormat(std::int32_t w, std::int32_t h, RenderTextureFormat format,
                                                  std::int32_t depthBits)
{
    *this = RenderTextureDescriptor{};
    width = w;
    height = h;
    // One sample and one slice are the smallest values ValidateRenderTextureDesc accepts. Left at
    // the zero of the reset, both fields would be refused.
    msaaSamples = 1;
    volumeDepth = 1;
    colorFormat = static_cast<std::int32_t>(format);
    // Goes through the setter because the field holds a table index, not a bit count: 24 is stored
    // as 2.
    set_depthBufferBits(depthBits);
    dimension = kTextureDimension2D;
    shadowSamplingMode = 2;
    vrUsage = 0;
    flags = kAutoGenerateMips | kConstructed;
    memoryless = 0;
}
// Translates the stored index back to bits: 0 gives 0, 1 gives 16 and 2 gives 24. An index outside
// the table raises IndexOutOfRangeException instead of reading past the array.
std::int32_t RenderTextureDescriptor::get_depthBufferBits()
{
    if (depthBufferBits < 0 || depthBufferBits >= std::int32_t(std::size(kDepthFormatBits)))
        scripting::Raise(
            scripting::ExceptionNew(scripting::IndexOutOfRangeException::ManagedClass(), nullptr));
    return kDepthFormatBits[depthBufferBits];
}
void RenderTextureDescriptor::set_depthBufferBits(std::int32_t bits)
{
    // Rounds up to the next depth in the table and caps at the last one. So -1 and 0 give index 0,
    // 1 to 16 give index 1, and 17 or more gives index 2; 32 therefore reads back as 24.
    depthBufferBits = bits <= 0 ? 0 : bits <= 16 ? 1 : 2;
}

std::int32_t Texture::GetDimension()
{
    return RazezAraruz::Texture::s_GetDimension(this);
}
Vector2 Texture::get_texelSize()
{
    // The engine call returns the struct through a pointer, so a zeroed local is handed over and
    // then returned by value. Other _Injected getters here follow the same pattern.
    Vector2 size{};
    RazezAraruz::Texture::s_get_texelSize_Injected(this, &size);
    return size;
}

// At this level width, height and dimension cannot be set: the three setters ignore their argument
// and raise NotImplementedException.
void Texture::set_width(std::int32_t)
{
    scripting::Raise(scripting::ExceptionNew(scripting::NotImplementedException::ManagedClass(), nullptr));
}
void Texture::set_height(std::int32_t)
{
    scripting::Raise(scripting::ExceptionNew(scripting::NotImplementedException::ManagedClass(), nullptr));
}
void Texture::set_dimension(std::int32_t)
{
    scripting::Raise(scripting::ExceptionNew(scripting::NotImplementedException::ManagedClass(), nullptr));
}
// Asks the device whether it supports the format for the given usage. A failure is logged and
// reported as false, not raised, so a caller must test the result and stop before creating the
// engine texture.
bool Texture::ValidateFormat(std::int32_t graphicsFormat, std::int32_t usage)
{
    if (SystemInfo::IsFormatSupported(graphicsFormat, usage))
        return true;
    // Asked before the engine texture exists: a wrapper without one is named by the empty text.
    scripting::String* name = Object::IsAlive(this) ? get_name() : scripting::StringNew("");
    // The format number is boxed as an Int32 because the formatter takes managed objects; it fills
    // {1}, and the name fills {0}.
    scripting::String* message = scripting::StringFormat(
        scripting::StringNew(usage == kFormatUsageRender ? kUnrenderedFormatFormat : kUnsampledFormatFormat),
        {name, scripting::ValueBox(scripting::Int32Class(), &graphicsFormat)});
    // The texture is passed as the context object of the log entry.
    Debug::LogErrorWithContext(message, this);
    return false;
}
// Only builds the exception; RaiseIfNotReadable is what raises it. A null texture raises a null
// reference error first, since the message needs the texture's name.
scripting::Exception* Texture::CreateNonReadableException(Texture* texture)
{
    if (texture == nullptr)
        scripting::RaiseNullReference();
    scripting::String* message =
        scripting::StringFormat(scripting::StringNew(kNonReadableFormat), {texture->get_name()});
    // The exception is created without a message, and the text and result code are then written
    // into its fields.
    scripting::Exception* exception = scripting::ExceptionNew(DurezException::ManagedClass(), nullptr);
    // If the exception could not be allocated, the fields are left alone and null is returned.
    if (exception != nullptr)
    {
        exception->m_Message = message;
        exception->m_HResult = kDurezExceptionResult;
    }
    return exception;
}

// Shortest form: the default format, a mip chain, sRGB sampling and no native texture.
void Texture2D::Construct(std::int32_t width, std::int32_t height)
{
    ConstructFull(width, height, kRGBA32, true, false, nullptr);
}
// Passes linear as false, so the graphics format is looked up as sRGB.
void Texture2D::ConstructWithFormat(std::int32_t width, std::int32_t height, std::int32_t format,
                                    bool mipChain)
{
    ConstructFull(width, height, format, mipChain, false, nullptr);
}
void Texture2D::ConstructWithFormatLinear(std::int32_t width, std::int32_t height, std::int32_t format,
                                          bool mipChain, bool linear)
{
    ConstructFull(width, height, format, mipChain, linear, nullptr);
}
// The three shorter classic-format constructors end here. It converts the classic texture format
// to a graphics format, builds the creation flags from the same classic format and asks the engine
// for the texture. ValidateFormat is not consulted; a refusal from the engine is raised as a
// DurezException.
void Texture2D::ConstructFull(std::int32_t width, std::int32_t height, std::int32_t format, bool mipChain,
                              bool linear, void* nativeTex)
{
    // The lookup asks whether sRGB is wanted, the opposite of linear, hence the negation. Dropping
    // it would swap the two colour treatments for textures made this way.
    const std::int32_t graphicsFormat =
        Experimental::Rendering::GraphicsFormatUtility::GetGraphicsFormat(format, !linear);
    // nativeTex is null when called from the shorter constructors, and otherwise the caller's
    // pointer is handed to the engine unchanged.
    RaiseIfRefused(RazezAraruz::Texture2D::s_Internal_CreateImpl(
                       this, width, height, Enums::GraphicsFormat(graphicsFormat),
                       Enums::TextureCreationFlags(ClassicCreationFlags(format, mipChain)),
                       scripting::IntPtr{nativeTex}),
                   kTextureCreationRefused);
}
scripting::Array* Texture2D::GetPixelsBlock(std::int32_t x, std::int32_t y, std::int32_t blockWidth,
                                            std::int32_t blockHeight, std::int32_t mip)
{
    return RazezAraruz::Texture2D::s_GetPixels(this, x, y, blockWidth, blockHeight, mip);
}
scripting::Array* Texture2D::GetPixelsOfLevel(std::int32_t mip)
{
    // The shift is taken modulo 32, as the managed shift operator takes it.
    const std::int32_t shift = mip & 31;
    // Each level halves both sides, and neither drops below 1. A 256 by 4 texture at level 3 gives
    // 32 by 1, since 4 >> 3 is 0 and is raised to 1. Only the shift is masked: level 33 halves the
    // size once, yet 33 itself is still passed on as the level.
    return GetPixelsBlock(0, 0, std::max(1, get_width() >> shift), std::max(1, get_height() >> shift), mip);
}
void Texture2D::SetPixel(std::int32_t x, std::int32_t y, Color color)
{
    // Checked before the write, so a texture whose pixels are out of reach raises an exception
    // that names it.
    RaiseIfNotReadable(this, get_isReadable());
    RazezAraruz::Texture2D::s_SetPixelImpl_Injected(this, 0, x, y, &color);
}
Color Texture2D::GetPixel(std::int32_t x, std::int32_t y)
{
    Color color{};
    RazezAraruz::Texture2D::s_GetPixelImpl_Injected(this, 0, 0, x, y, &color);
    return color;
}
Color Texture2D::GetPixelBilinear(float u, float v)
{
    RaiseIfNotReadable(this, get_isReadable());
    Color color{};
    RazezAraruz::Texture2D::s_GetPixelBilinearImpl_Injected(this, 0, u, v, &color);
    return color;
}
// Both flags go to the engine unchanged. The readable check comes first, so a texture that is not
// readable raises before the engine is asked to do anything.
void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    RaiseIfNotReadable(this, get_isReadable());
    RazezAraruz::Texture2D::s_ApplyImpl(this, updateMipmaps, makeNoLongerReadable);
}
bool Texture2D::Resize(std::int32_t width, std::int32_t height)
{
    RaiseIfNotReadable(this, get_isReadable());
    // The engine's answer is returned to the caller; unlike a refused creation in ConstructFull, a
    // false result is not turned into an exception.
    return RazezAraruz::Texture2D::s_ResizeImpl(this, width, height);
}
// Takes a graphics format directly, so there is no classic-format lookup and no sRGB choice. The
// caller's flags are passed on as they are, and no native texture is given.
void Texture2D::ConstructWithGraphicsFormat(std::int32_t width, std::int32_t height,
                                            std::int32_t graphicsFormat, std::int32_t flags)
{
    RazezAraruz::Texture2D::s_Internal_CreateImpl(this, width, height, Enums::GraphicsFormat(graphicsFormat),
                                                  Enums::TextureCreationFlags(flags),
                                                  scripting::IntPtr{nullptr});
}
// Writes a block of colours at one mip level. The untyped managed array is viewed as an array of
// Color for the engine call, so the caller must pass a Color[].
void Texture2D::SetPixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          scripting::Array* colors, std::int32_t mip)
{
    RaiseIfNotReadable(this, get_isReadable());
    RazezAraruz::Texture2D::s_SetPixelsImpl(this, x, y, width, height, scripting::AsArrayOf<Color>(colors),
                                            mip, 0);
}
void Texture2D::SetPixelsAll(scripting::Array* colors)
{
    // Covers the whole of level 0: for a 4 by 2 texture the block is 4 by 2 at the origin, which
    // is 8 pixels.
    SetPixels(0, 0, get_width(), get_height(), colors, 0);
}
// Has three kinds of failure. A texture that is not readable raises, missing data is logged and
// gives false, and data the engine refuses raises a DurezException. True means the engine accepted
// the bytes.
bool Texture2D::LoadRawTextureData(scripting::Array* data)
{
    RaiseIfNotReadable(this, get_isReadable());
    // The null test must come first: it keeps ArrayLength from being called without an array.
    if (data == nullptr || scripting::ArrayLength(data) == 0)
    {
        Debug::LogErrorWithContext(scripting::StringNew(kRawDataEmpty), this);
        return false;
    }
    if (!RazezAraruz::Texture2D::s_LoadRawTextureDataImplArray(this,
                                                               scripting::AsArrayOf<std::uint8_t>(data)))
        RaiseDurezException(kRawDataSizeRefused);
    return true;
}
void Texture2D::ReadPixels(Rect source, std::int32_t destX, std::int32_t destY, bool recalculateMipMaps)
{
    RaiseIfNotReadable(this, get_isReadable());
    // The rectangle was received by value, so the engine is given the address of this local copy
    // and the caller's rectangle is not touched.
    RazezAraruz::Texture2D::s_ReadPixelsImpl_Injected(this, &source, destX, destY, recalculateMipMaps);
}
void Texture2D::ReadPixelsRecalculatingMips(Rect source, std::int32_t destX, std::int32_t destY)
{
    // Same as ReadPixels with mip recalculation switched on.
    ReadPixels(source, destX, destY, true);
}
RenderTexture* RenderTexture::get_active()
{
    return GetActive();
}
RenderBuffer RenderTexture::get_colorBuffer()
{
    // Starts zeroed and is filled in by the engine through the pointer.
    RenderBuffer buffer{};
    s_GetColorBuffer_Injected(this, &buffer);
    return buffer;
}
RenderBuffer RenderTexture::get_depthBuffer()
{
    RenderBuffer buffer{};
    s_GetDepthBuffer_Injected(this, &buffer);
    return buffer;
}

// The two failures show up differently. A format the device cannot sample is logged and the
// constructor returns normally, with no engine texture created; a refusal by the engine itself
// raises a DurezException.
void Texture3D::Construct(std::int32_t width, std::int32_t height, std::int32_t depth,
                          std::int32_t graphicsFormat, std::int32_t flags)
{
    if (!ValidateFormat(graphicsFormat, kFormatUsageSample))
        return;
    RaiseIfRefused(RazezAraruz::Texture3D::s_Internal_CreateImpl(this, width, height, depth,
                                                                 Enums::GraphicsFormat(graphicsFormat),
                                                                 Enums::TextureCreationFlags(flags)),
                   kTextureCreationRefused);
}
void Texture3D::ConstructWithTextureFormat(std::int32_t width, std::int32_t height, std::int32_t depth,
                                           std::int32_t textureFormat, bool mipChain)
{
    // The lookup is always made with sRGB off. Texture2DArray and CubemapArray differ here, as
    // they let their linear argument decide.
    const std::int32_t graphicsFormat =
        Experimental::Rendering::GraphicsFormatUtility::GetGraphicsFormat(textureFormat, false);
    // The flags are built from the classic format, not from the graphics format looked up above.
    RaiseIfRefused(RazezAraruz::Texture3D::s_Internal_CreateImpl(
                       this, width, height, depth, Enums::GraphicsFormat(graphicsFormat),
                       Enums::TextureCreationFlags(ClassicCreationFlags(textureFormat, mipChain))),
                   kTextureCreationRefused);
}
void Texture3D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    RaiseIfNotReadable(this, get_isReadable());
    RazezAraruz::Texture3D::s_ApplyImpl(this, updateMipmaps, makeNoLongerReadable);
}

// Follows the same order as Texture3D::Construct: the format check logs and returns, then a
// refused creation raises, here with the array message.
void Texture2DArray::Construct(std::int32_t width, std::int32_t height, std::int32_t depth,
                               std::int32_t graphicsFormat, std::int32_t flags)
{
    if (!ValidateFormat(graphicsFormat, kFormatUsageSample))
        return;
    RaiseIfRefused(RazezAraruz::Texture2DArray::s_Internal_CreateImpl(this, width, height, depth,
                                                                      Enums::GraphicsFormat(graphicsFormat),
                                                                      Enums::TextureCreationFlags(flags)),
                   kArrayCreationRefused);
}
void Texture2DArray::ConstructWithTextureFormat(std::int32_t width, std::int32_t height, std::int32_t depth,
                                                std::int32_t textureFormat, bool mipChain, bool linear)
{
    // The negation turns linear into the sRGB argument: linear true looks up the non-sRGB format.
    const std::int32_t graphicsFormat =
        Experimental::Rendering::GraphicsFormatUtility::GetGraphicsFormat(textureFormat, !linear);
    RaiseIfRefused(RazezAraruz::Texture2DArray::s_Internal_CreateImpl(
                       this, width, height, depth, Enums::GraphicsFormat(graphicsFormat),
                       Enums::TextureCreationFlags(ClassicCreationFlags(textureFormat, mipChain))),
                   kArrayCreationRefused);
}

// Creates the engine object and sets neither size nor format. The other constructors make this
// same call and then apply their settings.
void RenderTexture::Construct()
{
    RazezAraruz::RenderTexture::s_Internal_Create(this);
}
// Stops at the first field that fails, in the order width, height, volume depth, samples, depth
// index, and names that field in the exception. Its callers run it before their engine call, so a
// bad descriptor never creates or fetches a render texture.
void RenderTexture::ValidateRenderTextureDesc(RenderTextureDescriptor desc)
{
    if (desc.width <= 0)
        RaiseDescriptorArgument("RenderTextureDescriptor.width must be greater than zero.", "desc.width");
    if (desc.height <= 0)
        RaiseDescriptorArgument("RenderTextureDescriptor.height must be greater than zero.", "desc.height");
    if (desc.volumeDepth <= 0)
        RaiseDescriptorArgument("RenderTextureDescriptor.volumeDepth must be greater than zero.",
                                "desc.volumeDepth");
    // 1, 2, 4 or 8: at most 8 and its bit in 0x116.
    const std::int32_t samples = desc.msaaSamples;
    // The mask has bits 1, 2, 4 and 8 set. For 4 samples, 1 << 4 is 0x10, which is in the mask;
    // for 3 it is 0x08, which is not, and 0 gives 0x01, which is not either. The range tests come
    // first because shifting by a negative or too large count is undefined.
    if (samples < 0 || samples > 8 || ((1 << samples) & 0x116) == 0)
        RaiseDescriptorArgument("RenderTextureDescriptor.msaaSamples must be 1, 2, 4 or 8.",
                                "desc.msaaSamples");
    // An index outside the table stands for no valid depth either.
    if (desc.depthBufferBits < 0 || desc.depthBufferBits >= std::int32_t(std::size(kDepthFormatBits)))
        RaiseDescriptorArgument("RenderTextureDescriptor.depthBufferBits must be 0, 16 or 24.",
                                "desc.depthBufferBits");
}
void RenderTexture::ConstructWithDescriptor(RenderTextureDescriptor desc)
{
    // Has to precede the creation, so that a refused descriptor raises before an engine object
    // exists.
    ValidateRenderTextureDesc(desc);
    RazezAraruz::RenderTexture::s_Internal_Create(this);
    // Must follow the creation, because the descriptor is applied to the engine object that
    // belongs to this wrapper.
    SetRenderTextureDescriptor(desc);
}
// Takes over the other texture's descriptor, not its contents. A source that fails IsAlive raises
// an argument-null exception naming textureToCopy before its descriptor is read.
void RenderTexture::ConstructCopy(RenderTexture* textureToCopy)
{
    if (!Object::IsAlive(textureToCopy))
        scripting::RaiseArgumentNull("textureToCopy");
    ValidateRenderTextureDesc(textureToCopy->get_descriptor());
    RazezAraruz::RenderTexture::s_Internal_Create(this);
    SetRenderTextureDescriptor(textureToCopy->get_descriptor());
}
void RenderTexture::ConstructWithGraphicsFormat(std::int32_t width, std::int32_t height, std::int32_t depth,
                                                std::int32_t graphicsFormat)
{
    // Tests the format for rendering, not for sampling as the other texture classes do. When it is
    // unsupported the error is logged and the constructor returns before any engine object is
    // created.
    if (!ValidateFormat(graphicsFormat, kFormatUsageRender))
        return;
    RazezAraruz::RenderTexture::s_Internal_Create(this);
    set_width(width);
    set_height(height);
    set_depth(depth);
    // The render texture stores a render-texture format, so the graphics format is converted
    // first; its sRGB property is set separately on the next line.
    set_format(Experimental::Rendering::GraphicsFormatUtility::GetRenderTextureFormat(graphicsFormat));
    // Here the graphics format alone decides sRGB. The active colour space plays no part, unlike
    // in ConstructWithFormatAndReadWrite.
    SetSRGBReadWrite(Experimental::Rendering::GraphicsFormatUtility::IsSRGBFormat(graphicsFormat));
}
// ConstructWithFormat and, through it, ConstructWithDepth end here. The engine object is created
// first because the setters after it work on that object.
void RenderTexture::ConstructWithFormatAndReadWrite(std::int32_t width, std::int32_t height,
                                                    std::int32_t depth, RenderTextureFormat format,
                                                    RenderTextureReadWrite readWrite)
{
    RazezAraruz::RenderTexture::s_Internal_Create(this);
    set_width(width);
    set_height(height);
    set_depth(depth);
    set_format(static_cast<std::int32_t>(format));
    // An explicit mode wins: sRGB gives true and Linear gives false, whatever the project uses.
    // Default follows the active colour space, giving true when it is linear and false otherwise.
    const bool sRGB = readWrite == RenderTextureReadWrite::Default
                          ? QualitySettings::get_activeColorSpace() == kColorSpaceLinear
                          : readWrite == RenderTextureReadWrite::sRGB;
    SetSRGBReadWrite(sRGB);
}
void RenderTexture::ConstructWithFormat(std::int32_t width, std::int32_t height, std::int32_t depth,
                                        RenderTextureFormat format)
{
    // Leaves the sRGB choice to the active colour space by passing Default.
    ConstructWithFormatAndReadWrite(width, height, depth, format, RenderTextureReadWrite::Default);
}
void RenderTexture::ConstructWithDepth(std::int32_t width, std::int32_t height, std::int32_t depth)
{
    // Adds the default colour format, so ConstructWithDepth(256, 256, 24) goes on as format 7 with
    // read-write mode Default.
    ConstructWithFormat(width, height, depth, static_cast<RenderTextureFormat>(kRenderTextureFormatDefault));
}
RenderTextureDescriptor RenderTexture::get_descriptor()
{
    // Zeroed first, then filled by the engine through the pointer. The caller gets a copy, so
    // changing it has no effect on the texture until it is set again.
    RenderTextureDescriptor desc{};
    RazezAraruz::RenderTexture::s_INTERNAL_CALL_GetDescriptor(this, &desc);
    return desc;
}
void RenderTexture::SetRenderTextureDescriptor(RenderTextureDescriptor desc)
{
    // desc is this method's own copy, so passing its address does not expose the caller's value to
    // the engine.
    RazezAraruz::RenderTexture::s_INTERNAL_CALL_SetRenderTextureDescriptor(this, &desc);
}
// Unlike the constructors, this does not set up an existing wrapper: it returns the render texture
// that the engine hands back. The descriptor is validated first, as in ConstructWithDescriptor.
RenderTexture* RenderTexture::GetTemporary(RenderTextureDescriptor desc)
{
    ValidateRenderTextureDesc(desc);
    desc.set_createdFromScript(true); // the copy the engine gets; the caller's value stays
    return GetTemporary_Internal(desc);
}
RenderTexture* RenderTexture::GetTemporary_Internal(RenderTextureDescriptor desc)
{
    return RazezAraruz::RenderTexture::s_INTERNAL_CALL_GetTemporary_Internal(&desc);
}

// One width is enough because the faces of a cubemap are square. An unsupported format is logged
// and ends the constructor early, while a refusal by the engine raises.
void Cubemap::Construct(std::int32_t width, std::int32_t graphicsFormat, std::int32_t flags)
{
    if (!ValidateFormat(graphicsFormat, kFormatUsageSample))
        return;
    RaiseIfRefused(RazezAraruz::Cubemap::s_Internal_CreateImpl(
                       this, width, Enums::GraphicsFormat(graphicsFormat), Enums::TextureCreationFlags(flags),
                       scripting::IntPtr{nullptr}),
                   kTextureCreationRefused);
}
void Cubemap::ConstructWithTextureFormat(std::int32_t width, std::int32_t textureFormat, bool mipChain,
                                         void* nativeTex)
{
    // Never sRGB, and no crunch bit: a cubemap's faces keep the classic format as it is.
    const std::int32_t graphicsFormat =
        RazezAraruz::Experimental::Rendering::GraphicsFormatUtility::s_GetGraphicsFormat_Native_TextureFormat(
            Enums::TextureFormat(textureFormat), false);
    // nativeTex is null when the call comes through ConstructWithTextureFormatOnly; otherwise the
    // given pointer goes to the engine.
    RaiseIfRefused(RazezAraruz::Cubemap::s_Internal_CreateImpl(
                       this, width, Enums::GraphicsFormat(graphicsFormat),
                       Enums::TextureCreationFlags(mipChain ? kTextureCreationMipChain : 0),
                       scripting::IntPtr{nativeTex}),
                   kTextureCreationRefused);
}

// faceSize is the side of one square face and cubemapCount the number of cubemaps. The format
// check only logs, while a refused creation raises with the array message.
void CubemapArray::Construct(std::int32_t faceSize, std::int32_t cubemapCount, std::int32_t graphicsFormat,
                             std::int32_t flags)
{
    if (!ValidateFormat(graphicsFormat, kFormatUsageSample))
        return;
    RaiseIfRefused(RazezAraruz::CubemapArray::s_Internal_CreateImpl(this, faceSize, cubemapCount,
                                                                    Enums::GraphicsFormat(graphicsFormat),
                                                                    Enums::TextureCreationFlags(flags)),
                   kArrayCreationRefused);
}
void CubemapArray::ConstructWithTextureFormat(std::int32_t faceSize, std::int32_t cubemapCount,
                                              std::int32_t textureFormat, bool mipChain, bool linear)
{
    // As in Texture2DArray, the sRGB argument is the opposite of linear.
    const std::int32_t graphicsFormat =
        Experimental::Rendering::GraphicsFormatUtility::GetGraphicsFormat(textureFormat, !linear);
    // No ValidateFormat call comes before this one, so a failure here is raised and not merely
    // logged.
    RaiseIfRefused(RazezAraruz::CubemapArray::s_Internal_CreateImpl(
                       this, faceSize, cubemapCount, Enums::GraphicsFormat(graphicsFormat),
                       Enums::TextureCreationFlags(ClassicCreationFlags(textureFormat, mipChain))),
                   kArrayCreationRefused);
}
void CubemapArray::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // Raises for a texture that is not readable before the engine call is made.
    RaiseIfNotReadable(this, get_isReadable());
    RazezAraruz::CubemapArray::s_ApplyImpl(this, updateMipmaps, makeNoLongerReadable);
}

namespace Experimental::Rendering
{
} // namespace Experimental::Rendering
} // namespace RazezAraruz

using namespace RazezAraruz;

namespace RazezAraruz
{
// Bodies of Texture's members.
auto Texture::get_width() -> std::int32_t
{
    // The width property reads its value from GetDataWidth at each call; nothing is cached in the
    // wrapper.
    return GetDataWidth();
}

auto Texture::get_height() -> std::int32_t
{
    return GetDataHeight();
}

auto Texture::get_dimension() -> std::int32_t
{
    return GetDimension();
}

// Makes the member list produce Texture's definitions; the same list is included again below with
// REGISTER set, inside the registration block. Each class from here on repeats this pair, so a
// member added to a list reaches both places.
#define SCRIPTING_MEMBERS_DEFINE Texture
#include "Managed/RazezAraruz.CoreModule/CoreModuleTexture.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Texture, "RazezAraruz", "Texture", RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleTexture.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE RenderTextureDescriptor
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderTextureDescriptor.members.inc"
} // namespace RazezAraruz

// Registered as a value type, in keeping with how descriptors are passed here: by value, with each
// callee working on its own copy.
SCRIPTING_VALUE_TYPE(RazezAraruz::RenderTextureDescriptor, "RazezAraruz", "RenderTextureDescriptor",
                     RazezAraruz::kCoreModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderTextureDescriptor.members.inc"
} SCRIPTING_VALUE_TYPE(RazezAraruz::RenderTextureReadWrite, "RazezAraruz", "RenderTextureReadWrite",
                       RazezAraruz::kCoreModuleFileName)
{
    // These names and numbers are what the managed side sees and must stay in step with the C++
    // enumerators that ConstructWithFormatAndReadWrite compares against. With Default at 0, a
    // zeroed value means Default.
    builder.Value("Default", 0);
    builder.Value("Linear", 1);
    builder.Value("sRGB", 2);
}
using namespace RazezAraruz;

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE RenderBuffer
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderBuffer.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::RenderBuffer, "RazezAraruz", "RenderBuffer",
                     RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderBuffer.members.inc"
}
namespace RazezAraruz
{
// Bodies of RenderTexture's members.
auto RenderTexture::DiscardContentsAll() -> void
{
    // Passes true for both of DiscardContents's arguments.
    DiscardContents(true, true);
}

auto RenderTexture::set_descriptor(RenderTextureDescriptor desc) -> void
{
    SetRenderTextureDescriptor(desc);
}

#define SCRIPTING_MEMBERS_DEFINE RenderTexture
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderTexture.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::RenderTexture, "RazezAraruz", "RenderTexture", RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderTexture.members.inc"
}
namespace RazezAraruz
{
// Bodies of Texture2D's members.
auto Texture2D::GetPixelsTop() -> scripting::Array*
{
    // Level 0 means a shift of 0, so the block is the full width and height of the texture.
    return GetPixelsOfLevel(0);
}

auto Texture2D::GetPixels32Top() -> scripting::Array*
{
    return GetPixels32(0);
}

auto Texture2D::ApplyKeepingReadable(bool updateMipmaps) -> void
{
    // The false argument asks the engine to keep the pixels readable, so later calls guarded by
    // RaiseIfNotReadable can go on working.
    Apply(updateMipmaps, false);
}

auto Texture2D::ApplyAll() -> void
{
    // Updates the mip levels and keeps the pixels readable.
    Apply(true, false);
}

#define SCRIPTING_MEMBERS_DEFINE Texture2D
#include "Managed/RazezAraruz.CoreModule/CoreModuleTexture2D.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Texture2D, "RazezAraruz", "Texture2D", RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleTexture2D.members.inc"
}
namespace RazezAraruz
{
// Bodies of Texture3D's members.
auto Texture3D::SetPixelsTop(scripting::Array* colors) -> void
{
    // Fills level 0 only; the other levels are not written by this call.
    SetPixels(colors, 0);
}

auto Texture3D::ApplyAll() -> void
{
    Apply(true, false);
}

#define SCRIPTING_MEMBERS_DEFINE Texture3D
#include "Managed/RazezAraruz.CoreModule/CoreModuleTexture3D.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Texture3D, "RazezAraruz", "Texture3D", RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleTexture3D.members.inc"
}
namespace RazezAraruz
{
// Bodies of Texture2DArray's members.
auto Texture2DArray::ConstructWithTextureFormatSRGB(std::int32_t width, std::int32_t height,
                                                    std::int32_t depth, std::int32_t textureFormat,
                                                    bool mipChain) -> void
{
    // Passing linear as false makes the lookup ask for the sRGB variant of the format.
    ConstructWithTextureFormat(width, height, depth, textureFormat, mipChain, false);
}

#define SCRIPTING_MEMBERS_DEFINE Texture2DArray
#include "Managed/RazezAraruz.CoreModule/CoreModuleTexture2DArray.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Texture2DArray, "RazezAraruz", "Texture2DArray",
                RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleTexture2DArray.members.inc"
}
namespace RazezAraruz
{
// Bodies of Cubemap's members.
auto Cubemap::ConstructWithTextureFormatOnly(std::int32_t width, std::int32_t textureFormat, bool mipChain)
    -> void
{
    // The null pointer means that no existing native texture is supplied.
    ConstructWithTextureFormat(width, textureFormat, mipChain, nullptr);
}

#define SCRIPTING_MEMBERS_DEFINE Cubemap
#include "Managed/RazezAraruz.CoreModule/CoreModuleCubemap.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Cubemap, "RazezAraruz", "Cubemap", RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleCubemap.members.inc"
}
namespace RazezAraruz
{
// Bodies of CubemapArray's members.
auto CubemapArray::ConstructWithTextureFormatSRGB(std::int32_t faceSize, std::int32_t cubemapCount,
                                                  std::int32_t textureFormat, bool mipChain) -> void
{
    // linear is false here, so the negation in ConstructWithTextureFormat asks for an sRGB format.
    ConstructWithTextureFormat(faceSize, cubemapCount, textureFormat, mipChain, false);
}

auto CubemapArray::ApplyAll() -> void
{
    // Same defaults as the ApplyAll of Texture2D and Texture3D: update the mips and keep the
    // pixels readable.
    Apply(true, false);
}

#define SCRIPTING_MEMBERS_DEFINE CubemapArray
#include "Managed/RazezAraruz.CoreModule/CoreModuleCubemapArray.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::CubemapArray, "RazezAraruz", "CubemapArray", RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleCubemapArray.members.inc"
}
using namespace RazezAraruz::Experimental;

using namespace RazezAraruz::Experimental::Rendering;

namespace RazezAraruz::Experimental::Rendering
{
// Bodies of GraphicsFormatUtility's members.
auto GraphicsFormatUtility::IsCrunchFormat(std::int32_t) -> bool
{
    return false;
}

#define SCRIPTING_MEMBERS_DEFINE GraphicsFormatUtility
#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphicsFormatUtility.members.inc"
} // namespace RazezAraruz::Experimental::Rendering

// The managed namespace is given as dotted text while the C++ type uses nested namespaces. The two
// are separate, so moving the class means changing both.
SCRIPTING_CLASS(RazezAraruz::Experimental::Rendering::GraphicsFormatUtility,
                "RazezAraruz.Experimental.Rendering", "GraphicsFormatUtility",
                RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphicsFormatUtility.members.inc"
}
namespace RazezAraruz
{
// Bodies of LowerResBlitTexture's members.
auto LowerResBlitTexture::LowerResBlitTextureDontStripMe() -> void {}

#define SCRIPTING_MEMBERS_DEFINE LowerResBlitTexture
#include "Managed/RazezAraruz.CoreModule/CoreModuleLowerResBlitTexture.members.inc"
} // namespace RazezAraruz

// Registers the class under its managed name, like the others above. The one member whose body is
// written out here is empty, so calling it has no effect.
SCRIPTING_CLASS(RazezAraruz::LowerResBlitTexture, "RazezAraruz", "LowerResBlitTexture",
                RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleLowerResBlitTexture.members.inc"
}
