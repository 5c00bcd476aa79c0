// View-controller listeners on the default notification centre: a listener is registered for
// exactly the methods it implements and hears only those notifications, from any sender (the root
// view controller's own posts included); unregistering removes all eight, and so does destruction.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/UI/DurezViewControllerBase.h"
#include "Classes/UI/ViewControllerListener.h"
#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"

namespace
{
const char* const kNames[] = {
    "kDurezViewWillLayoutSubviews",
    "kDurezViewDidLayoutSubviews",
    "kDurezViewWillDisappear",
    "kDurezViewDidDisappear",
    "kDurezViewWillAppear",
    "kDurezViewDidAppear",
    "kDurezInterfaceWillChangeOrientation",
    "kDurezInterfaceDidChangeOrientation",
};

// Implements the layout-done and orientation-done methods only, and records what it hears.
class TwoMethodListener : public DurezViewControllerListener
{
public:
    TwoMethodListener()
        : DurezViewControllerListener(Bit(ViewControllerMethod::kViewDidLayoutSubviews) |
                                      Bit(ViewControllerMethod::kInterfaceDidChangeOrientation))
    {
    }
    void ViewDidLayoutSubviews(const NSNotification& n) override { heard.push_back(n.name); }
    void InterfaceDidChangeOrientation(const NSNotification& n) override { heard.push_back(n.name); }
    // Not implemented as far as registration goes: must never be reached.
    void ViewWillAppear(const NSNotification& n) override { heard.push_back("unexpected " + n.name); }
    std::vector<std::string> heard;
};

void PostAllEight(const void* sender)
{
    for (const char* name : kNames)
        NSNotificationCenter::DefaultCenter().PostNotificationName(name, sender);
}
} // namespace

TEST(ViewControllerListener, TheNamesFollowTheMethodOrder)
{
    for (uint32_t i = 0; i < static_cast<uint32_t>(ViewControllerMethod::kCount); ++i)
        EXPECT_STREQ(ViewControllerNotificationName(static_cast<ViewControllerMethod>(i)), kNames[i]) << i;
    EXPECT_STREQ(ViewControllerNotificationName(ViewControllerMethod::kCount), "");
}

TEST(ViewControllerListener, OnlyTheImplementedMethodsAreRegisteredAndUnregisteringRemovesAll)
{
    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    const size_t observersBefore = center.ObserverCount();
    TwoMethodListener listener;
    RegisterViewControllerListener(&listener);
    EXPECT_EQ(listener.RegistrationCount(), 2u);
    EXPECT_EQ(center.ObserverCount(), observersBefore + 2);

    int sender = 0;
    PostAllEight(&sender);
    PostAllEight(nullptr);
    const std::vector<std::string> expected = {
        "kDurezViewDidLayoutSubviews", "kDurezInterfaceDidChangeOrientation", "kDurezViewDidLayoutSubviews",
        "kDurezInterfaceDidChangeOrientation"};
    EXPECT_EQ(listener.heard, expected);

    // The root view controller's own layout post reaches it too.
    DurezViewControllerBase controller;
    controller.ViewDidLayoutSubviews();
    controller.ViewWillAppear(false);
    ASSERT_EQ(listener.heard.size(), 5u);
    EXPECT_EQ(listener.heard.back(), "kDurezViewDidLayoutSubviews");

    UnregisterViewControllerListener(&listener);
    EXPECT_EQ(listener.RegistrationCount(), 0u);
    EXPECT_EQ(center.ObserverCount(), observersBefore);
    PostAllEight(&sender);
    controller.ViewDidLayoutSubviews();
    EXPECT_EQ(listener.heard.size(), 5u) << "nothing after unregistering";
    // A second unregistering is harmless.
    UnregisterViewControllerListener(&listener);
    UnregisterViewControllerListener(nullptr);
    EXPECT_EQ(center.ObserverCount(), observersBefore);
}

TEST(ViewControllerListener, AListenerWithoutMethodsGetsNoRegistrationAndADestroyedOneIsGone)
{
    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    const size_t observersBefore = center.ObserverCount();
    {
        DurezViewControllerListener none(0);
        RegisterViewControllerListener(&none);
        EXPECT_EQ(none.RegistrationCount(), 0u);
        EXPECT_EQ(center.ObserverCount(), observersBefore);
        UnregisterViewControllerListener(&none);
        RegisterViewControllerListener(nullptr);
    }
    {
        TwoMethodListener listener;
        RegisterViewControllerListener(&listener);
        EXPECT_EQ(center.ObserverCount(), observersBefore + 2);
    }
    // The destroyed listener's registrations went with it: posting reaches nothing.
    EXPECT_EQ(center.ObserverCount(), observersBefore);
    PostAllEight(nullptr);
}
