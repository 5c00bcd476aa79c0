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

// Whether some render-texture format renders into the graphics format.
bool HasRenderTextureFormat(int graphicsFormat)
{
    for (int j = 0; j < kRenderTextureFormatCount; ++j)
        if (RenderTextureFormatLinearGraphicsFormat(j) == graphicsFormat)
            return true;
    return false;
}
}  // namespace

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

bool ScriptingGraphicsCaps::IsFormatSupported(int graphicsFormat, int usage)
{
    if (graphicsFormat <= 0 || graphicsFormat >= kGraphicsFormatCount || usage < 0 || usage >= 32)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool bit = GraphicsCapsIsFormatSupported(caps, graphicsFormat, usage, 0);
    if (usage > 12)
        return bit;
    if (IsRenderingUsage(usage))
        return bit && GraphicsCapsIsFormatSupported(caps, graphicsFormat, 3, 0) && HasRenderTextureFormat(graphicsFormat);
    if (usage == 0 || usage == 1)
        return bit && GraphicsCapsIsFormatSupported(caps, graphicsFormat, 0, 0);
    return bit;
}
