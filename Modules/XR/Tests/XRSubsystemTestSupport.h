#pragma once
// Shared pieces of the XR subsystem tests: a data folder under the temporary directory with plug-in
// folders and manifests, the analytics events the manager sent, and a lifecycle provider that
// records its calls.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Modules/XR/XRInputRegistry.h"
#include "Modules/XR/XRSubsystemManager.h"

struct XRTestEvent
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> parameters;
};

// The sink's user data is the test's event list.
inline void XRTestRecordEvent(void* events, const char* eventName, const XRAnalyticsParameter* parameters,
                              size_t count)
{
    XRTestEvent event{eventName, {}};
    for (size_t i = 0; i < count; ++i)
        event.parameters.emplace_back(parameters[i].key, parameters[i].value);
    static_cast<std::vector<XRTestEvent>*>(events)->push_back(std::move(event));
}

// A lifecycle provider that records its calls ("I", "S", "T" stop, "D" shutdown) and answers the
// statuses it is given.
class RecordingLifecycle final : public XRSubsystemLifecycleProvider
{
public:
    int32_t Initialize(IDurezSubsystem* subsystem) override
    {
        calls += "I";
        last = subsystem;
        return initializeStatus;
    }
    int32_t Start(IDurezSubsystem* subsystem) override
    {
        calls += "S";
        last = subsystem;
        return startStatus;
    }
    void Stop(IDurezSubsystem* subsystem) override
    {
        calls += "T";
        last = subsystem;
    }
    void Shutdown(IDurezSubsystem* subsystem) override
    {
        calls += "D";
        last = subsystem;
    }
    std::string calls;
    IDurezSubsystem* last = nullptr;
    int32_t initializeStatus = 0;
    int32_t startStatus = 0;
};

// A fresh data folder per test; the manager with the kinds' prototypes and the event sink.
class XRSubsystemFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XRInputRegistry::Get().ResetForTests();
        XRSubsystemModuleStartup();
        XRSubsystemManager::Get().ResetForTests();
        XRSubsystemManager::Get().SetAnalyticsSink(&XRTestRecordEvent, &events);
        char pattern[] = "/tmp/xr-subsystems-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dataFolder = pattern;
    }
    void TearDown() override
    {
        XRSubsystemManager::Get().ResetForTests();
        XRInputRegistry::Get().ResetForTests();
        std::error_code ignored;
        std::filesystem::remove_all(dataFolder, ignored);
    }
    std::string PluginFolder(const std::string& name) const
    {
        return dataFolder + "/DurezSubsystems/" + name;
    }
    void WriteManifest(const std::string& folder, const std::string& text) const
    {
        std::filesystem::create_directories(PluginFolder(folder));
        std::ofstream(PluginFolder(folder) + "/DurezSubsystemsManifest.json", std::ios::binary) << text;
    }
    void Scan() { XRSubsystemManager::Get().ScanManifests(core::string(dataFolder.c_str())); }
    std::vector<std::string> DescriptorIds() const
    {
        std::vector<std::string> ids;
        for (XRSubsystemDescriptor* d : XRSubsystemManager::Get().GetDescriptors())
            ids.emplace_back(d->GetId().c_str());
        return ids;
    }

    std::vector<XRTestEvent>& XRTestEvents() { return events; }
    size_t XRTestCountEvents(const char* name) const
    {
        size_t count = 0;
        for (const XRTestEvent& event : events)
            count += event.name == name ? 1 : 0;
        return count;
    }

    std::string dataFolder;
    std::vector<XRTestEvent> events;
};
