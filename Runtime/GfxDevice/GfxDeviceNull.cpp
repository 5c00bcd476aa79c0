/*
 * Answers device calls with the smallest objects the callers can hold: bare buffer records, cached
 * vertex declarations, an empty dynamic VBO and a shared state handle. Active targets start as the
 * two back-buffer members, are replaced as a whole by SetRenderTargets, and lose a surface when
 * DestroyRenderSurfacePlatform is told it goes. Frame and plugin calls are checked for pairing
 * before they are counted, so unpaired ones don't distort the totals.
 */
#include "Runtime/GfxDevice/GfxDeviceNull.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// One shared state object of each kind: the null device applies none of them.
struct NullStateObject
{
    int unused = 0;
};
// The four state creators hand out the address of this one object, cast to their type. Handles are
// therefore non-null and equal whatever was described, and nobody owns one.
NullStateObject g_NullState;

class NullDynamicVBO final : public DynamicVBO
{
public:
    void NewFrame(uint32_t frameNumber) override { lastFrame = frameNumber; }
    uint32_t lastFrame = 0;
};
} // namespace

GfxDeviceNull::GfxDeviceNull() : GfxThreadableDevice(kMemGfxDevice)
{
    // The back-buffer flag makes GfxDevice::DestroyRenderSurface return early for these records,
    // which are members and must not be freed.
    m_BackColor.isColor = 1;
    m_BackColor.isBackBuffer = 1;
    m_BackDepth.isBackBuffer = 1;
    SetBackBufferColorDepthSurface(&m_BackColor, &m_BackDepth);
    m_ActiveColor[0] = &m_BackColor;
    m_ActiveDepth = &m_BackDepth;
    m_ActiveColorCount = 1;
}

GfxDeviceNull::~GfxDeviceNull()
{
    // The default streams go while DeleteBuffer is still this device's.
    ReleaseDefaultVertexBuffers(*this);
    DeleteWithLabel(m_VertexDeclarations, m_MemLabel);
}

VertexDeclaration* GfxDeviceNull::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    // Callers on several threads may ask at once: one makes the cache, the others wait until it is
    // there.
    std::call_once(m_VertexDeclarationsOnce,
                   [this] { m_VertexDeclarations = NEW_WITH_LABEL(PlainVertexDeclarationCache, m_MemLabel)(); });
    return m_VertexDeclarations != nullptr ? m_VertexDeclarations->GetVertexDeclaration(channels) : nullptr;
}

DeviceBlendState* GfxDeviceNull::CreateBlendState(const GfxBlendState&)
{
    return reinterpret_cast<DeviceBlendState*>(&g_NullState);
}

DeviceDepthState* GfxDeviceNull::CreateDepthState(const GfxDepthState&)
{
    return reinterpret_cast<DeviceDepthState*>(&g_NullState);
}

DeviceStencilState* GfxDeviceNull::CreateStencilState(const GfxStencilState&)
{
    return reinterpret_cast<DeviceStencilState*>(&g_NullState);
}

DeviceRasterState* GfxDeviceNull::CreateRasterState(const GfxRasterState&)
{
    return reinterpret_cast<DeviceRasterState*>(&g_NullState);
}

GfxBuffer* GfxDeviceNull::CreateBuffer(const GfxBufferDesc& desc)
{
    // The record carries the description and no storage. It must come back through DeleteBuffer,
    // which frees it with the same label.
    GfxBuffer* buffer = NEW_WITH_LABEL(GfxBuffer, m_MemLabel)();
    buffer->desc = desc;
    return buffer;
}

void GfxDeviceNull::DeleteBuffer(GfxBuffer* buffer)
{
    DeleteWithLabel(buffer, m_MemLabel);
}

void GfxDeviceNull::WaitOnPendingJobFences()
{
    GfxDevice::WaitOnPendingJobFences();
    ++m_Counters.jobWaits;
}

RenderSurfaceBase* GfxDeviceNull::GetActiveRenderColorSurface(int index)
{
    return index >= 0 && index < m_ActiveColorCount ? m_ActiveColor[index] : nullptr;
}

// The count stays as it was: with three targets active, destroying the one in slot 1 leaves a
// count of 3 and null in slot 1.
void GfxDeviceNull::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    // A destroyed target stops being active; the back buffer takes its place.
    for (int i = 0; i < m_ActiveColorCount; ++i)
        if (m_ActiveColor[i] == surface)
            m_ActiveColor[i] = i == 0 ? &m_BackColor : nullptr;
    if (m_ActiveDepth == surface)
        m_ActiveDepth = &m_BackDepth;
}

void GfxDeviceNull::BeginFrame()
{
    // A begin inside an open frame changes nothing, so through this pair framesBegun is at most
    // one ahead of framesEnded.
    if (m_State.insideFrame)
        return;
    m_State.insideFrame = true;
    ++m_Counters.framesBegun;
}

void GfxDeviceNull::EndFrame()
{
    if (!m_State.insideFrame)
        return;
    m_State.insideFrame = false;
    ++m_Counters.framesEnded;
}

void GfxDeviceNull::PresentFrame()
{
    ++m_Counters.presents;
}

void GfxDeviceNull::InvalidateState()
{
    GfxThreadableDevice::InvalidateState();
    ++m_Counters.invalidations;
}

DynamicVBO* GfxDeviceNull::CreateDynamicVBO()
{
    return NEW_WITH_LABEL(NullDynamicVBO, m_MemLabel)();
}

void GfxDeviceNull::SetRenderTargets(const RenderTargetSetup& setup)
{
    int count = setup.colorCount < 0 ? 0 : setup.colorCount;
    if (count > kMaxSupportedRenderTargets)
        count = kMaxSupportedRenderTargets;
    // Slots past the count are cleared too, so no pointer of the previous setup stays behind.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ActiveColor[i] = i < count ? setup.color[i] : nullptr;
    m_ActiveColorCount = count;
    m_ActiveDepth = setup.depth;
    ++m_Counters.renderTargetChanges;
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
    // A refused eye reaches neither the base nor m_StereoEye, so the former eye stays active.
    if (eye != 0 && eye != 1)
    {
        ErrorStringMsg("SetStereoActiveEye: eye %d is neither 0 nor 1", eye);
        return;
    }
    GfxThreadableDevice::SetStereoActiveEye(eye);
    m_StereoEye = eye;
}

void GfxDeviceNull::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB)
{
    GfxThreadableDevice::AsyncResourceUpload(timeSliceMs, bufferSizeMB);
    ++m_Counters.uploadSteps;
}

void GfxDeviceNull::AfterPluginRender()
{
    // Keeps the depth from going below 0: one begin followed by two ends gives one plugin event,
    // one unmatched end and depth 0.
    if (m_PluginDepth == 0)
    {
        ++m_Counters.unmatchedPluginEnds;
        return;
    }
    --m_PluginDepth;
    ++m_Counters.pluginEvents;
}
