#pragma once
// IntermediateRendererList: renderers made for one frame only (meshes drawn from scripts). Nothing
// creates them on this host yet; the list keeps its size and Clear releases every entry. Main thread.

#include <cstddef>

class IntermediateRendererList
{
public:
    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    // Releases every entry.
    void Clear() { m_Count = 0; }

private:
    size_t m_Count = 0;
};

// The list of the scene's intermediate renderers.
IntermediateRendererList& GetIntermediateRenderers();
