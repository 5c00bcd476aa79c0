// The VR integration look-ups: without the classes nothing happens and loads answer false; a class
// lacking the selector counts as missing; a class answering gets the boxed arguments in order and
// fills the entry table it is handed.
#include "PlatformDependent/iPhonePlayer/VRIntegration/VRIntegration.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "PlatformDependent/Linux/Foundation/NSClassRegistry.h"

namespace
{
// Fake integration for the look-ups. The constructor's set decides which selectors it claims to
// answer, while Perform records whatever reaches it, listed or not, so an unwanted message shows
// up in calls.
class RecordingIntegration final : public NSRegisteredClass
{
public:
    explicit RecordingIntegration(std::set<std::string> selectors) : m_Selectors(std::move(selectors)) {}
    bool RespondsToSelector(const std::string& selector) const override
    {
        return m_Selectors.count(selector) != 0;
    }
    NSBoxedValue Perform(const std::string& selector, const NSBoxedValue* arguments, int count) override
    {
        calls.push_back(selector);
        // Replaced on each message while calls grows, so args holds only the latest message's
        // arguments.
        args.assign(arguments, arguments + count);
        if (selector == "loadPlugin:withName:" && count == 2 && arguments[0].pointer != nullptr)
        {
            // The integration fills the table it is given.
            *static_cast<void**>(const_cast<void*>(arguments[0].pointer)) = this;
            return NSBoxedValue::Bool(answer);
        }
        // An empty value is enough for the notifications, which discard the result.
        return NSBoxedValue{};
    }
    std::vector<std::string> calls;
    std::vector<NSBoxedValue> args;
    bool answer = true;

private:
    std::set<std::string> m_Selectors;
};

class VRIntegration : public ::testing::Test
{
protected:
    // The registry keeps plain pointers to fakes that live on a test's stack and are gone by now.
    // Clearing both names keeps a later test from messaging a destroyed object and restores the
    // empty state the first test relies on.
    void TearDown() override
    {
        NSRegisterClass(kCardboardIntegrationClass, nullptr);
        NSRegisterClass(kVuforiaIntegrationClass, nullptr);
    }
};
} // namespace

TEST_F(VRIntegration, WithoutTheClassesNothingHappensAndLoadsAnswerFalse)
{
    void* table = nullptr;
    const char* name = "gvr";
    EXPECT_FALSE(LoadCardboardPlugin(&table, &name));
    EXPECT_FALSE(LoadVuforiaPlugin(&table, &name));
    NotifyVRChangedEnableStatus(true);
    SetCardboardTransitionView(false);
    // Still null because no integration was there to write through &table.
    EXPECT_EQ(table, nullptr);
}

TEST_F(VRIntegration, AClassWithoutTheSelectorCountsAsMissing)
{
    // Registered under the right name but without the load and transition selectors, so only the
    // selector check can stop those two messages.
    RecordingIntegration cardboard({"onVRChangedEnableStatus:"});
    NSRegisterClass(kCardboardIntegrationClass, &cardboard);
    void* table = nullptr;
    const char* name = "gvr";
    EXPECT_FALSE(LoadCardboardPlugin(&table, &name));
    SetCardboardTransitionView(true);
    EXPECT_TRUE(cardboard.calls.empty());
    NotifyVRChangedEnableStatus(false);
    ASSERT_EQ(cardboard.calls, std::vector<std::string>{"onVRChangedEnableStatus:"});
    ASSERT_EQ(cardboard.args.size(), 1u);
    EXPECT_EQ(cardboard.args[0].kind, NSBoxedValue::Kind::kBool);
    EXPECT_FALSE(cardboard.args[0].boolean);
}

TEST_F(VRIntegration, AnIntegrationGetsBothPointersAndItsAnswerIsTheLoadsResult)
{
    RecordingIntegration vuforia({"loadPlugin:withName:"});
    NSRegisterClass(kVuforiaIntegrationClass, &vuforia);
    void* table = nullptr;
    const char* name = "VuforiaWrapper";
    EXPECT_TRUE(LoadVuforiaPlugin(&table, &name));
    // The fake wrote its own address through the first argument, which shows the caller's variable
    // is filled directly.
    EXPECT_EQ(table, &vuforia);
    ASSERT_EQ(vuforia.args.size(), 2u);
    // Both arguments are addresses of the test's locals, passed on unchanged; the second points to
    // the name variable, not to its characters.
    EXPECT_EQ(vuforia.args[0].pointer, &table);
    EXPECT_EQ(vuforia.args[1].pointer, &name);
    // Same class and selector, other answer: the result follows the returned value, not the mere
    // presence of the class.
    vuforia.answer = false;
    EXPECT_FALSE(LoadVuforiaPlugin(&table, &name));
    EXPECT_FALSE(LoadCardboardPlugin(&table, &name)) << "the other integration is still missing";
}
