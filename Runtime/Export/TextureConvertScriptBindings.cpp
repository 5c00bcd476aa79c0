// Internal call of RazezAraruz.Graphics.ConvertTexture: the engine's texture conversion
// (TextureConvert.h) of one element into another texture's element. A null or destroyed wrapper, or
// one of an object that is not a texture, is passed as no texture, which the conversion refuses with
// its message.

#include "Runtime/Definitions/TextureConvertCalls.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureConvert.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

namespace
{
bool Graphics_ConvertTexture_Full(ScriptingObjectPtr src, int32_t srcElement, ScriptingObjectPtr dst,
                                  int32_t dstElement)
{
    return ConvertTexture(ObjectArgumentOfClass<Texture>(src), srcElement,
                          ObjectArgumentOfClass<Texture>(dst), dstElement);
}
} // namespace

ICALL_LIST(TextureConvertScriptBindings,
           ICALL_ENTRY_FOR(icall::Graphics::ConvertTexture_Full, Graphics_ConvertTexture_Full));
