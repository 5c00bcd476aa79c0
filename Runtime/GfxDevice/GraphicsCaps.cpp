#include "Runtime/GfxDevice/GraphicsCaps.h"

core::string GraphicsCaps::CheckGPUSupported() const
{
    if (!hasDevice)
        return core::string(kNoGraphicsDeviceText);
    // The null device runs any content.
    return core::string();
}

bool GraphicsCaps::SupportsProgramType(int32_t programType) const
{
    const int count = supportedProgramTypeCount < kMaxSupportedProgramTypes ? supportedProgramTypeCount
                                                                            : kMaxSupportedProgramTypes;
    for (int i = 0; i < count; ++i)
        if (supportedProgramTypes[i] == programType)
            return true;
    return false;
}

void GraphicsCaps::ResetCachedTables()
{
    for (uint32_t& table : cachedTables)
        table = 0;
}

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps caps;
    return caps;
}

void FinishGraphicsCaps()
{
    GetGraphicsCaps().hasDevice = true;
}
