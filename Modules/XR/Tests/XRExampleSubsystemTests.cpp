// The example kind of XR subsystem: its manifest entries, the provider's values taken at every
// start, and the debug print.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Modules/XR/Tests/XRSubsystemTestSupport.h"
#include "Modules/XR/XRExampleSubsystem.h"
#include "Modules/XR/XRInputSubsystem.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
using XRSubsystemExample = XRSubsystemFixture;

// The console hook carries no user data, so the captured text lives in one static shared by the
// hook and the test.
std::string& ConsoleText()
{
    static std::string text;
    return text;
}

// Appends, so output printed in several pieces still reads as one text. A single piece is cut at
// 1023 characters.
int CaptureConsole(int, const char* format, va_list args)
{
    char buffer[1024];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    ConsoleText() += buffer;
    return 0;
}

class CountingExampleProvider final : public IXRExampleProvider
{
public:
    void GetExampleData(XRExampleData* data) override
    {
        ++calls;
        data->theBool = true;
        // The value grows with the call count, which tells which start it came from: 1.5 after the
        // first, 3.0 after the second.
        data->theFloat = 1.5f * static_cast<float>(calls);
        data->theString = "hello";
        data->theDouble = 2.25;
    }
    int calls = 0;
};

// The manifest lists the input before the examples, yet the descriptors come out as e1, e2, in.
TEST_F(XRSubsystemExample, EntriesComeBeforeTheInputKindsAndKeepTheirFlags)
{
    // The flags are written as true, as the string "true" and as 1, and all three must read as
    // set. A flag left out reads as false.
    WriteManifest("p", R"({"name":"P","libraryName":"L","inputs":[{"id":"in"}],
        "examples":[{"id":"e1","supportsEditorMode":true,"usePBufferEGL":"true"},
                    {"id":"e2","disableBackbufferMSAA":1,"stereoscopicBackbuffer":true}]})");
    Scan();
    EXPECT_EQ(DescriptorIds(), (std::vector<std::string>{"e1", "e2", "in"}));
    const auto& d = XRSubsystemManager::Get().GetDescriptors();
    auto* e1 = dynamic_cast<XRExampleSubsystemDescriptor*>(d[0]);
    auto* e2 = dynamic_cast<XRExampleSubsystemDescriptor*>(d[1]);
    ASSERT_NE(e1, nullptr);
    ASSERT_NE(e2, nullptr);
    struct Row
    {
        XRExampleSubsystemDescriptor* descriptor;
        bool editor, msaa, stereo, pbuffer;
    };
    for (const Row& row : {Row{e1, true, false, false, true}, Row{e2, false, true, true, false}})
    {
        EXPECT_EQ(row.descriptor->supportsEditorMode, row.editor) << row.descriptor->GetId().c_str();
        EXPECT_EQ(row.descriptor->disableBackbufferMSAA, row.msaa) << row.descriptor->GetId().c_str();
        EXPECT_EQ(row.descriptor->stereoscopicBackbuffer, row.stereo) << row.descriptor->GetId().c_str();
        EXPECT_EQ(row.descriptor->usePBufferEGL, row.pbuffer) << row.descriptor->GetId().c_str();
    }
    // Three descriptors of two kinds give two lists.
    EXPECT_EQ(XRSubsystemManager::Get().GetDescriptorLists().size(), 2u);
}

TEST_F(XRSubsystemExample, StartTakesTheValuesAndPrintDebugInfoShowsThem)
{
    WriteManifest("p", R"({"name":"SamplePlugin","libraryName":"L","examples":[{"id":"ex"}]})");
    Scan();
    RecordingLifecycle lifecycle;
    XRSubsystemManager& manager = XRSubsystemManager::Get();
    ASSERT_TRUE(manager.RegisterLifecycleProvider("SamplePlugin", "ex", &lifecycle));
    auto* example = static_cast<XRExampleSubsystem*>(manager.CreateSubsystem(manager.GetDescriptors()[0]));
    ASSERT_NE(example, nullptr);
    // Creating the subsystem does not reach the lifecycle provider yet; Initialize is what hands
    // it the instance.
    EXPECT_EQ(lifecycle.last, nullptr);
    EXPECT_EQ(example->Initialize(), 0);
    // The cast goes through the example interface so that the address compared is that of this
    // particular base.
    EXPECT_EQ(lifecycle.last, static_cast<IDurezSubsystem*>(static_cast<IXRExampleSubsystem*>(example)));

    // The default provider leaves every value zero; a missing string prints empty.
    ConsoleText().clear();
    SetConsoleHook(&CaptureConsole);
    example->PrintDebugInfo("Test");
    EXPECT_EQ(ConsoleText(), "[Test] name: SamplePlugin\ntheBool:0\ntheFloat:0.000000\ntheString:\ntheDouble:0.000000\n\n");

    CountingExampleProvider provider;
    IXRExampleSubsystem* face = example;
    face->RegisterProvider(&provider);
    EXPECT_EQ(example->Start(), 0);
    // A repeated Start succeeds and asks the provider again, but it neither repeats the lifecycle
    // call nor sends a second start event.
    EXPECT_EQ(example->Start(), 0) << "already running";
    EXPECT_EQ(provider.calls, 2) << "the values are taken at every start";
    EXPECT_EQ(lifecycle.calls, "IS");
    EXPECT_EQ(XRTestCountEvents("xrSubsystemStart"), 1u);

    ConsoleText().clear();
    face->PrintDebugInfo("Test");
    SetConsoleHook(nullptr);
    EXPECT_EQ(ConsoleText().substr(0, ConsoleText().find('\n')), "[Test] name: SamplePlugin");
    // theFloat is 1.5 * 2 = 3, the value from the second start.
    EXPECT_EQ(ConsoleText(), "[Test] name: SamplePlugin\ntheBool:1\ntheFloat:3.000000\ntheString:hello\ntheDouble:2.250000\n\n");

    face->RegisterProvider(nullptr);
    EXPECT_EQ(example->GetProvider(), &DefaultXRExampleProvider::Get());
    example->Stop();
    // The default provider writes nothing, so the data from the earlier start survives both the
    // stop and this restart.
    EXPECT_EQ(example->Start(), 0);
    EXPECT_EQ(provider.calls, 2) << "the default provider answers now";
    EXPECT_EQ(example->GetExampleData().theFloat, 3.0f) << "and writes nothing";
    // The lifecycle recorder is a local, so the instance is destroyed while it still exists.
    // Destroying a running subsystem stops it first, which adds the final T and D.
    manager.DestroyAllInstances();
    EXPECT_EQ(lifecycle.calls, "ISTSTD");
    // Swapping with a temporary releases the buffer, whereas clear() would keep its capacity in
    // the static.
    std::string().swap(ConsoleText());
}
} // namespace
