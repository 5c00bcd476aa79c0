// The legacy animation classes: Animation's members as one call each (Play without a mode passing
// mode 0), the state enumerator asking the count anew on each step, AnimationEvent's fields, defaults
// and refusal to cross by value, and the bone records' native forms (strings copied both ways, plain
// bytes unchanged, the clean-up freeing and clearing the strings).
//
// The tests register recording natives of their own under the Animation texts (one function per
// text, the same in every test, since a member's slot keeps what it resolved for the process).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.AnimationModule/AnimationLegacy.h"
#include "Managed/RazezAraruz.AnimationModule/Tests/ManagedCallHelpers.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using animationmoduletests::Raised;
using animationmoduletests::Utf8;
using RazezAraruz::Animation;
using RazezAraruz::AnimationEvent;
using RazezAraruz::AnimationEventSource;
using RazezAraruz::AnimationState;
using RazezAraruz::HumanBone;
using RazezAraruz::PlayMode;
using RazezAraruz::SkeletonBone;

// The recording natives and the tests talk through this one object: a native appends its text to
// calls and hands back count, played or state as its answer. A test sets the answers first, runs
// the members, then compares calls as a whole, so an extra, missing or reordered call shows up.
struct StateRecorder
{
    std::vector<std::string> calls;
    std::int32_t count = 0;
    bool played = false;
    AnimationState* state = nullptr;
};
// The natives are plain functions with no room for a context argument, so they reach the recorder
// through this function-local static, built on first use.
StateRecorder& Recorded()
{
    static StateRecorder recorder;
    return recorder;
}

void RecordStop(Animation*)
{
    Recorded().calls.push_back("Stop");
}
// The mode is logged as its number, so the log shows what crossed to the native side:
// PlayMode::StopAll appears as "PlayDefaultAnimation 4".
bool RecordPlayDefault(Animation*, PlayMode mode)
{
    Recorded().calls.push_back("PlayDefaultAnimation " + std::to_string(static_cast<std::int32_t>(mode)));
    return Recorded().played;
}
std::int32_t RecordStateCount(Animation*)
{
    Recorded().calls.push_back("GetStateCount");
    return Recorded().count;
}
// The index is logged without a range check and the same state is returned for whatever is asked,
// so a test can see an index such as -1 arrive unchanged.
AnimationState* RecordStateAt(Animation*, std::int32_t index)
{
    Recorded().calls.push_back("GetStateAtIndex " + std::to_string(index));
    return Recorded().state;
}

// Must run before a test calls a member, because a member resolves its text to whatever function
// is registered and then keeps it. Repeating it for each test is fine as long as the same function
// goes with the same text.
void RegisterRecorders()
{
    scripting::InternalCallRegisterFunction(RazezAraruz::kAnimationStopText, &RecordStop);
    scripting::InternalCallRegisterFunction(RazezAraruz::kAnimationPlayDefaultText, &RecordPlayDefault);
    scripting::InternalCallRegisterFunction(RazezAraruz::kAnimationGetStateCountText, &RecordStateCount);
    scripting::InternalCallRegisterFunction(RazezAraruz::kAnimationGetStateAtIndexText, &RecordStateAt);
}

// Allocates an object from T's class record. State that a constructor would set is left to the
// caller: the event tests call Construct() or invoke ".ctor", and the test for an enumerator
// without a target writes m_CurrentIndex itself.
template <class T>
T* New()
{
    return static_cast<T*>(scripting::ObjectNew(scripting::ManagedClassOf<T>::Get()));
}

class AnimationLegacy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recorder keeps standard containers, and registering adds to the process-wide table.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        RegisterRecorders();
        // Starts each test with an empty log and with the answers 0, false and null, which the
        // empty walk below relies on.
        Recorded() = StateRecorder{};
    }
    // Drops the strings and the state pointer, so the static recorder carries nothing over into
    // the next test.
    void TearDown() override { Recorded() = StateRecorder{}; }
};

// Each overload runs with both native answers, so a member that returned a fixed value instead of
// passing the answer on would fail in one of the two passes. The same Play is then reached by name
// through the runtime.
TEST_F(AnimationLegacy, TheMembersAreOneCallEachAndPlayWithoutAModePassesZero)
{
    Animation* animation = New<Animation>();
    struct Case
    {
        const char* what;
        std::function<bool()> act;
        const char* call;
    };
    // StopSameLayer has the value 0 and StopAll the value 4, so Play() and Play(StopSameLayer)
    // must leave the same text in the log.
    const Case cases[] = {
        {"Play()", [&] { return animation->Play(); }, "PlayDefaultAnimation 0"},
        {"Play(StopAll)", [&] { return animation->Play(PlayMode::StopAll); }, "PlayDefaultAnimation 4"},
        {"Play(StopSameLayer)", [&] { return animation->Play(PlayMode::StopSameLayer); },
         "PlayDefaultAnimation 0"},
    };
    for (const Case& c : cases)
        for (bool played : {false, true})
        {
            // Without a fresh recorder the second pass would find two entries and the comparison
            // with a single call would fail.
            Recorded() = StateRecorder{};
            Recorded().played = played;
            EXPECT_EQ(c.act(), played) << c.what;
            EXPECT_EQ(Recorded().calls, std::vector<std::string>{c.call}) << c.what;
        }
    Recorded() = StateRecorder{};
    animation->Stop();
    EXPECT_EQ(Recorded().calls, std::vector<std::string>{"Stop"});

    // The parameterless Play is what scripts reach by name.
    scripting::MethodRecord* play = scripting::ClassGetMethodFromName(Animation::ManagedClass(), "Play", 0);
    // An assertion that ends the test, since the record is invoked just below.
    ASSERT_NE(play, nullptr);
    Recorded() = StateRecorder{};
    Recorded().played = true;
    scripting::Exception* exception = nullptr;
    // The call takes no arguments, hence the null array and count 0. A bool result comes back
    // boxed, so it is read through the pointer that ObjectUnbox gives.
    scripting::Object* result = scripting::RuntimeInvoke(play, animation, nullptr, 0, &exception);
    EXPECT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(*static_cast<bool*>(scripting::ObjectUnbox(result)));
    EXPECT_EQ(Recorded().calls, std::vector<std::string>{"PlayDefaultAnimation 0"});
}

// The enumerator holds its component and an index that starts at -1. MoveNext adds one and
// compares with a count asked for at that moment; get_Current asks for the state at the index.
// With a count of 2 the index goes 0 (true), 1 (true), 2 (false).
TEST_F(AnimationLegacy, TheEnumeratorAsksTheCountOnEveryStepAndResetStartsAgain)
{
    Animation* animation = New<Animation>();
    AnimationState* state = New<AnimationState>();
    Recorded().state = state;

    Animation::Enumerator* empty = animation->GetEnumerator();
    EXPECT_EQ(empty->m_Outer, animation);
    EXPECT_EQ(empty->m_CurrentIndex, -1);
    EXPECT_FALSE(empty->MoveNext()) << "no states: the first step ends the walk";

    // Removes the "GetStateCount" left by the empty walk, which would otherwise stand first in the
    // log compared below.
    Recorded() = StateRecorder{};
    Recorded().state = state;
    Recorded().count = 2;
    Animation::Enumerator* walk = animation->GetEnumerator();
    EXPECT_TRUE(walk->MoveNext());
    EXPECT_EQ(walk->get_Current(), state);
    EXPECT_TRUE(walk->MoveNext());
    EXPECT_EQ(walk->get_Current(), state);
    // The failed step still moves the index, from 1 to 2. The check after the count grows builds
    // on that.
    EXPECT_FALSE(walk->MoveNext());
    // The calls alternate, which shows that neither the count nor the state is kept between steps:
    // three steps ask for the count three times.
    EXPECT_EQ(Recorded().calls,
              (std::vector<std::string>{"GetStateCount", "GetStateAtIndex 0", "GetStateCount",
                                        "GetStateAtIndex 1", "GetStateCount"}));

    // A state added during the walk extends it; after Reset the walk starts at index 0 again.
    Recorded().count = 4;
    // The index was left at 2 by the failed step, so this one takes it to 3, and 3 < 4 holds.
    // Index 2 is passed over without its state being asked for.
    EXPECT_TRUE(walk->MoveNext());
    EXPECT_EQ(walk->m_CurrentIndex, 3) << "each step adds one, also past the old end";
    walk->Reset();
    EXPECT_EQ(walk->m_CurrentIndex, -1);
    // Clears the log alone; the count of 4 must stay, or the step after Reset would return false.
    Recorded().calls.clear();
    EXPECT_TRUE(walk->MoveNext());
    walk->get_Current();
    EXPECT_EQ(Recorded().calls, (std::vector<std::string>{"GetStateCount", "GetStateAtIndex 0"}));

    // Current before the first step asks for index -1, which the component refuses.
    Recorded().calls.clear();
    animation->GetEnumerator()->get_Current();
    EXPECT_EQ(Recorded().calls, std::vector<std::string>{"GetStateAtIndex -1"});

    // Removing states during the walk ends it early.
    Animation::Enumerator* shrinking = animation->GetEnumerator();
    // With 3 states the first step reaches index 0. The count then drops to 1, so the next step
    // reaches index 1, and 1 < 1 is false.
    Recorded().count = 3;
    EXPECT_TRUE(shrinking->MoveNext());
    Recorded().count = 1;
    EXPECT_FALSE(shrinking->MoveNext());
}

// The enumerator is made without a component, so m_Outer is never set. Both members must raise
// before they reach a native, which the empty log confirms.
TEST_F(AnimationLegacy, AnEnumeratorWithoutATargetRaisesNullReference)
{
    auto* enumerator = New<Animation::Enumerator>();
    // Puts the index where GetEnumerator() would have left it, so the missing component is the one
    // thing that differs from a usable enumerator.
    enumerator->m_CurrentIndex = -1;
    std::string message;
    // Raised returns the class name of the exception and fills message with its text; here the
    // name alone is compared.
    EXPECT_EQ(Raised([&] { enumerator->MoveNext(); }, message), "NullReferenceException");
    EXPECT_EQ(Raised([&] { enumerator->get_Current(); }, message), "NullReferenceException");
    EXPECT_TRUE(Recorded().calls.empty());
}

// Classes are compared by the address of their records, so a lookup by name has to end at the very
// record that ManagedClass() returns.
TEST_F(AnimationLegacy, TheEnumeratorIsANestedEnumeratorOfTheComponent)
{
    scripting::ClassRecord* nested =
        scripting::ClassGetNestedTypeByName(Animation::ManagedClass(), "Enumerator");
    ASSERT_EQ(nested, Animation::Enumerator::ManagedClass());
    EXPECT_EQ(scripting::ClassGetDeclaringType(nested), Animation::ManagedClass());
    EXPECT_EQ(scripting::ClassGetParent(Animation::ManagedClass()), RazezAraruz::Behaviour::ManagedClass());
    EXPECT_EQ(scripting::ClassGetParent(AnimationState::ManagedClass()),
              RazezAraruz::TrackedReference::ManagedClass());
    EXPECT_EQ(scripting::ClassGetParent(RazezAraruz::AnimationClip::ManagedClass()),
              RazezAraruz::Motion::ManagedClass());
    EXPECT_EQ(scripting::ClassGetParent(RazezAraruz::Motion::ManagedClass()),
              RazezAraruz::Object::ManagedClass());
    // The 0 is the parameter count, and the Current property is found under its accessor name
    // get_Current.
    for (const char* method : {"MoveNext", "get_Current", "Reset"})
        EXPECT_NE(scripting::ClassGetMethodFromName(nested, method, 0), nullptr) << method;
}

TEST_F(AnimationLegacy, TheTextsAreDeclaredWithTheBoundCallsAndResolveWithTheirTypes)
{
    // The closing "::" is part of the prefix, so texts of classes whose names merely begin the
    // same way, such as AnimationClip, do not match.
    const std::string prefix = "RazezAraruz.Animation::";
    // rfind(prefix, 0) looks at position 0 alone, which makes it a starts-with test: 0 on a match,
    // npos otherwise.
    for (std::size_t i = 0; i < scripting::InternalCallLaterDeclarationCount(); ++i)
        EXPECT_NE(std::string(scripting::InternalCallLaterDeclarationAt(i).signature).rfind(prefix, 0), 0u)
            << scripting::InternalCallLaterDeclarationAt(i).signature
            << " waits though the bindings answer it";
    std::set<std::string> now;
    for (std::size_t i = 0; i < scripting::InternalCallDeclarationCount(); ++i)
    {
        const scripting::InternalCallDeclaration declaration = scripting::InternalCallDeclarationAt(i);
        if (std::string(declaration.signature).rfind(prefix, 0) != 0)
            continue;
        // insert reports false in second when the text is already in the set, which is how a text
        // declared twice is noticed.
        EXPECT_TRUE(now.insert(declaration.signature).second) << declaration.signature << " twice";
        // Checks the declared type text against the registered function, so it needs the recorders
        // that SetUp registers.
        EXPECT_EQ(scripting::InternalCallCheckTyped(declaration.signature, declaration.typeText()),
                  scripting::InternalCallCheck::kResolved)
            << declaration.signature << " " << declaration.typeText();
    }
    // The whole set is compared, so a new Animation text also has to be added here and given a
    // recorder.
    EXPECT_EQ(now,
              (std::set<std::string>{RazezAraruz::kAnimationStopText, RazezAraruz::kAnimationPlayDefaultText,
                                     RazezAraruz::kAnimationGetStateCountText,
                                     RazezAraruz::kAnimationGetStateAtIndexText}));
}

TEST_F(AnimationLegacy, ANewEventHasTheDefaultsAndItsFieldsInOrder)
{
    scripting::ClassRecord* klass = AnimationEvent::ManagedClass();
    // The names are listed in declaration order. The loop below compares this order and also
    // checks that the offsets never go backwards.
    const std::vector<std::string> expected = {
        "m_Time",           "m_FunctionName",      "m_StringParameter", "m_ObjectReferenceParameter",
        "m_FloatParameter", "m_IntParameter",      "m_MessageOptions",  "m_Source",
        "m_StateSender",    "m_AnimatorStateInfo", "m_AnimatorClipInfo"};
    std::vector<std::string> names;
    std::size_t lastOffset = 0;
    for (std::size_t i = 0; i < scripting::ClassGetFieldCount(klass); ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(klass, i);
        names.push_back(scripting::FieldGetName(field));
        EXPECT_GE(scripting::FieldGetOffset(field), lastOffset) << names.back();
        lastOffset = scripting::FieldGetOffset(field);
    }
    EXPECT_EQ(names, expected);

    scripting::MethodRecord* constructor = scripting::ClassGetMethodFromName(klass, ".ctor", 0);
    ASSERT_NE(constructor, nullptr);
    auto* event = static_cast<AnimationEvent*>(scripting::ObjectNew(klass));
    // Garbage the constructor must overwrite.
    event->m_Time = 7.0f;
    event->m_IntParameter = 9;
    // The nested values get garbage too, so a constructor that cleared just the simple fields
    // would be caught by the byte comparisons at the end.
    event->m_AnimatorStateInfo.m_Length = 3.0f;
    event->m_AnimatorClipInfo.m_Weight = 1.0f;
    scripting::Exception* exception = nullptr;
    scripting::RuntimeInvoke(constructor, event, nullptr, 0, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(event->m_Time, 0.0f);
    ASSERT_NE(event->m_FunctionName, nullptr) << "the function name is empty, not null";
    EXPECT_EQ(Utf8(event->m_FunctionName), "");
    ASSERT_NE(event->m_StringParameter, nullptr);
    EXPECT_EQ(Utf8(event->m_StringParameter), "");
    EXPECT_EQ(event->m_ObjectReferenceParameter, nullptr);
    EXPECT_EQ(event->m_FloatParameter, 0.0f);
    EXPECT_EQ(event->m_IntParameter, 0);
    EXPECT_EQ(event->m_MessageOptions, 0);
    EXPECT_EQ(event->m_Source, AnimationEventSource::NoSource);
    EXPECT_EQ(event->m_StateSender, nullptr);
    const RazezAraruz::AnimatorStateInfo zeroState{};
    const RazezAraruz::AnimatorClipInfo zeroClip{};
    // Comparing raw bytes with a zeroed value covers each field of the structure without naming
    // it.
    EXPECT_EQ(std::memcmp(&event->m_AnimatorStateInfo, &zeroState, sizeof(zeroState)), 0);
    EXPECT_EQ(std::memcmp(&event->m_AnimatorClipInfo, &zeroClip, sizeof(zeroClip)), 0);
}

// Both directions refuse with the same exception and text. The blank event has a null
// m_StateSender and the filled one a real state, so the refusal follows from the field's type and
// not from its content.
TEST_F(AnimationLegacy, AnEventNeverCrossesByValueWhateverItHolds)
{
    AnimationEvent* blank = New<AnimationEvent>();
    blank->Construct();
    AnimationEvent* filled = New<AnimationEvent>();
    filled->Construct();
    filled->m_FunctionName = scripting::StringNew("OnStep");
    filled->m_IntParameter = 3;
    filled->m_Source = AnimationEventSource::Legacy;
    filled->m_StateSender = New<AnimationState>();
    const char* const kMessage =
        "Cannot marshal field 'm_StateSender' of type 'AnimationEvent': Reference type "
        "field marshaling is not supported.";
    // The refusal comes before anything is converted, so a zeroed buffer is enough to stand for
    // the native form.
    unsigned char native[256] = {};
    for (AnimationEvent* event : {blank, filled})
    {
        std::string message;
        EXPECT_EQ(Raised([&] { AnimationEvent::ConvertToNative(event, native); }, message),
                  "MarshalDirectiveException");
        EXPECT_EQ(message, kMessage);
        EXPECT_EQ(Raised([&] { AnimationEvent::ConvertFromNative(native, event); }, message),
                  "MarshalDirectiveException");
        EXPECT_EQ(message, kMessage);
    }
    // Called outside Raised, so the clean-up has to return normally even though no conversion has
    // filled the buffer.
    AnimationEvent::ReleaseNative(native);
}

// Bone names as they cross: null, empty, plain and multi-byte texts.
struct NameCase
{
    const char* first;
    const char* second;
};
// Null and empty are separate cases because they must stay distinct both ways. The hex escape \xa9
// ends at the "p" after it; a letter from a to f in that place would be read as part of the
// escape.
constexpr NameCase kNameCases[] = {
    {nullptr, nullptr}, {"", nullptr}, {"Hips", "Hips"}, {"Bras gauche \xc3\xa9paule", "\xe8\x85\x95"},
    {nullptr, "Spine"},
};

// Keeps a null text as a null string instead of an empty one, so both kinds can be sent across.
scripting::String* MaybeString(const char* utf8)
{
    return utf8 != nullptr ? scripting::StringNew(utf8) : nullptr;
}
// ASSERT_NE leaves just this helper when it fails. That keeps the text comparison from running on
// null, while the calling test goes on.
void ExpectNativeName(const char* native, const char* expected)
{
    if (expected == nullptr)
        EXPECT_EQ(native, nullptr);
    else
    {
        ASSERT_NE(native, nullptr);
        EXPECT_STREQ(native, expected);
    }
}

TEST_F(AnimationLegacy, AHumanBoneCrossesWithNewStringsAndItsFortyFourBytes)
{
    // Three vectors of 12 bytes make 36; the axis length and m_UseDefaultValues take 4 each, which
    // gives 44.
    static_assert(sizeof(HumanBone::Native::plain) == 44);
    for (const NameCase& c : kNameCases)
    {
        SCOPED_TRACE(std::string(c.first ? c.first : "<null>") + " / " + (c.second ? c.second : "<null>"));
        HumanBone bone{};
        bone.m_BoneName = MaybeString(c.first);
        bone.m_HumanName = MaybeString(c.second);
        bone.limit.m_Min = RazezAraruz::Vector3{-1.0f, -2.0f, -3.0f};
        bone.limit.m_Max = RazezAraruz::Vector3{1.0f, 2.0f, 3.0f};
        bone.limit.m_Center = RazezAraruz::Vector3{0.25f, 0.5f, 0.75f};
        bone.limit.m_AxisLength = 0.125f;
        bone.limit.m_UseDefaultValues = 1;

        HumanBone::Native native;
        // Fills the native form with a non-zero pattern, so a name pointer the conversion left
        // unwritten would fail the null check instead of passing by luck.
        std::memset(&native, 0xAB, sizeof(native));
        HumanBone::ConvertToNative(bone, native);
        ExpectNativeName(native.firstName, c.first);
        ExpectNativeName(native.secondName, c.second);
        EXPECT_EQ(std::memcmp(native.plain, &bone.limit, 44), 0);
        if (c.first != nullptr)
        {
            // The native text must be a copy of its own. The check is skipped for a null name,
            // where both pointers are null and therefore equal.
            EXPECT_NE(static_cast<const void*>(native.firstName), static_cast<const void*>(bone.m_BoneName));
        }

        HumanBone back{};
        HumanBone::ConvertFromNative(native, back);
        // Utf8 gives "<null>" for a null string, so a null name that came back empty, or the
        // reverse, would be noticed.
        EXPECT_EQ(Utf8(back.m_BoneName), c.first ? c.first : "<null>");
        EXPECT_EQ(Utf8(back.m_HumanName), c.second ? c.second : "<null>");
        EXPECT_EQ(std::memcmp(&back.limit, &bone.limit, 44), 0);

        // Has to come after ConvertFromNative, which reads the native strings that are freed here.
        HumanBone::ReleaseNative(native);
        EXPECT_EQ(native.firstName, nullptr);
        EXPECT_EQ(native.secondName, nullptr);
        HumanBone::ReleaseNative(native); // a second clean-up finds nothing to free
    }
}

TEST_F(AnimationLegacy, ASkeletonBoneCrossesWithNewStringsAndItsThreeGroups)
{
    // Position 12, rotation 16 and scale 12 bytes make 40.
    static_assert(sizeof(SkeletonBone::Native::plain) == 40);
    for (const NameCase& c : kNameCases)
    {
        SCOPED_TRACE(std::string(c.first ? c.first : "<null>") + " / " + (c.second ? c.second : "<null>"));
        SkeletonBone bone{};
        bone.name = MaybeString(c.first);
        bone.parentName = MaybeString(c.second);
        bone.position = RazezAraruz::Vector3{1.5f, -2.5f, 3.5f};
        bone.rotation = RazezAraruz::Quaternion{0.1f, 0.2f, 0.3f, 0.9f};
        bone.scale = RazezAraruz::Vector3{2.0f, 4.0f, 8.0f};

        SkeletonBone::Native native;
        // As with the human bone, a name pointer that is not written must not look like null.
        std::memset(&native, 0xCD, sizeof(native));
        SkeletonBone::ConvertToNative(bone, native);
        ExpectNativeName(native.firstName, c.first);
        ExpectNativeName(native.secondName, c.second);
        // Position, rotation and scale as 12, 16 and 12 bytes in that order.
        const float expected[10] = {1.5f, -2.5f, 3.5f, 0.1f, 0.2f, 0.3f, 0.9f, 2.0f, 4.0f, 8.0f};
        // The rotation is stored x, y, z, w, so 0.9 is the seventh float. Comparing bytes works
        // because both sides come from the same literals.
        EXPECT_EQ(std::memcmp(native.plain, expected, sizeof(expected)), 0);

        SkeletonBone back{};
        SkeletonBone::ConvertFromNative(native, back);
        EXPECT_EQ(Utf8(back.name), c.first ? c.first : "<null>");
        EXPECT_EQ(Utf8(back.parentName), c.second ? c.second : "<null>");
        // One component from each group is enough to show that the three groups return to their
        // own fields; exact equality holds because the floats are copied, not computed.
        EXPECT_EQ(back.position.y, -2.5f);
        EXPECT_EQ(back.rotation.w, 0.9f);
        EXPECT_EQ(back.scale.z, 8.0f);

        SkeletonBone::ReleaseNative(native);
        EXPECT_EQ(native.firstName, nullptr);
        EXPECT_EQ(native.secondName, nullptr);
    }
}
} // namespace
