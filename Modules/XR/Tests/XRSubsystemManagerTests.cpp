// The XR subsystem manager and the subsystem base: manifest scans (keys, kinds, bad values, folder
// order, refused files), lifecycle-provider registration, instances and the lifecycle's events.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Modules/XR/Tests/XRSubsystemTestSupport.h"
#include "Modules/XR/XRCameraSubsystem.h"
#include "Modules/XR/XRDepthSubsystem.h"
#include "Modules/XR/XRExampleSubsystem.h"
#include "Modules/XR/XRInputSubsystem.h"
#include "Modules/XR/XRPlaneSubsystem.h"
#include "Modules/XR/XRRaycastSubsystem.h"
#include "Modules/XR/XRReferencePointSubsystem.h"
#include "Modules/XR/XRSessionSubsystem.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/LogCapture.h"

namespace
{
using XRManifest = XRSubsystemFixture;
using XRSubsystemLifecycle = XRSubsystemFixture;

// What one input descriptor should look like after the scan: its id as text and its flag.
struct InputEntry
{
    const char* id;
    bool disablesLegacyInput;
};

TEST_F(XRManifest, ManifestsGivePluginsAndInputDescriptors)
{
    struct Case
    {
        const char* what;
        const char* manifest;
        size_t plugins;
        std::vector<InputEntry> inputs;
        // How many "Unexpected node type." lines the scan logs; the test allows no other log line.
        size_t unexpectedNodeErrors;
    };
    // A plug-in counts when the text parses to an object with a non-empty name and library name;
    // otherwise its inputs are dropped with it. A kind that is empty or null is silent, while a
    // number or string in its place logs one error and keeps the plug-in. Values are converted
    // leniently: an element that is no object becomes a descriptor with an empty id, the id 5
    // becomes "5", and the flag is true for true, "TRUE" and 2 but false for 0, "yes" and a
    // missing key.
    const Case cases[] = {
        {"no kinds", R"({"name":"P","libraryName":"L"})", 1, {}, 0},
        {"empty library name", R"({"name":"P","libraryName":"","inputs":[{"id":"a"}]})", 0, {}, 0},
        {"no library name", R"({"name":"P","inputs":[{"id":"a"}]})", 0, {}, 0},
        {"empty name", R"({"name":"","libraryName":"L","inputs":[{"id":"a"}]})", 0, {}, 0},
        {"malformed", R"({"name":"P","libraryName":"L","inputs":[{"id":"a"})", 0, {}, 0},
        {"root is an array", R"([{"name":"P","libraryName":"L"}])", 0, {}, 0},
        {"inputs empty", R"({"name":"P","libraryName":"L","inputs":[]})", 1, {}, 0},
        {"inputs null", R"({"name":"P","libraryName":"L","inputs":null})", 1, {}, 0},
        {"inputs a number", R"({"name":"P","libraryName":"L","inputs":5})", 1, {}, 1},
        {"inputs a string", R"({"name":"P","libraryName":"L","inputs":"x"})", 1, {}, 1},
        {"non-object element",
         R"({"name":"P","libraryName":"L","inputs":[5,{"id":"a"}]})",
         1,
         {{"", false}, {"a", false}},
         0},
        {"flag forms",
         R"({"name":"P","libraryName":"L","inputs":[{"id":"t","disablesLegacyInput":true},
             {"id":"s","disablesLegacyInput":"TRUE"},{"id":"n","disablesLegacyInput":2},
             {"id":"z","disablesLegacyInput":0},{"id":"f","disablesLegacyInput":"yes"},{"id":"m"}]})",
         1,
         {{"t", true}, {"s", true}, {"n", true}, {"z", false}, {"f", false}, {"m", false}},
         0},
        {"id forms",
         R"({"name":"P","libraryName":"L","inputs":[{"id":5},{"id":true},{"id":"a\u0000b"}]})",
         1,
         {{"5", false}, {"true", false}, {"a", false}},
         0},
        {"duplicates kept",
         R"({"name":"P","libraryName":"L","inputs":[{"id":"a"},{"id":"a","disablesLegacyInput":true}]})",
         1,
         {{"a", false}, {"a", true}},
         0},
        {"unknown keys",
         R"({"name":"P","libraryName":"L","widgets":7,"other":{},"inputs":[{"id":"a","x":1}]})",
         1,
         {{"a", false}},
         0},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a manager without plug-ins or descriptors. The sink is set after
        // the reset, since the event count at the end of the loop depends on it.
        XRSubsystemManager::Get().ResetForTests();
        XRSubsystemManager::Get().SetAnalyticsSink(&XRTestRecordEvent, &events);
        XRTestEvents().clear();
        std::filesystem::remove_all(dataFolder + "/DurezSubsystems");
        WriteManifest("p", c.manifest);
        // Made after the manifest is written and just before the scan, so the entries counted
        // below are the scan's own.
        LogCapture capture;
        Scan();
        const XRSubsystemManager& manager = XRSubsystemManager::Get();
        EXPECT_EQ(manager.GetPlugins().size(), c.plugins) << c.what;
        EXPECT_EQ(capture.Count("Unexpected node type."), c.unexpectedNodeErrors) << c.what;
        EXPECT_EQ(capture.entries().size(), c.unexpectedNodeErrors) << c.what << ": nothing else is logged";
        ASSERT_EQ(manager.GetDescriptors().size(), c.inputs.size()) << c.what;
        // A kind gets a list when it has a descriptor; a manifest whose inputs come to nothing
        // leaves no empty list behind.
        EXPECT_EQ(manager.GetDescriptorLists().size(), c.inputs.empty() ? 0u : 1u) << c.what;
        for (size_t i = 0; i < c.inputs.size(); ++i)
        {
            // The cast checks the kind as well: a descriptor of another kind would give null here.
            auto* d = dynamic_cast<XRInputSubsystemDescriptor*>(manager.GetDescriptors()[i]);
            ASSERT_NE(d, nullptr) << c.what;
            EXPECT_STREQ(d->GetId().c_str(), c.inputs[i].id) << c.what << " #" << i;
            EXPECT_EQ(d->GetDisablesLegacyInput(), c.inputs[i].disablesLegacyInput) << c.what << " #" << i;
            // Every case has at most one plug-in, so index 0 is the owner of whatever descriptors
            // there are.
            EXPECT_EQ(d->GetPlugin(), manager.GetPlugins()[0]) << c.what;
            EXPECT_EQ(d->GetLifecycleProvider(), nullptr) << c.what;
        }
        // The info event is sent per descriptor and not per plug-in: the "no kinds" case has one
        // plug-in and no event.
        EXPECT_EQ(XRTestCountEvents("xrSubsystemInfo"), c.inputs.size()) << c.what;
    }
}

TEST_F(XRManifest, PluginRecordAndInfoEventsFollowFolderOrder)
{
    // The folders are written out of order, and the names and ids differ from the folder names, so
    // the result can only follow the folders.
    WriteManifest("b", R"({"name":"PB","version":"2","libraryName":"libB","inputs":[{"id":"b1"}]})");
    WriteManifest("a",
                  R"({"name":"PA","version":"1.0","libraryName":"libA","inputs":[{"id":"a1"},{"id":"a2"}]})");
    WriteManifest("B", R"({"name":"PU","libraryName":"libU","inputs":[{"id":"u1"}]})");
    // The bytes C3 A9 are one accented letter in UTF-8. Compared as signed chars they would be
    // negative and sort before "B" instead of last.
    WriteManifest("\xC3\xA9", R"({"name":"PE","libraryName":"libE","inputs":[{"id":"e1"}]})");
    Scan();
    // Byte order: "B" (0x42) before "a" (0x61) before "b", and a byte above 0x7F last.
    EXPECT_EQ(DescriptorIds(), (std::vector<std::string>{"u1", "a1", "a2", "b1", "e1"}));
    const auto& plugins = XRSubsystemManager::Get().GetPlugins();
    ASSERT_EQ(plugins.size(), 4u);
    // Folder "a" is second after "B", so its plug-in is at index 1.
    EXPECT_STREQ(plugins[1]->name.c_str(), "PA");
    EXPECT_STREQ(plugins[1]->version.c_str(), "1.0");
    EXPECT_STREQ(plugins[1]->libraryName.c_str(), "libA");
    ASSERT_EQ(XRTestEvents().size(), 5u);
    // The first event belongs to "u1" from folder "B", so the second is for "a1".
    const XRTestEvent& second = XRTestEvents()[1];
    EXPECT_EQ(second.name, "xrSubsystemInfo");
    // Comparing the whole vector fixes the order of the parameters as well as their values.
    EXPECT_EQ(second.parameters,
              (std::vector<std::pair<std::string, std::string>>{
                  {"id", "a1"}, {"plugin_name", "PA"}, {"version", "1.0"}, {"library_name", "libA"}}));
}

TEST_F(XRManifest, EntriesWithoutAManifestAreSkippedSilently)
{
    WriteManifest("good", R"({"name":"P","libraryName":"L","inputs":[{"id":"a"}]})");
    std::filesystem::create_directories(PluginFolder("empty"));
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the scan. It stands where a plug-in folder is expected.
    std::ofstream(PluginFolder("plain-file")) << "{}";
    // The link's target does not exist, so resolving it fails; that must count as no manifest and
    // not as one outside the data folder, which would be logged.
    std::filesystem::create_symlink(dataFolder + "/nowhere", PluginFolder("dangling"));
    // A manifest path that is a folder is not a manifest.
    std::filesystem::create_directories(PluginFolder("folder-manifest") + "/DurezSubsystemsManifest.json");
    LogCapture capture;
    Scan();
    EXPECT_EQ(DescriptorIds(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(capture.entries().size(), 0u);

    // No plug-in folder at all: nothing, silently.
    std::filesystem::remove_all(dataFolder + "/DurezSubsystems");
    Scan();
    EXPECT_TRUE(XRSubsystemManager::Get().GetPlugins().empty());
    // The same capture covers both scans, so this also shows that the missing folder logged
    // nothing.
    EXPECT_EQ(capture.entries().size(), 0u);
}

TEST_F(XRManifest, ManifestsOutsideTheDataFolderOrTooLargeAreRefused)
{
    // A plug-in folder linked from elsewhere on the disk.
    char outside[] = "/tmp/xr-outside-XXXXXX";
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array and not a string literal.
    ASSERT_NE(mkdtemp(outside), nullptr);
    std::ofstream(std::string(outside) + "/DurezSubsystemsManifest.json")
        << R"({"name":"Out","libraryName":"L","inputs":[{"id":"out"}]})";
    std::filesystem::create_directories(dataFolder + "/DurezSubsystems");
    std::filesystem::create_symlink(outside, PluginFolder("linked-out"));
    // A link that stays inside the data folder is fine.
    WriteManifest("real", R"({"name":"In","libraryName":"L","inputs":[{"id":"in"}]})");
    // The manifest is now reachable by two names, "linked-in" and "real". Each counts as a plug-in
    // folder, so "in" is expected twice.
    std::filesystem::create_symlink(PluginFolder("real"), PluginFolder("linked-in"));
    // A manifest one byte over the bound.
    std::string big = R"({"name":"Big","libraryName":"L","inputs":[{"id":"big"}]})";
    // Trailing spaces keep the JSON valid, so the size is the one thing that can get this manifest
    // refused.
    big.resize(kXRManifestMaxBytes + 1, ' ');
    WriteManifest("big", big);
    // Exactly at the bound is read.
    std::string edge = R"({"name":"Edge","libraryName":"L","inputs":[{"id":"edge"}]})";
    // The same padding one byte shorter shows that the bound itself is still accepted.
    edge.resize(kXRManifestMaxBytes, ' ');
    WriteManifest("edge", edge);

    LogCapture capture;
    Scan();
    // In name order the folders are "big" (refused), "edge", "linked-in", "linked-out" (refused)
    // and "real", which leaves "edge", "in", "in".
    EXPECT_EQ(DescriptorIds(), (std::vector<std::string>{"edge", "in", "in"}));
    EXPECT_EQ(capture.Count("lies outside the data folder"), 1u);
    // The warning gives the path through the plug-in folder and not the link's target, so the
    // reader can find the entry to change.
    EXPECT_EQ(capture.Count((PluginFolder("linked-out") + "/DurezSubsystemsManifest.json").c_str()), 1u);
    EXPECT_EQ(capture.Count("is larger than 4194304 bytes"), 1u);
    EXPECT_EQ(capture.Count((PluginFolder("big") + "/DurezSubsystemsManifest.json").c_str()), 1u);
    // This folder is not under the data folder, so the test removes it itself.
    std::filesystem::remove_all(outside);
}

TEST_F(XRManifest, KindArraysAreBounded)
{
    // Builds a valid manifest with the given number of inputs, whose ids are "0", "1", "2" and so
    // on; the comma goes before each entry but the first.
    auto manifestWith = [](size_t entries)
    {
        std::string text = R"({"name":"P","libraryName":"L","inputs":[)";
        for (size_t i = 0; i < entries; ++i)
            text += (i ? ",{\"id\":\"" : "{\"id\":\"") + std::to_string(i) + "\"}";
        return text + "]}";
    };
    WriteManifest("at", manifestWith(kXRManifestMaxEntriesPerKind));
    WriteManifest("over", manifestWith(kXRManifestMaxEntriesPerKind + 1));
    LogCapture capture;
    Scan();
    EXPECT_EQ(XRSubsystemManager::Get().GetPlugins().size(), 2u);
    // An array over the bound is refused whole and not cut to the bound: "at" gives its 1024
    // descriptors and "over" gives none, though its plug-in is still listed above.
    EXPECT_EQ(XRSubsystemManager::Get().GetDescriptors().size(), kXRManifestMaxEntriesPerKind);
    EXPECT_EQ(capture.Count("\"inputs\" lists 1025 entries"), 1u);
}

TEST_F(XRManifest, RegisterLifecycleProviderMatchesPluginAndIdExactly)
{
    // 127 bytes is the longest name or id that can be matched, since a terminating NUL has to be
    // found within 128 bytes.
    const std::string name127(127, 'n');
    const std::string id127(127, 'i');
    // One byte past that limit. Manifest "c" below really has a plug-in of this name with an input
    // "x", so a refusal comes from the length and not from a missing descriptor.
    const std::string name128 = name127 + "x";
    WriteManifest("a",
                  R"({"name":"P","libraryName":"L","inputs":[{"id":"dup"},{"id":"dup"},{"id":"Case"}]})");
    WriteManifest("b", "{\"name\":\"" + name127 + "\",\"libraryName\":\"L\",\"inputs\":[{\"id\":\"" + id127 +
                           "\"}]}");
    WriteManifest("c", "{\"name\":\"" + name127 + "x\",\"libraryName\":\"L\",\"inputs\":[{\"id\":\"x\"}]}");
    // Publishing needs no descriptors: the table is fetched after the scan here, but it was
    // published before it.
    XRSubsystemManager::Get().PublishPluginInterfaces();
    Scan();
    // Through the published table, as a plug-in calls it.
    auto* table = static_cast<XRLifecycleProviderRegistration*>(GetPluginInterfaces()->FindInterfaceByHalves(
        kXRInputSubsystemGuid.first, kXRInputSubsystemGuid.second));
    ASSERT_NE(table, nullptr);
    // Two providers, so that the checks can tell a replaced registration from one that was left
    // alone.
    RecordingLifecycle first, second;
    // A name of 128 bytes with no NUL inside them: refused without reading further.
    std::vector<char> unterminated(128, 'n');

    struct Case
    {
        const char* what;
        const char* plugin;
        const char* id;
        XRSubsystemLifecycleProvider* provider;
        int32_t answer;
    };
    // The rows run in order on the same descriptors. The second row registers "dup" again and must
    // replace the provider on the first duplicate, not fall through to the second one, which is
    // still free.
    const Case cases[] = {
        {"first duplicate", "P", "dup", &first, 1},
        {"again replaces on the first", "P", "dup", &second, 1},
        {"case differs", "P", "case", &first, 0},
        {"id case exact", "P", "Case", &first, 1},
        {"plugin unknown", "Q", "dup", &first, 0},
        {"plugin prefix", "", "dup", &first, 0},
        {"127-byte name and id", name127.c_str(), id127.c_str(), &first, 1},
        {"128-byte name", name128.c_str(), "x", &first, 0},
        {"unterminated", unterminated.data(), "x", &first, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table->RegisterLifecycleProvider(c.plugin, c.id, c.provider), c.answer) << c.what;

    const auto& d = XRSubsystemManager::Get().GetDescriptors();
    // Three descriptors from folder "a", then one each from "b" and "c".
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[0]->GetLifecycleProvider(), &second);
    EXPECT_EQ(d[1]->GetLifecycleProvider(), nullptr) << "only the first duplicate is reached";
    EXPECT_EQ(d[2]->GetLifecycleProvider(), &first);
    EXPECT_EQ(d[3]->GetLifecycleProvider(), &first);
    // Input "x" of the 128-byte plug-in: neither the full name nor the unterminated one reached
    // it.
    EXPECT_EQ(d[4]->GetLifecycleProvider(), nullptr);

    // A second scan drops every registration.
    Scan();
    // The list is asked for again, since the scan has rebuilt the descriptors.
    for (XRSubsystemDescriptor* descriptor : XRSubsystemManager::Get().GetDescriptors())
        EXPECT_EQ(descriptor->GetLifecycleProvider(), nullptr);
    // And with no descriptors at all nothing matches.
    XRSubsystemManager::Get().ResetForTests();
    // The table fetched before the reset can still be called, as its entry is a free function;
    // with nothing to match it answers 0.
    EXPECT_EQ(table->RegisterLifecycleProvider("P", "dup", &first), 0);
}

TEST_F(XRManifest, TheTableIsPublishedOnceAndTheHooksInstalledOnce)
{
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    manager.PublishPluginInterfaces();
    void* table = GetPluginInterfaces()->FindInterfaceByHalves(kXRInputSubsystemGuid.first,
                                                               kXRInputSubsystemGuid.second);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(static_cast<XRLifecycleProviderRegistration*>(table)->RegisterLifecycleProvider,
              &XRRegisterLifecycleProvider);
    // Publishing again must keep the same table, because a plug-in may have kept the pointer from
    // the first time.
    manager.PublishPluginInterfaces();
    EXPECT_EQ(GetPluginInterfaces()->FindInterfaceByHalves(kXRInputSubsystemGuid.first,
                                                           kXRInputSubsystemGuid.second),
              table);

    // The counts are taken before installing again, so the checks hold whatever other callbacks
    // the engine has in these arrays.
    CallbackArray& before = GlobalCallbacksGet()[kGlobalCallbackBeforeGraphicsDeviceCreated];
    CallbackArray& domain = GlobalCallbacksGet()[kGlobalCallbackDomainLoaded];
    const size_t beforeCount = before.Count();
    const size_t domainCount = domain.Count();
    manager.InstallEngineHooks();
    // Both ways in are tried, the manager's own call and the module start. A second entry would
    // run the manager's step twice for one engine event.
    XRSubsystemModuleStartup();
    EXPECT_EQ(before.Count(), beforeCount) << "the module start installed them already";
    EXPECT_EQ(domain.Count(), domainCount);
    // One prototype per kind, registered once, in the kinds' order.
    ASSERT_EQ(manager.GetPrototypes().size(), 8u);
    EXPECT_NE(dynamic_cast<XRExampleSubsystemDescriptor*>(manager.GetPrototypes()[0]), nullptr);
    EXPECT_NE(dynamic_cast<XRInputSubsystemDescriptor*>(manager.GetPrototypes()[1]), nullptr);
    EXPECT_NE(dynamic_cast<XRCameraSubsystemDescriptor*>(manager.GetPrototypes()[2]), nullptr);
    EXPECT_NE(dynamic_cast<XRDepthSubsystemDescriptor*>(manager.GetPrototypes()[3]), nullptr);
    EXPECT_NE(dynamic_cast<XRPlaneSubsystemDescriptor*>(manager.GetPrototypes()[4]), nullptr);
    EXPECT_NE(dynamic_cast<XRRaycastSubsystemDescriptor*>(manager.GetPrototypes()[5]), nullptr);
    EXPECT_NE(dynamic_cast<XRReferencePointSubsystemDescriptor*>(manager.GetPrototypes()[6]), nullptr);
    EXPECT_NE(dynamic_cast<XRSessionSubsystemDescriptor*>(manager.GetPrototypes()[7]), nullptr);

    // Every kind's identifier reaches the same entry.
    const XRSubsystemKindGuid published[] = {kXRExampleSubsystemGuid,        kXRInputSubsystemGuid,
                                             kXRCameraSubsystemGuid,         kXRDepthSubsystemGuid,
                                             kXRPlaneSubsystemGuid,          kXRRaycastSubsystemGuid,
                                             kXRReferencePointSubsystemGuid, kXRSessionSubsystemGuid};
    for (const XRSubsystemKindGuid& guid : published)
    {
        auto* kindTable = static_cast<XRLifecycleProviderRegistration*>(
            GetPluginInterfaces()->FindInterfaceByHalves(guid.first, guid.second));
        // The failing identifier is printed in hexadecimal, since the loop alone would not show
        // which kind it was.
        ASSERT_NE(kindTable, nullptr) << std::hex << guid.first;
        EXPECT_EQ(kindTable->RegisterLifecycleProvider, &XRRegisterLifecycleProvider);
    }
}

TEST_F(XRSubsystemLifecycle, StartStopAndShutdownFollowTheRunningFlag)
{
    WriteManifest("p", R"({"name":"P","libraryName":"L","inputs":[{"id":"in"}]})");
    Scan();
    RecordingLifecycle lifecycle;
    ASSERT_TRUE(XRSubsystemManager::Get().RegisterLifecycleProvider("P", "in", &lifecycle));
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    XRSubsystem* subsystem = manager.CreateSubsystem(manager.GetDescriptors()[0]);
    ASSERT_NE(subsystem, nullptr);
    EXPECT_EQ(subsystem->GetDescriptor(), manager.GetDescriptors()[0]);
    EXPECT_FALSE(subsystem->IsRunning());
    ASSERT_EQ(manager.GetInstances().size(), 1u);
    // Drops the scan's info event, so that the counts below begin with the lifecycle's own events.
    XRTestEvents().clear();

    subsystem->Stop(); // never started
    EXPECT_EQ(lifecycle.calls, "");
    EXPECT_TRUE(XRTestEvents().empty());

    EXPECT_EQ(subsystem->Initialize(), 0);
    // The provider is handed the subsystem's plug-in handle, not the engine-side pointer.
    EXPECT_EQ(lifecycle.last, subsystem->GetSubsystemHandle());
    EXPECT_EQ(subsystem->Start(), 0);
    // While running, Start answers 0 and does nothing more: the calls stay "IS" and there is a
    // single start event.
    EXPECT_EQ(subsystem->Start(), 0);
    EXPECT_TRUE(subsystem->IsRunning());
    EXPECT_EQ(lifecycle.calls, "IS");
    ASSERT_EQ(XRTestEvents().size(), 1u);
    EXPECT_EQ(XRTestEvents()[0].name, "xrSubsystemStart");
    EXPECT_EQ(XRTestEvents()[0].parameters,
              (std::vector<std::pair<std::string, std::string>>{{"subsystem", "in"}}));

    subsystem->Shutdown(); // while running: the kind's Stop first
    // "T" before "D": a running subsystem is stopped before it is shut down, so a provider never
    // sees Shutdown while it is still started.
    EXPECT_EQ(lifecycle.calls, "ISTD");
    EXPECT_FALSE(subsystem->IsRunning());
    ASSERT_EQ(XRTestEvents().size(), 2u);
    EXPECT_EQ(XRTestEvents()[1].name, "xrSubsystemStop");

    // A scan shuts down and destroys every instance first.
    EXPECT_EQ(subsystem->Start(), 0);
    // Cleared after the start, so that what follows is the scan's doing alone.
    lifecycle.calls.clear();
    Scan();
    EXPECT_EQ(lifecycle.calls, "TD");
    EXPECT_TRUE(manager.GetInstances().empty());
}

TEST_F(XRSubsystemLifecycle, StatusesAndMissingProviders)
{
    WriteManifest("p", R"({"name":"P","libraryName":"L","inputs":[{"id":"bare"},{"id":"failing"}]})");
    Scan();
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    XRTestEvents().clear();

    // Without a lifecycle provider: 1 from Initialize and Start, stopped, no event, quiet shutdown.
    XRSubsystem* bare = manager.CreateSubsystem(manager.GetDescriptors()[0]);
    // Creating an instance does not need a lifecycle provider; its absence shows first in the
    // statuses below.
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->Initialize(), 1);
    EXPECT_EQ(bare->Start(), 1);
    EXPECT_FALSE(bare->IsRunning());
    bare->Shutdown();
    // With no provider there is no start event either, unlike the failed start further down, where
    // a provider was called and the event was sent.
    EXPECT_TRUE(XRTestEvents().empty());

    RecordingLifecycle lifecycle;
    // A status other than 1, so that the check on Start can tell a converted answer from one
    // passed through.
    lifecycle.startStatus = 7;
    ASSERT_TRUE(manager.RegisterLifecycleProvider("P", "failing", &lifecycle));
    XRSubsystem* failing = manager.CreateSubsystem(manager.GetDescriptors()[1]);
    ASSERT_NE(failing, nullptr);
    EXPECT_EQ(failing->Initialize(), 0);
    EXPECT_EQ(failing->Start(), 1) << "the input kind answers a failed start as 1";
    EXPECT_FALSE(failing->IsRunning());
    EXPECT_EQ(XRTestCountEvents("xrSubsystemStart"), 1u) << "the start event is sent whatever the status";
    // The failed start left the subsystem not running, so this Stop reaches neither the provider
    // nor the event sink.
    failing->Stop();
    EXPECT_EQ(lifecycle.calls, "IS");
    EXPECT_EQ(XRTestCountEvents("xrSubsystemStop"), 0u);

    // A descriptor of no scan is refused.
    XRInputSubsystemDescriptor stray;
    LogCapture capture;
    EXPECT_EQ(manager.CreateSubsystem(&stray), nullptr);
    EXPECT_EQ(capture.Count("did not read"), 1u);
    // The instances go before the lifecycle provider they point at.
    manager.DestroyAllInstances();
    // "D" without a "T": the instance is shut down, but it was never running.
    EXPECT_EQ(lifecycle.calls, "ISD");
}

// The managed layer's steps run only when its hooks are there, in the scan's order.
std::vector<std::string>& ManagedCalls()
{
    // The hook lambdas capture nothing, so they need a place outside the test to record into. The
    // list outlives a test, which is why the test empties it before and after use.
    static std::vector<std::string> calls;
    return calls;
}

TEST_F(XRSubsystemLifecycle, ManagedHooksSeeClearsAndRebuilds)
{
    WriteManifest("p", R"({"name":"P","libraryName":"L","inputs":[{"id":"a"},{"id":"b"}]})");
    XRManagedHooks hooks;
    // Each hook adds one line of text, so a single comparison at the end checks which hooks ran,
    // in what order and with what arguments.
    hooks.clearManagedDescriptors = [] { ManagedCalls().push_back("clearDescriptors"); };
    hooks.initializeManagedDescriptor = [](XRSubsystemDescriptor* d, int32_t slot)
    {
        ManagedCalls().push_back(std::string("descriptor ") + d->GetId().c_str() + " " +
                                 std::to_string(slot));
        // True reports the managed descriptor as made.
        return true;
    };
    hooks.clearManagedInstances = [] { ManagedCalls().push_back("clearInstances"); };
    hooks.initializeManagedInstance = [](XRSubsystem* s, int32_t slot)
    {
        ManagedCalls().push_back(std::string("instance ") + s->GetDescriptor()->GetId().c_str() + " " +
                                 std::to_string(slot));
    };
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    manager.SetManagedHooks(hooks);
    // Cleared after the hooks are set, so the list begins with the scan.
    ManagedCalls().clear();
    Scan();
    // The second descriptor is used, so the record shows that the instance hook gets the
    // instance's own descriptor and not the first one.
    manager.CreateSubsystem(manager.GetDescriptors()[1]);
    manager.RebuildManagedDescriptors();
    // The scan gives the two clears, instances before descriptors, and no descriptor calls.
    // CreateSubsystem adds the line for "b". The rebuild clears both again in the same order and
    // then goes through the descriptors in scan order.
    EXPECT_EQ(ManagedCalls(), (std::vector<std::string>{"clearInstances", "clearDescriptors", "instance b 23",
                                                        "clearInstances", "clearDescriptors",
                                                        "descriptor a 24", "descriptor b 24"}));
    // The rebuild also destroyed the native instance made above, not just its managed side.
    EXPECT_TRUE(manager.GetInstances().empty());
    // Empty hooks take the lambdas out again, so later work on this manager no longer writes to
    // the list.
    manager.SetManagedHooks(XRManagedHooks{});
    // Swapping with a temporary gives the list's memory back, which clear() need not do.
    std::vector<std::string>().swap(ManagedCalls());
}
} // namespace

namespace
{
// The bound is on folder entries, and passing it is not a refusal: the first 256 are read and the
// rest are left out with one warning.
TEST_F(XRManifest, AFolderOfTooManyEntriesKeepsTheFirstInNameOrder)
{
    // Entries "e000" .. "e(N)", one past the bound, each a plug-in with one input named after it.
    for (size_t i = 0; i <= kXRManifestMaxFolders; ++i)
    {
        char name[16];
        // Padding to three digits makes name order the same as number order; without it "e10"
        // would sort before "e2".
        std::snprintf(name, sizeof(name), "e%03zu", i);
        WriteManifest(name,
                      std::string(R"({"name":"P","libraryName":"L","inputs":[{"id":")") + name + "\"}]}");
    }
    LogCapture capture;
    Scan();
    const std::vector<std::string> ids = DescriptorIds();
    ASSERT_EQ(ids.size(), kXRManifestMaxFolders);
    EXPECT_EQ(ids.front(), "e000");
    // The entry left out is "e256", the last by name, whatever order the file system lists the
    // folder in.
    EXPECT_EQ(ids.back(), "e255");
    EXPECT_EQ(capture.Count("holds 257 entries; only the first 256 in name order are read."), 1u);
}
} // namespace

#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// The release walk destroys the manager with a running instance in it: the instance is shut down
// (its lifecycle sees Stop and Shutdown) without the manager being made anew, and the next use
// makes a fresh, empty manager.
TEST_F(XRSubsystemLifecycle, TheReleaseWalkShutsRunningInstancesDown)
{
    WriteManifest("p", R"({"name":"P","libraryName":"L","sessions":[{"id":"s"}]})");
    Scan();
    // Declared in the test and so still alive when the release below calls into it.
    RecordingLifecycle lifecycle;
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    ASSERT_TRUE(manager.RegisterLifecycleProvider("P", "s", &lifecycle));
    XRSubsystem* session = manager.CreateSubsystem(manager.GetDescriptors()[0]);
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->Initialize(), 0);
    ASSERT_EQ(session->Start(), 0);
    // From here on the manager and session variables refer to destroyed objects and must not be
    // used; the checks below go through the static functions instead.
    ReleaseRuntimeStatics();
    // GetIfExists does not make a manager. Get() here would create one and hide whether the
    // release had left any behind.
    EXPECT_EQ(XRSubsystemManager::GetIfExists(), nullptr);
    // The "TD" was added during the release: the running session was stopped first and then shut
    // down.
    EXPECT_EQ(lifecycle.calls, "ISTD");
    // Runs the module start again, as the released manager took its prototypes with it. The new
    // one has prototypes but no descriptors until something is scanned.
    XRSubsystemModuleStartup();
    EXPECT_TRUE(XRSubsystemManager::Get().GetDescriptors().empty());
    EXPECT_FALSE(XRSubsystemManager::Get().GetPrototypes().empty());
}
} // namespace
