// Internal calls of RazezAraruz.ImageConversion: a texture encoded as PNG or JPEG bytes (a new byte
// array, or null when there is no texture or the encode failed) and PNG or JPEG bytes loaded into a
// texture. An unreadable texture raises ArgumentException naming it; a wrapper that is not bound to
// a texture counts as no texture: null from the encodes, a logged error and false from the load.

#include <algorithm>

#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ImageConversion/ImageEncode.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "ScriptingRuntime/CoreClasses.h"

namespace
{
Texture2D* TextureOf(ScriptingObjectPtr managed)
{
    Object* native = NativePtrFromManagedObject(managed);
    return native != nullptr && native->Is<Texture2D>() ? static_cast<Texture2D*>(native) : nullptr;
}

// Raises the managed ArgumentException when scripts may not read the texture's pixels.
void CheckReadableOrThrow(const Texture2D& texture)
{
    if (!texture.IsReadable())
        ThrowManagedException(NewArgumentException("Texture '%s' is not readable, the texture memory can not "
                                                   "be accessed from scripts. You can make the "
                                                   "texture readable in the Texture Import Settings.",
                                                   texture.GetName()));
}

ScriptingArrayPtr EncodedToManaged(const ImageEncodeResult& result)
{
    if (result.failed)
        return nullptr;
    return NativeBlockToManagedArray(scripting::ByteClass(), result.bytes.data(), result.bytes.size(), 1);
}

ScriptingArrayPtr EncodeTextureToPNG(Texture2D& texture)
{
    CheckReadableOrThrow(texture);
    return EncodedToManaged(EncodeTo(texture, kImageEncodePNG, 0));
}

// The quality is clamped to 0 to 100 first.
ScriptingArrayPtr EncodeTextureToJPG(Texture2D& texture, int32_t quality)
{
    CheckReadableOrThrow(texture);
    return EncodedToManaged(EncodeTo(texture, kImageEncodeJPG, ClampJpegQuality(quality)));
}

ScriptingArrayPtr ImageConversion_EncodeToPNG(ScriptingObjectPtr tex)
{
    Texture2D* texture = TextureOf(tex);
    return texture != nullptr ? EncodeTextureToPNG(*texture) : nullptr;
}

ScriptingArrayPtr ImageConversion_EncodeToJPG(ScriptingObjectPtr tex, int32_t quality)
{
    Texture2D* texture = TextureOf(tex);
    return texture != nullptr ? EncodeTextureToJPG(*texture, quality) : nullptr;
}

bool ImageConversion_LoadImage(ScriptingObjectPtr tex, ScriptingArrayPtr data, bool markNonReadable)
{
    Texture2D* texture = TextureOf(tex);
    if (texture == nullptr)
    {
        ErrorString("LoadImage: there is no texture to load the image into");
        return false;
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ManagedArrayToNativeBorrow(data, bytes);
    const TextureFormat format = texture->GetTextureFormat();
    const bool compression = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    return LoadImage(*texture, bytes.data(), bytes.size(), compression, markNonReadable);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES ImageConversion
#include "Managed/RazezAraruz.ImageConversionModule/ImageConversion.members.inc"
