#include "Runtime/GfxDevice/VertexDeclaration.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Plain storage: layouts register from static initialisers, before any constructor here could run.
StaticVertexLayout* g_Layouts[kMaxStaticVertexLayouts];
size_t g_LayoutCount = 0;
bool g_DeclarationsExist = false;

void MakeDeclaration(StaticVertexLayout& layout)
{
    if (layout.declaration != nullptr)
        return;
    layout.declaration = NEW_WITH_LABEL(VertexDeclaration, kMemGfxDevice)();
    if (layout.declaration != nullptr)
        layout.declaration->channelMask = layout.channelMask;
}

void ForgetDeclaration(StaticVertexLayout& layout)
{
    DeleteWithLabel(layout.declaration, kMemGfxDevice);
    layout.declaration = nullptr;
}

size_t FindLayout(const StaticVertexLayout* layout)
{
    for (size_t i = 0; i < g_LayoutCount; ++i)
    {
        if (g_Layouts[i] == layout)
            return i;
    }
    return g_LayoutCount;
}
} // namespace

bool RegisterStaticVertexLayout(StaticVertexLayout* layout)
{
    if (layout == nullptr)
    {
        ErrorString("RegisterStaticVertexLayout: null layout");
        return false;
    }
    if (FindLayout(layout) != g_LayoutCount)
        return true;
    if (g_LayoutCount == kMaxStaticVertexLayouts)
    {
        ErrorStringMsg("RegisterStaticVertexLayout: the registry is full (%zu layouts)",
                       kMaxStaticVertexLayouts);
        return false;
    }
    g_Layouts[g_LayoutCount++] = layout;
    if (g_DeclarationsExist)
        MakeDeclaration(*layout);
    return true;
}

void UnregisterStaticVertexLayout(StaticVertexLayout* layout)
{
    const size_t index = FindLayout(layout);
    if (index == g_LayoutCount)
        return;
    ForgetDeclaration(*layout);
    g_Layouts[index] = g_Layouts[--g_LayoutCount];
}

bool CreateStaticVertexDeclarations()
{
    if (!IsGfxDeviceCreated())
    {
        ErrorString("CreateStaticVertexDeclarations: no graphics device has been created");
        return false;
    }
    for (size_t i = 0; i < g_LayoutCount; ++i)
        MakeDeclaration(*g_Layouts[i]);
    g_DeclarationsExist = true;
    return true;
}

void ReleaseStaticVertexDeclarations()
{
    for (size_t i = 0; i < g_LayoutCount; ++i)
        ForgetDeclaration(*g_Layouts[i]);
    g_DeclarationsExist = false;
}

bool HaveStaticVertexDeclarations()
{
    return g_DeclarationsExist;
}
