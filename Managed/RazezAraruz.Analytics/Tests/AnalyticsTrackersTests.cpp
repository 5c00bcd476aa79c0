// The analytics event trackers: the rules' comparisons by declared type (numbers within 1e-7, the
// between operators' bounds, text, booleans, enumerations by lower-case text, a rule that reads
// nothing failing with one warning), the trigger's rule matching and repetitions, the payload's
// checks and parameters, the component's life-cycle and timer firings, and the older tracker's
// parameters (kept until the set of names changes; SendOnly does not read them again).
//
// Without an analytics service every send is refused and logs one warning naming the event, which is
// how these tests count the sends.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.Analytics/AnalyticsTrackers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVectors.h"
#include "Managed/RazezAraruz.DurezAnalyticsModule/CustomEvents.h"
#include "Modules/DurezAnalytics/Public/DurezAnalytics.h"
#include "Runtime/Logging/LogTypes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/NumberFormat.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StringFormat.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
// Declared ahead so that the managed name can be bound at global scope before the struct's body,
// which follows in the reopened namespace.
struct TrackerProbe;
}
SCRIPTING_MANAGED_NAME(enginetests::TrackerProbe, "ExportFixture.TrackerProbe")

namespace enginetests
{
// A behaviour whose values the trackers read: fields, and properties of the same values.
struct TrackerProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(TrackerProbe, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Analytics/Tests/TrackerProbe.members.inc"
};

// The property beside the field `score`. The pair lets the tests tell the two readers apart: a
// rule's path finds "Score" but not "score", while the older tracker's path also accepts the
// field.
double TrackerProbe::get_Score()
{
    return score;
}
// Hands out the label untouched, spaces included, which the text rules depend on when they compare
// " Fast " with "Fast".
scripting::String* TrackerProbe::get_Label()
{
    return label;
}
bool TrackerProbe::get_Flag()
{
    return flag;
}
// May answer the probe itself or another probe, so that a path such as "Other.Score" can step
// through one object into the next.
TrackerProbe* TrackerProbe::get_Other()
{
    return other;
}
#define SCRIPTING_MEMBERS_DEFINE TrackerProbe
#include "Managed/RazezAraruz.Analytics/Tests/TrackerProbe.members.inc"
} // namespace enginetests

// Registration makes the members known by name, and the paths in the tests look them up by these
// names. Case counts: "Score" and "score" are two different members.
SCRIPTING_CLASS(enginetests::TrackerProbe, "ExportFixture", "TrackerProbe", enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Analytics/Tests/TrackerProbe.members.inc"
}

namespace enginetests
{
namespace
{
namespace analytics = RazezAraruz::Analytics;
using analytics::AnalyticsEventTracker;
using analytics::AnalyticsResult;
using analytics::AnalyticsTracker;
using analytics::EventPayload;
using analytics::PayloadParameter;
using analytics::RuleValue;
using analytics::TrackedMember;
using analytics::TrackedMemberEntry;
using analytics::TrackerRule;
using analytics::TrackerTrigger;

// Goes once through a payload send, a trigger test and a number-format error, none of which needs
// a scene. The kinds that need the probe and real components are left to TrackersWarmUp.
[[maybe_unused]] const bool g_WarmUp = AddTestWarmUp(
    []
    {
        EventPayload* payload = EventPayload::New();
        payload->name = scripting::StringNew("warm-up");
        payload->Parameters()->Add(PayloadParameter::New("a", RuleValue::NewFixed("System.String", "b")));
        payload->Send();
        TrackerTrigger* trigger = TrackerTrigger::New();
        trigger->applyRules = true;
        // With applyRules set and a rule in the list, Test has to evaluate a rule instead of
        // passing at once.
        trigger->AddRule();
        trigger->Test(nullptr);
        // The text "x" is no number, so the parse raises; CatchManaged takes the exception, and
        // the error has been made once.
        CatchManaged([] { scripting::DoubleParse(scripting::StringNew("x")); });
        // Drops the gateway's shared handler, so that the warm-up leaves none behind for the first
        // test.
        analytics::AnalyticsGateway::Statics()->sharedHandler = nullptr;
    });

std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

class AnalyticsTrackersTest : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so the failure has to be
        // tested here before the scene is used.
        if (HasFatalFailure())
            return;
        // With a client a send could succeed, and a success logs nothing: Sent would then count
        // too few.
        ASSERT_EQ(analytics::GetConnectClient(), nullptr) << "the sends are counted by their refusals";
        probeObject = NewGameObject("Probe");
        ASSERT_NE(probeObject, nullptr);
        MonoBehaviour* behaviour = AddScript(*probeObject, TrackerProbe::ManagedClass());
        ASSERT_NE(behaviour, nullptr);
        // The managed object behind the native behaviour; the tests set its fields directly and
        // hand it to the paths as their target.
        probe = static_cast<TrackerProbe*>(behaviour->GetInstance());
        // The tests count on these values: most rules compare Score with 2, and the spaces in the
        // label show where text is trimmed and where it is not.
        probe->score = 2.0;
        probe->label = scripting::StringNew(" Fast ");
        probe->flag = true;
    }
    void TearDown() override
    {
        // Disposed before the static is cleared, because the pointer to it is taken from there;
        // with no handler there is nothing to dispose.
        if (analytics::DurezAnalyticsHandler* handler = analytics::AnalyticsGateway::Statics()->sharedHandler)
            handler->Dispose();
        analytics::AnalyticsGateway::Statics()->sharedHandler = nullptr;
        ScriptedEngineTest::TearDown();
    }

    // A rule reading the probe's property at `path`, of the declared type, against `text` (and
    // `upper` for the between operators).
    TrackerRule* Rule(const char* path, const char* type, std::int32_t op, const char* text,
                      const char* upper = nullptr)
    {
        // Allocated first and then constructed; the fields are set only after Construct, so that
        // it cannot overwrite them.
        TrackerRule* rule = static_cast<TrackerRule*>(scripting::ObjectNew(TrackerRule::ManagedClass()));
        rule->Construct();
        rule->target = TrackedMember::New(probe, path);
        rule->m_Operator = op;
        rule->value = RuleValue::NewFixed(type, text);
        // Only the between operators have an upper bound; for the others value2 stays as Construct
        // left it.
        if (upper != nullptr)
            rule->value2 = RuleValue::NewFixed(type, upper);
        return rule;
    }

    // The events sent (each refused without a service), by name.
    static std::vector<std::string> Sent(const LogCapture& capture)
    {
        std::vector<std::string> names;
        // The name is what stands between this prefix and the next quote. In "Analytics event
        // 'level_up' failed with ..." the prefix has 17 characters and the closing quote is at 25,
        // so 8 characters are taken. A name that itself holds a quote would be cut there.
        const std::string prefix = "Analytics event '";
        for (const CapturedLogEntry& entry : capture.entries())
            if (entry.message.rfind(prefix, 0) == 0)
                names.push_back(entry.message.substr(prefix.size(), entry.message.find('\'', prefix.size()) -
                                                                        prefix.size()));
        return names;
    }
    static std::vector<std::string> Warnings(const LogCapture& capture, const char* prefix)
    {
        std::vector<std::string> lines;
        // The type is tested as well as the prefix, so a line of the same text logged as an error
        // is not counted.
        for (const CapturedLogEntry& entry : capture.entries())
            if (entry.type == kLogTypeWarning && entry.message.rfind(prefix, 0) == 0)
                lines.push_back(entry.message);
        return lines;
    }
    // Writes each entry as "key=value" in the dictionary's own order, so comparing the lists
    // checks the order too. A null value reads "(null)".
    static std::vector<std::string> Entries(analytics::EventData* data)
    {
        std::vector<std::string> texts;
        analytics::EventData::Enumerator entries = data->GetEnumerator();
        while (entries.MoveNext())
            texts.push_back(Utf8(entries.m_Key) + "=" +
                            (entries.m_Value != nullptr ? Utf8(scripting::ObjectToString(entries.m_Value))
                                                        : std::string("(null)")));
        return texts;
    }

    GameObject* probeObject = nullptr;
    TrackerProbe* probe = nullptr;
};

// What the components, the reflection and the raised exceptions make on first use stays for the
// process: one pass over each kind before the first test puts it in every test's baseline.
class TrackersWarmUp : public WarmUpRun<AnalyticsTrackersTest>
{
protected:
    // Takes a payload through its checks one after another by exchanging its second parameter,
    // then runs both tracker components for real. The raised exceptions are expected and are
    // dropped by CatchManaged.
    void Exercise() override
    {
        EventPayload* payload = EventPayload::New();
        CatchManaged([&] { payload->Send(); });
        payload->name = scripting::StringNew("warm-up");
        payload->Parameters()->Add(
            PayloadParameter::New("a", RuleValue::NewFixed("System.Int32", ""), 1, "g"));
        // Required, ungrouped and without a value: the next Send raises the missing-value error.
        // The number "a" does not cause it, since an empty number counts as a value.
        payload->Parameters()->Add(PayloadParameter::New("b", RuleValue::NewFixed("System.String", ""), 1));
        CatchManaged([&] { payload->Send(); });
        payload->Parameters()->RemoveAt(1);
        // Takes the place of "b": a value without a name, for the unnamed-parameter error.
        payload->Parameters()->Add(PayloadParameter::New("", RuleValue::NewFixed("System.String", "x")));
        CatchManaged([&] { payload->Send(); });
        payload->Parameters()->RemoveAt(1);
        // A second parameter called "a", now read from the probe, so that a read value and a
        // repeated key are gone through as well.
        payload->Parameters()->Add(PayloadParameter::New(
            "a", RuleValue::NewRead("System.Double", TrackedMember::New(probe, "Score"))));
        CatchManaged([&] { payload->Send(); });

        MonoBehaviour* behaviour = AddScript(*NewGameObject("Warm"), AnalyticsEventTracker::ManagedClass());
        auto* tracker = static_cast<AnalyticsEventTracker*>(behaviour->GetInstance());
        tracker->get_payload()->name = scripting::StringNew("warm-up");
        tracker->trigger->triggerType = analytics::kTriggerTimer;
        tracker->trigger->initialDelay = 0.05f;
        tracker->trigger->repeatInterval = 0.05f;
        tracker->trigger->lifecycleEvent = analytics::kLifecycleDisable;
        // 0.3 s in all, longer than the delay and one interval together (0.1 s), so the timer gets
        // past its first wait and into its repeats.
        RunFrames(3, 0.1);
        tracker->OnApplicationPause(true);
        behaviour->SetEnabled(false);
        tracker->TriggerEvent();

        MonoBehaviour* legacy = AddScript(*NewGameObject("Legacy"), AnalyticsTracker::ManagedClass());
        auto* older = static_cast<AnalyticsTracker*>(legacy->GetInstance());
        older->eventName = scripting::StringNew("warm-up");
        // The next entries cover the older tracker's three sources: a field, a property and a
        // static text.
        older->trackedProperty->entries->Add(TrackedMemberEntry::New("a", probe, "score"));
        older->trackedProperty->entries->Add(TrackedMemberEntry::New("b", probe, "Label"));
        older->trackedProperty->entries->Add(TrackedMemberEntry::NewStatic("c", "d"));
        older->TriggerEvent();
        older->SendOnly();
        // Changes the list of names, so the following TriggerEvent has to clear the kept
        // parameters and read them anew.
        older->trackedProperty->entries->RemoveAt(2);
        older->TriggerEvent();
    }
};
[[maybe_unused]] const bool g_FixtureWarmUp = AddTestWarmUp(
    []
    {
        TrackersWarmUp run;
        run.Run();
    });

// Runs one table of operators under several declared number types. The property is a double in
// every run; only the type named by the rule changes.
TEST_F(AnalyticsTrackersTest, NumericRulesCompareAsDoublesWithinATenthOfAMillionth)
{
    struct Case
    {
        std::int32_t op;
        double score;
        const char* value;
        const char* upper;
        bool pass;
    };
    using namespace analytics;
    // The tolerance is 1e-7: 2.00000005 is 5e-8 away from 2 and counts as equal, 2.000001 is 1e-6
    // away and does not. Between leaves out its bounds 1 and 3, between-or-equal takes them in.
    // The operators 9 and -1 do not exist; such a rule fails without reporting an error.
    const Case cases[] = {
        {kRuleEqual, 2.0, "2", nullptr, true},
        {kRuleEqual, 2.00000005, "2", nullptr, true},
        {kRuleEqual, 2.000001, "2", nullptr, false},
        {kRuleNotEqual, 2.00000005, "2", nullptr, false},
        {kRuleNotEqual, 2.5, "2", nullptr, true},
        {kRuleGreater, 2.5, "2", nullptr, true},
        {kRuleGreater, 2.0, "2", nullptr, false},
        {kRuleGreaterOrEqual, 1.99999995, "2", nullptr, true},
        {kRuleGreaterOrEqual, 1.9, "2", nullptr, false},
        {kRuleLess, 1.5, "2", nullptr, true},
        {kRuleLess, 2.0, "2", nullptr, false},
        {kRuleLessOrEqual, 2.00000005, "2", nullptr, true},
        {kRuleLessOrEqual, 2.1, "2", nullptr, false},
        {kRuleBetween, 1.0, "1", "3", false},
        {kRuleBetween, 2.0, "1", "3", true},
        {kRuleBetween, 3.0, "1", "3", false},
        {kRuleBetweenOrEqual, 1.0, "1", "3", true},
        {kRuleBetweenOrEqual, 2.0, "1", "3", true},
        {kRuleBetweenOrEqual, 3.0, "1", "3", true},
        {kRuleBetweenOrEqual, 3.5, "1", "3", false},
        {kRuleBetweenOrEqual, 0.5, "1", "3", false},
        {9, 2.0, "2", nullptr, false},
        {-1, 2.0, "2", nullptr, false},
    };
    // The results must be the same for each type, so "System.Int32" does not round the values: 2.5
    // is greater than 2 there too.
    for (const char* type : {"System.Double", "System.Single", "System.Int32", "System.Decimal"})
        for (const Case& c : cases)
        {
            probe->score = c.score;
            const analytics::RuleOutcome outcome = Rule("Score", type, c.op, c.value, c.upper)->Evaluate();
            EXPECT_EQ(outcome.pass, c.pass)
                << type << " op " << c.op << " " << c.score << " against " << c.value;
            EXPECT_FALSE(outcome.error);
        }
    // A rule text that is no number raises the number-format error.
    ScriptingExceptionPtr raised =
        CatchManaged([&] { Rule("Score", "System.Double", kRuleEqual, "two")->Evaluate(); });
    EXPECT_EQ(ExceptionClassName(raised), "System.FormatException");
}

// For types without an order only equal and not-equal can pass. The table covers them with the
// label as first set; the checks after it change the label and then follow longer paths.
TEST_F(AnalyticsTrackersTest, TextBooleanEnumerationAndOtherRulesTestEqualityOnly)
{
    using namespace analytics;
    struct Case
    {
        const char* path;
        const char* type;
        std::int32_t op;
        const char* value;
        bool pass;
    };
    // The probe's label is " Fast " (a read text keeps its spaces; the rule's own text is trimmed).
    const Case cases[] = {
        {"Label", "System.String", kRuleEqual, " Fast ", false},
        {"Label", "System.String", kRuleNotEqual, "Fast", true},
        {"Label", "System.String", kRuleGreater, "A", false},
        {"Flag", "System.Boolean", kRuleEqual, "true", true},
        {"Flag", "System.Boolean", kRuleEqual, " False ", false},
        {"Flag", "System.Boolean", kRuleNotEqual, "False", true},
        {"Flag", "System.Boolean", kRuleGreater, "true", false},
        {"Label", kEnumTypeMarker, kRuleEqual, "FAST", false},
        {"Other", "ExportFixture.TrackerProbe", kRuleNotEqual, "x", true},
        {"Other", "ExportFixture.TrackerProbe", kRuleEqual, "x", false},
    };
    // Gives the "Other" rows an object to read, the probe itself, which is not equal to the rule's
    // fixed value.
    probe->other = probe;
    for (const Case& c : cases)
    {
        // An ordering operator on text or a boolean gives a plain failure: pass is false, but
        // error is false too, so it is not taken for an unreadable value.
        const analytics::RuleOutcome outcome = Rule(c.path, c.type, c.op, c.value)->Evaluate();
        EXPECT_EQ(outcome.pass, c.pass)
            << c.path << " " << c.type << " op " << c.op << " '" << c.value << "'";
        EXPECT_FALSE(outcome.error);
    }
    // Text compares the read text exactly; an enumeration's text compares without case.
    probe->label = scripting::StringNew("Fast");
    // Without the spaces in the label the same kind of rule passes, which shows that the earlier
    // mismatch came from the spaces alone.
    EXPECT_TRUE(Rule("Label", "System.String", kRuleEqual, "Fast")->Evaluate().pass);
    EXPECT_TRUE(Rule("Label", kEnumTypeMarker, kRuleEqual, "FAST")->Evaluate().pass);
    EXPECT_TRUE(Rule("Label", kEnumTypeMarker, kRuleNotEqual, "slow")->Evaluate().pass);
    // A path through another object's properties.
    probe->other = static_cast<TrackerProbe*>(
        AddScript(*NewGameObject("Other"), TrackerProbe::ManagedClass())->GetInstance());
    // Differs from the first probe's 2, so the two checks below would notice a path that stopped
    // at the first probe instead of following Other.
    probe->other->score = 7.0;
    EXPECT_TRUE(Rule("Other.Score", "System.Double", kRuleEqual, "7")->Evaluate().pass);
    EXPECT_FALSE(Rule("Other.Score", "System.Double", kRuleEqual, "2")->Evaluate().pass);
    // A property of a value read on the way (a structure's own property).
    probe->get_transform()->set_position(RazezAraruz::Vector3{3.0f, 4.0f, 0.0f});
    // The square root of 3 × 3 + 4 × 4 is 5.
    EXPECT_TRUE(Rule("transform.position.magnitude", "System.Single", kRuleEqual, "5")->Evaluate().pass);
    // A structure's field is not a property: nothing is read.
    EXPECT_TRUE(Rule("transform.position.x", "System.Single", kRuleEqual, "3")->Evaluate().error);
}

TEST_F(AnalyticsTrackersTest, ARuleThatReadsNothingFailsWithOneWarning)
{
    using namespace analytics;
    TrackerTrigger* trigger = TrackerTrigger::New();
    trigger->applyRules = true;
    RuleList::Rules* rules = trigger->Rules();
    // The only rule of the list that can be evaluated, and it passes. It is the first, so the
    // warnings below start at rule 2: they number the rules from 1.
    rules->Add(Rule("Score", "System.Double", kRuleEqual, "2"));
    rules->Add(Rule("NoSuchProperty", "System.Double", kRuleEqual, "2")); // no such property
    rules->Add(Rule("score", "System.Double", kRuleEqual, "2"));          // a field, not a property
    rules->Add(Rule("Score", "System.Double", kRuleEqual, nullptr));      // no value to compare with
    TrackerRule* orphan = Rule("Score", "System.Double", kRuleEqual, "2");
    // The member and its path stay, but there is no object left to start reading from.
    orphan->target->target = nullptr;
    rules->Add(orphan);
    LogCapture capture;
    // One call yields a warning for each of the four broken rules, so Test does not stop at the
    // first failure.
    EXPECT_FALSE(trigger->Test(static_cast<RazezAraruz::GameObject*>(probe->get_gameObject())));
    EXPECT_EQ(Warnings(capture, "Analytics rule "),
              (std::vector<std::string>{
                  "Analytics rule 2 failed: The rule's target has no value. (on 'Probe')",
                  "Analytics rule 3 failed: The rule's target has no value. (on 'Probe')",
                  "Analytics rule 4 failed: The rule has no value to compare with. (on 'Probe')",
                  "Analytics rule 5 failed: The rule's target has no value. (on 'Probe')",
              }));
    // Without a game object the warning names none.
    LogCapture second;
    // The warnings are not held back after the first call: the same four rules are reported again,
    // now without the object's name.
    trigger->Test(nullptr);
    ASSERT_EQ(Warnings(second, "Analytics rule ").size(), 4u);
    EXPECT_EQ(Warnings(second, "Analytics rule ")[0],
              "Analytics rule 2 failed: The rule's target has no value.");
    // Any rule passing is enough for match 1; none may pass for match 2.
    trigger->ruleMatch = kMatchAny;
    // The first rule still passes. That is enough for any, and it is also what makes none fail.
    EXPECT_TRUE(trigger->Test(nullptr));
    trigger->ruleMatch = kMatchNone;
    EXPECT_FALSE(trigger->Test(nullptr));
}

// Takes one trigger through its modes in turn: no rules applied, an empty list, a mixed list, then
// a limit on its firings. Each part starts from the state the one before left, so the order of the
// parts matters.
TEST_F(AnalyticsTrackersTest, TheTriggerMatchesItsRulesAndCountsOnlyRuledFirings)
{
    using namespace analytics;
    // Without rules applied it always fires and counts nothing, so repetitions do not stop it.
    TrackerTrigger* trigger = TrackerTrigger::New();
    EXPECT_EQ(trigger->initialDelay, 5.0f);
    EXPECT_EQ(trigger->repeatInterval, 5.0f);
    EXPECT_TRUE(trigger->expandedInEditor);
    trigger->repetitions = 1;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(trigger->Test(nullptr));
    EXPECT_EQ(trigger->repetitionCount, 0);

    // An empty list: all (0) and none (2) pass, any (1) does not.
    trigger->applyRules = true;
    // Lifts the limit of 1 set above. With it, the passing match 0 would use up the one firing and
    // the later match 2 could no longer fire.
    trigger->repetitions = 0;
    // 7 is no kind of match, and such a trigger does not fire.
    const std::pair<std::int32_t, bool> empty[] = {
        {kMatchAll, true}, {kMatchAny, false}, {kMatchNone, true}, {7, false}};
    for (const auto& [match, fires] : empty)
    {
        trigger->ruleMatch = match;
        EXPECT_EQ(trigger->Test(nullptr), fires) << "match " << match;
    }

    // One passing and one failing rule.
    trigger->Rules()->Add(Rule("Score", "System.Double", kRuleEqual, "2"));
    // The score is 2, so the rule before this one passes and this one fails.
    trigger->Rules()->Add(Rule("Score", "System.Double", kRuleGreater, "2"));
    const std::pair<std::int32_t, bool> mixed[] = {
        {kMatchAll, false}, {kMatchAny, true}, {kMatchNone, false}};
    for (const auto& [match, fires] : mixed)
    {
        trigger->ruleMatch = match;
        EXPECT_EQ(trigger->Test(nullptr), fires) << "match " << match;
    }
    // The index counts from 0: the failing rule goes, and the equality rule stays for the
    // repetition checks below.
    trigger->RemoveRule(1);
    EXPECT_EQ(trigger->Rules()->GetCount(), 1);
    // Only index 0 is left, so 5 lies outside the list and raises instead of being ignored.
    ScriptingExceptionPtr raised = CatchManaged([&] { trigger->RemoveRule(5); });
    EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentOutOfRangeException");

    // Two passing firings, then none: only passing firings count.
    trigger->ruleMatch = kMatchAll;
    trigger->repetitions = 2;
    trigger->repetitionCount = 0;
    // The rule wants 2, so at 9 the firing is refused and the count stays at 0. Back at 2 the next
    // two calls pass and bring the count to 2; the third is refused by the limit, although the
    // rule itself still passes.
    probe->score = 9.0;
    EXPECT_FALSE(trigger->Test(nullptr));
    EXPECT_EQ(trigger->repetitionCount, 0);
    probe->score = 2.0;
    EXPECT_TRUE(trigger->Test(nullptr));
    EXPECT_TRUE(trigger->Test(nullptr));
    EXPECT_FALSE(trigger->Test(nullptr));
    EXPECT_EQ(trigger->repetitionCount, 2);
    trigger->AddRule();
    EXPECT_EQ(trigger->Rules()->GetCount(), 2);
}

// First a table of payloads that are either refused with a given message or sent, then the texts
// that reach the shared dictionary.
TEST_F(AnalyticsTrackersTest, ThePayloadChecksItsNameAndRequiredGroupsBeforeSending)
{
    // Each case adds its parameters to the payload as it makes them: a managed object held only in
    // a table's heap storage is not seen by the collector, so the table holds the makers.
    using Fill = void (*)(EventPayload*);
    // Static and constexpr, so the makers in the table can use it without capturing it; a lambda
    // that captures could not be converted to the plain function pointer Fill.
    static constexpr auto fixed = [](const char* text) { return RuleValue::NewFixed("System.String", text); };
    static constexpr auto number = [](const char* text) { return RuleValue::NewFixed("System.Int32", text); };
    struct Case
    {
        const char* what;
        Fill fill;
        const char* raised; // null: sent
    };
    // An empty text counts as no value, but an empty number counts as one, as the last row shows.
    // In a group one value serves all its members: "b" with "y" makes up for the empty "a". The
    // name of two spaces is empty once trimmed.
    const Case cases[] = {
        {"nothing required",
         [](EventPayload* p) { p->Parameters()->Add(PayloadParameter::New("a", fixed(""))); }, nullptr},
        {"an ungrouped required parameter without a value",
         [](EventPayload* p) { p->Parameters()->Add(PayloadParameter::New("a", fixed(""), 1)); },
         analytics::kPayloadRequiredMessage},
        {"an ungrouped required parameter with a value",
         [](EventPayload* p) { p->Parameters()->Add(PayloadParameter::New("a", fixed("x"), 1)); }, nullptr},
        {"a group with both empty",
         [](EventPayload* p)
         {
             p->Parameters()->Add(PayloadParameter::New("a", fixed(""), 1, "g"));
             p->Parameters()->Add(PayloadParameter::New("b", fixed(""), 1, "g"));
         },
         analytics::kPayloadRequiredMessage},
        {"a group with one value",
         [](EventPayload* p)
         {
             p->Parameters()->Add(PayloadParameter::New("a", fixed(""), 1, "g"));
             p->Parameters()->Add(PayloadParameter::New("b", fixed("y"), 1, "g"));
         },
         nullptr},
        {"a valued parameter without a name",
         [](EventPayload* p) { p->Parameters()->Add(PayloadParameter::New("  ", fixed("x"))); },
         analytics::kPayloadUnnamedParameterMessage},
        {"an empty number is a value",
         [](EventPayload* p) { p->Parameters()->Add(PayloadParameter::New("n", number(""), 1)); }, nullptr},
    };
    for (const Case& c : cases)
    {
        // A new payload for each row, so no parameter of an earlier one is carried over.
        EventPayload* payload = EventPayload::New();
        payload->name = scripting::StringNew(" level_up ");
        c.fill(payload);
        LogCapture capture;
        ScriptingExceptionPtr raised = CatchManaged([&] { payload->Send(); });
        if (c.raised != nullptr)
        {
            EXPECT_EQ(ExceptionClassName(raised), "System.Exception") << c.what;
            EXPECT_EQ(ExceptionMessage(raised), c.raised) << c.what;
            // The refusal comes before the send: otherwise a line with the event's name would have
            // been logged.
            EXPECT_TRUE(Sent(capture).empty()) << c.what;
        }
        else
        {
            // CatchManaged answers null when nothing was raised.
            EXPECT_EQ(raised, nullptr) << c.what << ": " << ExceptionMessage(raised);
            EXPECT_EQ(Sent(capture), (std::vector<std::string>{"level_up"}))
                << c.what << ": the name trimmed";
        }
    }

    // An empty name.
    EventPayload* unnamed = EventPayload::New();
    EXPECT_EQ(Utf8(unnamed->standardEventType), analytics::kDefaultStandardEventType);
    ScriptingExceptionPtr raised = CatchManaged([&] { unnamed->Send(); });
    EXPECT_EQ(ExceptionMessage(raised), analytics::kPayloadNoNameMessage);

    // The valid parameters' texts, in order; a read value through its text; the names trimmed.
    EventPayload* payload = EventPayload::New();
    payload->name = scripting::StringNew("score");
    payload->Parameters()->Add(PayloadParameter::New(" who ", fixed(" me ")));
    payload->Parameters()->Add(PayloadParameter::New("skipped", fixed("")));
    payload->Parameters()->Add(PayloadParameter::New(
        "points", RuleValue::NewRead("System.Double", TrackedMember::New(probe, "Score"))));
    payload->Parameters()->Add(PayloadParameter::New(
        "gone", RuleValue::NewRead("System.Double", TrackedMember::New(probe, "Nothing"))));
    // Even a refused send has built its parameters first, so the dictionary can be looked at
    // afterwards.
    EXPECT_EQ(payload->Send(), AnalyticsResult::NotInitialized);
    // " who " and " me " arrive trimmed, the double 2.0 as the text "2". "skipped" has no value
    // and "gone" names no property, so both are left out without an error.
    EXPECT_EQ(Entries(EventPayload::SendParameters()), (std::vector<std::string>{"who=me", "points=2"}));
    // Two parameters of one name: the dictionary's duplicate-key error.
    payload->Parameters()->Add(PayloadParameter::New("who", fixed("again")));
    // The first parameter was given as " who "; after trimming both have the key "who".
    raised = CatchManaged([&] { payload->Send(); });
    EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentException");
}

// Moves one component through several triggers, with the messages partly sent by the engine and
// partly called directly, and counts the sends after each.
TEST_F(AnalyticsTrackersTest, TheComponentFiresAtItsLifecycleMessageAndOnRequest)
{
    GameObject* holder = NewGameObject("Tracker");
    MonoBehaviour* behaviour = AddScript(*holder, AnalyticsEventTracker::ManagedClass());
    ASSERT_NE(behaviour, nullptr);
    auto* tracker = static_cast<AnalyticsEventTracker*>(behaviour->GetInstance());
    ASSERT_NE(tracker->trigger, nullptr);
    ASSERT_NE(tracker->get_payload(), nullptr);
    tracker->get_payload()->name = scripting::StringNew("started");
    // Set after the script was added but before the first frame: Start runs in that frame and
    // finds the moment already chosen.
    tracker->trigger->lifecycleEvent = analytics::kLifecycleStart;
    {
        LogCapture capture;
        RunFrames(3);
        EXPECT_EQ(Sent(capture), (std::vector<std::string>{"started"})) << "Start, once";
    }
    // The disable message; a request fires whatever the trigger's moment.
    tracker->get_payload()->name = scripting::StringNew("disabled");
    tracker->trigger->lifecycleEvent = analytics::kLifecycleDisable;
    {
        LogCapture capture;
        // Pausing is not the chosen moment and sends nothing. The two sends expected below come
        // from disabling the behaviour and from the request, which works although the behaviour is
        // disabled by then.
        tracker->OnApplicationPause(true);
        behaviour->SetEnabled(false);
        tracker->TriggerEvent();
        EXPECT_EQ(Sent(capture), (std::vector<std::string>{"disabled", "disabled"}));
    }
    // Pausing and resuming are two moments.
    const std::pair<std::int32_t, bool> pauses[] = {{analytics::kLifecyclePaused, true},
                                                    {analytics::kLifecycleResumed, false}};
    // Both messages are called for each moment, and one send is expected: the matching message
    // fires and the opposite one does not.
    for (const auto& [moment, paused] : pauses)
    {
        tracker->trigger->lifecycleEvent = moment;
        LogCapture capture;
        tracker->OnApplicationPause(paused);
        tracker->OnApplicationPause(!paused);
        EXPECT_EQ(Sent(capture).size(), 1u) << "moment " << moment;
    }
    // Another trigger type fires only on request.
    tracker->trigger->triggerType = 1;
    tracker->trigger->lifecycleEvent = analytics::kLifecyclePaused;
    LogCapture capture;
    // Type 1 is neither the life-cycle type nor the timer, so the message sends nothing, although
    // its moment matches.
    tracker->OnApplicationPause(true);
    EXPECT_TRUE(Sent(capture).empty());
}

// Runs each timer for 30 frames of 0.1 s, 3 s in all, and checks when it first fires, how often it
// fires and what it counts.
TEST_F(AnalyticsTrackersTest, ATimerOfIntervalZeroFiresEveryFrameUntilItsRepetitions)
{
    struct Case
    {
        float delay;
        float interval;
        std::int32_t repetitions;
        int framesBefore;  // frames of 0.1 s before the first firing is due
        std::size_t fired; // after 30 frames
    };
    // The first row fires in each of its first three frames and is then stopped by its limit. The
    // second waits 0.45 s: 4 frames make 0.4 s, so nothing is due yet; its second firing, 0.5 s
    // after the first, reaches the limit of 2.
    const Case cases[] = {
        {0.0f, 0.0f, 3, 0, 3}, {0.45f, 0.5f, 2, 4, 2}, {0.0f, 1.0f, 0, 0, 3}, // no limit: at 0, 1 and 2 s
    };
    for (const Case& c : cases)
    {
        GameObject* holder = NewGameObject("Timer");
        MonoBehaviour* behaviour = AddScript(*holder, AnalyticsEventTracker::ManagedClass());
        ASSERT_NE(behaviour, nullptr);
        auto* tracker = static_cast<AnalyticsEventTracker*>(behaviour->GetInstance());
        tracker->get_payload()->name = scripting::StringNew("tick");
        TrackerTrigger* trigger = tracker->trigger;
        // The timer is started by Start, so the settings from here on have to be in place before
        // the first frame runs.
        trigger->triggerType = analytics::kTriggerTimer;
        // The trigger has no rules, and an empty list passes. The flag is set because repetitions
        // are counted and limited only when rules are applied.
        trigger->applyRules = true; // counted firings
        trigger->initialDelay = c.delay;
        trigger->repeatInterval = c.interval;
        trigger->repetitions = c.repetitions;
        LogCapture capture;
        RunFrames(c.framesBefore, 0.1);
        EXPECT_TRUE(Sent(capture).empty()) << c.delay;
        // The frames already run are taken off, so that each row gets the same 30 frames.
        RunFrames(30 - c.framesBefore, 0.1);
        EXPECT_EQ(Sent(capture).size(), c.fired) << "delay " << c.delay << " interval " << c.interval;
        // Under a limit the count ends at the limit; without one it stays at 0, although the third
        // row has fired three times.
        EXPECT_EQ(trigger->repetitionCount, c.repetitions) << "only a limit counts";
        // Removes the timer before the next row; the one without a limit would otherwise go on
        // firing into the next row's capture.
        DestroyObjectImmediately(holder, true);
    }
}

// Follows one tracker through a series of sends, each building on the parameters kept from the one
// before, so the steps cannot be reordered. A second tracker in an inner block checks longer paths
// without touching the first one's parameters.
TEST_F(AnalyticsTrackersTest, TheOlderTrackerKeepsItsParametersUntilTheirNamesChange)
{
    GameObject* holder = NewGameObject("Legacy");
    MonoBehaviour* behaviour = AddScript(*holder, AnalyticsTracker::ManagedClass());
    ASSERT_NE(behaviour, nullptr);
    auto* tracker = static_cast<AnalyticsTracker*>(behaviour->GetInstance());
    tracker->eventName = scripting::StringNew("legacy");
    auto* entries = tracker->trackedProperty->entries;
    entries->Add(TrackedMemberEntry::New("points", probe, "score")); // a field
    entries->Add(TrackedMemberEntry::New("name", probe, "Label"));   // a property
    entries->Add(TrackedMemberEntry::NewStatic("mode", "hard"));
    // The probe has no such member: the entry adds no parameter, but its name still counts in the
    // hash.
    entries->Add(TrackedMemberEntry::New("missing", probe, "nothing"));

    // The hash: 17, then × 23 + each name's hash.
    std::uint32_t expected = 17;
    // Worked in unsigned numbers, where overflow wraps around by definition; the first step gives
    // 17 × 23 = 391 plus the hash of "points". The order of the names matters, since each step
    // multiplies what came before.
    for (const char* name : {"points", "name", "mode", "missing"})
        expected = expected * 23u +
                   static_cast<std::uint32_t>(scripting::collections::HashString(scripting::StringNew(name)));
    EXPECT_EQ(tracker->trackedProperty->GetHashCode(), static_cast<std::int32_t>(expected));

    tracker->TriggerEvent();
    // The property's text keeps its spaces here: unlike the fixed texts of a payload, it is not
    // trimmed.
    EXPECT_EQ(Entries(tracker->parameters),
              (std::vector<std::string>{"points=2", "name= Fast ", "mode=hard"}));
    EXPECT_EQ(tracker->parameterHash, static_cast<std::int32_t>(expected));

    // Fields and properties along one path, into a structure's field.
    {
        auto* other = static_cast<AnalyticsTracker*>(
            AddScript(*NewGameObject("Path"), AnalyticsTracker::ManagedClass())->GetInstance());
        other->eventName = scripting::StringNew("path");
        probe->get_transform()->set_position(RazezAraruz::Vector3{1.5f, -2.0f, 0.25f});
        probe->other = probe;
        other->trackedProperty->entries->Add(TrackedMemberEntry::New("x", probe, "transform.position.x"));
        // The steps mix both kinds of member: the field other, twice, leads back to the probe;
        // then come the properties transform and position and the structure's field z.
        other->trackedProperty->entries->Add(
            TrackedMemberEntry::New("z", probe, "other.other.transform.position.z"));
        other->TriggerEvent();
        EXPECT_EQ(Entries(other->parameters), (std::vector<std::string>{"x=1.5", "z=0.25"}));
        probe->other = nullptr;
        // Without an event name the gateway refuses the send.
        other->eventName = scripting::StringNew("");
        ScriptingExceptionPtr raised = CatchManaged([&] { other->TriggerEvent(); });
        EXPECT_EQ(ExceptionMessage(raised), "The event name must not be null or empty.");
    }

    // SendOnly sends what is there without reading again.
    probe->score = 5.0;
    // The score is already 5, but the parameters below still show 2, because nothing was read.
    EXPECT_EQ(tracker->SendOnly(), AnalyticsResult::NotInitialized);
    EXPECT_EQ(Entries(tracker->parameters),
              (std::vector<std::string>{"points=2", "name= Fast ", "mode=hard"}));

    // A target gone: its value stays from the last send while the names are the same.
    entries->GetItem(1)->set_target(nullptr);
    // The names are unchanged, so nothing is cleared: "points" is read again and becomes 5, while
    // "name" has no target to read and keeps its old text.
    tracker->TriggerEvent();
    EXPECT_EQ(Entries(tracker->parameters),
              (std::vector<std::string>{"points=5", "name= Fast ", "mode=hard"}));
    // New names: the parameters are read afresh.
    entries->RemoveAt(2);
    // Without "mode" the hash differs and the parameters are cleared before reading. "name" still
    // has no target, so its old text is now gone as well, and only "points" comes back.
    tracker->TriggerEvent();
    EXPECT_EQ(Entries(tracker->parameters), (std::vector<std::string>{"points=5"}));

    // The moment it sends on.
    tracker->sendOn = AnalyticsTracker::kSendPauseChange;
    probe->score = 6.0;
    // With this moment both directions send: pausing picks up 6, and resuming below picks up 7.
    tracker->OnApplicationPause(true);
    EXPECT_EQ(Entries(tracker->parameters), (std::vector<std::string>{"points=6"}));
    probe->score = 7.0;
    tracker->OnApplicationPause(false);
    EXPECT_EQ(Entries(tracker->parameters), (std::vector<std::string>{"points=7"}));
    tracker->sendOn = AnalyticsTracker::kSendOnRequest;
    probe->score = 8.0;
    // On request only, the message neither sends nor reads: the parameters stay at 7 although the
    // score is 8.
    tracker->OnApplicationPause(true);
    EXPECT_EQ(Entries(tracker->parameters), (std::vector<std::string>{"points=7"}));
}
} // namespace
} // namespace enginetests
