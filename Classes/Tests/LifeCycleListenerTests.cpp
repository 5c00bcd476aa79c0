// Life-cycle listeners on the default notification centre and the rendering plug-in delegates: a
// listener hears exactly the methods it implements, and its registrations go with it; the array
// delegate registers itself when the main display is ready and fans calls out to its elements.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/RenderPluginDelegate.h"
#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "PlatformDependent/Linux/UIKit/UIApplication.h"

namespace
{
// PostAll posts in this order, and the first test pairs the entries with its own name list by
// index. That test loops over its names, so an entry appended here alone would be posted but get
// no round of its own.
constexpr LifeCycleMethod kMethods[] = {
    LifeCycleMethod::kDidFinishLaunching,  LifeCycleMethod::kDidBecomeActive,
    LifeCycleMethod::kWillResignActive,    LifeCycleMethod::kDidEnterBackground,
    LifeCycleMethod::kWillEnterForeground, LifeCycleMethod::kWillTerminate,
};

// Records the names of the notifications its methods were called with.
class RecordingDelegate : public RenderPluginDelegate
{
public:
    // The overrides below cover all six life-cycle methods, so the mask alone decides what gets
    // registered. A missing call therefore shows a missing registration, not a missing override.
    explicit RecordingDelegate(Methods methods) : RenderPluginDelegate(methods) {}
    // The base call does the real work, storing the surface and registering the listener. Without
    // it the surface getter and the registration counts checked below would fail.
    void MainDisplayInited(DurezDisplaySurfaceBase* surface) override
    {
        RenderPluginDelegate::MainDisplayInited(surface);
        calls.push_back("inited");
    }
    void OnFrameResolved() override { calls.push_back("resolved"); }
    void DidFinishLaunching(const NSNotification& n) override { calls.push_back(n.name); }
    void DidBecomeActive(const NSNotification& n) override { calls.push_back(n.name); }
    void WillResignActive(const NSNotification& n) override { calls.push_back(n.name); }
    void DidEnterBackground(const NSNotification& n) override { calls.push_back(n.name); }
    void WillEnterForeground(const NSNotification& n) override { calls.push_back(n.name); }
    void WillTerminate(const NSNotification& n) override { calls.push_back(n.name); }
    // Holds notification names, "inited" and "resolved" in one list in call order, so a single
    // comparison checks both what was heard and when.
    std::vector<std::string> calls;
};

void PostAll()
{
    for (LifeCycleMethod method : kMethods)
        NSNotificationCenter::DefaultCenter().PostNotificationName(LifeCycleNotificationName(method), nullptr);
}

TEST(LifeCycleListener, EachMethodIsRegisteredForItsOwnNotificationAlone)
{
    const std::vector<const char*> names = {
        kUIApplicationDidFinishLaunchingNotification,  kUIApplicationDidBecomeActiveNotification,
        kUIApplicationWillResignActiveNotification,    kUIApplicationDidEnterBackgroundNotification,
        kUIApplicationWillEnterForegroundNotification, kUIApplicationWillTerminateNotification,
    };
    for (size_t i = 0; i < names.size(); ++i)
    {
        // A fresh listener per round keeps the rounds apart, as its destructor drops its
        // registration. In round 2 the mask holds just kWillResignActive; six notifications go out
        // and one name is recorded.
        RecordingDelegate listener(LifeCycleListener::Bit(kMethods[i]));
        RegisterLifeCycleListener(&listener);
        EXPECT_EQ(listener.RegistrationCount(), 1u) << names[i];
        PostAll();
        EXPECT_EQ(listener.calls, std::vector<std::string>{names[i]}) << names[i];
    }
}

TEST(LifeCycleListener, AllMethodsInOrderAndRegistrationsGoWithTheListener)
{
    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    // The default centre is shared by the whole process and may already hold observers, so the
    // counts below are taken relative to this one.
    const size_t before = center.ObserverCount();
    {
        // The inner block makes the listener's destructor run before the observer count is checked
        // again.
        RecordingDelegate listener(LifeCycleListener::kAllMethods);
        RegisterLifeCycleListener(&listener);
        EXPECT_EQ(center.ObserverCount(), before + 6);
        // Termination is posted before activation, the reverse of kMethods, so the recorded order
        // must come from the posts and not from the registrations.
        center.PostNotificationName(kUIApplicationWillTerminateNotification, nullptr);
        center.PostNotificationName(kUIApplicationDidBecomeActiveNotification, nullptr);
        EXPECT_EQ(listener.calls, (std::vector<std::string>{kUIApplicationWillTerminateNotification,
                                                             kUIApplicationDidBecomeActiveNotification}));
    }
    EXPECT_EQ(center.ObserverCount(), before) << "a destroyed listener is no longer called";
    PostAll(); // nothing left to call
    // A null listener is accepted and adds no observer.
    RegisterLifeCycleListener(nullptr);
    EXPECT_EQ(center.ObserverCount(), before);
}

TEST(LifeCycleListener, ADelegateRegistersItselfWhenTheMainDisplayIsReady)
{
    RecordingDelegate delegate(LifeCycleListener::Bit(LifeCycleMethod::kWillResignActive));
    PostAll();
    EXPECT_TRUE(delegate.calls.empty()) << "not registered before the main display";
    auto* surface = reinterpret_cast<DurezDisplaySurfaceBase*>(&delegate);
    delegate.MainDisplayInited(surface);
    EXPECT_EQ(delegate.GetMainDisplaySurface(), surface);
    PostAll();
    // "inited" stands first and nothing precedes it: the notifications posted before the main
    // display came up were not kept for later delivery.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"inited", kUIApplicationWillResignActiveNotification}));
}

TEST(RenderPluginArrayDelegate, FansOutToItsElementsInOrder)
{
    // With an empty mask this element registers nothing itself, so whatever it records was
    // forwarded by the array.
    RecordingDelegate first(0);
    RecordingDelegate second(LifeCycleListener::Bit(LifeCycleMethod::kDidEnterBackground));
    RenderPluginArrayDelegate array;
    // The null slot sits between two elements, so the second one is reached only if the array
    // skips the gap instead of stopping at it.
    array.SetDelegateArray({&first, nullptr, &second});
    auto* surface = reinterpret_cast<DurezDisplaySurfaceBase*>(&array);
    array.MainDisplayInited(surface);
    EXPECT_EQ(array.GetMainDisplaySurface(), surface);
    EXPECT_EQ(first.GetMainDisplaySurface(), surface);
    EXPECT_EQ(array.RegistrationCount(), 5u) << "every life-cycle method but the launch";
    EXPECT_EQ(second.RegistrationCount(), 1u) << "each element registers its own methods";
    array.OnFrameResolved();
    EXPECT_EQ(first.calls, (std::vector<std::string>{"inited", "resolved"}));

    // The background notification reaches the second element twice: once through its own
    // registration and once forwarded by the array, as both are listeners.
    second.calls.clear();
    NSNotificationCenter::DefaultCenter().PostNotificationName(kUIApplicationDidEnterBackgroundNotification,
                                                               nullptr);
    EXPECT_EQ(second.calls, (std::vector<std::string>{kUIApplicationDidEnterBackgroundNotification,
                                                      kUIApplicationDidEnterBackgroundNotification}));
    // The two entries are still "inited" and "resolved". The element does override
    // DidEnterBackground and would have recorded a call, so the array must look at an element's
    // mask before forwarding.
    EXPECT_EQ(first.calls.size(), 2u) << "an element without the method hears nothing";
}
} // namespace
