/*
 * Connects a listener object to the view controller notifications through one table that pairs
 * each notification name with a listener method. Registering adds observers whose callback passes
 * a method index to Call, which looks the index up in the table and invokes the method. The tokens
 * kept in the listener link registration to removal.
 */
#include "Classes/UI/ViewControllerListener.h"

#include "Classes/NotificationObservers.h"
#include "Classes/UI/DurezViewControllerBase.h"

namespace
{
struct MethodEntry
{
    const char* notification;
    void (DurezViewControllerListener::*method)(const NSNotification&);
};

// Indexed by ViewControllerMethod, so the rows must stay in the enum's order; the assertion below
// checks only their number.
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

// Null for a value outside the table; a negative one becomes a huge index and is refused too.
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

// The observers hold a raw pointer to this listener, so they have to go before it does.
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
    // The callbacks capture the pointer, not a copy, so the listener must stay at the same address
    // while registered.
    AddMethodObservers(
        listener->m_Implemented, static_cast<uint32_t>(ViewControllerMethod::kCount),
        [](uint32_t method)
        { return ViewControllerNotificationName(static_cast<ViewControllerMethod>(method)); },
        [listener](uint32_t method, const NSNotification& notification)
        { listener->Call(static_cast<ViewControllerMethod>(method), notification); },
        listener->m_Tokens);
}

void UnregisterViewControllerListener(DurezViewControllerListener* listener)
{
    if (listener != nullptr)
        RemoveMethodObservers(listener->m_Tokens);
}
