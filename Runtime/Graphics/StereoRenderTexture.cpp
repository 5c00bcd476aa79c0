/*
 * Borrows one or two temporaries made from the same descriptor and remembers the pool they came
 * from, so that Release, called directly or by the destructor, hands them back to that same pool.
 */
#include "Runtime/Graphics/StereoRenderTexture.h"

#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"

StereoRenderTexture::~StereoRenderTexture()
{
    // Release logs an error for a pair that holds nothing, so an unused pair must skip it here.
    if (m_Allocated)
        Release();
}

void StereoRenderTexture::Allocate(const RenderTextureDescriptor& descriptor, RenderBufferManager* pool)
{
    if (m_Allocated)
    {
        ErrorString("StereoRenderTexture already allocated.");
        return;
    }
    m_Allocated = true;
    m_Pool = pool != nullptr ? pool : &GetRenderBufferManager();
    m_Left = m_Pool->GetTemporary(descriptor);
    m_Right = descriptor.vrUsage == kVRUsageTwoEyes ? m_Pool->GetTemporary(descriptor) : nullptr;
}

void StereoRenderTexture::Release()
{
    if (!m_Allocated)
    {
        ErrorString("Can't release a temp StereoRenderTexture that is not allocated.");
        return;
    }
    m_Pool->ReleaseTemporary(m_Left);
    if (m_Right != nullptr)
        m_Pool->ReleaseTemporary(m_Right);
    m_Left = m_Right = nullptr;
    m_Pool = nullptr;
    m_Allocated = false;
}
