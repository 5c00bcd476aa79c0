/*
 * Keeps the process's one virtual screen and the rules for changing it. A new resolution is
 * checked and recorded first and changes the size only when ApplyPendingResolution runs, so the
 * size stays steady in between. The free functions create, find and destroy the instance.
 */
#include "PlatformDependent/Linux/Backends/Headless/ScreenManager.h"

#include <cmath>
#include <optional>

#include "Runtime/Logging/LogAssert.h"

namespace
{
std::optional<ScreenManager> g_ScreenManager;
bool g_ReportedMissing = false;
} // namespace

bool ScreenManager::IsValidSize(int width, int height)
{
    return width >= 1 && height >= 1 && width <= kMaxDimension && height <= kMaxDimension;
}

bool ScreenManager::RequestResolution(int width, int height)
{
    if (!IsValidSize(width, height))
    {
        ErrorStringMsg(
            "Screen resolution %d x %d is not valid (1 to %d pixels per side); the request is ignored", width,
            height, kMaxDimension);
        return false;
    }
    // A later valid request replaces one that has not been applied yet.
    m_PendingWidth = width;
    m_PendingHeight = height;
    m_HasPending = true;
    return true;
}

bool ScreenManager::ApplyPendingResolution()
{
    if (!m_HasPending)
        return false;
    m_HasPending = false;
    // Compared before the size is overwritten. A request for the current size is used up but
    // answers false.
    const bool changed = m_PendingWidth != m_Width || m_PendingHeight != m_Height;
    m_Width = m_PendingWidth;
    m_Height = m_PendingHeight;
    return changed;
}

bool ScreenManager::SetCurrentDisplay(int displayIndex)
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

void ScreenManager::SetRequestedCursorLockMode(CursorLockMode mode)
{
    m_RequestedLock = mode;
}

CursorLockMode ScreenManager::GetCursorLockMode() const
{
    // With Locked requested and both Paused and Unfocused set, clearing Paused still answers None;
    // clearing Unfocused as well brings Locked back.
    return m_Suspension == CursorLockSuspension::None ? m_RequestedLock : CursorLockMode::None;
}

bool ScreenManager::ContainsPoint(float x, float y) const
{
    // Written so that NaN compares false on every side.
    return x >= 0.0f && y >= 0.0f && x < static_cast<float>(m_Width) && y < static_cast<float>(m_Height);
}

bool CreateScreenManager(int width, int height)
{
    if (g_ScreenManager.has_value())
    {
        ErrorString("CreateScreenManager: the screen manager exists already");
        return false;
    }
    if (!ScreenManager::IsValidSize(width, height))
    {
        ErrorStringMsg("CreateScreenManager: screen size %d x %d is not valid (1 to %d pixels per side)",
                       width, height, ScreenManager::kMaxDimension);
        return false;
    }
    g_ScreenManager.emplace(width, height);
    // Lets GetScreenManager log again if this instance is later destroyed.
    g_ReportedMissing = false;
    return true;
}

void DestroyScreenManager()
{
    // Pointers and references handed out earlier end with the instance.
    g_ScreenManager.reset();
}

ScreenManager* GetScreenManagerPtr()
{
    return g_ScreenManager.has_value() ? &*g_ScreenManager : nullptr;
}

ScreenManager& GetScreenManager()
{
    if (g_ScreenManager.has_value())
        return *g_ScreenManager;
    if (!g_ReportedMissing)
    {
        g_ReportedMissing = true;
        ErrorString("GetScreenManager: no screen manager has been created; answering a default screen");
    }
    // Reset on every use, so what one caller set does not leak to the next.
    static ScreenManager standIn(ScreenManager::kDefaultWidth, ScreenManager::kDefaultHeight);
    standIn = ScreenManager(ScreenManager::kDefaultWidth, ScreenManager::kDefaultHeight);
    return standIn;
}
