// Internal call of RazezAraruz.Graphics.ConvertTexture: the engine's texture conversion
// (TextureConvert.h) of one element into another texture's element. A null or destroyed wrapper, or
// one of an object that is not a texture, is passed as no texture, which the conversion refuses with
// its message. The Graphics table's entries (ImmediateGraphicsScriptBindings.cpp) register it.

#include "Runtime/Export/TextureConvertScriptBindings.h"

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureConvert.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

bool Graphics_ConvertTexture_Full(ScriptingObjectPtr src, int32_t srcElement, ScriptingObjectPtr dst,
                                  int32_t dstElement)
{
    return ConvertTexture(ObjectArgumentOfClass<Texture>(src), srcElement,
                          ObjectArgumentOfClass<Texture>(dst), dstElement);
}
