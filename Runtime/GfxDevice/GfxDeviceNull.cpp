#include "Runtime/GfxDevice/GfxDeviceNull.h"

#include "Runtime/Logging/LogAssert.h"

void GfxDeviceNull::BeginFrame()
{
    if (m_InsideFrame)
        return;
    m_InsideFrame = true;
    ++m_Counters.framesBegun;
}

void GfxDeviceNull::EndFrame()
{
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    ++m_Counters.framesEnded;
}

void GfxDeviceNull::PresentFrame()
{
    ++m_Counters.presents;
}

void GfxDeviceNull::SetActiveDisplay(int displayIndex)
{
    if (displayIndex < 0)
    {
        ErrorStringMsg("SetActiveDisplay: display %d does not exist", displayIndex);
        return;
    }
    m_ActiveDisplay = displayIndex;
}

void GfxDeviceNull::SetStereoActiveEye(int eye)
{
    if (eye != 0 && eye != 1)
    {
        ErrorStringMsg("SetStereoActiveEye: eye %d is neither 0 nor 1", eye);
        return;
    }
    m_StereoEye = eye;
}

void GfxDeviceNull::AsyncResourceUpload(int, int)
{
    // Nothing is ever queued for upload on this device: the step only runs.
    ++m_Counters.uploadSteps;
}

void GfxDeviceNull::EndPluginRendering()
{
    if (m_PluginDepth == 0)
    {
        ++m_Counters.unmatchedPluginEnds;
        return;
    }
    --m_PluginDepth;
    ++m_Counters.pluginEvents;
}
