#pragma once
// UIApplication: the application object and its main loop on this host. UIApplicationMain makes
// the shared application, launches the delegate (WillFinishLaunching, DidFinishLaunching), makes it
// active (DidBecomeActive) and then runs the main run loop (NSRunLoop.h: the main queue, the display
// link) until the application terminates. Each turn first takes the host's life-cycle events
// (Backends/Headless/LifeCycleSignals.h: signals or posted events) and turns them into the
// delegate's events, each followed by the matching notification on the default centre:
//   Suspend    -> WillResignActive, DidEnterBackground, then the process stops (when the options
//                 say so) until it is continued, which ends the suspension as a Continue does
//   Continue   -> WillEnterForeground (from the background), DidBecomeActive (unless active);
//                 taken with a Suspend in one turn, it follows it (a quick resign and return)
//   Terminate  -> WillTerminate; UIApplicationMain returns 0
//   MemoryWarning -> DidReceiveMemoryWarning
// Terminate(status) ends the run the same way from inside (after the current turn) with that exit
// status. Between turns the loop sleeps until the run loop's next deadline (at most 100 ms), or
// advances the virtual clock there.
//
// Threads: main thread only, except PostHostLifeCycleEvent (any thread, signal handlers).

#include <cstdint>
#include <optional>
#include <string>

#include "PlatformDependent/Linux/Backends/Headless/LifeCycleSignals.h"
#include "PlatformDependent/Linux/UIKit/UILocalNotification.h"
#include "PlatformDependent/Linux/UIKit/UITouch.h"

class NSRunLoop;
class VirtualClock;

// Notification names posted with the shared application as object.
inline constexpr char kUIApplicationDidFinishLaunchingNotification[] =
    "UIApplicationDidFinishLaunchingNotification";
inline constexpr char kUIApplicationDidBecomeActiveNotification[] =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr char kUIApplicationWillResignActiveNotification[] =
    "UIApplicationWillResignActiveNotification";
inline constexpr char kUIApplicationDidEnterBackgroundNotification[] =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr char kUIApplicationWillEnterForegroundNotification[] =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr char kUIApplicationWillTerminateNotification[] = "UIApplicationWillTerminateNotification";
inline constexpr char kUIApplicationDidReceiveMemoryWarningNotification[] =
    "UIApplicationDidReceiveMemoryWarningNotification";

enum class UIApplicationState
{
    kActive,
    kInactive,
    kBackground,
};

class UIApplication;

class UIApplicationDelegate
{
public:
    virtual ~UIApplicationDelegate() = default;
    virtual bool WillFinishLaunching(UIApplication& /*application*/) { return true; }
    virtual bool DidFinishLaunching(UIApplication& /*application*/) { return true; }
    virtual void DidBecomeActive(UIApplication& /*application*/) {}
    virtual void WillResignActive(UIApplication& /*application*/) {}
    virtual void DidEnterBackground(UIApplication& /*application*/) {}
    virtual void WillEnterForeground(UIApplication& /*application*/) {}
    virtual void DidReceiveMemoryWarning(UIApplication& /*application*/) {}
    virtual void WillTerminate(UIApplication& /*application*/) {}
    virtual void DidReceiveLocalNotification(UIApplication& /*application*/,
                                             const UILocalNotification& /*notification*/)
    {
    }
};

struct UIApplicationOptions
{
    // The run loop's clock (null: CLOCK_MONOTONIC); UIApplicationMain sets it on the main run loop.
    VirtualClock* virtualClock = nullptr;
    // Install the life-cycle signal handlers for the run (and put the defaults back after it).
    bool installSignals = true;
    // A Suspend event stops the process until it is continued; tests leave it off and post Continue.
    bool stopProcessOnSuspend = true;
    // The local notification the application is launched from, if any.
    std::optional<UILocalNotification> launchLocalNotification;
};

class UIApplication
{
public:
    // The application of the running UIApplicationMain (null outside it).
    static UIApplication* Shared();

    UIApplicationDelegate& GetDelegate() const { return *m_Delegate; }
    NSRunLoop& GetRunLoop() const { return *m_RunLoop; }
    UIApplicationState GetState() const { return m_State; }

    // Ends the run after the current turn: WillTerminate, then UIApplicationMain returns
    // exitStatus. A second request keeps the first status.
    void Terminate(int exitStatus);
    bool IsTerminating() const { return m_Terminating; }

    int32_t GetStatusBarOrientation() const { return m_StatusBarOrientation; }
    // Also turns the main screen's interface space.
    void SetStatusBarOrientation(int32_t orientation);
    bool IsIgnoringInteractionEvents() const { return false; }

    // What sending an event does with its touches (it needs no running application): the touches
    // that began, moved, ended or were cancelled go to their views, one call per phase and view in
    // that phase order, each view's touches in the event's order; stationary touches and touches
    // without a view go nowhere.
    static void SendTouchEvent(const UIEvent& event);

    // The local notification of the launch options; null when the launch had none.
    const UILocalNotification* GetLaunchLocalNotification() const
    {
        return m_Options.launchLocalNotification ? &*m_Options.launchLocalNotification : nullptr;
    }
    // A local notification arriving while the application runs: handed to the delegate.
    void ReceiveLocalNotification(const UILocalNotification& notification)
    {
        m_Delegate->DidReceiveLocalNotification(*this, notification);
    }

    // The events of one turn (UIApplicationMain calls it; tests driving a delegate may too).
    void HandleLifeCycleEvents(HostLifeCycleEvent events);

private:
    friend int UIApplicationMain(int, const char* const*, UIApplicationDelegate&,
                                 const UIApplicationOptions&);
    UIApplication(UIApplicationDelegate& delegate, NSRunLoop& runLoop, const UIApplicationOptions& options);

    void Post(const char* name);
    void Suspend();
    void Continue();

    UIApplicationDelegate* m_Delegate;
    NSRunLoop* m_RunLoop;
    UIApplicationOptions m_Options;
    UIApplicationState m_State = UIApplicationState::kInactive;
    bool m_Terminating = false;
    int m_ExitStatus = 0;
    int32_t m_StatusBarOrientation = 1;
};

// Runs the application with `delegate` until it terminates; returns the exit status. argc and argv
// are the process's (kept for the delegate's launch). Not re-entrant.
int UIApplicationMain(int argc, const char* const* argv, UIApplicationDelegate& delegate,
                      const UIApplicationOptions& options = UIApplicationOptions());
