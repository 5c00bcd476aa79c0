#include "Classes/UI/ViewControllerListener.h"

#include "Classes/UI/DurezViewControllerBase.h"
#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"

namespace
{
struct MethodEntry
{
    const char* notification;
    void (DurezViewControllerListener::*method)(const NSNotification&);
};

constexpr MethodEntry kMethods[] = {
    {kDurezViewWillLayoutSubviews, &DurezViewControllerListener::ViewWillLayoutSubviews},
    {kDurezViewDidLayoutSubviews, &DurezViewControllerListener::ViewDidLayoutSubviews},
    {kDurezViewWillDisappear, &DurezViewControllerListener::ViewWillDisappear},
    {kDurezViewDidDisappear, &DurezViewControllerListener::ViewDidDisappear},
    {kDurezViewWillAppear, &DurezViewControllerListener::ViewWillAppear},
    {kDurezViewDidAppear, &DurezViewControllerListener::ViewDidAppear},
    {kDurezInterfaceWillChangeOrientation, &DurezViewControllerListener::InterfaceWillChangeOrientation},
    {kDurezInterfaceDidChangeOrientation, &DurezViewControllerListener::InterfaceDidChangeOrientation},
};
static_assert(sizeof(kMethods) / sizeof(kMethods[0]) == static_cast<size_t>(ViewControllerMethod::kCount));

const MethodEntry* Entry(ViewControllerMethod method)
{
    const auto index = static_cast<size_t>(method);
    return index < static_cast<size_t>(ViewControllerMethod::kCount) ? &kMethods[index] : nullptr;
}
} // namespace

const char* ViewControllerNotificationName(ViewControllerMethod method)
{
    const MethodEntry* entry = Entry(method);
    return entry != nullptr ? entry->notification : "";
}

DurezViewControllerListener::~DurezViewControllerListener()
{
    UnregisterViewControllerListener(this);
}

void DurezViewControllerListener::Call(ViewControllerMethod method, const NSNotification& notification)
{
    if (const MethodEntry* entry = Entry(method))
        (this->*entry->method)(notification);
}

void RegisterViewControllerListener(DurezViewControllerListener* listener)
{
    if (listener == nullptr)
        return;
    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    for (uint32_t i = 0; i < static_cast<uint32_t>(ViewControllerMethod::kCount); ++i)
    {
        const auto method = static_cast<ViewControllerMethod>(i);
        if (!listener->Implements(method))
            continue;
        listener->m_Tokens.push_back(center.AddObserver(ViewControllerNotificationName(method), nullptr,
                                                        [listener, method](const NSNotification& notification)
                                                        { listener->Call(method, notification); }));
    }
}

void UnregisterViewControllerListener(DurezViewControllerListener* listener)
{
    if (listener == nullptr)
        return;
    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    for (uint64_t token : listener->m_Tokens)
        center.RemoveObserver(token);
    listener->m_Tokens.clear();
}
