/*
 * Routes C entries to one lazily built object that holds ready-made feedback generators. The
 * feedback entries go through shared(), which uses double-checked locking to build the object; the
 * support entry calls a static method and builds nothing.
 */
#include "Classes/Plugins/DurezTapticPlugin.h"

#include <atomic>
#include <mutex>
#include <new>

namespace
{
std::mutex g_SharedLock;
std::atomic<DurezTapticPlugin*> g_Shared{nullptr};
// The shared instance's storage: it lives for the rest of the process and is never destroyed, so it
// stays usable by whatever runs at exit.
alignas(DurezTapticPlugin) unsigned char g_SharedStorage[sizeof(DurezTapticPlugin)];
} // namespace

DurezTapticPlugin& DurezTapticPlugin::shared()
{
    // This acquire pairs with the release store below: whoever sees the pointer also sees the
    // finished object, without taking the lock.
    if (DurezTapticPlugin* plugin = g_Shared.load(std::memory_order_acquire))
        return *plugin;
    std::lock_guard<std::mutex> lock(g_SharedLock);
    // Read again because another thread may have built the instance before this one got the lock.
    // Relaxed is enough here, as the mutex gives the ordering.
    DurezTapticPlugin* plugin = g_Shared.load(std::memory_order_relaxed);
    if (plugin == nullptr)
    {
        plugin = new (g_SharedStorage) DurezTapticPlugin();
        g_Shared.store(plugin, std::memory_order_release);
    }
    return *plugin;
}

bool DurezTapticPlugin::hasShared()
{
    return g_Shared.load(std::memory_order_acquire) != nullptr;
}

bool DurezTapticPlugin::isSupport()
{
    return uikit::FeedbackGeneratorClassesAvailable();
}

// The list order is the style number: impact(1) plays Medium, so reordering it would change what
// callers get.
DurezTapticPlugin::DurezTapticPlugin()
    : m_ImpactGenerators{uikit::UIImpactFeedbackGenerator(uikit::UIImpactFeedbackStyle::Light),
                uikit::UIImpactFeedbackGenerator(uikit::UIImpactFeedbackStyle::Medium),
                uikit::UIImpactFeedbackGenerator(uikit::UIImpactFeedbackStyle::Heavy)}
{
    m_Notification.prepare();
    m_Selection.prepare();
    for (uikit::UIImpactFeedbackGenerator& generator : m_ImpactGenerators)
        generator.prepare();
}

void DurezTapticPlugin::notification(std::int32_t type)
{
    m_Notification.notificationOccurred(static_cast<uikit::UINotificationFeedbackType>(type));
}

void DurezTapticPlugin::selection()
{
    m_Selection.selectionChanged();
}

void DurezTapticPlugin::impact(std::int32_t style)
{
    // The array's operator[] does not check its index, so -1 and 3 have to stop here.
    if (style < 0 || style >= kImpactStyles)
        return;
    m_ImpactGenerators[style].impactOccurred();
}

extern "C"
{
    void TapticNotification(std::int32_t type)
    {
        DurezTapticPlugin::shared().notification(type);
    }

    void TapticSelection()
    {
        DurezTapticPlugin::shared().selection();
    }

    void TapticImpact(std::int32_t style)
    {
        DurezTapticPlugin::shared().impact(style);
    }

    std::int32_t TapticIsSupported()
    {
        return DurezTapticPlugin::isSupport() ? 1 : 0;
    }
}
