#include "Runtime/Camera/RenderManager.h"

#include "Runtime/Logging/LogAssert.h"

void RenderManager::PrepareDisplay(int displayIndex)
{
    if (displayIndex < 0)
    {
        ErrorStringMsg("RenderManager::PrepareDisplay: display %d does not exist", displayIndex);
        return;
    }
    ++m_Counters.displaysPrepared;
}

uint32_t RenderManager::RenderCameras(int displayIndex)
{
    if (displayIndex < 0)
    {
        ErrorStringMsg("RenderManager::RenderCameras: display %d does not exist", displayIndex);
        return 0;
    }
    ++m_Counters.cameraPasses;
    // The camera list is empty on this host: nothing targets the display.
    return 0;
}

RenderManager& GetRenderManager()
{
    static RenderManager manager;
    return manager;
}
