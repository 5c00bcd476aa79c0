// JsonUtility's checks before its internal calls (null and empty texts, missing, abstract and engine
// types), the typed FromJson<T>, its class in the JSON module's image, and the class records of the
// engine types game fields name. The native JSON module registers the natives; the tests register
// recording ones of their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.JSONSerializeModule/JsonUtility.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/FreshProcess.h"
#include "Tests/MemoryLabelLeakListener.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace
{
// Starts the scripting runtime once, before the first test, since the tests need class records and
// managed strings.
class RuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { scripting::RuntimeInitialize(scripting::RuntimeOptions{}); }
};
// GoogleTest owns and deletes the environment. The variable is there only to have the registration
// run during static initialisation.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

// The texts of the two slots whose natives arrive later, as the managed side declares them.
constexpr const char* kToJsonInternalSignature =
    "RazezAraruz.JsonUtility::ToJsonInternal(System.Object,System.Boolean)";
constexpr const char* kFromJsonInternalSignature =
    "RazezAraruz.JsonUtility::FromJsonInternal(System.String,System.Object,System.Type)";
} // namespace

namespace jsonfixtures
{
// The image that holds the fixture classes. The image registration and every class registration
// below must name the same one.
inline constexpr const char* kAssembly = "JsonUtilityTests.dll";

// The ordinary, serialisable case. Its m_Level field comes from the members file and is what
// RecordFromJson fills in.
struct SaveData : scripting::Object
{
    SCRIPTING_OBJECT(SaveData, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.JSONSerializeModule/Tests/SaveData.members.inc"
};
// Shares only the root class with SaveData, so casting an instance of it to SaveData must fail.
struct OtherData : scripting::Object
{
    SCRIPTING_OBJECT(OtherData, scripting::Object)
};
// An ordinary struct in C++. What makes it abstract to the runtime is the flag set at its
// registration below.
struct AbstractData : scripting::Object
{
    SCRIPTING_OBJECT(AbstractData, scripting::Object)
};
// An engine object by inheritance, but through ScriptableObject: ToJson accepts it and FromJson
// refuses it, so it tells the two rules apart.
struct Settings : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(Settings, RazezAraruz::ScriptableObject)
};
} // namespace jsonfixtures

namespace jsonfixtures
{
// Second use of SaveData's member list: declared in the struct above, defined here and registered
// below.
#define SCRIPTING_MEMBERS_DEFINE SaveData
#include "Managed/RazezAraruz.JSONSerializeModule/Tests/SaveData.members.inc"
} // namespace jsonfixtures

SCRIPTING_IMAGE(jsonfixtures::kAssembly)
SCRIPTING_CLASS(jsonfixtures::SaveData, "JsonFixtures", "SaveData", jsonfixtures::kAssembly)
{
    using namespace jsonfixtures;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.JSONSerializeModule/Tests/SaveData.members.inc"
}
// The empty body adds no members or flags of its own. The class record is all the tests need.
SCRIPTING_CLASS(jsonfixtures::OtherData, "JsonFixtures", "OtherData", jsonfixtures::kAssembly) {}
SCRIPTING_CLASS(jsonfixtures::AbstractData, "JsonFixtures", "AbstractData", jsonfixtures::kAssembly)
{
    // This flag is what ClassIsAbstract sees, and so what makes FromJson refuse the type.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
}
SCRIPTING_CLASS(jsonfixtures::Settings, "JsonFixtures", "Settings", jsonfixtures::kAssembly) {}

namespace
{
using RazezAraruz::JsonUtility;

std::string Utf8(const scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

// The log of the recording natives, and the switch that makes RecordFromJson answer with another
// class. Assigning a fresh Calls resets both.
struct Calls
{
    std::vector<std::string> seen;
    scripting::ClassRecord* answerClass = nullptr; // what FromJsonInternal makes: null, the asked type
};
Calls& Recorded()
{
    static Calls calls;
    return calls;
}

// Plays the native side of FromJson. It does not parse the text: it logs the call, for example
// "from {} new SaveData", and answers with a new object.
scripting::Object* RecordFromJson(scripting::String* json, scripting::Object* overwrite,
                                  scripting::SystemType* type)
{
    scripting::ClassRecord* klass = scripting::ClassFromSystemType(type);
    // Logs the class that was asked for and not the one made, so the entry stays the same when
    // answerClass replaces the result.
    Recorded().seen.push_back("from " + Utf8(json) + (overwrite == nullptr ? " new " : " over ") +
                              scripting::ClassGetName(klass));
    auto* made = scripting::ObjectNew(Recorded().answerClass != nullptr ? Recorded().answerClass : klass);
    // The object may be of answerClass, so its exact class is checked before the static cast. The
    // 3 is a mark by which a test recognises the object made here.
    if (made != nullptr && scripting::ObjectGetClass(made) == jsonfixtures::SaveData::ManagedClass())
        static_cast<jsonfixtures::SaveData*>(made)->m_Level = 3;
    return made;
}

// Reads the object's class without a null test, relying on ToJson to answer null objects itself
// before the call.
scripting::String* RecordToJson(scripting::Object* obj, bool pretty)
{
    Recorded().seen.push_back(std::string("to ") + scripting::ClassGetName(scripting::ObjectGetClass(obj)) +
                              (pretty ? " pretty" : " plain"));
    return scripting::StringNew("{}");
}

// Runs the action and returns the managed exception it raised, or null if it returned normally.
// C++ exceptions of other types pass through to GoogleTest.
template <class F>
scripting::Exception* Caught(F&& action)
{
    try
    {
        action();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        return carrier.Get();
    }
    return nullptr;
}

scripting::SystemType* TypeOf(scripting::ClassRecord* klass)
{
    return scripting::ClassGetSystemType(klass);
}

// Registrations hold for the process: this runs in a fresh run of the program, where nothing has
// registered the calls yet.
TEST(JsonUtility, ChecksComeBeforeTheInternalCallWhichIsMissingUntilRegistered)
{
    EXPECT_IN_FRESH_PROCESS({
        // Class records, array classes, System.Type objects and internal-call registrations made on first
        // use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ASSERT_EQ(scripting::InternalCallLookup(kFromJsonInternalSignature), nullptr);
        struct Case
        {
            const char* what;
            const char* json; // null: a null text
            scripting::ClassRecord* type;
            // Set for rows that pass a null type. TypeOf is then not called, since there is no
            // class to ask for.
            bool nullType;
            scripting::ClassRecord* raised; // null: answers null without raising
            // Looked for only in rows that raise. The others leave the loop's body before it is
            // read.
            const char* messagePart;
        };
        const Case cases[] = {
            {"null text, null type", nullptr, nullptr, true, nullptr, ""},
            {"empty text, null type", "", nullptr, true, nullptr, ""},
            {"empty text, engine type", "", RazezAraruz::Texture2D::ManagedClass(), false, nullptr, ""},
            {"text, null type", "{}", nullptr, true, scripting::ArgumentNullException::ManagedClass(),
             "type"},
            {"engine type", "{}", RazezAraruz::Texture2D::ManagedClass(), false,
             scripting::ArgumentException::ManagedClass(), "RazezAraruz.Texture2D"},
            {"scriptable object", "{}", jsonfixtures::Settings::ManagedClass(), false,
             scripting::ArgumentException::ManagedClass(), "JsonFixtures.Settings"},
            {"abstract type", "{}", jsonfixtures::AbstractData::ManagedClass(), false,
             scripting::ArgumentException::ManagedClass(), "JsonFixtures.AbstractData"},
            {"plain type, no JSON module", "{}", jsonfixtures::SaveData::ManagedClass(), false,
             scripting::MissingMethodException::ManagedClass(), "FromJsonInternal"},
        };
        for (const Case& c : cases)
        {
            // Starts as a non-null marker that is never dereferenced, so finding null afterwards
            // proves that FromJson returned it and did not merely leave the variable alone.
            scripting::Object* answer = reinterpret_cast<scripting::Object*>(1);
            scripting::Exception* raised = Caught(
                [&]
                {
                    // A null json stays a null string reference, so the null text and the empty
                    // text are tested as separate cases.
                    answer = JsonUtility::FromJson(c.json != nullptr ? scripting::StringNew(c.json) : nullptr,
                                                   c.nullType ? nullptr : TypeOf(c.type));
                });
            // These rows must return null quietly, even the one with an engine type, which would
            // raise if the text were not empty.
            if (c.raised == nullptr)
            {
                EXPECT_EQ(raised, nullptr) << c.what;
                EXPECT_EQ(answer, nullptr) << c.what;
                continue;
            }
            ASSERT_NE(raised, nullptr) << c.what;
            // Accepts derived classes as well, unlike the exact comparisons in other tests.
            EXPECT_NE(scripting::ObjectIsInstance(raised, c.raised), nullptr) << c.what;
            // The parameter name is held apart from the message, so it is appended for argument
            // exceptions. The instance check guards the cast, because the MissingMethodException
            // row has no such field.
            const std::string text =
                Utf8(raised->m_Message) +
                (scripting::ObjectIsInstance(raised, scripting::ArgumentException::ManagedClass()) != nullptr
                     ? " " + Utf8(static_cast<scripting::ArgumentException*>(raised)->m_ParamName)
                     : "");
            EXPECT_NE(text.find(c.messagePart), std::string::npos) << c.what << ": " << text;
        }
    });
}

// With a native registered, both forms of FromJson are followed to their result: the object's
// class, its field and the logged calls.
TEST(JsonUtility, FromJsonMakesANewInstanceOfTheTypeAndTheTypedFormCastsIt)
{
    // Class records, array classes, System.Type objects and internal-call registrations made on first
    // use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    // Fatal, because without the native every call below would raise MissingMethodException.
    ASSERT_TRUE(scripting::InternalCallRegisterFunction(kFromJsonInternalSignature, &RecordFromJson));
    // Clears answerClass as well as the log, so the native makes the type it is asked for.
    Recorded() = Calls{};
    scripting::Object* made = JsonUtility::FromJson(scripting::StringNew("{\"m_Level\":3}"),
                                                    TypeOf(jsonfixtures::SaveData::ManagedClass()));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(made), jsonfixtures::SaveData::ManagedClass());
    // The typed form takes the type from its template argument, so no System.Type is passed here.
    jsonfixtures::SaveData* typed = JsonUtility::FromJson<jsonfixtures::SaveData>(scripting::StringNew("{}"));
    ASSERT_NE(typed, nullptr);
    // The text is "{}", so the 3 can only come from RecordFromJson. It shows that the native's own
    // object comes back through the cast.
    EXPECT_EQ(typed->m_Level, 3);
    EXPECT_EQ(Recorded().seen,
              (std::vector<std::string>{"from {\"m_Level\":3} new SaveData", "from {} new SaveData"}));

    // A native answer of another class fails the typed form's cast.
    Recorded().answerClass = jsonfixtures::OtherData::ManagedClass();
    // The native call itself succeeds and returns an OtherData. The exception comes afterwards,
    // from the checked cast.
    scripting::Exception* raised =
        Caught([] { JsonUtility::FromJson<jsonfixtures::SaveData>(scripting::StringNew("{}")); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::InvalidCastException::ManagedClass());
    // answerClass still names OtherData, yet nothing is raised: an empty text answers null before
    // the native is called, and a null result passes the cast.
    EXPECT_EQ(JsonUtility::FromJson<jsonfixtures::SaveData>(scripting::StringNew("")), nullptr);
}

// Follows one object of each kind through ToJson: null, a plain script object, a ScriptableObject
// and an engine type.
TEST(JsonUtility, ToJsonRefusesEngineTypesButNotScriptObjects)
{
    // Class records, array classes, System.Type objects and internal-call registrations made on first
    // use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    ASSERT_TRUE(scripting::InternalCallRegisterFunction(kToJsonInternalSignature, &RecordToJson));
    Recorded() = Calls{};
    EXPECT_EQ(Utf8(JsonUtility::ToJson(nullptr)), "");
    // Needed beside the text comparison above, which looks only at the converted characters and
    // not at whether a string object came back.
    EXPECT_NE(JsonUtility::ToJson(nullptr), nullptr) << "the empty string, not null";
    EXPECT_EQ(Utf8(JsonUtility::ToJson(scripting::ObjectNew(jsonfixtures::SaveData::ManagedClass()), true)),
              "{}");
    // The result is dropped. That the call got through is seen from its entry in the log at the
    // end, which also shows the one-argument form passing false for pretty printing.
    JsonUtility::ToJson(scripting::ObjectNew(jsonfixtures::Settings::ManagedClass()));
    scripting::Exception* raised =
        Caught([] { JsonUtility::ToJson(scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass())); });
    ASSERT_NE(raised, nullptr);
    EXPECT_NE(scripting::ObjectIsInstance(raised, scripting::ArgumentException::ManagedClass()), nullptr);
    // Five calls leave two entries: the two with null and the one with a Texture2D ended before
    // the native.
    EXPECT_EQ(Recorded().seen, (std::vector<std::string>{"to SaveData pretty", "to Settings plain"}));
}

// Needs no native, as it only reads the class records of the core module.
TEST(JsonUtility, EngineTypeRecordsHaveTheirNamesAndBases)
{
    // Class records, array classes, System.Type objects and internal-call registrations made on first
    // use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    struct Case
    {
        const char* name;
        // The direct parent, not just some ancestor: Texture2D must name Texture here, although it
        // also descends from Object.
        scripting::ClassRecord* parent;
    };
    const Case cases[] = {
        {"Texture", RazezAraruz::Object::ManagedClass()},
        {"RenderTexture", RazezAraruz::Texture::ManagedClass()},
        {"Texture2D", RazezAraruz::Texture::ManagedClass()},
        {"Sprite", RazezAraruz::Object::ManagedClass()},
        {"Mesh", RazezAraruz::Object::ManagedClass()},
    };
    scripting::ImageRecord* core = scripting::ImageFind(RazezAraruz::kCoreModuleFileName);
    for (const Case& c : cases)
    {
        scripting::ClassRecord* klass = scripting::ClassFromName(core, "RazezAraruz", c.name);
        // Fatal, because the parent is read from this record next.
        ASSERT_NE(klass, nullptr) << c.name;
        EXPECT_EQ(scripting::ClassGetParent(klass), c.parent) << c.name;
    }
}
} // namespace

namespace
{
// Copies the signatures of all slots declared as coming later, for every class in the process. The
// caller picks out the ones it wants.
std::vector<std::string> DeclaredLaterTexts()
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < scripting::InternalCallLaterDeclarationCount(); ++i)
        texts.emplace_back(scripting::InternalCallLaterDeclarationAt(i).signature);
    return texts;
}

// The class is the JSON module's, not the core module's, and the texts it declares are exactly
// these, once each in the process's later list (the native JSON module registers them itself).
TEST(JsonUtility, TheClassIsTheJsonModulesAndItsTextsAreListedAsLaterOnce)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    EXPECT_EQ(scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kJSONSerializeModuleFileName),
                                       "RazezAraruz", "JsonUtility"),
              RazezAraruz::JsonUtility::ManagedClass());
    // The same name must not be found in the core module's image, so the class is registered in
    // one place of the two.
    EXPECT_EQ(scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kCoreModuleFileName), "RazezAraruz",
                                       "JsonUtility"),
              nullptr);
    // Written in sorted order, From before To, to match the sorted list it is compared with.
    const std::vector<std::string> expected = {
        "RazezAraruz.JsonUtility::FromJsonInternal(System.String,System.Object,System.Type)",
        "RazezAraruz.JsonUtility::ToJsonInternal(System.Object,System.Boolean)",
    };
    std::vector<std::string> declared;
    // rfind with position 0 can match only at the start, so this is a prefix test that keeps
    // JsonUtility's own texts.
    for (const std::string& text : DeclaredLaterTexts())
        if (text.rfind("RazezAraruz.JsonUtility::", 0) == 0)
            declared.push_back(text);
    // Sorting removes the dependence on registration order but keeps duplicates: a text listed
    // twice would give three entries and fail the comparison.
    std::sort(declared.begin(), declared.end());
    EXPECT_EQ(declared, expected);
}
} // namespace
