#pragma once
// Plug-in hooks of the application layer.
//
// - LifeCycleListener: any object that wants the application's life-cycle notifications under fixed
//   method names. It says which of the six methods it implements (the others are never called);
//   RegisterLifeCycleListener adds it to the default notification centre for exactly the matching
//   notifications, in the method order below, for any sender. A listener stays registered until it
//   is destroyed: its destructor removes its registrations (the centre would otherwise call a
//   destroyed object).
// - RenderPluginDelegate: an optional object the application controller holds that hears of the main
//   display's surface: once when rendering starts (MainDisplayInited keeps the surface and registers
//   the delegate as a life-cycle listener), before and after each rebuild of the main surface (it may
//   look at the request) and when a frame has been resolved. Every method but MainDisplayInited does
//   nothing by default.
// - RenderPluginArrayDelegate: fans every call out to the delegates of its array, in array order;
//   life-cycle calls go to the elements that implement them.
//
// Threads: main thread only (the notifications are posted there).

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct DurezDisplaySurfaceBase;
struct NSNotification;
struct RenderingSurfaceParams;

// The six life-cycle methods, in registration order, as bits of LifeCycleListener::Methods.
enum class LifeCycleMethod : uint8_t
{
    kDidFinishLaunching,
    kDidBecomeActive,
    kWillResignActive,
    kDidEnterBackground,
    kWillEnterForeground,
    kWillTerminate,
    kCount,
};

// The notification each method is registered for.
const char* LifeCycleNotificationName(LifeCycleMethod method);

class LifeCycleListener
{
public:
    using Methods = uint32_t;
    static constexpr Methods Bit(LifeCycleMethod method) { return Methods{1} << static_cast<uint32_t>(method); }
    static constexpr Methods kAllMethods = (Methods{1} << static_cast<uint32_t>(LifeCycleMethod::kCount)) - 1;

    explicit LifeCycleListener(Methods implemented) : m_Implemented(implemented & kAllMethods) {}
    virtual ~LifeCycleListener();
    LifeCycleListener(const LifeCycleListener&) = delete;
    LifeCycleListener& operator=(const LifeCycleListener&) = delete;

    bool Implements(LifeCycleMethod method) const { return (m_Implemented & Bit(method)) != 0; }
    // The notification centre's registrations of this listener (one per implemented method, per call
    // of RegisterLifeCycleListener).
    size_t RegistrationCount() const { return m_Tokens.size(); }

    virtual void DidFinishLaunching(const NSNotification&) {}
    virtual void DidBecomeActive(const NSNotification&) {}
    virtual void WillResignActive(const NSNotification&) {}
    virtual void DidEnterBackground(const NSNotification&) {}
    virtual void WillEnterForeground(const NSNotification&) {}
    virtual void WillTerminate(const NSNotification&) {}

    // Calls the method (whether implemented or not; the registrations only reach implemented ones).
    void Call(LifeCycleMethod method, const NSNotification& notification);

private:
    friend void RegisterLifeCycleListener(LifeCycleListener* listener);
    Methods m_Implemented;
    std::vector<uint64_t> m_Tokens;
};

// Registers the listener's implemented methods for their notifications (null does nothing).
void RegisterLifeCycleListener(LifeCycleListener* listener);

class RenderPluginDelegate : public LifeCycleListener
{
public:
    explicit RenderPluginDelegate(Methods lifeCycleMethods = 0) : LifeCycleListener(lifeCycleMethods) {}

    // Keeps the surface and registers the delegate for the life-cycle methods it implements.
    virtual void MainDisplayInited(DurezDisplaySurfaceBase* surface);
    virtual void OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams& /*params*/) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnFrameResolved() {}

    DurezDisplaySurfaceBase* GetMainDisplaySurface() const { return m_MainDisplaySurface; }

protected:
    DurezDisplaySurfaceBase* m_MainDisplaySurface = nullptr;
};

class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    // Every life-cycle method but the launch, which it forwards.
    RenderPluginArrayDelegate();

    // The elements are not owned and must outlive the array delegate's calls.
    const std::vector<RenderPluginDelegate*>& GetDelegateArray() const { return m_DelegateArray; }
    void SetDelegateArray(std::vector<RenderPluginDelegate*> delegates) { m_DelegateArray = std::move(delegates); }

    // Stores and registers itself first, then forwards to every element.
    void MainDisplayInited(DurezDisplaySurfaceBase* surface) override;
    void OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams& params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnFrameResolved() override;
    void DidBecomeActive(const NSNotification& notification) override;
    void WillResignActive(const NSNotification& notification) override;
    void DidEnterBackground(const NSNotification& notification) override;
    void WillEnterForeground(const NSNotification& notification) override;
    void WillTerminate(const NSNotification& notification) override;

private:
    void ForwardLifeCycle(LifeCycleMethod method, const NSNotification& notification);
    std::vector<RenderPluginDelegate*> m_DelegateArray;
};
