// RazezAraruz.Graphics over its internal calls (named in Runtime/Definitions).

#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphics.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/Definitions/TextureConvertCalls.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_ConvertTexture, icall::Graphics::ConvertTexture_Full,
                        bool(Texture*, std::int32_t, Texture*, std::int32_t));
} // namespace

bool Graphics::ConvertTexture(Texture* src, Texture* dst)
{
    return g_ConvertTexture(src, 0, dst, 0);
}
bool Graphics::ConvertTexture(Texture* src, std::int32_t srcElement, Texture* dst, std::int32_t dstElement)
{
    return g_ConvertTexture(src, srcElement, dst, dstElement);
}
} // namespace RazezAraruz

using RazezAraruz::kCoreModuleFileName;

SCRIPTING_CLASS(RazezAraruz::Graphics, "RazezAraruz", "Graphics", kCoreModuleFileName)
{
    using RazezAraruz::Texture;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
    SCRIPTING_OVERLOAD(ConvertTexture, bool(Texture*, Texture*));
    SCRIPTING_OVERLOAD(ConvertTexture, bool(Texture*, std::int32_t, Texture*, std::int32_t));
}
