/*
 * Drives the scripting helper functions (messages by name, delayed calls, destruction, scriptable
 * objects, object search) through small script classes and checks what comes back. The script
 * methods append a short text to one shared call list, and a log callback fills the fixture's own
 * list, so a test acts through the API and then compares those lists with the expected entries in
 * order. The fixture empties both lists and installs the hooks around each test. The member
 * include files are read several times, depending on which macro is set: in the structs to declare
 * members, and at the end of the file to define and register them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingHelpers.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace scriptinghelperstests
{
// The class registrations at the end of the file pass this same constant, so the assembly and its
// classes agree on one name.
inline constexpr const char* kAssembly = "ScriptingHelpersTests.dll";
REGISTER_MONO_TEST_ASSEMBLY(kAssembly);

// Shared by the script classes and the tests. The static is built on first use, and the reference
// lets the fixture clear the list and swap its storage away.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Records its label on every call; m_Label is set by the test.
struct Receiver : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Receiver, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/Receiver.members.inc"
};

// The argument is ignored, so a send with an object and a send with null record the same text. A
// label of 2 gives "ping2".
inline void Receiver::Ping(scripting::Object*)
{
    Calls().push_back("ping" + std::to_string(m_Label));
}
inline void Receiver::Tick()
{
    Calls().push_back("tick" + std::to_string(m_Label));
}
inline void Receiver::Tock()
{
    Calls().push_back("tock" + std::to_string(m_Label));
}
// The 36-character name serves the borrowed string test, which needs a long name that does reach a
// method. The same test adds four characters to it and expects no receiver.
inline void Receiver::AcknowledgeAMessageWithAVeryLongName()
{
    Calls().push_back("long" + std::to_string(m_Label));
}

// Destroys its own game object when it receives the message.
struct Destroyer : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Destroyer, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/Destroyer.members.inc"
};

// Records the call first, because the destruction takes this component's game object with it.
// Nothing of the object may be touched after the last line.
inline void Destroyer::Ping(scripting::Object*)
{
    Calls().push_back("destroy");
    ::Component* native = static_cast<::Component*>(m_CachedPtr);
    DestroyObjectImmediately(native->GetGameObjectPtr());
}

// Sends another message by name to its own game object while it receives one.
struct Relay : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Relay, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/Relay.members.inc"
};

// The entry is pushed before the nested send, so "relay" stands ahead of whatever that send
// causes. The nested send runs to its end before the outer delivery goes on to the next receiver.
inline void Relay::Ping(scripting::Object*)
{
    Calls().push_back("relay");
    ScriptingSendMessage(*static_cast<::Component*>(m_CachedPtr)->GetGameObjectPtr(), "Tock", nullptr);
}

// A message receiver whose method comes from its base class until the test gives the derived class
// a method of that name (a replaced class table).
struct EchoBase : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(EchoBase, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/EchoBase.members.inc"
};

inline void EchoBase::Tick()
{
    Calls().push_back("base tick");
}
// The C++ method is called OwnTick and the class is registered with an empty member list, so a
// lookup of "Tick" starts out finding the method of EchoBase.
struct EchoChild : EchoBase
{
    SCRIPTING_OBJECT(EchoChild, EchoBase)
    void OwnTick() { Calls().push_back("child tick"); }
};

// Scriptable objects, one in the global namespace.
struct Inventory : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(Inventory, RazezAraruz::ScriptableObject)
};
struct Potion : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(Potion, RazezAraruz::ScriptableObject)
};

// Holds its own copy of the text, so a test can read it long after the callback has returned,
// whatever becomes of the entry's pointer.
struct CapturedLog
{
    std::string message;
    uint32_t mode;
};

// userData must be the vector handed over at registration, since the cast cannot check it. A null
// message is stored as an empty string, because building a std::string from a null pointer is
// undefined.
void CaptureLog(void* userData, const LogEntry& entry, LogType, bool)
{
    static_cast<std::vector<CapturedLog>*>(userData)->push_back(
        CapturedLog{entry.message != nullptr ? entry.message : "", entry.mode});
}

// Neither the format nor the argument list is read, so the text handed to this hook is dropped.
int QuietConsole(int, const char*, va_list)
{
    return 0;
}

// Base fixture for the tests here, including the parameterised one. It owns the captured log list
// and offers helpers to build objects and to turn search results into comparable ID lists.
class ScriptingHelpersTest : public monotests::MonoTest
{
protected:
    // Runs once per test suite rather than once per test, so the array classes and the list class
    // are asked for before a test body needs them. The parameterised suite inherits this and runs
    // it again, so the calls have to bear repetition.
    static void SetUpTestSuite()
    {
        ScriptingArrayClassOf(scripting::ManagedClassOf<Receiver>::Get(), 1);
        ScriptingArrayClassOf(scripting::ManagedClassOf<Inventory>::Get(), 1);
        scripting::EnsureClassDescribed(scripting::List<scripting::Object*>::ManagedClass());
    }
    // The base set-up comes first and the base teardown comes last, so the hooks are installed
    // only while the base environment is up.
    void SetUp() override
    {
        MonoTest::SetUp();
        Calls().clear();
        SetConsoleHook(&QuietConsole);
        RegisterLogEntryCallback(&CaptureLog, &logs);
    }
    void TearDown() override
    {
        // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
        // Both lists have let go of their storage before the base teardown runs.
        std::vector<std::string>().swap(Calls());
        std::vector<CapturedLog>().swap(logs);
        // The function and pointer must be the pair given at registration. This has to happen
        // before the fixture dies, because the callback writes through the address of its logs
        // member.
        UnregisterLogEntryCallback(&CaptureLog, &logs);
        SetConsoleHook(nullptr);
        MonoTest::TearDown();
    }

    // Attaches a Receiver and writes the label into its managed instance. The check is an EXPECT
    // because a gtest ASSERT cannot be used in a function that returns a value; on failure the
    // caller gets null. Calling it twice for one game object adds two receivers.
    MonoBehaviour* AddReceiver(GameObject& gameObject, int32_t label)
    {
        MonoBehaviour* behaviour = AddScript(gameObject, scripting::ManagedClassOf<Receiver>::Get());
        EXPECT_NE(behaviour, nullptr);
        if (behaviour != nullptr)
            reinterpret_cast<Receiver*>(behaviour->GetInstance())->m_Label = label;
        return behaviour;
    }
    GameObject* Child(const char* name, GameObject& parent)
    {
        GameObject* child = NewGameObject(name);
        TransformSetParent(*static_cast<Transform*>(GameObjectGetTransform(*child)),
                           static_cast<Transform*>(GameObjectGetTransform(parent)),
                           TransformSetParentMode::kWorldPositionStays);
        return child;
    }
    // Matches a part of the text at whatever log mode, so a test can look for the fixed pieces of
    // a message that also contains a variable name.
    bool Logged(const char* text) const
    {
        for (const CapturedLog& log : logs)
            if (log.message.find(text) != std::string::npos)
                return true;
        return false;
    }
    static ScriptingObjectPtr TypeOf(ScriptingClassPtr klass) { return ScriptingClassGetSystemType(klass); }
    // Takes the list by value and returns the sorted copy. The search tests sort what they expect
    // but not what they got, which pins the results to ascending instance ID.
    static std::vector<int32_t> Sorted(std::vector<int32_t> ids)
    {
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Keeps the order of the array, so comparing the result checks order as well as content. The
    // array must not be null; the tests that expect a null result compare it directly.
    static std::vector<int32_t> IDs(ScriptingArrayPtr array)
    {
        std::vector<int32_t> ids;
        for (size_t i = 0; i < scripting::ArrayLength(array); ++i)
            ids.push_back(ScriptingObjectGetInstanceID(scripting::ArrayGetReference(array, i)));
        return ids;
    }

    // Filled by CaptureLog through the pointer registered in SetUp, so a message logged during a
    // test lands here as it is issued.
    std::vector<CapturedLog> logs;
};

// ---- Messages ----

TEST_F(ScriptingHelpersTest, SendMessageReachesEveryReceiverInOrder)
{
    GameObject* gameObject = NewGameObject("Target");
    AddReceiver(*gameObject, 1);
    AddReceiver(*gameObject, 2);
    // The return value tells whether a receiver was reached. An unknown name and a null name both
    // answer false below, and the call count of 2 shows that neither ran a method.
    EXPECT_TRUE(ScriptingSendMessage(*gameObject, "Ping", scripting::ObjectNew(scripting::ObjectClass())));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ping1", "ping2"}));
    EXPECT_FALSE(ScriptingSendMessage(*gameObject, "Missing", nullptr));
    EXPECT_FALSE(ScriptingSendMessage(*gameObject, nullptr, nullptr));
    EXPECT_EQ(Calls().size(), 2u);
}

// The engine-string form sends what the text form sends: the name up to its first NUL, and a name too
// long to keep between sends still reaches no receiver rather than a method of a shorter name.
TEST_F(ScriptingHelpersTest, SendMessageByEngineStringSendsTheNameUpToItsFirstNul)
{
    GameObject* gameObject = NewGameObject("Target");
    AddReceiver(*gameObject, 1);
    AddReceiver(*gameObject, 2);
    struct Case
    {
        core::string name;
        bool received;
        std::vector<std::string> calls;
    };
    // The 9 in the third case counts "Ping", the NUL and "Tock" (4 + 1 + 4), yet the name sent is
    // just "Ping". The last case is 40 characters long and begins with a real method name: cutting
    // it short to "Ping" would wrongly call both receivers.
    const Case cases[] = {
        {core::string("Ping"), true, {"ping1", "ping2"}},
        {core::string("Tock"), true, {"tock1", "tock2"}},
        {core::string("Ping\0Tock", 9), true, {"ping1", "ping2"}},
        {core::string("Missing"), false, {}},
        {core::string(), false, {}},
        {core::string(std::string(40, 'x').c_str()), false, {}},
        {core::string(("Ping" + std::string(36, 'x')).c_str()), false, {}},
    };
    for (const Case& c : cases)
    {
        // The call list is not cleared between cases, so each case compares only the entries added
        // after this point.
        const size_t before = Calls().size();
        // Tock declares no parameter and is sent with null, while Ping takes an object and gets
        // one.
        ScriptingObjectPtr argument =
            c.name == core::string("Tock") ? nullptr : scripting::ObjectNew(scripting::ObjectClass());
        EXPECT_EQ(ScriptingSendMessageString(*gameObject, c.name, argument), c.received) << c.name.c_str();
        const std::vector<std::string> after(Calls().begin() + std::ptrdiff_t(before), Calls().end());
        EXPECT_EQ(after, c.calls) << c.name.c_str();
    }
    // The same name reached both receivers in the first case; with the object inactive it has to
    // answer false and add no call.
    GameObjectSetActive(*gameObject, false);
    const size_t before = Calls().size();
    EXPECT_FALSE(ScriptingSendMessageString(*gameObject, core::string("Ping"), nullptr));
    EXPECT_EQ(Calls().size(), before);
}

// A string borrowing its text is read within its size: the text, in a buffer of exactly that size
// with no NUL after it, is not read past its end (the address sanitizer tree catches that), and a
// longer text around a borrowed prefix does not lengthen the name.
TEST_F(ScriptingHelpersTest, SendMessageByBorrowedStringReadsTheTextWithinItsSize)
{
    GameObject* gameObject = NewGameObject("Target");
    AddReceiver(*gameObject, 1);
    AddReceiver(*gameObject, 2);
    const std::string longName = "AcknowledgeAMessageWithAVeryLongName";
    struct Case
    {
        std::string text; // copied to a buffer of exactly its size
        size_t borrowed;  // the borrowed prefix's length
        bool received;
        std::vector<std::string> calls;
    };
    // The second number cuts the text. "TockTick" with 4 sends "Tock", and "Tock" with 3 sends
    // "Toc", which no receiver has. With 9, "Tock\0Tick" still ends at its NUL. The long name is
    // found at 36 characters and missed at 40, where "Tail" belongs to it. The last two rows share
    // one text of 4 + 296 characters: borrowed whole it matches nothing, borrowed to 4 it is
    // "Tock".
    const Case cases[] = {
        {"Tock", 4, true, {"tock1", "tock2"}},
        {"TockTick", 4, true, {"tock1", "tock2"}},
        {"TickTock", 4, true, {"tick1", "tick2"}},
        {std::string("Tock\0Tick", 9), 9, true, {"tock1", "tock2"}},
        {"Tock", 3, false, {}},
        {"Tock", 0, false, {}},
        {longName, longName.size(), true, {"long1", "long2"}},
        {longName + "Tail", longName.size(), true, {"long1", "long2"}},
        {longName + "Tail", longName.size() + 4, false, {}},
        {std::string(255, 'x'), 255, false, {}},
        {"Tock" + std::string(296, 'x'), 300, false, {}},
        {"Tock" + std::string(296, 'x'), 4, true, {"tock1", "tock2"}},
    };
    for (const Case& c : cases)
    {
        // The borrowed string points into this buffer, so the buffer is declared first and is
        // therefore destroyed after it.
        const std::unique_ptr<char[]> buffer(new char[c.text.size()]);
        std::memcpy(buffer.get(), c.text.data(), c.text.size());
        const core::string name = core::string::borrow(buffer.get(), c.borrowed);
        ASSERT_EQ(name.IsBorrowed(), c.borrowed != 0); // nothing to borrow in an empty text
        const size_t before = Calls().size();
        EXPECT_EQ(ScriptingSendMessageString(*gameObject, name, nullptr), c.received)
            << c.text.substr(0, c.borrowed);
        const std::vector<std::string> after(Calls().begin() + std::ptrdiff_t(before), Calls().end());
        EXPECT_EQ(after, c.calls) << c.text.substr(0, c.borrowed);
        EXPECT_EQ(name.IsBorrowed(), c.borrowed != 0); // read in place, not taken into storage of its own
    }
}

// A call site resolves a name once per receiver class; when the class tables change (here a method of
// that name added to the receiver's class, then taken away again) the next send through the site, and
// by name through the lazy cache, reaches the method the class chain has now.
TEST_F(ScriptingHelpersTest, AMessageCallSiteFollowsAReplacedClassTable)
{
    ScriptingClassPtr child = scripting::ManagedClassOf<EchoChild>::Get();
    // The test goes on to read and edit the method table of this class directly, so the class is
    // described first.
    scripting::EnsureClassDescribed(child);
    GameObject* gameObject = NewGameObject("Echo");
    ASSERT_NE(AddScript(*gameObject, child), nullptr);
    GameObject* other = NewGameObject("Other");
    AddReceiver(*other, 3);
    // Two receiver classes, EchoChild and Receiver, go through this one site, so an answer kept
    // for one must not be used for the other. Being static, it outlives the test body.
    static MessageCallSite site("Tick");
    // One round adds three entries: the echo object through the site, the other object through the
    // site, and the echo object by name. Three rounds give the nine entries compared at the end.
    const auto send = [&]
    {
        EXPECT_TRUE(ScriptingSendMessage(*gameObject, site, nullptr));
        EXPECT_TRUE(ScriptingSendMessage(*other, site, nullptr));
        EXPECT_TRUE(ScriptingSendMessage(*gameObject, "Tick", nullptr));
    };
    send();
    // The site has to agree with a direct lookup along the class chain, which at this point ends
    // in the base class.
    EXPECT_EQ(MessageCallSiteResolve(site, child),
              ScriptingFindMethodInClassOrBases(child, "Tick", ScriptingMethodLookup::kInstanceOnly));
    // Taken before the builder adds a method, so that the later resize drops just the addition.
    const size_t methodCount = child->m_Methods.size();
    {
        // The braces end the builder's lifetime before the next send.
        scripting::ClassBuilder<EchoChild> builder(*child);
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/EchoChildLaterTick.members.inc"
    }
    send();
    // The table as it was: the added record is freed, so only the stamp keeps it from being called.
    child->m_Methods.resize(methodCount);
    child->m_Methods.shrink_to_fit();
    // The edit above changed the table directly, not through a builder, so the change is announced
    // here. The next send must then resolve "Tick" again and get back to the base method.
    scripting::ClassTablesChanged();
    send();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"base tick", "tick3", "base tick", "child tick", "tick3",
                                                 "child tick", "base tick", "tick3", "base tick"}));
}

// A receiver that sends another name by name while the first is delivered: both reach every receiver
// in order, and the next send of the first name again (the by-name form keeps the name it sent last).
TEST_F(ScriptingHelpersTest, ASendByNameDuringASendByNameKeepsBothNamesApart)
{
    GameObject* gameObject = NewGameObject("Relaying");
    ASSERT_NE(AddScript(*gameObject, scripting::ManagedClassOf<Relay>::Get()), nullptr);
    AddReceiver(*gameObject, 4);
    // Each round gives "relay", "tock4", "ping4": the nested Tock is delivered in full inside the
    // first receiver's Ping, then the outer send continues with "ping4". The second round sends
    // "Ping" again after "Tock" was the last name started, so a mix-up of the kept names would
    // show there.
    for (int round = 0; round < 2; ++round)
        EXPECT_TRUE(
            ScriptingSendMessage(*gameObject, "Ping", scripting::ObjectNew(scripting::ObjectClass())));
    EXPECT_TRUE(ScriptingSendMessage(*gameObject, "Tock", nullptr));
    // Both names are 40 characters long. The second begins with "Ping", so it would add "relay"
    // and more to the calls if the name were shortened to fit.
    std::string longName(40, 'x');
    EXPECT_FALSE(ScriptingSendMessage(*gameObject, longName.c_str(), nullptr));
    longName.replace(0, 4, "Ping");
    EXPECT_FALSE(ScriptingSendMessage(*gameObject, longName.c_str(), nullptr));
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"relay", "tock4", "ping4", "relay", "tock4", "ping4", "tock4"}));
}

TEST_F(ScriptingHelpersTest, SendMessageToAnInactiveObjectAnswersFalseAndCallsNothing)
{
    GameObject* gameObject = NewGameObject("Target");
    AddReceiver(*gameObject, 1);
    GameObjectSetActive(*gameObject, false);
    EXPECT_FALSE(ScriptingSendMessage(*gameObject, "Ping", scripting::ObjectNew(scripting::ObjectClass())));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ScriptingHelpersTest, ReceiverDestroyingItsObjectStopsDelivery)
{
    GameObject* gameObject = NewGameObject("Target");
    // Kept because the pointer is no longer usable after the send, which destroys the object.
    const int32_t id = gameObject->GetInstanceID();
    AddReceiver(*gameObject, 1);
    ASSERT_NE(AddScript(*gameObject, scripting::ManagedClassOf<Destroyer>::Get()), nullptr);
    AddReceiver(*gameObject, 3);
    // The answer is true although delivery breaks off, since receivers were reached before that.
    // The third script, labelled 3, was added after the destroyer and must not appear in the
    // calls.
    EXPECT_TRUE(ScriptingSendMessage(*gameObject, "Ping", scripting::ObjectNew(scripting::ObjectClass())));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ping1", "destroy"}));
    EXPECT_FALSE(IsAlive(id));
}

// ---- Destruction ----

TEST_F(ScriptingHelpersTest, DestroyWithoutDelayDisablesBehavioursOneLevelDown)
{
    GameObject* root = NewGameObject("Root");
    GameObject* child = Child("Child", *root);
    GameObject* grandchild = Child("Grandchild", *child);
    MonoBehaviour* rootScript = AddReceiver(*root, 1);
    MonoBehaviour* childScript = AddReceiver(*child, 2);
    MonoBehaviour* grandchildScript = AddReceiver(*grandchild, 3);
    const int32_t rootID = root->GetInstanceID();
    DestroyObjectFromScript(rootID, 0.0f);
    // The scripts can still be read here because the destruction itself waits for the next frame.
    // The root and its direct child are disabled at once, while the grandchild, two levels down,
    // stays enabled until it goes with the rest.
    EXPECT_FALSE(rootScript->GetEnabled());
    EXPECT_FALSE(childScript->GetEnabled());
    EXPECT_TRUE(grandchildScript->GetEnabled());
    EXPECT_TRUE(IsAlive(rootID));
    RunFrame();
    EXPECT_FALSE(IsAlive(rootID));
}

TEST_F(ScriptingHelpersTest, DestroyWithANaNDelayIsLoggedAndStillDestroys)
{
    GameObject* gameObject = NewGameObject("Target");
    const int32_t id = gameObject->GetInstanceID();
    // The object is gone after a single frame, so an unusable delay does not leave it waiting.
    DestroyObjectFromScript(id, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(Logged("Destroy: the delay is not a number"));
    RunFrame();
    EXPECT_FALSE(IsAlive(id));
}

TEST_F(ScriptingHelpersTest, DestroyOfAProtectedObjectIsRefused)
{
    GameObject* gameObject = NewGameObject("Kept");
    MonoBehaviour* script = AddReceiver(*gameObject, 1);
    // The ID is that of the script component, not of its game object, and the flag is set on the
    // component too.
    const int32_t id = script->GetInstanceID();
    script->SetHideFlags(kHideFlagDontDestroyFromScript);
    DestroyObjectFromScript(id, 0.5f);
    EXPECT_TRUE(Logged("Destroying object"));
    EXPECT_TRUE(Logged("is not allowed at this time."));
    // A delayed destroy would act in a later frame, so looking right after the call would prove
    // little. Frames are run first and the object is checked afterwards.
    for (int i = 0; i < 30; ++i)
        RunFrame();
    EXPECT_TRUE(IsAlive(id));
    // Takes the protection off once it has been checked, so it does not stay on the object after
    // the test.
    script->SetHideFlags(0);
    // An unknown instance ID does nothing.
    DestroyObjectFromScript(0x7ffffff0, 0.0f);
}

// ---- Invoke ----

TEST_F(ScriptingHelpersTest, InvokeRunsOnceAfterItsDelay)
{
    MonoBehaviour* script = AddReceiver(*NewGameObject("Target"), 1);
    // The delay is 0.05 and the repeat interval is zero, which means a single run. One frame is
    // too short for the delay, so the list is still empty after it; five more get past it and
    // leave exactly one "tick1".
    InvokeDelayed(*script, "Tick", 0.05f, 0.0f);
    EXPECT_TRUE(IsInvoking(*script, "Tick"));
    EXPECT_TRUE(IsInvokingAll(*script));
    EXPECT_FALSE(IsInvoking(*script, "Tock"));
    RunFrame();
    EXPECT_TRUE(Calls().empty());
    for (int i = 0; i < 5; ++i)
        RunFrame();
    EXPECT_EQ(Calls(), std::vector<std::string>{"tick1"});
    EXPECT_FALSE(IsInvoking(*script, "Tick"));
    EXPECT_FALSE(IsInvokingAll(*script));
}

TEST_F(ScriptingHelpersTest, NullNamesMatchOnlyNullNames)
{
    MonoBehaviour* script = AddReceiver(*NewGameObject("Target"), 1);
    // A null name is an entry of its own and not a wildcard. Cancelling null removes this one and
    // leaves "Tick" pending; asking about or cancelling everything is done by the separate All
    // functions.
    InvokeDelayed(*script, nullptr, 0.0f, 0.0f);
    InvokeDelayed(*script, "Tick", 0.0f, 0.0f);
    EXPECT_TRUE(IsInvoking(*script, nullptr));
    CancelInvoke(*script, nullptr);
    EXPECT_FALSE(IsInvoking(*script, nullptr));
    EXPECT_TRUE(IsInvoking(*script, "Tick"));
    // A null-named Invoke calls nothing.
    InvokeDelayed(*script, nullptr, 0.0f, 0.0f);
    // Both entries are due in this frame. The null one is used up without a call, which is why
    // nothing is pending at the end.
    RunFrame();
    EXPECT_EQ(Calls(), std::vector<std::string>{"tick1"});
    EXPECT_FALSE(IsInvokingAll(*script));
}

TEST_F(ScriptingHelpersTest, CancelByNameLeavesOtherNamesAndCancelAllRemovesRepeats)
{
    MonoBehaviour* script = AddReceiver(*NewGameObject("Target"), 1);
    // A repeat interval above zero keeps the entry pending after it has run, so it stays until it
    // is cancelled.
    InvokeDelayed(*script, "Tick", 0.0f, 0.02f);
    InvokeDelayed(*script, "Tock", 0.0f, 0.02f);
    CancelInvoke(*script, "Tick");
    EXPECT_FALSE(IsInvoking(*script, "Tick"));
    EXPECT_TRUE(IsInvoking(*script, "Tock"));
    RunFrame();
    RunFrame();
    // Needed because the loop below would also pass on an empty list. The count is left open, as
    // it depends on how many repeats fit into two frames.
    ASSERT_FALSE(Calls().empty());
    for (const std::string& call : Calls())
        EXPECT_EQ(call, "tock1");
    CancelInvokeAll(*script);
    EXPECT_FALSE(IsInvokingAll(*script));
    const size_t before = Calls().size();
    RunFrame();
    EXPECT_EQ(Calls().size(), before);
}

// ---- Scriptable objects ----

struct WarningCase
{
    // Picks the class under test: true for Inventory, false for Potion.
    bool globalNamespace;
    // The full message, compared for equality and not as a part of the text.
    const char* expected;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WarningCase. Without it, gtest would print the raw bytes of the struct, pointer included.
void PrintTo(const WarningCase& c, std::ostream* out)
{
    *out << (c.globalNamespace ? "GlobalNamespace" : "Namespaced");
}

class ScriptableObjectWarningTest : public ScriptingHelpersTest,
                                    public ::testing::WithParamInterface<WarningCase>
{
};

TEST_P(ScriptableObjectWarningTest, ConstructedWithNewWarnsAndGetsItsNativeObject)
{
    ScriptingClassPtr klass = GetParam().globalNamespace ? scripting::ManagedClassOf<Inventory>::Get()
                                                         : scripting::ManagedClassOf<Potion>::Get();
    // Creates the managed object alone, as a plain new in a script does. The call that follows has
    // to supply the native half and log the warning.
    ScriptingObjectPtr managed = scripting::ObjectNew(klass);
    ASSERT_NE(managed, nullptr);
    EnsureScriptableObjectNative(managed);
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.front().message, GetParam().expected);
    EXPECT_EQ(logs.front().mode, static_cast<uint32_t>(kLogModeWarning));
    // The link is checked both ways: the managed object leads to the native one, and the native
    // one, a MonoBehaviour, leads back through GetInstance.
    Object* native = NativePtrFromManagedObject(managed);
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(IsObjectMonoBehaviour(native));
    EXPECT_EQ(static_cast<MonoBehaviour*>(native)->GetInstance(), managed);
    // A second call finds the native object and says nothing.
    const size_t before = logs.size();
    EnsureScriptableObjectNative(managed);
    EXPECT_EQ(logs.size(), before);
    Destroy(native);
}

// The warning opens with the full name but ends with the short one: "Items.Potion must be" and
// then "new Potion". The lambda supplies the test name suffixes, which gtest requires to be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, ScriptableObjectWarningTest,
    ::testing::Values(
        WarningCase{
            true,
            "Inventory must be instantiated using the ScriptableObject.CreateInstance method instead of "
            "new Inventory."},
        WarningCase{
            false,
            "Items.Potion must be instantiated using the ScriptableObject.CreateInstance method instead "
            "of new Potion."}),
    [](const ::testing::TestParamInfo<WarningCase>& info)
    { return std::string(info.param.globalNamespace ? "GlobalNamespace" : "Namespaced"); });

TEST_F(ScriptingHelpersTest, CreateScriptableObjectFromTypeMakesTheObjectAndItsWrapper)
{
    // The managed wrapper is what comes back, so the native object is reached through it. A null
    // type further down gives a null result.
    ScriptingObjectPtr wrapper =
        CreateScriptableObjectFromType(TypeOf(scripting::ManagedClassOf<Inventory>::Get()), true);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(wrapper), scripting::ManagedClassOf<Inventory>::Get());
    Object* native = NativePtrFromManagedObject(wrapper);
    ASSERT_NE(native, nullptr);
    EXPECT_NE(native->GetInstanceID(), 0);
    EXPECT_EQ(CreateScriptableObjectFromType(nullptr, true), nullptr);
    Destroy(native);
}

// ---- Object search ----

TEST_F(ScriptingHelpersTest, FindObjectsOfTypeModes)
{
    GameObject* active = NewGameObject("Active");
    GameObject* inactive = NewGameObject("Inactive");
    const int32_t shown = AddReceiver(*active, 1)->GetInstanceID();
    const int32_t onInactive = AddReceiver(*inactive, 2)->GetInstanceID();
    MonoBehaviour* hiddenScript = AddReceiver(*active, 3);
    const int32_t hidden = hiddenScript->GetInstanceID();
    MonoBehaviour* assetScript = AddReceiver(*active, 4);
    const int32_t asset = assetScript->GetInstanceID();
    // Four scripts now differ in one respect each: a plain one, one on an inactive object, one
    // with hide flags, and one marked persistent. The three searches below tell the modes apart by
    // which of them they return.
    GameObjectSetActive(*inactive, false);
    hiddenScript->SetHideFlags(4);
    SetObjectPersistent(assetScript, true);

    ScriptingObjectPtr type = TypeOf(scripting::ManagedClassOf<Receiver>::Get());
    // Leaves out just the script with hide flags; being inactive or persistent does not matter in
    // this mode.
    EXPECT_EQ(IDs(FindObjectsOfTypeFromScript(type, FindObjectsMode::kExcludeHidden)),
              Sorted({shown, onInactive, asset}));
    // The strictest mode: of the four scripts, the plain one alone remains.
    EXPECT_EQ(IDs(FindObjectsOfTypeFromScript(type, FindObjectsMode::kActiveSceneObjects)),
              (std::vector<int32_t>{shown}));
    EXPECT_EQ(IDs(FindObjectsOfTypeFromScript(type, FindObjectsMode::kIncludeHidden)),
              Sorted({shown, onInactive, hidden, asset}));
    // Both marks are taken back once the searches are done, so they do not outlast the checks.
    SetObjectPersistent(assetScript, false);
    hiddenScript->SetHideFlags(0);

    // A scriptable object has no game object and is still found in mode 1.
    ScriptingObjectPtr inventory =
        CreateScriptableObjectFromType(TypeOf(scripting::ManagedClassOf<Inventory>::Get()), true);
    ASSERT_NE(inventory, nullptr);
    EXPECT_EQ(IDs(FindObjectsOfTypeFromScript(TypeOf(scripting::ManagedClassOf<Inventory>::Get()),
                                              FindObjectsMode::kActiveSceneObjects)),
              (std::vector<int32_t>{ScriptingObjectGetInstanceID(inventory)}));
    Destroy(NativePtrFromManagedObject(inventory));
}

TEST_F(ScriptingHelpersTest, FindObjectsOfTypeRefusesBadTypes)
{
    // A refused type gives null and not an empty array, so a caller has to test the result before
    // reading its length.
    EXPECT_EQ(FindObjectsOfTypeFromScript(nullptr, FindObjectsMode::kExcludeHidden), nullptr);
    EXPECT_TRUE(Logged("FindAllObjectsOfType: Invalid Type"));
    // The type object itself is valid here, but its class does not derive from the engine's object
    // class. The message names the offending type, unlike the one for null.
    EXPECT_EQ(FindObjectsOfTypeFromScript(TypeOf(scripting::Int32Class()), FindObjectsMode::kExcludeHidden),
              nullptr);
    EXPECT_TRUE(
        Logged("FindAllObjectsOfType: The type has to be derived from RazezAraruz.Object. Type is Int32."));
}

// ---- Small helpers ----

TEST_F(ScriptingHelpersTest, ListItemsFieldOnlyForGenericLists)
{
    // The name check guards against a lookup that returns some other field of the list class. A
    // class that is not a generic list, and a null class, both give null.
    ScriptingFieldPtr items = FindListItemsField(scripting::List<scripting::Object*>::ManagedClass());
    ASSERT_NE(items, nullptr);
    EXPECT_STREQ(ScriptingFieldGetName(items), "_items");
    EXPECT_EQ(FindListItemsField(scripting::ManagedClassOf<Receiver>::Get()), nullptr);
    EXPECT_EQ(FindListItemsField(nullptr), nullptr);
}

TEST_F(ScriptingHelpersTest, AttributeHelperObjectLivesBetweenCreateAndFree)
{
    // Holds only if no earlier code has left a helper behind, so whoever creates one has to free
    // it.
    EXPECT_EQ(GetAttributeHelperObject(), nullptr);
    AttributeHelperObject* helper = CreateAttributeHelperObject();
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(GetAttributeHelperObject(), helper);
    // A second create hands out the existing object and does not count: the single free below ends
    // it although create was called twice.
    EXPECT_EQ(CreateAttributeHelperObject(), helper);
    FreeAttributeHelperObject(helper);
    EXPECT_EQ(GetAttributeHelperObject(), nullptr);
}
} // namespace scriptinghelperstests

namespace scriptinghelperstests
{
// The macro is given a different value for each class with no #undef in between, so each include
// has to undefine it before it ends.
#define SCRIPTING_MEMBERS_DEFINE Relay
#include "Runtime/Mono/Tests/Relay.members.inc"
#define SCRIPTING_MEMBERS_DEFINE EchoBase
#include "Runtime/Mono/Tests/EchoBase.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Receiver
#include "Runtime/Mono/Tests/Receiver.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Destroyer
#include "Runtime/Mono/Tests/Destroyer.members.inc"
} // namespace scriptinghelperstests

SCRIPTING_CLASS(scriptinghelperstests::Relay, "HelpersFixture", "Relay", scriptinghelperstests::kAssembly)
{
    using namespace scriptinghelperstests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/Relay.members.inc"
}
SCRIPTING_CLASS(scriptinghelperstests::EchoBase, "HelpersFixture", "EchoBase",
                scriptinghelperstests::kAssembly)
{
    using namespace scriptinghelperstests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/EchoBase.members.inc"
}
// The empty body registers no members, which leaves "Tick" to the base class until the call site
// test adds one.
SCRIPTING_CLASS(scriptinghelperstests::EchoChild, "HelpersFixture", "EchoChild",
                scriptinghelperstests::kAssembly)
{
}
// The using-declaration names this Receiver directly, so it wins over another Receiver that would
// merely be visible through the using-directive or at global scope.
SCRIPTING_CLASS(scriptinghelperstests::Receiver, "ScriptingHelpersTests", "Receiver",
                scriptinghelperstests::kAssembly)
{
    using scriptinghelperstests::Receiver;
    using namespace scriptinghelperstests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/Receiver.members.inc"
}
SCRIPTING_CLASS(scriptinghelperstests::Destroyer, "ScriptingHelpersTests", "Destroyer",
                scriptinghelperstests::kAssembly)
{
    using namespace scriptinghelperstests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/Destroyer.members.inc"
}
SCRIPTING_CLASS(scriptinghelperstests::Inventory, "", "Inventory", scriptinghelperstests::kAssembly) {}
// The namespace given here is the prefix in the expected "Items.Potion" warning, so the two have
// to change together.
SCRIPTING_CLASS(scriptinghelperstests::Potion, "Items", "Potion", scriptinghelperstests::kAssembly) {}
