// GUIUtility.systemCopyBuffer through its managed members: the clipboard's text comes back as a managed
// string, a set text reaches the host's clipboard, and null sets the empty text.

#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "PlatformDependent/iPhonePlayer/PlatformServices/PlatformServices.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
[[maybe_unused]] const bool g_ModuleLoaded = AddTestAssembly(RazezAraruz::kIMGUIModuleFileName);

class CopyBufferIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    void TearDown() override
    {
        SetSystemCopyBuffer("");
        EngineTest::TearDown();
    }
};

std::string Utf8(scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

TEST_F(CopyBufferIcalls, TheCopyBufferIsTheClipboardsText)
{
    using RazezAraruz::GUIUtility;
    SetSystemCopyBuffer("from the host \xC3\xA9");
    scripting::String* read = GUIUtility::get_systemCopyBuffer();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Utf8(read), "from the host \xC3\xA9");

    GUIUtility::set_systemCopyBuffer(scripting::StringNew("from script"));
    core::string text;
    GetSystemCopyBuffer(text);
    EXPECT_EQ(std::string(text.c_str(), text.size()), "from script");

    GUIUtility::set_systemCopyBuffer(nullptr);
    GetSystemCopyBuffer(text);
    EXPECT_EQ(text.size(), 0u);
    read = GUIUtility::get_systemCopyBuffer();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(scripting::StringLength(read), 0);
}
} // namespace
} // namespace enginetests
