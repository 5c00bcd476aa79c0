#pragma once
// View-controller listeners: any object that wants the root view controller's appearance, layout
// and orientation notifications under fixed method names, without subclassing the controller. The
// listener says which of the eight methods it implements; RegisterViewControllerListener adds it to
// the default notification centre for exactly the matching notifications (in the method order
// below, from any sender), and UnregisterViewControllerListener removes it from all eight, whether
// it was registered for them or not. A listener's destructor unregisters it as well, so the centre
// never calls a destroyed object.
//
// Threads: main thread (the root view controllers post their notifications there).

#include <cstddef>
#include <cstdint>
#include <vector>

struct NSNotification;

// The eight methods, in registration order, as bits of DurezViewControllerListener::Methods.
enum class ViewControllerMethod : uint8_t
{
    kViewWillLayoutSubviews,
    kViewDidLayoutSubviews,
    kViewWillDisappear,
    kViewDidDisappear,
    kViewWillAppear,
    kViewDidAppear,
    kInterfaceWillChangeOrientation,
    kInterfaceDidChangeOrientation,
    kCount,
};

// The notification each method is registered for ("kDurezViewWillLayoutSubviews", ...).
const char* ViewControllerNotificationName(ViewControllerMethod method);

class DurezViewControllerListener
{
public:
    using Methods = uint32_t;
    static constexpr Methods Bit(ViewControllerMethod method)
    {
        return Methods{1} << static_cast<uint32_t>(method);
    }
    static constexpr Methods kAllMethods =
        (Methods{1} << static_cast<uint32_t>(ViewControllerMethod::kCount)) - 1;

    explicit DurezViewControllerListener(Methods implemented) : m_Implemented(implemented & kAllMethods) {}
    virtual ~DurezViewControllerListener();
    DurezViewControllerListener(const DurezViewControllerListener&) = delete;
    DurezViewControllerListener& operator=(const DurezViewControllerListener&) = delete;

    bool Implements(ViewControllerMethod method) const { return (m_Implemented & Bit(method)) != 0; }
    // The notification centre's registrations of this listener.
    size_t RegistrationCount() const { return m_Tokens.size(); }

    virtual void ViewWillLayoutSubviews(const NSNotification&) {}
    virtual void ViewDidLayoutSubviews(const NSNotification&) {}
    virtual void ViewWillDisappear(const NSNotification&) {}
    virtual void ViewDidDisappear(const NSNotification&) {}
    virtual void ViewWillAppear(const NSNotification&) {}
    virtual void ViewDidAppear(const NSNotification&) {}
    virtual void InterfaceWillChangeOrientation(const NSNotification&) {}
    virtual void InterfaceDidChangeOrientation(const NSNotification&) {}

    // Calls the method (whether implemented or not; the registrations only reach implemented ones).
    void Call(ViewControllerMethod method, const NSNotification& notification);

private:
    friend void RegisterViewControllerListener(DurezViewControllerListener* listener);
    friend void UnregisterViewControllerListener(DurezViewControllerListener* listener);
    Methods m_Implemented;
    std::vector<uint64_t> m_Tokens;
};

// Registers the listener's implemented methods for their notifications (null does nothing).
void RegisterViewControllerListener(DurezViewControllerListener* listener);
// Removes every registration of the listener, for all eight notifications (null, or a listener
// never registered, does nothing).
void UnregisterViewControllerListener(DurezViewControllerListener* listener);
