#include "Runtime/Camera/IntermediateRenderers.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

void DestroyIntermediateRenderer(IntermediateRenderer* renderer)
{
    if (renderer == nullptr)
        return;
    const MemLabelId label = renderer->GetMemoryLabel();
    renderer->~IntermediateRenderer();
    FreeWithLabel(renderer, label);
}

bool IntermediateRendererList::Add(IntermediateRenderer* renderer, const AABB& bounds)
{
    if (renderer == nullptr)
        return false;
    if (m_Culled)
    {
        ErrorString("An intermediate renderer cannot be added to a list that has already been culled");
        DestroyIntermediateRenderer(renderer);
        return false;
    }
    if (!m_Entries.push_back(IntermediateRendererEntry{renderer}))
    {
        DestroyIntermediateRenderer(renderer);
        return false;
    }
    if (!m_Bounds.push_back(bounds))
    {
        m_Entries.pop_back();
        DestroyIntermediateRenderer(renderer);
        return false;
    }
    return true;
}

void IntermediateRendererList::Resize(size_t count)
{
    for (size_t i = count; i < m_Entries.size(); ++i)
    {
        DestroyIntermediateRenderer(m_Entries[i].renderer);
        m_Entries[i].renderer = nullptr;
    }
    m_Entries.resize(count);
    m_Bounds.resize(count);
}

void IntermediateRendererList::FreeStorage()
{
    Resize(0);
    m_Entries.clear();
    m_Bounds.clear();
}

IntermediateRendererList& GetIntermediateRenderers()
{
    static IntermediateRendererList list;
    return list;
}
