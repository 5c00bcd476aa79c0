#include "Runtime/Graphics/TextureSupport.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

bool HasCapabilityLevel(bool strict)
{
    return HasCapabilityLevel(GetGraphicsCaps().npot, strict);
}
