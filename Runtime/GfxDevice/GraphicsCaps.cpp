#include "Runtime/GfxDevice/GraphicsCaps.h"

core::string GraphicsCaps::CheckGPUSupported() const
{
    if (!hasDevice)
        return core::string(kNoGraphicsDeviceText);
    // The null device runs any content.
    return core::string();
}

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps caps;
    return caps;
}
