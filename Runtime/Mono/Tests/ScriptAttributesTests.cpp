// The component attributes as adding components and the update order read them: required
// components are added first, a second behaviour of a disallow-multiple class is refused, and a
// class's default execution order places it in the behaviour managers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingHelpers.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace attributetests
{
inline constexpr const char* kAssembly = "ScriptAttributesTests.dll";
inline constexpr const char* kNamespace = "AttributeFixture";
// Expands to a static object whose constructor records the name before main. The name is a
// constexpr, so it is ready whatever order the initialisers run in.
REGISTER_MONO_TEST_ASSEMBLY(kAssembly);

// One log shared by the fixture callbacks in this file. As a function-local static it is built on
// first use; tests clear it just before the step they measure.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Looks the class up by name at the time of the call, so the attribute constructors below need the
// fixture assembly's classes to be registered by then.
scripting::SystemType* TypeOf(const char* name)
{
    return scripting::ClassGetSystemType(monotests::FixtureClass(kAssembly, kNamespace, name));
}

// Each records "Class:Callback".
struct Needed : RazezAraruz::MonoBehaviour
{
    // Each fixture class has one member list, included three times: to declare inside the struct,
    // to define after the callback bodies, and to register inside its SCRIPTING_CLASS block. A
    // change to the members belongs in that list, so the three stay in step.
    SCRIPTING_OBJECT(Needed, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/ScriptAttributesNeeded.members.inc"
};
inline void Needed::Awake()
{
    Calls().push_back("Needed:Awake");
}
inline void Needed::Update()
{
    Calls().push_back("Needed:Update");
}
// The value names the class being defined. The next class defines the same macro with another
// value, so the included list has to undefine it when done.
#define SCRIPTING_MEMBERS_DEFINE Needed
#include "Runtime/Mono/Tests/ScriptAttributesNeeded.members.inc"
// Required by NeedsOneByArgument through a constructor argument and by DerivedNeedy through its
// own attribute class, which tells its entries apart from Needed's.
struct AlsoNeeded : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(AlsoNeeded, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/ScriptAttributesAlsoNeeded.members.inc"
};
inline void AlsoNeeded::Awake()
{
    Calls().push_back("AlsoNeeded:Awake");
}
inline void AlsoNeeded::Update()
{
    Calls().push_back("AlsoNeeded:Update");
}
#define SCRIPTING_MEMBERS_DEFINE AlsoNeeded
#include "Runtime/Mono/Tests/ScriptAttributesAlsoNeeded.members.inc"
// Requires Needed twice with an empty entry between, which tests both gaps and duplicates.
struct Needy : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Needy, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/ScriptAttributesNeedy.members.inc"
};
inline void Needy::Awake()
{
    Calls().push_back("Needy:Awake");
}
inline void Needy::Update()
{
    Calls().push_back("Needy:Update");
}
#define SCRIPTING_MEMBERS_DEFINE Needy
#include "Runtime/Mono/Tests/ScriptAttributesNeedy.members.inc"
// Names its one required type as an argument to the attribute instead of through an attribute
// subclass; the query must answer the same way for both.
struct NeedsOneByArgument : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(NeedsOneByArgument, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/ScriptAttributesNeedsOneByArgument.members.inc"
};
inline void NeedsOneByArgument::Awake()
{
    Calls().push_back("NeedsOneByArgument:Awake");
}
inline void NeedsOneByArgument::Update()
{
    Calls().push_back("NeedsOneByArgument:Update");
}
#define SCRIPTING_MEMBERS_DEFINE NeedsOneByArgument
#include "Runtime/Mono/Tests/ScriptAttributesNeedsOneByArgument.members.inc"
// Has its own requirement and inherits Needy's, so its answer joins two attributes. Its Awake does
// not call Needy's, so waking it logs a single entry under its own name.
struct DerivedNeedy : Needy
{
    SCRIPTING_OBJECT(DerivedNeedy, Needy)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/ScriptAttributesDerivedNeedy.members.inc"
};
inline void DerivedNeedy::Awake()
{
    Calls().push_back("DerivedNeedy:Awake");
}
inline void DerivedNeedy::Update()
{
    Calls().push_back("DerivedNeedy:Update");
}
#define SCRIPTING_MEMBERS_DEFINE DerivedNeedy
#include "Runtime/Mono/Tests/ScriptAttributesDerivedNeedy.members.inc"
// Carries the attribute that forbids a second behaviour on one game object.
struct Single : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Single, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/ScriptAttributesSingle.members.inc"
};
inline void Single::Awake()
{
    Calls().push_back("Single:Awake");
}
inline void Single::Update()
{
    Calls().push_back("Single:Update");
}
#define SCRIPTING_MEMBERS_DEFINE Single
#include "Runtime/Mono/Tests/ScriptAttributesSingle.members.inc"
// Has no such attribute itself; the limit reaches it only through its base class.
struct DerivedSingle : Single
{
    SCRIPTING_OBJECT(DerivedSingle, Single)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/ScriptAttributesDerivedSingle.members.inc"
};
inline void DerivedSingle::Awake()
{
    Calls().push_back("DerivedSingle:Awake");
}
inline void DerivedSingle::Update()
{
    Calls().push_back("DerivedSingle:Update");
}
#define SCRIPTING_MEMBERS_DEFINE DerivedSingle
#include "Runtime/Mono/Tests/ScriptAttributesDerivedSingle.members.inc"
// Its default order of -100 puts it ahead of classes that state none.
struct Early : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Early, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/ScriptAttributesEarly.members.inc"
};
inline void Early::Awake()
{
    Calls().push_back("Early:Awake");
}
inline void Early::Update()
{
    Calls().push_back("Early:Update");
}
#define SCRIPTING_MEMBERS_DEFINE Early
#include "Runtime/Mono/Tests/ScriptAttributesEarly.members.inc"
// The control case: without attributes it has order 0 and may be added twice.
struct Plain : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Plain, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/ScriptAttributesPlain.members.inc"
};
inline void Plain::Awake()
{
    Calls().push_back("Plain:Awake");
}
inline void Plain::Update()
{
    Calls().push_back("Plain:Update");
}
#define SCRIPTING_MEMBERS_DEFINE Plain
#include "Runtime/Mono/Tests/ScriptAttributesPlain.members.inc"
// The counterpart of Early, with a default order of 100.
struct Late : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Late, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/ScriptAttributesLate.members.inc"
};
inline void Late::Awake()
{
    Calls().push_back("Late:Awake");
}
inline void Late::Update()
{
    Calls().push_back("Late:Update");
}
#define SCRIPTING_MEMBERS_DEFINE Late
#include "Runtime/Mono/Tests/ScriptAttributesLate.members.inc"

// The attribute uses: one class each, whose constructor states what it names.
struct RequiresNeeded : RazezAraruz::RequiresComponents
{
    SCRIPTING_OBJECT(RequiresNeeded, RazezAraruz::RequiresComponents)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/RequiresNeeded.members.inc"
};

inline void RequiresNeeded::Construct()
{
    // The middle null and the repeated type are deliberate test data. Needy's answer shows all
    // three entries, DerivedNeedy's drops the null but keeps both copies, and adding the component
    // still creates one Needed.
    SetRequired(TypeOf("Needed"), nullptr, TypeOf("Needed"));
}
struct RequiresAlsoNeeded : RazezAraruz::RequiresComponents
{
    SCRIPTING_OBJECT(RequiresAlsoNeeded, RazezAraruz::RequiresComponents)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/RequiresAlsoNeeded.members.inc"
};

inline void RequiresAlsoNeeded::Construct()
{
    // Gives a single type, so it adds just one entry to DerivedNeedy's joined answer.
    SetRequired(TypeOf("AlsoNeeded"));
}
struct EarlyOrder : RazezAraruz::DefaultExecutionOrder
{
    SCRIPTING_OBJECT(EarlyOrder, RazezAraruz::DefaultExecutionOrder)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/EarlyOrder.members.inc"
};

inline void EarlyOrder::Construct()
{
    SetOrder(-100);
}
struct LateOrder : RazezAraruz::DefaultExecutionOrder
{
    SCRIPTING_OBJECT(LateOrder, RazezAraruz::DefaultExecutionOrder)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/LateOrder.members.inc"
};

inline void LateOrder::Construct()
{
    SetOrder(100);
}
} // namespace attributetests

using namespace attributetests;

// Needed and AlsoNeeded register no attribute: adding them pulls in nothing else, and the query
// for Needed answers null.
SCRIPTING_CLASS(attributetests::Needed, kNamespace, "Needed", kAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/ScriptAttributesNeeded.members.inc"
} SCRIPTING_CLASS(attributetests::AlsoNeeded, kNamespace, "AlsoNeeded", kAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/ScriptAttributesAlsoNeeded.members.inc"
} SCRIPTING_CLASS(attributetests::Needy, kNamespace, "Needy", kAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/ScriptAttributesNeedy.members.inc"
    // Takes no argument, as the required types are set by the attribute class's Construct.
    builder.Attribute<attributetests::RequiresNeeded>();
}
// One type through the attribute's constructor: the answer's other two entries are empty.
SCRIPTING_CLASS(attributetests::NeedsOneByArgument, kNamespace, "NeedsOneByArgument", kAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/ScriptAttributesNeedsOneByArgument.members.inc"
    builder.Attribute<RazezAraruz::RequiresComponents>(attributetests::AlsoNeeded::ManagedClass());
}
SCRIPTING_CLASS(attributetests::DerivedNeedy, kNamespace, "DerivedNeedy", kAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/ScriptAttributesDerivedNeedy.members.inc"
    // States only the class's own requirement; Needy's is found by walking up to the base, so
    // repeating it here would change the expected list.
    builder.Attribute<attributetests::RequiresAlsoNeeded>();
}
SCRIPTING_CLASS(attributetests::Single, kNamespace, "Single", kAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/ScriptAttributesSingle.members.inc"
    builder.Attribute<RazezAraruz::SingleComponentPerObject>();
}
// Left without an attribute on purpose: the tests expect Single, not this class, as the one that
// disallows multiples.
SCRIPTING_CLASS(attributetests::DerivedSingle, kNamespace, "DerivedSingle", kAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/ScriptAttributesDerivedSingle.members.inc"
} SCRIPTING_CLASS(attributetests::Early, kNamespace, "Early", kAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/ScriptAttributesEarly.members.inc"
    builder.Attribute<attributetests::EarlyOrder>();
}
SCRIPTING_CLASS(attributetests::Plain, kNamespace, "Plain", kAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/ScriptAttributesPlain.members.inc"
} SCRIPTING_CLASS(attributetests::Late, kNamespace, "Late", kAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/ScriptAttributesLate.members.inc"
    builder.Attribute<attributetests::LateOrder>();
}

namespace attributetests
{
// The attribute classes' member definitions stand after their Construct bodies and inside the
// namespace, because the lists are given unqualified class names.
#define SCRIPTING_MEMBERS_DEFINE RequiresNeeded
#include "Runtime/Mono/Tests/RequiresNeeded.members.inc"
#define SCRIPTING_MEMBERS_DEFINE RequiresAlsoNeeded
#include "Runtime/Mono/Tests/RequiresAlsoNeeded.members.inc"
#define SCRIPTING_MEMBERS_DEFINE EarlyOrder
#include "Runtime/Mono/Tests/EarlyOrder.members.inc"
#define SCRIPTING_MEMBERS_DEFINE LateOrder
#include "Runtime/Mono/Tests/LateOrder.members.inc"
} // namespace attributetests

// Attribute classes are registered like the behaviours, in the same assembly, which lets the
// runtime construct them as managed objects.
SCRIPTING_CLASS(attributetests::RequiresNeeded, kNamespace, "RequiresNeeded", kAssembly)
{
    using namespace attributetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/RequiresNeeded.members.inc"
}
SCRIPTING_CLASS(attributetests::RequiresAlsoNeeded, kNamespace, "RequiresAlsoNeeded", kAssembly)
{
    using namespace attributetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/RequiresAlsoNeeded.members.inc"
}
SCRIPTING_CLASS(attributetests::EarlyOrder, kNamespace, "EarlyOrder", kAssembly)
{
    using namespace attributetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/EarlyOrder.members.inc"
}
SCRIPTING_CLASS(attributetests::LateOrder, kNamespace, "LateOrder", kAssembly)
{
    using namespace attributetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/LateOrder.members.inc"
}

namespace
{
using Strings = std::vector<std::string>;

// The System.Type objects of the fixture classes and the Type[] class are made on first use and kept
// for the process: made before the first test, they are in every test's memory baseline.
void WarmUpAttributeQueries(monotests::MonoTest&)
{
    // Lists the behaviour fixtures by name. A new one belongs here too, otherwise its first query
    // happens inside a test and the memory kept for the process counts against that test.
    for (const char* name : {"Needed", "AlsoNeeded", "Needy", "NeedsOneByArgument", "DerivedNeedy", "Single",
                             "DerivedSingle", "Early", "Plain", "Late"})
    {
        ScriptingClassPtr klass = monotests::FixtureClass(kAssembly, kNamespace, name);
        // The results are dropped; the calls matter for what they leave built, even for classes
        // whose answer is null or 0.
        GetScriptRequiredComponents(klass);
        GetParentTypeDisallowingMultipleInclusion(GetAttributeHelperObject(), klass);
        GetDefaultExecutionOrderFor(GetAttributeHelperObject(), klass);
    }
}
// Registered during static initialisation and run once by the environment, between its trial
// set-up and tear-down.
REGISTER_MONO_TEST_WARM_UP(&WarmUpAttributeQueries);

// Adds two things to the base fixture: an empty call log at the start of each test, and
// destruction of the script assets a test made.
class ScriptAttributesTest : public monotests::MonoTest
{
protected:
    void SetUp() override
    {
        MonoTest::SetUp();
        Calls().clear();
    }
    void TearDown() override
    {
        // Script assets are not in the base fixture's list, so they are destroyed here, while the
        // engine state that the base tear-down removes is still there.
        for (int32_t id : scripts)
            if (Object* script = InstanceIDMapFind(id))
                DestroyObjectImmediately(script, true);
        MonoTest::TearDown();
        // Swapping with a temporary frees the log's buffer as well as its strings; clear() would
        // keep the capacity and leave memory in use after the test. It comes last so that anything
        // logged during tear-down goes too.
        Strings().swap(Calls());
    }
    static ScriptingClassPtr Class(const char* name)
    {
        return monotests::FixtureClass(kAssembly, kNamespace, name);
    }
    // Makes a new asset on each call, even for a class that already has one, and tracks it by ID.
    // A null result is passed on for the caller to assert.
    MonoScript* ScriptFor(const char* name)
    {
        MonoScript* script = CreateMonoScriptForClass(Class(name));
        if (script != nullptr)
            scripts.push_back(script->GetInstanceID());
        return script;
    }
    // The script classes of the game object's script behaviours, in component order.
    static Strings BehaviourClasses(GameObject& gameObject)
    {
        Strings names;
        // The list may hold empty slots, and the cast to MonoBehaviour holds only after the
        // scripted check, which also leaves out the Transform.
        for (const ComponentPair& pair : gameObject.GetComponentList())
            if (pair.component != nullptr && pair.component->IsScriptedBehaviour())
                names.push_back(ScriptingClassGetName(
                    MonoBehaviourGetScriptClass(*static_cast<MonoBehaviour*>(pair.component))));
        return names;
    }
    std::vector<int32_t> scripts;
};

// ---- The attribute queries ----

TEST_F(ScriptAttributesTest, RequiredComponentsAreTheTypesOfTheClassAndItsBases)
{
    struct Case
    {
        const char* className;
        Strings required; // class names, in order; empty: the query answers null
    };
    const Case cases[] = {
        {"Needed", {}},
        // A class directly below MonoBehaviour with one attribute: its three types, empty ones ("")
        // included.
        {"Needy", {"Needed", "", "Needed"}},
        {"NeedsOneByArgument", {"AlsoNeeded", "", ""}},
        // Otherwise the types of every attribute, the class's own first, empty ones left out.
        {"DerivedNeedy", {"AlsoNeeded", "Needed", "Needed"}},
    };
    // For DerivedNeedy, its own attribute gives AlsoNeeded and two empties, then Needy's gives
    // Needed, an empty and Needed. Dropping the three empties leaves the three expected names.
    for (const Case& c : cases)
    {
        ScriptingArrayPtr types = GetScriptRequiredComponents(Class(c.className));
        // An empty expectation stands for a null array, not for an array of length zero.
        if (c.required.empty())
        {
            EXPECT_EQ(types, nullptr) << c.className;
            continue;
        }
        ASSERT_NE(types, nullptr) << c.className;
        Strings names;
        for (size_t i = 0; i < scripting::ArrayLength(types); ++i)
        {
            // An empty entry becomes an empty string instead of being skipped, so the comparison
            // also checks its position: Needy must give Needed, nothing, Needed.
            ScriptingClassPtr named = ScriptingClassFromSystemType(scripting::ArrayGetReference(types, i));
            names.push_back(named != nullptr ? ScriptingClassGetName(named) : "");
        }
        EXPECT_EQ(names, c.required) << c.className;
    }
    EXPECT_EQ(GetScriptRequiredComponents(nullptr), nullptr);
}

TEST_F(ScriptAttributesTest, DisallowMultipleAndExecutionOrderAnswersFollowTheHierarchy)
{
    AttributeHelperObject* helper = GetAttributeHelperObject();
    struct Case
    {
        const char* className;
        const char* disallowing; // null: none
        int32_t order;
    };
    const Case cases[] = {
        {"Single", "Single", 0},  {"DerivedSingle", "Single", 0}, {"Plain", nullptr, 0},
        {"Early", nullptr, -100}, {"Late", nullptr, 100},
    };
    for (const Case& c : cases)
    {
        // The answer is the class that carries the attribute, not the one asked about:
        // DerivedSingle gives Single, and Plain gives null.
        ScriptingClassPtr disallowing = GetParentTypeDisallowingMultipleInclusion(helper, Class(c.className));
        if (c.disallowing == nullptr)
            EXPECT_EQ(disallowing, nullptr) << c.className;
        else
            EXPECT_EQ(disallowing, Class(c.disallowing)) << c.className;
        // Zero is the answer for a class that states no order, as Single and Plain show.
        EXPECT_EQ(GetDefaultExecutionOrderFor(helper, Class(c.className)), c.order) << c.className;
    }
}

// ---- Adding components ----

TEST_F(ScriptAttributesTest, RequiredScriptsAreAddedFirstAndOnlyOnce)
{
    // Creates the assets before the first add, so a class that is pulled in as a requirement has
    // one as well.
    for (const char* name : {"Needed", "AlsoNeeded", "Needy", "NeedsOneByArgument", "DerivedNeedy"})
        ASSERT_NE(ScriptFor(name), nullptr) << name;
    struct Case
    {
        const char* added;
        bool neededAlready;
        Strings classes; // the game object's script behaviours afterwards
    };
    const Case cases[] = {
        {"Needy", false, {"Needed", "Needy"}},
        {"Needy", true, {"Needed", "Needy"}},
        {"DerivedNeedy", false, {"AlsoNeeded", "Needed", "DerivedNeedy"}},
        // The empty entries of a single attribute's answer are skipped.
        {"NeedsOneByArgument", false, {"AlsoNeeded", "NeedsOneByArgument"}},
    };
    for (const Case& c : cases)
    {
        GameObject* go = NewGameObject("Holder");
        ASSERT_NE(go, nullptr);
        core::string error;
        // Puts Needed there beforehand to show that a requirement already met is not added again.
        if (c.neededAlready)
        {
            ASSERT_NE(AddComponent(*go, MonoBehaviour::GetClassRuntimeType(), ScriptFor("Needed"), &error),
                      nullptr)
                << error.c_str();
        }
        // Removes the Awake of a Needed added beforehand, so the log covers only the add under
        // test.
        Calls().clear();
        Component* added =
            AddComponent(*go, MonoBehaviour::GetClassRuntimeType(), ScriptFor(c.added), &error);
        ASSERT_NE(added, nullptr) << c.added << ": " << error.c_str();
        // For DerivedNeedy the required types are AlsoNeeded, Needed and Needed; the second Needed
        // is already met, so three behaviours remain, with the added one last.
        EXPECT_EQ(BehaviourClasses(*go), c.classes) << c.added;
        // The required behaviours were awake before the one that needs them.
        ASSERT_FALSE(Calls().empty()) << c.added;
        // If a required behaviour woke later than the added one, its entry would be last instead.
        // The assertion above guards back(), which is undefined on an empty vector.
        EXPECT_EQ(Calls().back(), std::string(c.added) + ":Awake") << c.added;
        Destroy(go);
    }
}

TEST_F(ScriptAttributesTest, ASecondBehaviourOfADisallowMultipleClassIsRefused)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* error; // empty: accepted
    };
    const Case cases[] = {
        {"Single", "Single",
         "Can't add 'Single' to Holder because a 'Single' is already added to the game object!"},
        // The short text whenever the behaviour there is of the attributed class itself.
        {"Single", "DerivedSingle",
         "Can't add 'DerivedSingle' to Holder because a 'Single' is already added to the game object!"},
        {"DerivedSingle", "Single",
         "Can't add 'Single' to Holder because a 'DerivedSingle' is already added to the game object!\nA "
         "GameObject can only contain one 'Single' component."},
        {"Plain", "Plain", ""},
    };
    for (const Case& c : cases)
    {
        // The expected messages contain this name, so it must match the text in the table. A new
        // object per case keeps one case's behaviours from blocking the next.
        GameObject* go = NewGameObject("Holder");
        ASSERT_NE(go, nullptr);
        core::string error;
        ASSERT_NE(AddComponent(*go, MonoBehaviour::GetClassRuntimeType(), ScriptFor(c.first), &error),
                  nullptr)
            << error.c_str();
        // Drops any text from the first add, so the comparison below sees only what the second one
        // wrote.
        error.clear();
        Component* second =
            AddComponent(*go, MonoBehaviour::GetClassRuntimeType(), ScriptFor(c.second), &error);
        if (c.error[0] == '\0')
        {
            EXPECT_NE(second, nullptr) << c.first << " + " << c.second << ": " << error.c_str();
            EXPECT_EQ(BehaviourClasses(*go).size(), 2u);
        }
        else
        {
            EXPECT_EQ(second, nullptr) << c.first << " + " << c.second;
            // When DerivedSingle is there and Single is added, the blocking behaviour is not of
            // the attributed class itself, so the message gains a second line naming Single.
            EXPECT_EQ(std::string(error.c_str()), c.error);
            // A refused add must leave the object as it was, with only the first behaviour.
            EXPECT_EQ(BehaviourClasses(*go).size(), 1u);
        }
        Destroy(go);
    }
}

// ---- Execution order ----

// The class's default order sorts it: -100 before 0 before 100, whatever order they were added in.
TEST_F(ScriptAttributesTest, TheDefaultExecutionOrderPlacesUpdates)
{
    GameObject* go = NewGameObject("Ordered");
    ASSERT_NE(go, nullptr);
    // Added in the reverse of the expected order, so running in order of addition would fail. The
    // behaviours are bound by class and the test sets no order on any script asset, which leaves
    // the attributes to decide.
    for (const char* name : {"Late", "Plain", "Early"})
        ASSERT_NE(AddScript(*go, Class(name)), nullptr) << name;
    // Adding the scripts logged their Awake calls; without this they would stand ahead of the
    // updates.
    Calls().clear();
    // One frame gives each behaviour a single Update, so the log must hold exactly three entries.
    RunFrame();
    EXPECT_EQ(Calls(), (Strings{"Early:Update", "Plain:Update", "Late:Update"}));
}
} // namespace
