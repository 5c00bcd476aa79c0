// The session (tracking-state) and raycast kinds of XR subsystem: descriptor order across kinds,
// the session's per-frame work through the XR frame lists, tracking-state changes, pause
// forwarding, and a table of one kind reaching another kind's descriptor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/XR/Tests/XRSubsystemTestSupport.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRRaycastSubsystem.h"
#include "Modules/XR/XRSessionSubsystem.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"

namespace
{
using XRTrackingStateSession = XRSubsystemFixture;

// Answers the scripted states in turn (the last one repeats) and records every call.
class ScriptedSessionProvider final : public IDurezXRSessionProvider
{
public:
    // The list must hold at least one state, because GetTrackingState indexes it without a check.
    explicit ScriptedSessionProvider(std::vector<int32_t> states) : m_States(std::move(states)) {}
    int32_t GetTrackingState() override
    {
        calls += "G";
        // With {1, 1, 2} the index goes 0, 1, 2 and then stays at 2, so a fourth poll answers 2
        // again.
        const int32_t state = m_States[m_Next];
        if (m_Next + 1 < m_States.size())
            ++m_Next;
        return state;
    }
    void Update() override { calls += "U"; }
    void BeforeRender() override { calls += "B"; }
    void OnApplicationPause() override { calls += "P"; }
    void OnApplicationResume() override { calls += "R"; }
    std::string calls;

private:
    std::vector<int32_t> m_States;
    size_t m_Next = 0;
};

// The delivery hook gets no user pointer, so its count lives outside the test, which sets it to 0
// before use.
int g_Deliveries = 0;

TEST_F(XRTrackingStateSession, KindsComeInPrototypeOrderWhateverTheKeyOrder)
{
    // The keys stand in a different order from the expected one, so a scan that followed the text
    // would put "s1" first.
    WriteManifest("p", R"({"name":"P","libraryName":"L","sessions":[{"id":"s1"},{"id":"s2"}],"raycasts":[{"id":"r"}],
        "inputs":[{"id":"i"}],"referencePoints":[{"id":"p"}],"examples":[{"id":"e"}],"planes":[{"id":"pl"}],
        "depths":[{"id":"d","supportsFeaturePoints":true}],"cameras":[{"id":"c"}]})");
    Scan();
    EXPECT_EQ(DescriptorIds(), (std::vector<std::string>{"e", "i", "c", "d", "pl", "r", "p", "s1", "s2"}));
    // Nine descriptors but eight lists: "s1" and "s2" share the session kind's list.
    EXPECT_EQ(XRSubsystemManager::Get().GetDescriptorLists().size(), 8u);

    // The session kind's table reaches an input descriptor: the table does not pick the kind.
    XRSubsystemManager::Get().PublishPluginInterfaces();
    auto* table = static_cast<XRLifecycleProviderRegistration*>(GetPluginInterfaces()->FindInterfaceByHalves(
        kXRSessionSubsystemGuid.first, kXRSessionSubsystemGuid.second));
    ASSERT_NE(table, nullptr);
    RecordingLifecycle lifecycle;
    EXPECT_EQ(table->RegisterLifecycleProvider("P", "i", &lifecycle), 1);
    // Index 1 is "i", the input descriptor, by the order checked above.
    EXPECT_EQ(XRSubsystemManager::Get().GetDescriptors()[1]->GetLifecycleProvider(), &lifecycle);
}

TEST_F(XRTrackingStateSession, RunningSessionsPollTrackingAndForwardPauses)
{
    WriteManifest("p", R"({"name":"P","libraryName":"L","sessions":[{"id":"s"}]})");
    Scan();
    RecordingLifecycle lifecycle;
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    ASSERT_TRUE(manager.RegisterLifecycleProvider("P", "s", &lifecycle));
    XRManagedHooks hooks;
    // Counts deliveries and does nothing else, so the zero checked after the frames shows that the
    // step from state 1 to 2 never got this far.
    hooks.deliverEvent = [](XRSubsystem*, ScriptingObjectPtr, int32_t, void* const*, size_t) { ++g_Deliveries; };
    manager.SetManagedHooks(hooks);
    g_Deliveries = 0;

    auto* session = static_cast<XRSessionSubsystem*>(manager.CreateSubsystem(manager.GetDescriptors()[0]));
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->HasDefaultProvider());
    // Three states for four frames: the last frame polls the repeated 2, which gives a frame
    // without a change after the one with it.
    ScriptedSessionProvider provider({1, 1, 2});
    static_cast<IDurezXRSessionSubsystem*>(session)->RegisterProvider(&provider);
    EXPECT_EQ(session->Initialize(), 0);

    XRFrameCallbacks& hub = XRFrameCallbacks::Get();
    // The counts before the start are the baseline, so the checks below compare differences and do
    // not depend on what else is in the lists.
    const size_t early = hub.onEarlyUpdateFirst.Count();
    const size_t sync = hub.onBeforeRenderSync.Count();
    const size_t pause = hub.onPauseChanged.Count();

    // Not running: the lists do not hold it.
    XRFrameCallbacks::EarlyUpdate();
    XRFrameCallbacks::BeforeRender();
    EXPECT_EQ(provider.calls, "");

    EXPECT_EQ(session->Start(), 0);
    // A second Start while running answers 0 again but must not register again; a double entry
    // would show as "+ 2" below and as doubled provider calls in the frames.
    EXPECT_EQ(session->Start(), 0);
    EXPECT_EQ(hub.onEarlyUpdateFirst.Count(), early + 1);
    EXPECT_EQ(hub.onBeforeRenderSync.Count(), sync + 1);
    EXPECT_EQ(hub.onPauseChanged.Count(), pause + 1);

    struct Frame
    {
        int32_t state;     // the last state after the frame
        const char* calls; // the provider calls of the frame
    };
    // The tracking state is polled last, after the provider's Update and BeforeRender, so a frame
    // already shows the state the provider reached in it: 1, 1, 2, 2.
    const Frame frames[] = {{1, "UBG"}, {1, "UBG"}, {2, "UBG"}, {2, "UBG"}};
    for (const Frame& frame : frames)
    {
        provider.calls.clear();
        XRFrameCallbacks::EarlyUpdate();
        XRFrameCallbacks::BeforeRender();
        EXPECT_EQ(provider.calls, frame.calls);
        EXPECT_EQ(session->GetLastTrackingState(), frame.state);
    }
    // Any argument but 0 does nothing.
    provider.calls.clear();
    hub.onBeforeRenderSync.InvokeAllWith<int32_t>(1);
    EXPECT_EQ(provider.calls, "");
    EXPECT_EQ(g_Deliveries, 0) << "no managed object is attached, so the changes are not delivered";

    // True is forwarded as the pause and false as the resume, hence "P" and then "R".
    XRFrameCallbacks::PauseChanged(true);
    XRFrameCallbacks::PauseChanged(false);
    EXPECT_EQ(provider.calls, "PR");

    // Stop has to undo all three registrations, or the lists would keep calling a session that no
    // longer runs.
    session->Stop();
    EXPECT_EQ(hub.onEarlyUpdateFirst.Count(), early);
    EXPECT_EQ(hub.onBeforeRenderSync.Count(), sync);
    EXPECT_EQ(hub.onPauseChanged.Count(), pause);
    // One "S" for the two Start calls: the second did not reach the lifecycle provider.
    EXPECT_EQ(lifecycle.calls, "IST");

    // A failing start registers nothing; a running session destroyed by a scan leaves the lists.
    lifecycle.startStatus = 5;
    // The session kind passes the provider's status through unchanged, while the input kind
    // answers any such failure as 1.
    EXPECT_EQ(session->Start(), 5);
    EXPECT_EQ(hub.onBeforeRenderSync.Count(), sync);
    lifecycle.startStatus = 0;
    EXPECT_EQ(session->Start(), 0);
    Scan();
    EXPECT_EQ(hub.onBeforeRenderSync.Count(), sync);
    // After "IST" come the failed start (S), the good one (S), and the scan's stop and shutdown
    // (TD).
    EXPECT_EQ(lifecycle.calls, "ISTSSTD");
}

TEST_F(XRTrackingStateSession, RaycastsHaveTheBareLifecycle)
{
    WriteManifest("p", R"({"name":"P","libraryName":"L","raycasts":[{"id":"r","extra":true}]})");
    Scan();
    RecordingLifecycle lifecycle;
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    ASSERT_TRUE(manager.RegisterLifecycleProvider("P", "r", &lifecycle));
    auto* raycast = static_cast<XRRaycastSubsystem*>(manager.CreateSubsystem(manager.GetDescriptors()[0]));
    ASSERT_NE(raycast, nullptr);
    EXPECT_TRUE(raycast->HasDefaultProvider());
    // The default provider answers false even for null arguments, so a raycast before a plug-in
    // registers its own simply finds nothing.
    EXPECT_FALSE(raycast->GetProvider()->Raycast(nullptr, nullptr));
    EXPECT_EQ(raycast->Initialize(), 0);
    // The two casts matter: a class with several bases can have a different address for each, so
    // the comparison must go through the same interface the provider was given.
    EXPECT_EQ(lifecycle.last, static_cast<IDurezSubsystem*>(static_cast<IDurezXRRaycastSubsystem*>(raycast)));
    EXPECT_EQ(raycast->Start(), 0);
    // There is no Stop before this, so the "T" in the calls and the one stop event come from
    // Shutdown itself.
    raycast->Shutdown();
    EXPECT_EQ(lifecycle.calls, "ISTD");
    EXPECT_EQ(XRTestCountEvents("xrSubsystemStart"), 1u);
    EXPECT_EQ(XRTestCountEvents("xrSubsystemStop"), 1u);
    // The instance still points at the local lifecycle provider, so it has to go before that
    // provider leaves scope.
    manager.DestroyAllInstances();
}
} // namespace
