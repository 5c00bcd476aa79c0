#include "PlatformDependent/Linux/Backends/Headless/VirtualScreen.h"

#include <cmath>
#include <optional>

#include "Runtime/Logging/LogAssert.h"

namespace
{
std::optional<VirtualScreen> g_VirtualScreen;
// Set once the missing screen has been logged, and cleared by a successful creation. Destroying
// the screen does not clear it.
bool g_ReportedMissing = false;
} // namespace

bool VirtualScreen::IsValidSize(int width, int height)
{
    return width >= 1 && height >= 1 && width <= kMaxDimension && height <= kMaxDimension;
}

bool VirtualScreen::RequestResolution(int width, int height)
{
    if (!IsValidSize(width, height))
    {
        ErrorStringMsg(
            "Screen resolution %d x %d is not valid (1 to %d pixels per side); the request is ignored", width,
            height, kMaxDimension);
        return false;
    }
    // A later valid request overwrites an earlier one, so only the last one before the apply
    // counts.
    m_PendingWidth = width;
    m_PendingHeight = height;
    m_HasPending = true;
    return true;
}

bool VirtualScreen::ApplyPendingResolution()
{
    if (!m_HasPending)
        return false;
    // The request is used up even when its size equals the current one, so a second apply returns
    // false.
    m_HasPending = false;
    const bool changed = m_PendingWidth != m_Width || m_PendingHeight != m_Height;
    m_Width = m_PendingWidth;
    m_Height = m_PendingHeight;
    return changed;
}

bool VirtualScreen::SetCurrentDisplay(int displayIndex)
{
    if (displayIndex < 0 || displayIndex >= GetDisplayCount())
    {
        ErrorStringMsg("Display %d does not exist (this screen has %d display)", displayIndex,
                       GetDisplayCount());
        return false;
    }
    m_CurrentDisplay = displayIndex;
    return true;
}

void VirtualScreen::SetRequestedCursorLockMode(CursorLockMode mode)
{
    m_RequestedLock = mode;
}

CursorLockMode VirtualScreen::GetCursorLockMode() const
{
    // The request itself is kept while suspended, so it takes effect again as soon as the last bit
    // is cleared.
    return m_Suspension == CursorLockSuspension::None ? m_RequestedLock : CursorLockMode::None;
}

bool VirtualScreen::ContainsPoint(float x, float y) const
{
    // Written so that NaN compares false on every side.
    return x >= 0.0f && y >= 0.0f && x < static_cast<float>(m_Width) && y < static_cast<float>(m_Height);
}

bool CreateVirtualScreen(int width, int height)
{
    if (g_VirtualScreen.has_value())
    {
        ErrorString("CreateVirtualScreen: the virtual screen exists already");
        return false;
    }
    if (!VirtualScreen::IsValidSize(width, height))
    {
        ErrorStringMsg("CreateVirtualScreen: screen size %d x %d is not valid (1 to %d pixels per side)",
                       width, height, VirtualScreen::kMaxDimension);
        return false;
    }
    // Constructed in place, so pointers from GetVirtualScreenPtr hold only until
    // DestroyVirtualScreen.
    g_VirtualScreen.emplace(width, height);
    g_ReportedMissing = false;
    return true;
}

void DestroyVirtualScreen()
{
    g_VirtualScreen.reset();
}

VirtualScreen* GetVirtualScreenPtr()
{
    return g_VirtualScreen.has_value() ? &*g_VirtualScreen : nullptr;
}

VirtualScreen& GetVirtualScreen()
{
    if (g_VirtualScreen.has_value())
        return *g_VirtualScreen;
    if (!g_ReportedMissing)
    {
        g_ReportedMissing = true;
        ErrorString("GetVirtualScreen: no virtual screen has been created; answering a default screen");
    }
    // Reset on every use, so what one caller set does not leak to the next.
    static VirtualScreen standIn(VirtualScreen::kDefaultWidth, VirtualScreen::kDefaultHeight);
    // The assignment also drops a pending resolution and cursor state. Every caller shares this
    // object, so a reference kept from an earlier call sees the reset as well.
    standIn = VirtualScreen(VirtualScreen::kDefaultWidth, VirtualScreen::kDefaultHeight);
    return standIn;
}
