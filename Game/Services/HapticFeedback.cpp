#include "Game/Services/HapticFeedback.h"

#include <atomic>

namespace Game
{
namespace
{
// Plain counters (no managed references), read by tests.
std::atomic<std::int32_t> g_Impacts{0};
std::atomic<std::int32_t> g_Selections{0};
std::atomic<std::int32_t> g_LastStyle{-1};
// Constant-initialised, so the flow may install its query at static initialisation.
bool (*g_EnabledQuery)() = nullptr;
} // namespace

bool HapticFeedback::IsEnabled()
{
    return g_EnabledQuery != nullptr && g_EnabledQuery();
}

void HapticFeedback::SetEnabledQuery(bool (*query)())
{
    g_EnabledQuery = query;
}

void HapticFeedback::Impact(std::int32_t style)
{
    if (!IsEnabled())
        return;
    g_LastStyle.store(style, std::memory_order_relaxed);
    g_Impacts.fetch_add(1, std::memory_order_relaxed);
}

void HapticFeedback::Selection()
{
    if (IsEnabled())
        g_Selections.fetch_add(1, std::memory_order_relaxed);
}

std::int32_t HapticFeedback::ImpactCount()
{
    return g_Impacts.load(std::memory_order_relaxed);
}

std::int32_t HapticFeedback::SelectionCount()
{
    return g_Selections.load(std::memory_order_relaxed);
}

std::int32_t HapticFeedback::LastImpactStyle()
{
    return g_LastStyle.load(std::memory_order_relaxed);
}
} // namespace Game
