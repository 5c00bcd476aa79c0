// The player's XR start-up: the plug-in library named by a manifest loaded from the data folder's
// Plugins and its entry called, then every descriptor's subsystem made and started; library names,
// missing, unloadable and outside libraries refused with a warning, and no subsystem without a provider.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Modules/XR/Tests/XRSamplePluginApi.h"
#include "Modules/XR/Tests/XRSubsystemTestSupport.h"
#include "Modules/XR/XRPlayerStartup.h"
#include "Modules/XR/XRSubsystem.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Tests/LogCapture.h"

namespace
{
// The file of the sample plug-in library this program links.
std::string LinkedSampleLibrary()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&XRSamplePluginName), &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    return info.dli_fname;
}

class XRPlayerStartup : public XRSubsystemFixture
{
protected:
    void SetUp() override
    {
        XRSubsystemFixture::SetUp();
        JobSystemCreateWithWorkers(2);
        XRSubsystemManager::Get().PublishPluginInterfaces();
    }
    void TearDown() override
    {
        XRSubsystemManager::Get().DestroyAllInstances();
        JobSystemDestroy();
        XRSubsystemFixture::TearDown();
    }
    std::string PluginsFolder() const { return dataFolder + "/Plugins"; }
    void CopyIntoPlugins(const std::string& from, const std::string& name) const
    {
        std::filesystem::create_directories(PluginsFolder());
        std::filesystem::copy_file(from, PluginsFolder() + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    static size_t Running()
    {
        size_t running = 0;
        for (XRSubsystem* subsystem : XRSubsystemManager::Get().GetInstances())
            running += subsystem->IsRunning() ? 1 : 0;
        return running;
    }
};

TEST(XRPlayerStartupNames, ALibraryNameIsOnePlainFileNamePart)
{
    struct Case
    {
        std::string name;
        bool plain;
    };
    const std::vector<Case> cases = {
        {"XRSamplePlugin", true},
        {"lib-v1.2_x", true},
        {std::string(128, 'a'), true},
        {"", false},
        {".hidden", false},
        {"..", false},
        {"a/b", false},
        {"../outside", false},
        {"/abs", false},
        {"x y", false},
        {"tab\tname", false},
        {std::string(129, 'a'), false},
        {"name\\back", false},
        {"caf\xc3\xa9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlainXRPluginLibraryName(core::string(c.name.c_str())), c.plain) << c.name;
    EXPECT_STREQ(XRPluginLibraryPath(core::string("data"), core::string("Sample")).c_str(),
                 "data/Plugins/libSample.so");
}

// The sample plug-in's manifest and a copy of its library in Plugins: the library's entry registers the
// providers, so every descriptor's subsystem starts; a second run leaves one running instance per
// descriptor.
TEST_F(XRPlayerStartup, LoadsTheManifestsLibraryAndStartsEveryDescriptorsSubsystem)
{
    const std::string linked = LinkedSampleLibrary();
    ASSERT_FALSE(linked.empty());
    WriteManifest(XRSamplePluginName(), XRSamplePluginManifest());
    CopyIntoPlugins(linked, "libXRSamplePlugin.so");
    // A plug-in whose library is absent: its descriptor comes first (folder order) and gets nothing.
    WriteManifest("Other",
                  R"({"name":"Other","version":"1","libraryName":"Absent","sessions":[{"id":"O"}]})");
    Scan();
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    ASSERT_EQ(manager.GetDescriptors().size(), 8u);
    ASSERT_STREQ(manager.GetDescriptors()[0]->GetId().c_str(), "O");
    for (XRSubsystemDescriptor* descriptor : manager.GetDescriptors())
        EXPECT_EQ(descriptor->GetLifecycleProvider(), nullptr) << descriptor->GetId().c_str();

    LogCapture capture;
    EXPECT_EQ(StartXRPlayerSubsystems(core::string(dataFolder.c_str())), 7u);
    EXPECT_TRUE(capture.Contains("libAbsent.so\" of the plug-in \"Other\" is missing"));
    ASSERT_EQ(manager.GetInstances().size(), 7u);
    EXPECT_EQ(Running(), 7u);
    for (size_t i = 0; i < manager.GetInstances().size(); ++i)
        EXPECT_EQ(manager.GetInstances()[i]->GetDescriptor(), manager.GetDescriptors()[i + 1]);
    EXPECT_EQ(manager.GetDescriptors()[0]->GetLifecycleProvider(), nullptr);
    for (size_t i = 1; i < manager.GetDescriptors().size(); ++i)
        EXPECT_NE(manager.GetDescriptors()[i]->GetLifecycleProvider(), nullptr)
            << manager.GetDescriptors()[i]->GetId().c_str();
    EXPECT_EQ(XRTestCountEvents("xrSubsystemStart"), 7u);

    EXPECT_EQ(StartXRPlayerSubsystems(core::string(dataFolder.c_str())), 7u);
    EXPECT_EQ(manager.GetInstances().size(), 7u);
    EXPECT_EQ(Running(), 7u);
    EXPECT_EQ(XRTestCountEvents("xrSubsystemStop"), 7u);
}

// Each refused library: a warning naming why, no provider for the plug-in's descriptor and so no
// subsystem made.
TEST_F(XRPlayerStartup, RefusesLibrariesItMustNotLoadWithAWarning)
{
    struct Case
    {
        const char* what;
        std::string libraryName;
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"a path for a name", "../outside", "not a plain file name"},
        {"an empty name", "", "not a plain file name"},
        {"no file", "Absent", "is missing"},
        {"not a library", "Text", "did not load"},
        {"outside the data folder", "Linked", "lies outside the data folder"},
        {"no load entry", "NoEntry", "has no \"DurezPluginLoad\" entry"},
        {"a folder", "Folder", "is missing"},
    };
    std::filesystem::create_directories(PluginsFolder() + "/libFolder.so");
    {
        std::ofstream text(PluginsFolder() + "/libText.so");
        text << "not an object file\n";
    }
    const std::string outside = std::filesystem::path(dataFolder).parent_path().string() + "/" +
                                std::filesystem::path(dataFolder).filename().string() + "-outside.so";
    {
        std::ofstream text(outside);
        text << "outside\n";
    }
    std::filesystem::create_symlink(outside, PluginsFolder() + "/libLinked.so");
    // A real shared object with no such entry.
    const char* const kPlainLibraries[] = {"/lib/x86_64-linux-gnu/libdl.so.2",
                                           "/usr/lib/x86_64-linux-gnu/libdl.so.2"};
    std::string plain;
    for (const char* candidate : kPlainLibraries)
        if (std::filesystem::exists(candidate))
            plain = candidate;
    ASSERT_FALSE(plain.empty());
    CopyIntoPlugins(plain, "libNoEntry.so");

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteManifest("Bad", "{\"name\":\"Bad\",\"version\":\"1\",\"libraryName\":\"" + c.libraryName +
                                 "\",\"sessions\":[{\"id\":\"Bad-Session\"}]}");
        Scan();
        XRSubsystemManager& manager = XRSubsystemManager::Get();
        if (c.libraryName.empty())
        {
            // A manifest without a library name is dropped by the scan itself.
            EXPECT_TRUE(manager.GetDescriptors().empty());
            EXPECT_EQ(StartXRPlayerSubsystems(core::string(dataFolder.c_str())), 0u);
            continue;
        }
        ASSERT_EQ(manager.GetDescriptors().size(), 1u);
        LogCapture capture;
        EXPECT_EQ(StartXRPlayerSubsystems(core::string(dataFolder.c_str())), 0u);
        EXPECT_TRUE(capture.Contains(c.warning));
        EXPECT_EQ(manager.GetDescriptors()[0]->GetLifecycleProvider(), nullptr);
        EXPECT_TRUE(manager.GetInstances().empty());
    }
    std::filesystem::remove(outside);
}

} // namespace
