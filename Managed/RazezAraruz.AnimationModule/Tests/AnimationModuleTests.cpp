// Animator over its internal calls: each member is one call with the arguments unchanged and the
// parameterless Rebind writes the default values; an unregistered call raises MissingMethodException
// naming its text; the texts are declared with the bound calls and resolve with their types; the class
// lies where the bridge's animation table and proxy look for it.
//
// The tests register recording natives of their own under the texts. A member's slot keeps what it
// resolved for the process (and the torture run takes every test in one process), so each text has
// one recording function, registered the same way by every test that needs it.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Managed/RazezAraruz.AnimationModule/Tests/ManagedCallHelpers.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingProxy.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/FreshProcess.h"
#include "Tests/MemoryLabelLeakListener.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    // The AddressSanitizer runtime looks this function up by its plain C name at start-up, which
    // is why it is extern "C". With fake stacks on, an object held by a local variable alone could
    // be collected while still in use.
    return "detect_stack_use_after_return=0";
}

namespace
{
using animationmoduletests::Raised;
using animationmoduletests::Utf8;
using RazezAraruz::Animator;

// Brings the runtime up once, before the first test, and then touches the classes of the three
// images the tests use. Otherwise the first test to use a class would be charged with memory that
// stays for the process.
class RuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Must come first: the images looked up below exist once the runtime is initialized.
        scripting::RuntimeInitialize(scripting::RuntimeOptions{});
        // Class records, array classes and System.Type objects are completed on first use and kept
        // for the process; done here, they are in every test's baseline.
        for (scripting::ImageRecord* image :
             {scripting::CorlibImage(), scripting::ImageFind(RazezAraruz::kCoreModuleFileName),
              scripting::ImageFind(RazezAraruz::kAnimationModuleFileName)})
            for (std::size_t i = 0; i < image->m_Classes.size(); ++i)
            {
                // The loop goes by index and reads the size again each turn, so it stays valid
                // even if describing a class adds another one to the list.
                scripting::EnsureClassDescribed(image->m_Classes[i]);
                // The result is dropped on purpose; the call is made so that the System.Type
                // object exists from here on.
                scripting::ClassGetSystemType(image->m_Classes[i]);
            }
    }
};
// The variable exists so that its initializer runs before main and registers the environment in
// time. The test framework takes ownership of the object and deletes it.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

// Ends in "::" so that texts of classes with longer names, such as AnimatorOverrideController, are
// not counted as Animator's.
constexpr const char* kPrefix = "RazezAraruz.Animator::";

// Note fills calls and selves together, so the same position in both describes one call. The flags
// initialized and bound are the answers the two query natives give, and a test sets them before it
// calls.
struct Recorder
{
    std::vector<std::string> calls;
    std::vector<Animator*> selves;
    bool initialized = false;
    bool bound = false;
};
Recorder& Recorded()
{
    static Recorder recorder;
    return recorder;
}

// The natives all log through here, which keeps the two lists the same length.
void Note(Animator* self, const std::string& call)
{
    Recorded().selves.push_back(self);
    Recorded().calls.push_back(call);
}
void RecordSetTrigger(Animator* self, scripting::String* name)
{
    // Utf8 turns a null string into "<null>", which the SetTrigger(null) case expects to find in
    // the log.
    Note(self, "SetTriggerString " + Utf8(name));
}
void RecordResetTrigger(Animator* self, scripting::String* name)
{
    Note(self, "ResetTriggerString " + Utf8(name));
}
bool RecordHasBoundPlayables(Animator* self)
{
    Note(self, "get_hasBoundPlayables");
    return Recorded().bound;
}
bool RecordIsInitialized(Animator* self)
{
    Note(self, "get_isInitialized");
    return Recorded().initialized;
}
void RecordRebind(Animator* self, bool writeDefaultValues)
{
    // The flag is written out as a word, so the log tells Rebind() from Rebind(false).
    Note(self, std::string("Rebind ") + (writeDefaultValues ? "true" : "false"));
}

std::int32_t RecordLayerCount(Animator* self)
{
    Note(self, "get_layerCount");
    return 3;
}
void RecordStateInfo(Animator* self, std::int32_t layer, RazezAraruz::StateInfoIndex index,
                     RazezAraruz::AnimatorStateInfo* info)
{
    Note(self, "GetAnimatorStateInfo " + std::to_string(layer) + " " + std::to_string(std::int32_t(index)));
    // Both arguments are worked into the hash, so the caller can tell from the result that neither
    // was lost or swapped: layer 2 with slot 0 gives 102, and with slot 1 gives 112.
    info->m_FullPath = 100 + layer + 10 * std::int32_t(index);
}
std::int32_t RecordClipInfoCount(Animator* self, std::int32_t layer, bool current)
{
    Note(self, "GetAnimatorClipInfoCount " + std::to_string(layer) + (current ? " true" : " false"));
    // The answer depends on the layer and on the flag: layer 4 gives 5 for the current state and 6
    // for the next.
    return layer + (current ? 1 : 2);
}
// Logs whether a list arrived but adds nothing to it, so the tests see how the call is passed on
// and not how a list is filled.
void RecordClipInfo(Animator* self, std::int32_t layer, bool current, scripting::Object* list)
{
    Note(self, "GetAnimatorClipInfoInternal " + std::to_string(layer) + (current ? " true" : " false") +
                   (list != nullptr ? " list" : " null"));
}
bool RecordIsInTransition(Animator* self, std::int32_t layer)
{
    Note(self, "IsInTransition " + std::to_string(layer));
    // True for layer 1 alone, so the two queries in the test get different answers.
    return layer == 1;
}

// Some texts come from the members' own call slots through Signature(), the others from the
// module's text constants. Each function's parameters must match the declared types, because the
// declaration test checks these registrations against them.
void RegisterRecorders()
{
    scripting::InternalCallRegisterFunction(RazezAraruz::Animator::s_get_layerCount.Signature(),
                                            &RecordLayerCount);
    scripting::InternalCallRegisterFunction(RazezAraruz::Animator::s_GetAnimatorStateInfo.Signature(),
                                            &RecordStateInfo);
    scripting::InternalCallRegisterFunction(RazezAraruz::Animator::s_GetAnimatorClipInfoCount.Signature(),
                                            &RecordClipInfoCount);
    scripting::InternalCallRegisterFunction(RazezAraruz::Animator::s_GetAnimatorClipInfoInternal.Signature(),
                                            &RecordClipInfo);
    scripting::InternalCallRegisterFunction(RazezAraruz::Animator::s_IsInTransition.Signature(),
                                            &RecordIsInTransition);
    scripting::InternalCallRegisterFunction(RazezAraruz::kAnimatorSetTriggerText, &RecordSetTrigger);
    scripting::InternalCallRegisterFunction(RazezAraruz::kAnimatorResetTriggerText, &RecordResetTrigger);
    scripting::InternalCallRegisterFunction(RazezAraruz::kAnimatorHasBoundPlayablesText,
                                            &RecordHasBoundPlayables);
    scripting::InternalCallRegisterFunction(RazezAraruz::kAnimatorIsInitializedText, &RecordIsInitialized);
    scripting::InternalCallRegisterFunction(RazezAraruz::kAnimatorRebindText, &RecordRebind);
}

// Allocates from the class record without attaching a native component, which is enough here
// because each call ends in a recording native.
Animator* NewAnimator()
{
    return static_cast<Animator*>(scripting::ObjectNew(Animator::ManagedClass()));
}

// Registrations hold for the process: this runs in a fresh run of the program, where nothing has
// registered the calls yet.
TEST(AnimationModule, AnUnregisteredCallRaisesMissingMethodNamingItsText)
{
    // The body runs in a new process and first asserts that the Rebind text has no function. If a
    // native were registered, the members would simply succeed and there would be nothing to
    // raise.
    EXPECT_IN_FRESH_PROCESS({
        // Internal-call lookups and exception class records made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ASSERT_EQ(scripting::InternalCallLookup(RazezAraruz::kAnimatorRebindText), nullptr)
            << "this test must run before any test registers the natives";
        Animator* animator = NewAnimator();
        struct Case
        {
            // Serves twice: as the label of a failed case and as the part that must occur in the
            // exception's message.
            const char* text;
            std::function<void()> act;
        };
        const Case cases[] = {
            {RazezAraruz::kAnimatorSetTriggerText,
             [&] { animator->SetTrigger(scripting::StringNew("Open")); }},
            {RazezAraruz::kAnimatorResetTriggerText,
             [&] { animator->ResetTrigger(scripting::StringNew("Open")); }},
            {RazezAraruz::kAnimatorHasBoundPlayablesText, [&] { animator->get_hasBoundPlayables(); }},
            {RazezAraruz::kAnimatorIsInitializedText, [&] { animator->get_isInitialized(); }},
            {RazezAraruz::kAnimatorRebindText, [&] { animator->Rebind(); }},
        };
        for (const Case& c : cases)
        {
            // Declared inside the loop, so the text of an earlier case cannot satisfy the search.
            // The message may have other words around the call's text, since find just needs it
            // somewhere within.
            std::string message;
            EXPECT_EQ(Raised(c.act, message), "MissingMethodException") << c.text;
            EXPECT_NE(message.find(c.text), std::string::npos) << message;
        }
    });
}

// The simple members run from a table with a fresh recorder for each. The queries then share one
// recorder, and their whole sequence is compared at the end, so their order in the test and in the
// expected list must stay the same.
TEST(AnimationModule, EachMemberIsOneCallWithItsArgumentsAndRebindWritesTheDefaults)
{
    // The recorder keeps standard containers, and registering a text adds to the process-wide table.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    RegisterRecorders();
    Animator* animator = NewAnimator();
    struct Case
    {
        const char* what;
        std::function<void()> act;
        const char* call;
    };
    // The null case shows that SetTrigger does not refuse a missing name but passes it on. The two
    // Rebind cases separate the default from an explicit false.
    const Case cases[] = {
        {"SetTrigger", [&] { animator->SetTrigger(scripting::StringNew("Open Door")); },
         "SetTriggerString Open Door"},
        {"SetTrigger(null)", [&] { animator->SetTrigger(nullptr); }, "SetTriggerString <null>"},
        {"ResetTrigger", [&] { animator->ResetTrigger(scripting::StringNew("Pressed")); },
         "ResetTriggerString Pressed"},
        {"Rebind()", [&] { animator->Rebind(); }, "Rebind true"},
        {"Rebind(false)", [&] { animator->Rebind(false); }, "Rebind false"},
    };
    for (const Case& c : cases)
    {
        // Each case is compared with exactly one call, so what the previous case logged has to go
        // first.
        Recorded() = Recorder{};
        c.act();
        EXPECT_EQ(Recorded().calls, std::vector<std::string>{c.call}) << c.what;
        // Shows that the animator itself, and not just the right text, reached the native.
        EXPECT_EQ(Recorded().selves, std::vector<Animator*>{animator}) << c.what;
    }

    // The queries pass the layer with the state slot (0 current, 1 next) or the current flag.
    Recorded() = Recorder{};
    EXPECT_EQ(animator->get_layerCount(), 3);
    // Slot 0 stands for the current state: 100 + 2 + 10 * 0 = 102. The next state uses slot 1 and
    // gives 100 + 2 + 10 * 1 = 112.
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(2).get_fullPathHash(), 102);
    EXPECT_EQ(animator->GetNextAnimatorStateInfo(2).get_fullPathHash(), 112);
    // The current flag adds 1 and the next one adds 2, so layer 4 gives 5 here and 6 below.
    EXPECT_EQ(animator->GetCurrentAnimatorClipInfoCount(4), 5);
    EXPECT_EQ(animator->GetNextAnimatorClipInfoCount(4), 6);
    auto* list = scripting::List<RazezAraruz::AnimatorClipInfo>::New(1);
    animator->GetCurrentAnimatorClipInfo(1, list);
    animator->GetNextAnimatorClipInfo(0, list);
    // A null list is refused, naming the parameter, before the call.
    for (bool current : {true, false})
    {
        // Starts empty in each pass. If nothing is raised the catch block is skipped, and the
        // comparison with "clips" then fails, so a missing exception is noticed without a separate
        // check.
        std::string param;
        try
        {
            if (current)
                animator->GetCurrentAnimatorClipInfo(1, nullptr);
            else
                animator->GetNextAnimatorClipInfo(1, nullptr);
        }
        catch (const scripting::Ra2DizExceptionWrapper& carrier)
        {
            // The carrier is the C++ exception that transports the managed one, so the class is
            // read from the object inside it.
            EXPECT_STREQ(scripting::ClassGetName(scripting::ObjectGetClass(carrier.Get())),
                         "ArgumentNullException");
            param = Utf8(scripting::ExceptionGetParamName(carrier.Get()));
        }
        EXPECT_EQ(param, "clips") << current;
    }
    EXPECT_TRUE(animator->IsInTransition(1));
    EXPECT_FALSE(animator->IsInTransition(0));
    // Two clip-info entries are expected, both with a list. The refused null lists would have left
    // entries ending in "null", so the comparison also proves that the refusal came before the
    // native call.
    EXPECT_EQ(Recorded().calls,
              (std::vector<std::string>{
                  "get_layerCount", "GetAnimatorStateInfo 2 0", "GetAnimatorStateInfo 2 1",
                  "GetAnimatorClipInfoCount 4 true", "GetAnimatorClipInfoCount 4 false",
                  "GetAnimatorClipInfoInternal 1 true list", "GetAnimatorClipInfoInternal 0 false list",
                  "IsInTransition 1", "IsInTransition 0"}));

    Recorded() = Recorder{};
    EXPECT_FALSE(animator->get_isInitialized());
    // The answer changes between two calls on the same animator, so a member that remembered the
    // first result would fail. The log must show two calls for the same reason.
    Recorded().initialized = true;
    EXPECT_TRUE(animator->get_isInitialized());
    EXPECT_EQ(Recorded().calls, (std::vector<std::string>{"get_isInitialized", "get_isInitialized"}));

    Recorded() = Recorder{};
    EXPECT_FALSE(animator->get_hasBoundPlayables());
    // The same check for the second flag: the changed answer has to be seen at once.
    Recorded().bound = true;
    EXPECT_TRUE(animator->get_hasBoundPlayables());
    EXPECT_EQ(Recorded().calls, (std::vector<std::string>{"get_hasBoundPlayables", "get_hasBoundPlayables"}));
    // Empties the static recorder, so it holds no strings or animator pointers after the test.
    Recorded() = Recorder{};
}

// Goes through the runtime's lookup and invocation, as a caller that knows just the method's name
// would. The parameterless Rebind has to supply true by itself.
TEST(AnimationModule, TheManagedRebindTakesNoArgumentsAndPassesTrue)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    RegisterRecorders();
    Animator* animator = NewAnimator();
    // The lookup asks for 0 parameters, so it has to find a Rebind that takes none.
    scripting::MethodRecord* rebind =
        scripting::ClassGetMethodFromName(Animator::ManagedClass(), "Rebind", 0);
    ASSERT_NE(rebind, nullptr);
    scripting::MethodRecord* trigger =
        scripting::ClassGetMethodFromName(Animator::ManagedClass(), "SetTrigger", 1);
    ASSERT_NE(trigger, nullptr);

    Recorded() = Recorder{};
    scripting::Exception* exception = nullptr;
    scripting::RuntimeInvoke(rebind, animator, nullptr, 0, &exception);
    EXPECT_EQ(exception, nullptr);
    // A string is a reference type, so the array holds the object pointer itself and not the
    // address of a variable.
    void* arguments[] = {scripting::StringNew("Idle")};
    scripting::RuntimeInvoke(trigger, animator, arguments, 1, &exception);
    EXPECT_EQ(exception, nullptr);
    // One comparison covers both invocations: their order, the default supplied for Rebind and the
    // string passed to SetTrigger.
    EXPECT_EQ(Recorded().calls, (std::vector<std::string>{"Rebind true", "SetTriggerString Idle"}));
    Recorded() = Recorder{};
}

// Looks the class up by image and name and by its assembly-qualified name. Both must end at the
// same record as ManagedClass(), since records are compared by address.
TEST(AnimationModule, TheClassIsABehaviourOfTheModuleImage)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    scripting::ImageRecord* image = scripting::ImageFind(RazezAraruz::kAnimationModuleFileName);
    ASSERT_NE(image, nullptr);
    scripting::ClassRecord* klass = scripting::ClassFromName(image, "RazezAraruz", "Animator");
    ASSERT_EQ(klass, Animator::ManagedClass());
    EXPECT_EQ(scripting::ClassGetParent(klass), RazezAraruz::Behaviour::ManagedClass());
    EXPECT_EQ(scripting::ReflectionFindType("RazezAraruz.Animator, RazezAraruz.AnimationModule", nullptr),
              klass);
    // The -1 accepts any number of parameters, because the methods in this list do not all take
    // the same number.
    for (const char* method : {"SetTrigger", "ResetTrigger", "get_hasBoundPlayables", "get_isInitialized",
                               "Rebind", "StringToHash"})
        EXPECT_NE(scripting::ClassGetMethodFromName(klass, method, -1), nullptr) << method;
}

// Walks both declaration lists. No Animator text may be in the later one, and those in the bound
// one must occur once, match their registered types and add up to exactly the expected set.
TEST(AnimationModule, TheTextsAreDeclaredWithTheBoundCallsAndResolveWithTheirTypes)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    RegisterRecorders();
    // The bindings answer every member, so none waits in the later list (the bindings check the
    // others against their registrations).
    for (std::size_t i = 0; i < scripting::InternalCallLaterDeclarationCount(); ++i)
        EXPECT_NE(std::string(scripting::InternalCallLaterDeclarationAt(i).signature).rfind(kPrefix, 0), 0u)
            << scripting::InternalCallLaterDeclarationAt(i).signature;
    std::set<std::string> now;
    for (std::size_t i = 0; i < scripting::InternalCallDeclarationCount(); ++i)
    {
        const scripting::InternalCallDeclaration declaration = scripting::InternalCallDeclarationAt(i);
        const std::string signature = declaration.signature;
        if (signature.rfind(kPrefix, 0) != 0)
            continue;
        // The insertion comes before the skip below, so the two texts without a recorder still
        // count towards the final set.
        EXPECT_TRUE(now.insert(signature).second) << signature << " twice";
        // The bindings' own (the hash, and the controller call no member makes), not recorded here.
        if (signature == RazezAraruz::Animator::s_StringToHash.Signature() ||
            signature == RazezAraruz::Animator::s_get_runtimeAnimatorController.Signature())
            continue;
        // Resolves against the functions that RegisterRecorders has just registered, so a declared
        // type text that differs from a recorder's parameters is reported here.
        EXPECT_EQ(scripting::InternalCallCheckTyped(declaration.signature, declaration.typeText()),
                  scripting::InternalCallCheck::kResolved)
            << declaration.signature << " " << declaration.typeText();
    }
    // The comparison works both ways: it fails for a text declared but not listed here, and for
    // one listed but no longer declared.
    EXPECT_EQ(now, (std::set<std::string>{
                       RazezAraruz::kAnimatorSetTriggerText, RazezAraruz::kAnimatorResetTriggerText,
                       RazezAraruz::kAnimatorHasBoundPlayablesText, RazezAraruz::kAnimatorIsInitializedText,
                       RazezAraruz::kAnimatorRebindText, RazezAraruz::Animator::s_get_layerCount.Signature(),
                       RazezAraruz::Animator::s_GetAnimatorStateInfo.Signature(),
                       RazezAraruz::Animator::s_GetAnimatorClipInfoCount.Signature(),
                       RazezAraruz::Animator::s_GetAnimatorClipInfoInternal.Signature(),
                       RazezAraruz::Animator::s_IsInTransition.Signature(),
                       RazezAraruz::Animator::s_StringToHash.Signature(),
                       RazezAraruz::Animator::s_get_runtimeAnimatorController.Signature()}));
}

// The bridge's animation table names "RazezAraruz.Animator" in this image, as do its proxies. The
// table's other rows name classes this module does not have yet: their errors are expected and kept
// off the console.
class AnimationBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Proxies, tables and the System.Type objects they make stay with the runtime statics.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // The hook goes in before the runtime statics are set up, so that errors logged while the
        // tables are built are already kept quiet.
        SetConsoleHook(&Quiet);
        InitializeRuntimeStatics();
    }
    // Undoes SetUp in reverse: the classes are cleared while the statics that hold them still
    // exist, and the console hook goes last so that messages from the clean-up stay quiet too.
    void TearDown() override
    {
        ClearScriptingClasses();
        ReleaseRuntimeStatics();
        SetConsoleHook(nullptr);
    }
    static int Quiet(int, const char*, va_list) { return 0; }
};

TEST_F(AnimationBridgeTest, TheAnimationTableAndProxyResolveTheAnimator)
{
    // The first request already yields a resolved table, whereas the proxy below stays empty until
    // RebuildScriptingClasses runs.
    const AnimationScriptingClasses& table = GetAnimationScriptingClasses();
    EXPECT_EQ(table.animator, Animator::ManagedClass());

    const ScriptingProxyRegistry* registry = GetScriptingProxyRegistryIfCreated();
    // The registry is fetched without being created, so a null here means that setting up the
    // runtime statics did not make one.
    ASSERT_NE(registry, nullptr);
    const ScriptingProxyEntry* entry =
        FindScriptingProxyEntry(*registry, "::Scripting::RazezAraruz::AnimatorProxy");
    ASSERT_NE(entry, nullptr);
    // userData carries no type, so the cast is right only because entries of this registry point
    // at a ScriptingProxy.
    const auto& proxy = *static_cast<const ScriptingProxy*>(entry->userData);
    // The null before the rebuild matters: it shows that the class found afterwards comes from
    // RebuildScriptingClasses and was not there already.
    EXPECT_EQ(proxy.GetClass(), nullptr);
    RebuildScriptingClasses();
    EXPECT_EQ(proxy.GetClass(), Animator::ManagedClass());
    // The table is requested again after the rebuild instead of being read through the earlier
    // reference.
    EXPECT_EQ(GetAnimationScriptingClasses().animator, Animator::ManagedClass()) << "rebuilt by the load";
    // The transition value and the override controller's callback are found by name too.
    EXPECT_EQ(GetAnimationScriptingClasses().animatorTransitionInfo,
              scripting::ManagedClassOf<RazezAraruz::AnimatorTransitionInfo>::Get());
    EXPECT_NE(GetAnimationScriptingClasses().animatorOverrideController_OnInvalidateOverrideController,
              nullptr);
}

// The managed value keeps its two flags as bool, while the native form has an int for each. The
// test goes out and back and changes the flags in between, so the return trip cannot pass on old
// values.
TEST(AnimationModule, ATransitionCrossesWithItsFlagsAsInts)
{
    using RazezAraruz::AnimatorTransitionInfo;
    // Eight members of 4 bytes each, the two flags included, make 32.
    static_assert(sizeof(AnimatorTransitionInfo::Native) == 32);
    // The values differ from one another, so two swapped fields would be noticed, and the negative
    // one shows that the sign is kept.
    const AnimatorTransitionInfo info{11, -12, 13, true, 0.25f, 0.5f, false, 7};
    AnimatorTransitionInfo::Native native{};
    AnimatorTransitionInfo::ConvertToNative(info, native);
    EXPECT_EQ(native.fullPath, 11);
    EXPECT_EQ(native.userName, -12);
    EXPECT_EQ(native.name, 13);
    // True becomes exactly 1; the false flag further down becomes 0.
    EXPECT_EQ(native.hasFixedDuration, 1);
    EXPECT_EQ(native.duration, 0.25f);
    EXPECT_EQ(native.normalizedTime, 0.5f);
    EXPECT_EQ(native.anyState, 0);
    EXPECT_EQ(native.transitionType, 7);
    // Any non-zero int comes back as true.
    native.hasFixedDuration = 0;
    // A negative number is used because a test for 1 or for greater than zero would wrongly read
    // it as false. Both flags are now the opposite of what was sent out.
    native.anyState = -5;
    AnimatorTransitionInfo back{};
    AnimatorTransitionInfo::ConvertFromNative(native, back);
    EXPECT_FALSE(back.m_HasFixedDuration);
    EXPECT_TRUE(back.m_AnyState);
    EXPECT_EQ(back.get_fullPathHash(), 11);
    EXPECT_EQ(back.get_userNameHash(), -12);
    EXPECT_EQ(back.get_nameHash(), 13);
    EXPECT_EQ(back.get_duration(), 0.25f);
    EXPECT_EQ(back.get_normalizedTime(), 0.5f);
    EXPECT_EQ(back.m_TransitionType, 7);
}

// Covers a controller with no subscriber, one with two, and a null controller. The recording
// Rebind native shows which animators were called and in what order.
TEST(AnimationModule, InvalidatingAnOverrideControllerCallsItsSubscribersInOrder)
{
    using RazezAraruz::AnimatorOverrideController;
    using RazezAraruz::OnOverrideControllerDirtyCallback;
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    RegisterRecorders();
    auto* controller = static_cast<AnimatorOverrideController*>(
        scripting::ObjectNew(AnimatorOverrideController::ManagedClass()));
    // No subscriber: nothing happens.
    Recorded() = Recorder{};
    // The callback field has not been set yet, so the call must cope with a null delegate and
    // return quietly.
    AnimatorOverrideController::OnInvalidateOverrideController(controller);
    EXPECT_TRUE(Recorded().calls.empty());

    // Two subscribers, each an animator's Rebind(): called in subscription order.
    Animator* first = NewAnimator();
    Animator* second = NewAnimator();
    scripting::MethodRecord* rebind =
        scripting::ClassGetMethodFromName(Animator::ManagedClass(), "Rebind", 0);
    ASSERT_NE(rebind, nullptr);
    scripting::ClassRecord* callbackClass = OnOverrideControllerDirtyCallback::ManagedClass();
    // Each delegate binds one animator as the target of the same method record. Rebind fits the
    // callback because it takes no parameters and returns nothing.
    scripting::Delegate* a = scripting::DelegateNew(callbackClass, first, rebind, nullptr);
    scripting::Delegate* b = scripting::DelegateNew(callbackClass, second, rebind, nullptr);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // DelegateCombine returns the general delegate type, so the result is cast back to the field's
    // type. Combining a with b puts a first in the list of calls.
    controller->OnOverrideControllerDirty =
        static_cast<OnOverrideControllerDirtyCallback*>(scripting::DelegateCombine(a, b, nullptr));
    Recorded() = Recorder{};
    AnimatorOverrideController::OnInvalidateOverrideController(controller);
    EXPECT_EQ(Recorded().calls, (std::vector<std::string>{"Rebind true", "Rebind true"}));
    // Both log entries read the same, so the order of the calls can be seen from the recorded
    // animators alone.
    EXPECT_EQ(Recorded().selves, (std::vector<Animator*>{first, second}));

    std::string message;
    // Unlike a missing subscriber, a null controller is an error and surfaces as a managed
    // exception.
    EXPECT_EQ(Raised([] { AnimatorOverrideController::OnInvalidateOverrideController(nullptr); }, message),
              "NullReferenceException");
}
} // namespace
