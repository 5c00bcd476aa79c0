/*
 * Connects objects to the application's life-cycle notifications and hands display events to
 * render plug-ins. A listener's method mask decides which notifications are observed, and each
 * observer comes back through Call, which turns the method index into a virtual call. The array
 * delegate registers like any other listener and passes what it receives to its elements.
 */
#include "Classes/RenderPluginDelegate.h"

#include <utility>

#include "Classes/NotificationObservers.h"
#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "PlatformDependent/Linux/UIKit/UIApplication.h"

// There is no default label, so a compiler can warn about an unhandled enumerator. Whatever leaves
// the switch, kCount included, gets the termination name, so the result is never null for want of
// a case.
const char* LifeCycleNotificationName(LifeCycleMethod method)
{
    switch (method)
    {
    case LifeCycleMethod::kDidFinishLaunching:
        return kUIApplicationDidFinishLaunchingNotification;
    case LifeCycleMethod::kDidBecomeActive:
        return kUIApplicationDidBecomeActiveNotification;
    case LifeCycleMethod::kWillResignActive:
        return kUIApplicationWillResignActiveNotification;
    case LifeCycleMethod::kDidEnterBackground:
        return kUIApplicationDidEnterBackgroundNotification;
    case LifeCycleMethod::kWillEnterForeground:
        return kUIApplicationWillEnterForegroundNotification;
    case LifeCycleMethod::kWillTerminate:
    case LifeCycleMethod::kCount:
        break;
    }
    return kUIApplicationWillTerminateNotification;
}

LifeCycleListener::~LifeCycleListener()
{
    RemoveMethodObservers(m_Tokens);
}

void LifeCycleListener::Call(LifeCycleMethod method, const NSNotification& notification)
{
    switch (method)
    {
    case LifeCycleMethod::kDidFinishLaunching:
        DidFinishLaunching(notification);
        return;
    case LifeCycleMethod::kDidBecomeActive:
        DidBecomeActive(notification);
        return;
    case LifeCycleMethod::kWillResignActive:
        WillResignActive(notification);
        return;
    case LifeCycleMethod::kDidEnterBackground:
        DidEnterBackground(notification);
        return;
    case LifeCycleMethod::kWillEnterForeground:
        WillEnterForeground(notification);
        return;
    case LifeCycleMethod::kWillTerminate:
        WillTerminate(notification);
        return;
    // Not a method but the number of them; listed so that the switch covers the whole enum.
    case LifeCycleMethod::kCount:
        return;
    }
}

// The observers capture the raw listener pointer, while their tokens are stored in the listener
// itself; that is how its destructor can withdraw them. Tokens are appended, so a second call adds
// another set instead of replacing the first.
void RegisterLifeCycleListener(LifeCycleListener* listener)
{
    if (listener == nullptr)
        return;
    // The name lambda captures nothing, which lets it convert to the plain function pointer that
    // AddMethodObservers takes.
    AddMethodObservers(
        listener->m_Implemented, static_cast<uint32_t>(LifeCycleMethod::kCount),
        [](uint32_t method) { return LifeCycleNotificationName(static_cast<LifeCycleMethod>(method)); },
        [listener](uint32_t method, const NSNotification& notification)
        { listener->Call(static_cast<LifeCycleMethod>(method), notification); },
        listener->m_Tokens);
}

// The surface is stored before registering, so a life-cycle method called from then on can already
// read it.
void RenderPluginDelegate::MainDisplayInited(DurezDisplaySurfaceBase* surface)
{
    m_MainDisplaySurface = surface;
    RegisterLifeCycleListener(this);
}

// The mask is 63 & ~1 = 62, which leaves five methods to observe.
RenderPluginArrayDelegate::RenderPluginArrayDelegate()
    : RenderPluginDelegate(kAllMethods & ~Bit(LifeCycleMethod::kDidFinishLaunching))
{
}

void RenderPluginArrayDelegate::MainDisplayInited(DurezDisplaySurfaceBase* surface)
{
    RenderPluginDelegate::MainDisplayInited(surface);
    // Null entries are skipped here and in the other loops, so the array may have gaps.
    for (RenderPluginDelegate* element : m_DelegateArray)
        if (element != nullptr)
            element->MainDisplayInited(surface);
}

void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams& params)
{
    for (RenderPluginDelegate* element : m_DelegateArray)
        if (element != nullptr)
            element->OnBeforeMainDisplaySurfaceRecreate(params);
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    for (RenderPluginDelegate* element : m_DelegateArray)
        if (element != nullptr)
            element->OnAfterMainDisplaySurfaceRecreate();
}

void RenderPluginArrayDelegate::OnFrameResolved()
{
    for (RenderPluginDelegate* element : m_DelegateArray)
        if (element != nullptr)
            element->OnFrameResolved();
}

// Call does not look at the mask, so Implements is asked first. The loop walks m_DelegateArray
// itself: an element must not replace the array from within its call, as that would invalidate the
// iteration.
void RenderPluginArrayDelegate::ForwardLifeCycle(LifeCycleMethod method, const NSNotification& notification)
{
    for (RenderPluginDelegate* element : m_DelegateArray)
        if (element != nullptr && element->Implements(method))
            element->Call(method, notification);
}

// Reached through the array's own registration; like the overrides below, it only names its method
// and leaves the choice of elements to ForwardLifeCycle.
void RenderPluginArrayDelegate::DidBecomeActive(const NSNotification& notification)
{
    ForwardLifeCycle(LifeCycleMethod::kDidBecomeActive, notification);
}

void RenderPluginArrayDelegate::WillResignActive(const NSNotification& notification)
{
    ForwardLifeCycle(LifeCycleMethod::kWillResignActive, notification);
}

void RenderPluginArrayDelegate::DidEnterBackground(const NSNotification& notification)
{
    ForwardLifeCycle(LifeCycleMethod::kDidEnterBackground, notification);
}

void RenderPluginArrayDelegate::WillEnterForeground(const NSNotification& notification)
{
    ForwardLifeCycle(LifeCycleMethod::kWillEnterForeground, notification);
}

void RenderPluginArrayDelegate::WillTerminate(const NSNotification& notification)
{
    ForwardLifeCycle(LifeCycleMethod::kWillTerminate, notification);
}
