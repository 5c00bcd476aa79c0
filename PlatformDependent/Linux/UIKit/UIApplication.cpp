/*
 * Runs the application as a small state machine inside a polling loop. UIApplicationMain keeps the
 * application object on its own stack, publishes it through g_Shared and feeds each turn's host
 * events to HandleLifeCycleEvents. That passes them to Suspend and Continue, which move m_State
 * one stage at a time and tell first the delegate, then the observers. Terminate only raises a
 * flag, which the loop tests between its steps. SendTouchEvent stands apart and uses no
 * application state.
 */
#include "PlatformDependent/Linux/UIKit/UIApplication.h"

#include <algorithm>

#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "PlatformDependent/Linux/UIKit/UIView.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The longest sleep between turns when no deadline is nearer; signals end it sooner.
constexpr int64_t kIdleWaitNs = 100 * 1000 * 1000;

// Points at a local variable of UIApplicationMain and owns nothing. Being non-null also marks a
// run in progress, which blocks a second one.
UIApplication* g_Shared = nullptr;
} // namespace

UIApplication* UIApplication::Shared()
{
    return g_Shared;
}

// The delegate and the run loop are kept as pointers and must outlive the application; the options
// are copied.
UIApplication::UIApplication(UIApplicationDelegate& delegate, NSRunLoop& runLoop, const UIApplicationOptions& options)
    : m_Delegate(&delegate), m_RunLoop(&runLoop), m_Options(options)
{
}

void UIApplication::Terminate(int exitStatus)
{
    // The first request wins: Terminate(3) followed by Terminate(0) still returns 3.
    if (m_Terminating)
        return;
    m_Terminating = true;
    m_ExitStatus = exitStatus;
}

void UIApplication::SetStatusBarOrientation(int32_t orientation)
{
    m_StatusBarOrientation = orientation;
    // Without a main screen the value is only stored; a screen made later is not turned from here.
    if (UIScreen* screen = UIScreen::MainScreen())
        screen->SetInterfaceOrientation(orientation);
}

void UIApplication::Post(const char* name)
{
    NSNotificationCenter::DefaultCenter().PostNotificationName(name, this);
}

void UIApplication::Suspend()
{
    // The two checks run in sequence, so an active application passes through inactive to
    // background in one call, while an inactive one skips the resign step. During WillResignActive
    // the state still reads active; during DidEnterBackground it already reads background.
    if (m_State == UIApplicationState::kActive)
    {
        m_Delegate->WillResignActive(*this);
        Post(kUIApplicationWillResignActiveNotification);
        m_State = UIApplicationState::kInactive;
    }
    if (m_State == UIApplicationState::kInactive)
    {
        m_State = UIApplicationState::kBackground;
        m_Delegate->DidEnterBackground(*this);
        Post(kUIApplicationDidEnterBackgroundNotification);
    }
    // Comes last, so the delegate and observers have finished before the process stops. It lies
    // outside the state checks, so a Suspend in the background stops the process too.
    if (m_Options.stopProcessOnSuspend)
        StopHostProcess();
}

// Also makes the application active at launch: the state starts as inactive, so the foreground
// step is skipped. Each state is set before its callbacks, which therefore see the new one.
void UIApplication::Continue()
{
    if (m_State == UIApplicationState::kBackground)
    {
        m_State = UIApplicationState::kInactive;
        m_Delegate->WillEnterForeground(*this);
        Post(kUIApplicationWillEnterForegroundNotification);
    }
    if (m_State != UIApplicationState::kActive)
    {
        m_State = UIApplicationState::kActive;
        m_Delegate->DidBecomeActive(*this);
        Post(kUIApplicationDidBecomeActiveNotification);
    }
}

void UIApplication::HandleLifeCycleEvents(HostLifeCycleEvent events)
{
    // Termination is tested first and drops the other events taken in the same turn.
    if (HasFlag(events, HostLifeCycleEvent::Terminate))
    {
        Terminate(0);
        return;
    }
    if (HasFlag(events, HostLifeCycleEvent::MemoryWarning))
    {
        m_Delegate->DidReceiveMemoryWarning(*this);
        Post(kUIApplicationDidReceiveMemoryWarningNotification);
    }
    // Suspend must be handled before Continue. An active application that gets both ends up active
    // again; the other way round it would stay in the background.
    if (HasFlag(events, HostLifeCycleEvent::Suspend))
    {
        Suspend();
        if (m_Options.stopProcessOnSuspend)
        {
            // Stopped and continued: that continue is this suspension's end; what else came in
            // meanwhile waits for the next turn.
            PostHostLifeCycleEvent(TakeHostLifeCycleEvents() & ~HostLifeCycleEvent::Continue);
            events = events | HostLifeCycleEvent::Continue;
        }
    }
    if (HasFlag(events, HostLifeCycleEvent::Continue))
        Continue();
}

int UIApplicationMain(int argc, const char* const* argv, UIApplicationDelegate& delegate,
                      const UIApplicationOptions& options)
{
    (void)argc;
    (void)argv;
    // Returns before the run loop or the signal handlers are touched, so the running application
    // is not disturbed.
    if (g_Shared != nullptr)
    {
        ErrorString("UIApplicationMain: an application is running already");
        return 1;
    }
    NSRunLoop& runLoop = NSRunLoop::Main();
    runLoop.SetVirtualClock(options.virtualClock);
    if (options.installSignals)
        InstallHostLifeCycleSignals();
    UIApplication application(delegate, runLoop, options);
    // Set before the launch callbacks, so that the delegate can already reach the application
    // through Shared().
    g_Shared = &application;

    delegate.WillFinishLaunching(application);
    delegate.DidFinishLaunching(application);
    application.Post(kUIApplicationDidFinishLaunchingNotification);
    // The delegate may call Terminate while launching. The application then never becomes active
    // and the loop is skipped, but WillTerminate below still runs.
    if (!application.m_Terminating)
        application.Continue();
    while (!application.m_Terminating)
    {
        application.HandleLifeCycleEvents(TakeHostLifeCycleEvents());
        if (application.m_Terminating)
            break;
        runLoop.RunOnce();
        // Tested again before the wait, so a Terminate from inside the turn does not first sleep
        // for up to the idle time.
        if (application.m_Terminating)
            break;
        // The limit is an absolute time on the run loop's own clock, hence the addition to NowNs.
        runLoop.WaitForNextEvent(runLoop.NowNs() + kIdleWaitNs);
    }
    delegate.WillTerminate(application);
    application.Post(kUIApplicationWillTerminateNotification);

    // Cleared only after WillTerminate and its notification, which may still need Shared(), and
    // before the local application object goes away.
    g_Shared = nullptr;
    runLoop.Reset();
    if (options.installSignals)
        UninstallHostLifeCycleSignals();
    return application.m_ExitStatus;
}

void UIApplication::SendTouchEvent(const UIEvent& event)
{
    // The array's order is the delivery order, and a phase missing from it, such as stationary, is
    // not delivered.
    constexpr UITouchPhase kDelivered[] = {UITouchPhase::kBegan, UITouchPhase::kMoved, UITouchPhase::kEnded,
                                           UITouchPhase::kCancelled};
    const UITouchSet& all = event.AllTouches();
    for (UITouchPhase phase : kDelivered)
    {
        // The views in the order their first touch of this phase comes in the event.
        std::vector<UIView*> views;
        // The search keeps each view once. With touches moved (b), began (a), moved (b), the began
        // pass finds a, then the moved pass finds b and gives it both touches in one call.
        for (UITouch* touch : all)
            if (touch != nullptr && touch->GetPhase() == phase && touch->GetView() != nullptr &&
                std::find(views.begin(), views.end(), touch->GetView()) == views.end())
                views.push_back(touch->GetView());
        for (UIView* view : views)
        {
            UITouchSet touches;
            for (UITouch* touch : all)
                if (touch != nullptr && touch->GetPhase() == phase && touch->GetView() == view)
                    touches.push_back(touch);
            switch (phase)
            {
                case UITouchPhase::kBegan: view->TouchesBegan(touches, &event); break;
                case UITouchPhase::kMoved: view->TouchesMoved(touches, &event); break;
                case UITouchPhase::kEnded: view->TouchesEnded(touches, &event); break;
                // Only kCancelled gets here, since kDelivered holds no other phase without its own
                // case.
                default: view->TouchesCancelled(touches, &event); break;
            }
        }
    }
}
