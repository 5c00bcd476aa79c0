#include "Runtime/Shaders/GraphicsCapsScriptBindings.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormatInfo.h"

namespace
{
bool IsRenderingUsage(int usage)
{
    return usage == 3 || usage == 4 || usage == 7 || usage == 8 || (usage >= 9 && usage <= 12);
}

} // namespace

int ScriptingGraphicsCaps::GetGraphicsDeviceType()
{
    return int(GetGraphicsCaps().renderer);
}

bool ScriptingGraphicsCaps::GetGraphicsUVStartsAtTop()
{
    return !GetGraphicsCaps().uvStartsAtBottom;
}

int ScriptingGraphicsCaps::GetGraphicsShaderLevel()
{
    return GetShaderTargetForRequirements(GetGraphicsCaps().shaderCaps);
}

bool ScriptingGraphicsCaps::Supports3DRenderTextures()
{
    return GetGraphicsCaps().supports3DRenderTextures;
}

bool ScriptingGraphicsCaps::Supports2DArrayTextures()
{
    return GetGraphicsCaps().has2DArrayTextures;
}

int ScriptingGraphicsCaps::GetCopyTextureSupport()
{
    return GetGraphicsCaps().copyTextureSupport;
}

bool ScriptingGraphicsCaps::SupportsComputeShaders()
{
    return (GetGraphicsCaps().shaderCaps & 0x4000) != 0;
}

int ScriptingGraphicsCaps::SupportedRenderTargetCount()
{
    return GetGraphicsCaps().maxRenderTargets;
}

int ScriptingGraphicsCaps::SupportedRandomWriteTargetCount()
{
    return GetGraphicsCaps().maxRandomWrites;
}

bool ScriptingGraphicsCaps::UsesReversedZBuffer()
{
    return GetGraphicsCaps().usesReverseZ;
}

bool ScriptingGraphicsCaps::HasRenderTexture(int renderTextureFormat)
{
    const int format = RenderTextureFormatLinearGraphicsFormat(renderTextureFormat);
    return format != 0 && GraphicsCapsIsFormatSupported(GetGraphicsCaps(), format, 3, 0);
}

bool ScriptingGraphicsCaps::SupportsTextureFormat(int textureFormat)
{
    const int format = TextureFormatLinearGraphicsFormat(textureFormat);
    // A compressed format counts only when the device samples it as it is: a fallback would
    // decompress it, which is not what the script asks about.
    const int mode = GraphicsFormatIsCompressed(format) ? 0 : 1;
    return format != 0 && GraphicsCapsIsFormatSupported(GetGraphicsCaps(), format, 0, mode);
}

// Format 0 (none) and numbers outside the tables are never supported; otherwise the usage's bit,
// and the rendering usages also need a render-texture format for the format, sampling (0, 1) a
// texture format. Usages above 12 take the bit alone.
bool ScriptingGraphicsCaps::IsFormatSupported(int graphicsFormat, int usage)
{
    if (graphicsFormat <= 0 || graphicsFormat >= kGraphicsFormatCount || usage < 0 || usage >= 32)
        return false;
    if (!GraphicsCapsIsFormatSupported(GetGraphicsCaps(), graphicsFormat, usage, 0))
        return false;
    if (IsRenderingUsage(usage))
        return GraphicsFormatGetRenderTextureFormat(graphicsFormat) != kRenderTextureFormatNone;
    if (usage == 0 || usage == 1)
        return GraphicsFormatGetTextureFormat(graphicsFormat) != 0;
    return true;
}
