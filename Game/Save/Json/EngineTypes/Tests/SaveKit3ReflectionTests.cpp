// Managed classes saved member by member: which fields and properties count, the stored text of a
// script object and its round trip, the member-name list, derived classes under a type annotation,
// classes that cannot be saved, bad stored input, and script components inside their game object.

#include "Game/Save/Json/EngineTypes/Tests/SaveKit3EngineTestSupport.h"

#include "Game/Save/Json/EngineTypes/SaveKit3Components.h"
#include "Game/Save/Json/EngineTypes/SaveKit3ReflectedComponents.h"
#include "Game/Save/Json/SaveKit3ReflectedTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StackQueue.h"
#include "Tests/LogCapture.h"

namespace savekit3fixture
{
// Puts small managed classes through SaveKit3 and checks the stored JSON text and the objects read
// back from it. Each class takes its members from one .members.inc list, included three times: to
// declare them in the struct, to define them, and to register them with the scripting runtime.
// Most tests fill an instance, save it, compare the text and load it again; others ask the
// reflection layer directly or store hand-written text that must be refused. Since many tests
// compare whole texts, adding, reordering or renaming a member or a registered class name changes
// what they expect.
enum class Medal : std::int32_t
{
    kNone = 0,
    kSilver = 1,
    kGold = 2,
};
} // namespace savekit3fixture
// Stands at global scope, which is why the fixture namespace is closed and opened again around it,
// and ahead of Progress, which has a member of this type.
SCRIPTING_DECLARE_VALUE_TYPE(savekit3fixture::Medal)

namespace savekit3fixture
{
// Stores rank and title, in that order. It is also the declared class of Progress's badge member,
// so it stands for the case where a member holds exactly its declared class and needs no type
// annotation.
struct Badge : scripting::Object
{
    SCRIPTING_OBJECT(Badge, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/EngineTypes/Tests/Badge.members.inc"
};

// Adds shine, which is listed and stored ahead of the inherited rank and title. Placed in a member
// declared as Badge, it forces the stored text to name the real class.
struct ShinyBadge : Badge
{
    SCRIPTING_OBJECT(ShinyBadge, Badge)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/EngineTypes/Tests/ShinyBadge.members.inc"
};

// Only a constructor with a parameter: nothing can be made to read into.
struct Sealed : scripting::Object
{
    SCRIPTING_OBJECT(Sealed, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/EngineTypes/Tests/Sealed.members.inc"
};

inline void Sealed::Construct(std::int32_t value)
{
    code = value;
}

// Mixes members that are saved in safe mode with members that are not. Stored are level, speed,
// secret, name, offset, medal, scores, badge and the property bonus; hidden, ignored,
// notSerialized and the property plain are left out.
struct Progress : scripting::Object
{
    SCRIPTING_OBJECT(Progress, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/EngineTypes/Tests/Progress.members.inc"
};

// Also found by the name "get_bonus" in the reflection test, so a rename here fails only when that
// test runs, not at compile time. The same holds for set_bonus.
inline std::int32_t Progress::get_bonus()
{
    return m_Bonus;
}
inline void Progress::set_bonus(std::int32_t value)
{
    m_Bonus = value;
}
// Has the same shape as bonus but is not picked in safe mode: the stored text has no "plain", and
// m_Plain is 0 in a newly loaded object even if it was 10 when saved.
inline std::int32_t Progress::get_plain()
{
    return m_Plain;
}
inline void Progress::set_plain(std::int32_t value)
{
    m_Plain = value;
}

// Saved through the two members its attribute names, the private one included.
struct Listed : scripting::Object
{
    SCRIPTING_OBJECT(Listed, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/EngineTypes/Tests/Listed.members.inc"
};

// Holds a list (laps), a queue (waiting) and a stack (undo). All three are stored as plain JSON
// arrays, so the order of the items is the only thing that carries their meaning.
struct Sequences : scripting::Object
{
    SCRIPTING_OBJECT(Sequences, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/EngineTypes/Tests/Sequences.members.inc"
};

// Is an engine object with an instance id, unlike the plain classes above. Instances come from
// ScriptableObject::CreateInstance or from a load, and the fixture destroys those handed to Keep.
struct Deck : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(Deck, RazezAraruz::ScriptableObject)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/EngineTypes/Tests/Deck.members.inc"
};

// Its member anything is declared as the root class, so the declaration says nothing about the
// value and the stored text has to carry the type.
struct Holder : scripting::Object
{
    SCRIPTING_OBJECT(Holder, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/EngineTypes/Tests/Holder.members.inc"
};

// Ping and Pong refer to each other, so one of the names has to be known before its struct is
// complete.
struct Pong;
struct Ping : scripting::Object
{
    SCRIPTING_OBJECT(Ping, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/EngineTypes/Tests/Ping.members.inc"
};
struct Pong : scripting::Object
{
    SCRIPTING_OBJECT(Pong, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/EngineTypes/Tests/Pong.members.inc"
};

// Combines plain values (points, label) with references to engine objects (target, rival). The
// plain values are written out; the references are written as ids of the reference manager.
struct Scorer : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Scorer, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Save/Json/EngineTypes/Tests/Scorer.members.inc"
};
} // namespace savekit3fixture

// The numbers have to match the enumerators above. The stored text holds the number and not the
// name, so kGold appears as 2.
SCRIPTING_VALUE_TYPE(savekit3fixture::Medal, "SaveKit3Fixture", "Medal", enginetests::kExportTestAssembly)
{
    builder.Value("None", 0);
    builder.Value("Silver", 1);
    builder.Value("Gold", 2);
}

namespace savekit3fixture
{
// The same member list once more, this time with the owning class as the macro's value. It is
// included inside the namespace, so the short class name resolves.
#define SCRIPTING_MEMBERS_DEFINE Badge
#include "Game/Save/Json/EngineTypes/Tests/Badge.members.inc"
} // namespace savekit3fixture

// The two strings and the assembly become the stored type name, here
// "SaveKit3Fixture.Badge,ExportTests". Changing one of them changes the texts the tests compare
// with. The registration stands at global scope, so a using-directive in its body makes the
// namespace's short names visible to the member list.
SCRIPTING_CLASS(savekit3fixture::Badge, "SaveKit3Fixture", "Badge", enginetests::kExportTestAssembly)
{
    using namespace savekit3fixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/EngineTypes/Tests/Badge.members.inc"
}

namespace savekit3fixture
{
#define SCRIPTING_MEMBERS_DEFINE ShinyBadge
#include "Game/Save/Json/EngineTypes/Tests/ShinyBadge.members.inc"
} // namespace savekit3fixture

SCRIPTING_CLASS(savekit3fixture::ShinyBadge, "SaveKit3Fixture", "ShinyBadge",
                enginetests::kExportTestAssembly)
{
    using namespace savekit3fixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/EngineTypes/Tests/ShinyBadge.members.inc"
}

namespace savekit3fixture
{
#define SCRIPTING_MEMBERS_DEFINE Sealed
#include "Game/Save/Json/EngineTypes/Tests/Sealed.members.inc"
} // namespace savekit3fixture

SCRIPTING_CLASS(savekit3fixture::Sealed, "SaveKit3Fixture", "Sealed", enginetests::kExportTestAssembly)
{
    using namespace savekit3fixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/EngineTypes/Tests/Sealed.members.inc"
}

namespace savekit3fixture
{
#define SCRIPTING_MEMBERS_DEFINE Progress
#include "Game/Save/Json/EngineTypes/Tests/Progress.members.inc"
} // namespace savekit3fixture

SCRIPTING_CLASS(savekit3fixture::Progress, "SaveKit3Fixture", "Progress", enginetests::kExportTestAssembly)
{
    using namespace savekit3fixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/EngineTypes/Tests/Progress.members.inc"
}

namespace savekit3fixture
{
#define SCRIPTING_MEMBERS_DEFINE Listed
#include "Game/Save/Json/EngineTypes/Tests/Listed.members.inc"
} // namespace savekit3fixture

SCRIPTING_CLASS(savekit3fixture::Listed, "SaveKit3Fixture", "Listed", enginetests::kExportTestAssembly)
{
    // The names choose the members but do not order them: given as second, first, they are still
    // stored as first, second. A member that is not named, such as third, is not stored.
    builder.Attribute<SaveKit3MemberNamesAttribute>("second", "first");
    using namespace savekit3fixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/EngineTypes/Tests/Listed.members.inc"
}

namespace savekit3fixture
{
#define SCRIPTING_MEMBERS_DEFINE Sequences
#include "Game/Save/Json/EngineTypes/Tests/Sequences.members.inc"
} // namespace savekit3fixture

SCRIPTING_CLASS(savekit3fixture::Sequences, "SaveKit3Fixture", "Sequences", enginetests::kExportTestAssembly)
{
    using namespace savekit3fixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/EngineTypes/Tests/Sequences.members.inc"
}

namespace savekit3fixture
{
#define SCRIPTING_MEMBERS_DEFINE Deck
#include "Game/Save/Json/EngineTypes/Tests/Deck.members.inc"
} // namespace savekit3fixture

SCRIPTING_CLASS(savekit3fixture::Deck, "SaveKit3Fixture", "Deck", enginetests::kExportTestAssembly)
{
    using namespace savekit3fixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/EngineTypes/Tests/Deck.members.inc"
}

namespace savekit3fixture
{
#define SCRIPTING_MEMBERS_DEFINE Holder
#include "Game/Save/Json/EngineTypes/Tests/Holder.members.inc"
} // namespace savekit3fixture

SCRIPTING_CLASS(savekit3fixture::Holder, "SaveKit3Fixture", "Holder", enginetests::kExportTestAssembly)
{
    using namespace savekit3fixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/EngineTypes/Tests/Holder.members.inc"
}

namespace savekit3fixture
{
#define SCRIPTING_MEMBERS_DEFINE Ping
#include "Game/Save/Json/EngineTypes/Tests/Ping.members.inc"
} // namespace savekit3fixture

SCRIPTING_CLASS(savekit3fixture::Ping, "SaveKit3Fixture", "Ping", enginetests::kExportTestAssembly)
{
    using namespace savekit3fixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/EngineTypes/Tests/Ping.members.inc"
}

namespace savekit3fixture
{
#define SCRIPTING_MEMBERS_DEFINE Pong
#include "Game/Save/Json/EngineTypes/Tests/Pong.members.inc"
} // namespace savekit3fixture

SCRIPTING_CLASS(savekit3fixture::Pong, "SaveKit3Fixture", "Pong", enginetests::kExportTestAssembly)
{
    using namespace savekit3fixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/EngineTypes/Tests/Pong.members.inc"
}

namespace savekit3fixture
{
#define SCRIPTING_MEMBERS_DEFINE Scorer
#include "Game/Save/Json/EngineTypes/Tests/Scorer.members.inc"
} // namespace savekit3fixture

SCRIPTING_CLASS(savekit3fixture::Scorer, "SaveKit3Fixture", "Scorer", enginetests::kExportTestAssembly)
{
    using namespace savekit3fixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Save/Json/EngineTypes/Tests/Scorer.members.inc"
}

namespace
{
using namespace savekit3fixture;
using ManagedGameObject = RazezAraruz::GameObject;

// Keeps the order of the members. The tests compare whole vectors, so a changed order fails just
// as a missing member does.
std::vector<std::string> NamesOf(const std::vector<VI3ReflectedMember>& members)
{
    std::vector<std::string> names;
    for (const VI3ReflectedMember& member : members)
        names.push_back(member.Name());
    return names;
}

// Goes through the activator, so T needs a constructor without parameters. Sealed has none and is
// allocated with ObjectNew where a test needs an instance.
template <typename T>
T* New()
{
    return static_cast<T*>(scripting::ActivatorCreateInstance(T::ManagedClass()));
}

// Makes a managed Int32 array with one element for each value, so Ints({3, 1, 4}) has length 3.
scripting::Array* Ints(std::initializer_list<std::int32_t> values)
{
    scripting::Array* array =
        scripting::ArrayNew(scripting::Int32Class(), static_cast<std::intptr_t>(values.size()), nullptr);
    std::size_t i = 0;
    for (std::int32_t value : values)
        scripting::ArrayData<std::int32_t>(array)[i++] = value;
    return array;
}

// The reverse of Ints. The elements are copied out so that a comparison looks at the contents;
// comparing the array pointers would only tell whether they are the same object. The element data
// is read as raw Int32, so the array must hold that type.
std::vector<std::int32_t> IntsOf(scripting::Array* array)
{
    std::vector<std::int32_t> values;
    for (std::size_t i = 0; i < scripting::ArrayLength(array); ++i)
        values.push_back(scripting::ArrayData<std::int32_t>(array)[i]);
    return values;
}

// Adds to the scene fixture what managed classes need: a filled Progress, saving and loading by
// class record, and the clean-up of data assets and of the scripts made for the fixture's classes.
class SaveKit3ReflectionTest : public SaveKit3SceneTest
{
protected:
    // Assets go first, then the script objects of their classes, and the base fixture is torn down
    // last, because both earlier steps still look up and destroy live engine objects.
    void TearDown() override
    {
        for (std::int32_t id : m_Assets)
            if (RazezAraruz::Object* asset = RazezAraruz::Object::FindObjectFromInstanceID(id))
                RazezAraruz::Object::DestroyImmediate(asset);
        // Covers the component and data asset classes these tests use. A class the current test
        // did not touch has no script, and the null check skips it. A new fixture class derived
        // from MonoBehaviour or ScriptableObject belongs in this list.
        for (scripting::ClassRecord* klass :
             {Scorer::ManagedClass(), SaveKit3MarkerA::ManagedClass(), Deck::ManagedClass()})
            if (MonoScript* script = FindMonoScriptByClass(klass))
                DestroyObjectImmediately(script, true);
        SaveKit3SceneTest::TearDown();
    }

    // Gives the excluded members values as well, so that a test can tell a skipped member from a
    // stored one: hidden is 5 here, stays 5 when a load fills this object, and is 0 when a load
    // makes a new one.
    Progress* NewProgress()
    {
        Progress* progress = New<Progress>();
        progress->level = 7;
        progress->speed = 1.5f;
        progress->secret = 42;
        progress->hidden = 5;
        progress->ignored = 6;
        progress->notSerialized = 8;
        progress->name = scripting::StringNew("Ada");
        progress->offset = RazezAraruz::Vector3{1, 2, 3};
        progress->medal = Medal::kGold;
        progress->scores = Ints({3, 1, 4});
        progress->badge = New<Badge>();
        progress->badge->rank = 2;
        progress->badge->title = scripting::StringNew("gold");
        progress->m_Bonus = 9;
        progress->m_Plain = 10;
        return progress;
    }

    // Destroyed after the test.
    Deck* Keep(scripting::Object* asset)
    {
        // An object of another class becomes null here, is not recorded for clean-up, and is
        // reported by the caller's ASSERT_NE on the result.
        auto* deck = static_cast<Deck*>(scripting::ObjectIsInstance(asset, Deck::ManagedClass()));
        if (deck != nullptr)
            m_Assets.push_back(deck->GetInstanceID());
        return deck;
    }
    // Instance ids instead of pointers: TearDown looks each one up, so an asset that is already
    // destroyed is simply not found and no stale pointer is followed.
    std::vector<std::int32_t> m_Assets;

    // With a null type the class is taken from the value itself, and that class is what the stored
    // "__type" names. On failure the result is false and SaveKit3LastError holds the kind and the
    // message.
    static bool SaveObject(const char* key, scripting::ClassRecord* type, scripting::Object* value)
    {
        return SaveKit3::SaveManaged(key, type, value, File());
    }
    // Value is both input and output. An object passed in is filled in place, while null asks for
    // a new one, so a test that expects a new object has to start from, or go back to, a null
    // pointer.
    static bool LoadObject(const char* key, scripting::ClassRecord* type, scripting::Object*& value)
    {
        return SaveKit3::LoadManaged(key, type, value, File());
    }
};

TEST_F(SaveKit3ReflectionTest, SafeMembersArePublicOrMarkedFieldsThenMarkedProperties)
{
    // True selects safe mode and nullptr means that no list of names narrows the result. The
    // property bonus comes after all the fields.
    EXPECT_EQ(NamesOf(SaveKit3Reflection::GetSerializableMembers(Progress::ManagedClass(), true, nullptr)),
              (std::vector<std::string>{"level", "speed", "secret", "name", "offset", "medal", "scores",
                                        "badge", "bonus"}));
    // Without safe mode every field and property counts, but never the excluded ones.
    const std::vector<std::string> listed{"hidden", "ignored", "notSerialized", "plain", "m_Plain"};
    // Five names go in and three come out: ignored and notSerialized stay excluded even when they
    // are listed. The order follows the class, fields before properties, and not the list, where
    // plain stands ahead of m_Plain.
    EXPECT_EQ(NamesOf(SaveKit3Reflection::GetSerializableMembers(Progress::ManagedClass(), false, &listed)),
              (std::vector<std::string>{"hidden", "m_Plain", "plain"}));
    // A derived class lists its own fields, then its base's.
    EXPECT_EQ(NamesOf(SaveKit3Reflection::GetSerializableMembers(ShinyBadge::ManagedClass(), true, nullptr)),
              (std::vector<std::string>{"shine", "rank", "title"}));
    EXPECT_FALSE(SaveKit3Reflection::IsSerializable(Sealed::ManagedClass()));
    EXPECT_TRUE(SaveKit3Reflection::IsSerializable(Badge::ManagedClass()));
    // Being found serializable registered its serializer.
    EXPECT_NE(SaveKit3TypeRegistry::TryGet(Badge::ManagedClass()), nullptr);
}

TEST_F(SaveKit3ReflectionTest, DerivedTypesAndMethodsAreFoundByReflection)
{
    const std::vector<scripting::ClassRecord*> derived =
        SaveKit3Reflection::GetDerivedTypes(Badge::ManagedClass());
    // The class asked for is part of its own result, ahead of the class derived from it.
    EXPECT_EQ(derived,
              (std::vector<scripting::ClassRecord*>{Badge::ManagedClass(), ShinyBadge::ManagedClass()}));

    Progress* progress = NewProgress();
    SaveKit3ReflectedMethod getter =
        SaveKit3Reflection::GetReflectedMethod(Progress::ManagedClass(), "get_bonus", {}, {});
    // A method that is not found is reported through IsNull and not by an exception. The exception
    // comes only from Invoke, so this has to be checked before the call below.
    ASSERT_FALSE(getter.IsNull());
    // The Int32 result comes back boxed and must be unboxed to a pointer before it can be read.
    scripting::Object* box = getter.Invoke(progress, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(*static_cast<std::int32_t*>(scripting::ObjectUnbox(box)), 9);
    std::int32_t value = 30;
    // A value-type argument is passed by its address, so value has to outlive the calls that use
    // this array.
    void* arguments[1] = {&value};
    // Looks the method up through the constructor and names the parameter class, Int32. Reading
    // m_Bonus afterwards shows that the real setter ran.
    SaveKit3ReflectedMethod setter(Progress::ManagedClass(), "set_bonus", {}, {scripting::Int32Class()});
    setter.Invoke(progress, arguments);
    EXPECT_EQ(progress->m_Bonus, 30);
    // Parameter classes that match no overload find nothing, and calling that refuses.
    SaveKit3ReflectedMethod missing =
        SaveKit3Reflection::GetReflectedMethod(Progress::ManagedClass(), "set_bonus", {}, {scripting::StringClass()});
    EXPECT_TRUE(missing.IsNull());
    EXPECT_THROW(missing.Invoke(progress, arguments), SaveKit3Exception);
    // A private member is set by name; an unknown one is a missing member naming the class.
    std::int32_t hidden = 77;
    // The value is handed over by address. Access by name is not bound by the safe-mode selection:
    // hidden is never saved there, yet it can be written here.
    SaveKit3Reflection::SetPrivateField("hidden", &hidden, progress);
    EXPECT_EQ(progress->hidden, 77);
    // A plain try block instead of EXPECT_THROW, because the kind and the message of the exception
    // are checked too. ADD_FAILURE catches the case where nothing is thrown.
    try
    {
        SaveKit3Reflection::SetPrivateProperty("nothing", &hidden, progress);
        ADD_FAILURE() << "an unknown property was set";
    }
    catch (const SaveKit3Exception& error)
    {
        EXPECT_EQ(error.Kind(), SaveKit3ErrorKind::kMissingMember);
        EXPECT_NE(error.Message().find("SaveKit3Fixture.Progress"), std::string::npos) << error.Message();
    }
}

// One new instance of each class assignable to the given one that can be made without arguments, in
// class order; a class with only a constructor with parameters gives none.
TEST_F(SaveKit3ReflectionTest, InstancesAreMadeOfEveryClassWithAConstructorWithoutParameters)
{
    const std::vector<Badge*> badges = SaveKit3Reflection::GetInstances<Badge>();
    ASSERT_EQ(badges.size(), 2u);
    EXPECT_EQ(scripting::ObjectGetClass(badges[0]), Badge::ManagedClass());
    EXPECT_EQ(scripting::ObjectGetClass(badges[1]), ShinyBadge::ManagedClass());
    EXPECT_NE(badges[0], badges[1]);
    EXPECT_TRUE(SaveKit3Reflection::GetInstances(Sealed::ManagedClass()).empty());
    // A null class gives an empty result and not an error.
    EXPECT_TRUE(SaveKit3Reflection::GetInstances(nullptr).empty());
    EXPECT_TRUE(SaveKit3Reflection::emptyTypes.empty());
}

// The assemblies are read from the defaults at their first use after the defaults load.
TEST_F(SaveKit3ReflectionTest, TheDefaultsNameTheAssembliesSearchedAndMissingOnesAreSkipped)
{
    m_Services.defaults.assemblyNames = {"NoSuchAssembly", enginetests::kExportTestAssembly};
    // The assembly constant ends in a file extension, while the defaults list names without one.
    // Cutting the last four characters leaves ExportTests.
    m_Services.defaults.assemblyNames[1].resize(m_Services.defaults.assemblyNames[1].size() - 4); // ".dll"
    // Has to come after the names are changed: the assemblies are read once after the defaults
    // load, so without the reset an earlier list could still be in use.
    SaveKit3Settings::ResetDefaultSettings();
    // Opened before the assemblies are first asked for, because the missing name is logged while
    // the list is being read.
    LogCapture capture;
    const std::vector<scripting::ImageRecord*>& images = SaveKit3Reflection::assemblies();
    EXPECT_EQ(capture.Count("NoSuchAssembly"), 1u);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0], scripting::ClassGetImage(Badge::ManagedClass()));
    // Only those images are searched for derived classes; a name without an assembly is looked up
    // there first.
    const std::vector<scripting::ClassRecord*> derived =
        SaveKit3Reflection::GetDerivedTypes(scripting::ObjectClass());
    // Asking for the root class makes every class of the searched images a candidate. Finding
    // Progress shows that the image was searched; the loop below shows that nothing from another
    // image, such as the class library, got in.
    EXPECT_NE(std::find(derived.begin(), derived.end(), Progress::ManagedClass()), derived.end());
    for (scripting::ClassRecord* klass : derived)
        EXPECT_EQ(scripting::ClassGetImage(klass), images[0]) << SaveKit3Reflection::GetTypeString(klass);
    EXPECT_EQ(SaveKit3Reflection::FindType("SaveKit3Fixture.Badge"), Badge::ManagedClass());
    // Drops the settings read above, so that the list with a single assembly does not stay in
    // force after this test.
    SaveKit3Settings::ResetDefaultSettings();
}

TEST_F(SaveKit3ReflectionTest, AScriptObjectIsStoredMemberByMemberAndReadBack)
{
    Progress* saved = NewProgress();
    ASSERT_TRUE(SaveObject("progress", nullptr, saved)) << SaveKit3LastError().message;
    // Comparing the whole text fixes the order, the number format and the absence of excluded
    // members at once. The whole-numbered floats of offset are written without a fraction, medal
    // as its number 2, and badge without a "__type" because it holds exactly the declared class.
    EXPECT_EQ(Stored(),
              "{\"progress\":{\"__type\":\"SaveKit3Fixture.Progress,ExportTests\",\"value\":{"
              "\"level\":7,\"speed\":1.5,\"secret\":42,\"name\":\"Ada\",\"offset\":{\"x\":1,\"y\":2,"
              "\"z\":3},\"medal\":2,\"scores\":[3,1,4],\"badge\":{\"rank\":2,\"title\":\"gold\"},"
              "\"bonus\":9}}}");

    scripting::Object* read = nullptr;
    // Read is null, so a new Progress is made. That is why the excluded members checked below show
    // 0 and not the values NewProgress gave them.
    ASSERT_TRUE(LoadObject("progress", Progress::ManagedClass(), read)) << SaveKit3LastError().message;
    auto* loaded = static_cast<Progress*>(scripting::ObjectIsInstance(read, Progress::ManagedClass()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->level, 7);
    EXPECT_EQ(loaded->speed, 1.5f);
    EXPECT_EQ(loaded->secret, 42);
    EXPECT_EQ(loaded->hidden, 0);
    EXPECT_EQ(loaded->ignored, 0);
    EXPECT_EQ(Utf8(loaded->name), "Ada");
    EXPECT_EQ(loaded->offset.y, 2.0f);
    EXPECT_EQ(loaded->medal, Medal::kGold);
    EXPECT_EQ(IntsOf(loaded->scores), (std::vector<std::int32_t>{3, 1, 4}));
    ASSERT_NE(loaded->badge, nullptr);
    EXPECT_EQ(loaded->badge->rank, 2);
    EXPECT_EQ(Utf8(loaded->badge->title), "gold");
    EXPECT_EQ(loaded->m_Bonus, 9);
    EXPECT_EQ(loaded->m_Plain, 0);
}

TEST_F(SaveKit3ReflectionTest, TheMemberNameListChoosesTheStoredMembers)
{
    Listed* listed = New<Listed>();
    listed->first = 1;
    listed->second = 2;
    listed->third = 3;
    ASSERT_TRUE(SaveObject("listed", nullptr, listed)) << SaveKit3LastError().message;
    EXPECT_EQ(Stored(), "{\"listed\":{\"__type\":\"SaveKit3Fixture.Listed,ExportTests\",\"value\":{"
                        "\"first\":1,\"second\":2}}}");
    scripting::Object* read = nullptr;
    ASSERT_TRUE(LoadObject("listed", Listed::ManagedClass(), read)) << SaveKit3LastError().message;
    auto* loaded = static_cast<Listed*>(read);
    EXPECT_EQ(loaded->second, 2);
    EXPECT_EQ(loaded->third, 0);
}

TEST_F(SaveKit3ReflectionTest, ADerivedValueIsStoredWithItsTypeAndReadBackAsIt)
{
    Progress* saved = NewProgress();
    auto* shiny = New<ShinyBadge>();
    shiny->rank = 3;
    shiny->shine = 11;
    saved->badge = shiny;
    ASSERT_TRUE(SaveObject("progress", nullptr, saved)) << SaveKit3LastError().message;
    // The type annotation stands beside the members here, while the outer entry wraps its content
    // in "value". The title was never set, so it is stored as null and comes back as a null
    // pointer.
    EXPECT_NE(Stored().find("\"badge\":{\"__type\":\"SaveKit3Fixture.ShinyBadge,ExportTests\",\"shine\":11,"
                            "\"rank\":3,\"title\":null}"),
              std::string::npos)
        << Stored();
    scripting::Object* read = nullptr;
    ASSERT_TRUE(LoadObject("progress", Progress::ManagedClass(), read)) << SaveKit3LastError().message;
    // Checks the real class before the cast. Had the reader gone by the declared class alone, it
    // would have made a Badge and lost shine.
    auto* badge =
        scripting::ObjectIsInstance(static_cast<Progress*>(read)->badge, ShinyBadge::ManagedClass());
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(static_cast<ShinyBadge*>(badge)->shine, 11);
    EXPECT_EQ(static_cast<ShinyBadge*>(badge)->title, nullptr);
}

TEST_F(SaveKit3ReflectionTest, ClassesThatCannotBeSavedAreRefusedNamingThem)
{
    // Allocated with ObjectNew, since the activator behind New would need a constructor without
    // parameters.
    Sealed* sealed = static_cast<Sealed*>(scripting::ObjectNew(Sealed::ManagedClass()));
    EXPECT_FALSE(SaveObject("sealed", nullptr, sealed));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kNotSupported);
    EXPECT_NE(std::string(SaveKit3LastError().message).find("SaveKit3Fixture.Sealed,ExportTests"),
              std::string::npos);

    // The single element stays null: the refusal comes from the element class and not from the
    // contents. The message then names the array class, with the brackets.
    scripting::Array* array = scripting::ArrayNew(Sealed::ManagedClass(), 1, nullptr);
    EXPECT_FALSE(SaveObject("sealed", nullptr, array));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kNotSupported);
    EXPECT_NE(std::string(SaveKit3LastError().message).find("SaveKit3Fixture.Sealed[],ExportTests"),
              std::string::npos)
        << SaveKit3LastError().message;
    // Asked without raising, the registry answers null and keeps nothing.
    scripting::ClassRecord* sealedArray = scripting::ArrayClassOf(Sealed::ManagedClass(), 1);
    EXPECT_EQ(SaveKit3TypeRegistry::GetOrCreate(sealedArray, false), nullptr);
    EXPECT_EQ(SaveKit3TypeRegistry::TryGet(sealedArray), nullptr);
    // Two look-ups of an enumeration give two serializers.
    EXPECT_NE(SaveKit3TypeRegistry::GetOrCreate(scripting::ManagedClassOf<Medal>::Get()),
              SaveKit3TypeRegistry::GetOrCreate(scripting::ManagedClassOf<Medal>::Get()));
}

TEST_F(SaveKit3ReflectionTest, ClassesThatReferToEachOtherAreSavedUntilTheyFormACycle)
{
    Ping* ping = New<Ping>();
    // The classes refer to each other, but these two objects do not: the new Pong's own ping is
    // null, which ends the nesting in the stored text.
    ping->pong = New<Pong>();
    ASSERT_TRUE(SaveObject("ping", nullptr, ping)) << SaveKit3LastError().message;
    EXPECT_EQ(Stored(), "{\"ping\":{\"__type\":\"SaveKit3Fixture.Ping,ExportTests\",\"value\":{"
                        "\"pong\":{\"ping\":null}}}}");
    // A cycle of references is refused, and the stored file is left as it was.
    ping->pong->ping = ping;
    EXPECT_FALSE(SaveObject("ping", nullptr, ping));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kArgument);
    EXPECT_NE(std::string(SaveKit3LastError().message).find("cycle"), std::string::npos);
    EXPECT_EQ(Stored(), "{\"ping\":{\"__type\":\"SaveKit3Fixture.Ping,ExportTests\",\"value\":{"
                        "\"pong\":{\"ping\":null}}}}");
    // The depth is counted per write: a later save of a plain object works.
    ping->pong->ping = nullptr;
    EXPECT_TRUE(SaveObject("ping", nullptr, ping)) << SaveKit3LastError().message;
}

TEST_F(SaveKit3ReflectionTest, StoredMembersThatAreMissingOrUnknownLeaveTheOthers)
{
    // Three cases in one text: level is read, unknown must be skipped together with its nested
    // array and object, and hidden is a real field that is not a member in safe mode. The
    // remaining members are simply absent.
    Store("{\"progress\":{\"__type\":\"SaveKit3Fixture.Progress,ExportTests\",\"value\":{"
          "\"level\":3,\"unknown\":[1,{\"a\":2}],\"hidden\":99}}}");
    // The target is filled beforehand, so that a member the text does not mention can be seen to
    // keep its value and not be reset.
    Progress* target = NewProgress();
    scripting::Object* read = target;
    ASSERT_TRUE(LoadObject("progress", Progress::ManagedClass(), read)) << SaveKit3LastError().message;
    EXPECT_EQ(read, target);
    EXPECT_EQ(target->level, 3);
    EXPECT_EQ(target->hidden, 5); // not a member in safe mode: skipped
    EXPECT_EQ(target->secret, 42);
    EXPECT_EQ(Utf8(target->name), "Ada");
}

TEST_F(SaveKit3ReflectionTest, BadStoredMembersAreRefused)
{
    // Starts with one item, and the loop appends kSaveKit3MaxManagedArrayLength more, so the array
    // is exactly one item over the limit.
    std::string longArray = "[0";
    for (std::size_t i = 0; i < kSaveKit3MaxManagedArrayLength; ++i)
        longArray += ",0";
    longArray += "]";
    struct Case
    {
        const char* what;
        std::string members;
    };
    const Case cases[] = {
        {"text for a number", "\"level\":\"seven\""},
        {"an object for an array", "\"scores\":{\"a\":1}"},
        {"an array for an object", "\"badge\":[1]"},
        {"a number for a text", "\"name\":12"},
        {"a type that is not a badge",
         "\"badge\":{\"__type\":\"SaveKit3Fixture.Sealed,ExportTests\",\"code\":1}"},
        {"an unknown type", "\"badge\":{\"__type\":\"SaveKit3Fixture.Nothing,ExportTests\"}"},
        {"too many items", "\"scores\":" + longArray},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Store("{\"progress\":{\"__type\":\"SaveKit3Fixture.Progress,ExportTests\",\"value\":{" + c.members +
              "}}}");
        scripting::Object* read = nullptr;
        EXPECT_FALSE(LoadObject("progress", Progress::ManagedClass(), read));
        EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat) << SaveKit3LastError().message;
        // A failed load leaves the caller's pointer null and does not hand out a partly filled
        // object.
        EXPECT_EQ(read, nullptr);
    }
}

TEST_F(SaveKit3ReflectionTest, AnObjectDeclaredAsTheRootClassTakesOnlyTheProgramsOwnClasses)
{
    // Leaves two braces open. Each use appends a complete value and closes both, which is why the
    // texts below end in three braces.
    const std::string entry = "{\"thing\":{\"__type\":\"System.Object,mscorlib\",\"value\":";
    Store(entry + "{\"__type\":\"SaveKit3Fixture.Badge,ExportTests\",\"rank\":3}}}");
    scripting::Object* read = nullptr;
    ASSERT_TRUE(LoadObject("thing", scripting::ObjectClass(), read)) << SaveKit3LastError().message;
    // The outer annotation only says System.Object, so the class of the new object has to come
    // from the inner one.
    auto* badge = static_cast<Badge*>(scripting::ObjectIsInstance(read, Badge::ManagedClass()));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->rank, 3);

    // A class of the class library that nothing saves is never made from a stored name.
    Store(entry + "{\"__type\":\"System.Collections.ArrayList,mscorlib\"}}}");
    // Back to null, because a load fills an object it is given, and the Badge from above is still
    // here.
    read = nullptr;
    EXPECT_FALSE(LoadObject("thing", scripting::ObjectClass(), read));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat) << SaveKit3LastError().message;
    EXPECT_EQ(read, nullptr);
}

TEST_F(SaveKit3ReflectionTest, AMemberDeclaredAsTheRootClassKeepsWhatItHolds)
{
    std::int32_t five = 5;
    Badge* badge = New<Badge>();
    badge->rank = 1;
    struct Case
    {
        const char* what;
        scripting::Object* value;
        std::string stored;
    };
    // A number, a text and an array have no members to write, so their content is wrapped in
    // "value" next to the type. An object's members stand directly beside its type.
    const Case cases[] = {
        {"a boxed number", scripting::ValueBox(scripting::Int32Class(), &five),
         "{\"__type\":\"System.Int32,mscorlib\",\"value\":5}"},
        {"a text", scripting::StringNew("hi"), "{\"__type\":\"System.String,mscorlib\",\"value\":\"hi\"}"},
        {"an array", Ints({1, 2}), "{\"__type\":\"System.Int32[],mscorlib\",\"value\":[1,2]}"},
        {"an object", badge, "{\"__type\":\"SaveKit3Fixture.Badge,ExportTests\",\"rank\":1,\"title\":null}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Holder* holder = New<Holder>();
        holder->anything = c.value;
        ASSERT_TRUE(SaveObject("holder", nullptr, holder)) << SaveKit3LastError().message;
        EXPECT_EQ(Stored(), "{\"holder\":{\"__type\":\"SaveKit3Fixture.Holder,ExportTests\",\"value\":{"
                            "\"anything\":" +
                                c.stored + "}}}");
        scripting::Object* read = nullptr;
        ASSERT_TRUE(LoadObject("holder", Holder::ManagedClass(), read)) << SaveKit3LastError().message;
        scripting::Object* anything = static_cast<Holder*>(read)->anything;
        ASSERT_NE(anything, nullptr);
        EXPECT_EQ(scripting::ObjectGetClass(anything), scripting::ObjectGetClass(c.value));
    }
    scripting::Object* read = nullptr;
    // The file still holds the entry of the last case, the badge with rank 1. A case added after
    // that one would make this cast wrong.
    ASSERT_TRUE(LoadObject("holder", Holder::ManagedClass(), read));
    EXPECT_EQ(static_cast<Badge*>(static_cast<Holder*>(read)->anything)->rank, 1);
    // A value-shaped type without its value is refused.
    Store("{\"holder\":{\"__type\":\"SaveKit3Fixture.Holder,ExportTests\",\"value\":{\"anything\":"
          "{\"__type\":\"System.Int32,mscorlib\",\"other\":5}}}}");
    // Read still points to the Holder from the load above, so only the result and the kind of
    // error are checked here.
    EXPECT_FALSE(LoadObject("holder", Holder::ManagedClass(), read));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kFormat);
}

TEST_F(SaveKit3ReflectionTest, ListsQueuesAndStacksAreStoredAsArraysInTheirOrder)
{
    Sequences* saved = New<Sequences>();
    saved->laps = scripting::List<std::int32_t>::New();
    for (std::int32_t lap : {3, 1, 4})
        saved->laps->Add(lap);
    saved->waiting = scripting::Queue<scripting::String*>::New();
    // Wrapped around its ring: the first one taken leaves room at the front.
    for (const char* name : {"x", "ann", "bo", "cy"})
        saved->waiting->Enqueue(scripting::StringNew(name));
    // Takes out x, so the stored array begins with ann and ends with di. The order stored is the
    // order in which items would be taken, wherever they lie in the ring.
    saved->waiting->Dequeue();
    saved->waiting->Enqueue(scripting::StringNew("di"));
    saved->undo = scripting::Stack<std::int32_t>::New();
    saved->undo->Push(6);
    saved->undo->Push(7);
    ASSERT_TRUE(SaveObject("sequences", nullptr, saved)) << SaveKit3LastError().message;
    // The stack is written from the top down: 6 was pushed before 7, yet the text has [7,6].
    EXPECT_EQ(Stored(), "{\"sequences\":{\"__type\":\"SaveKit3Fixture.Sequences,ExportTests\",\"value\":{"
                        "\"laps\":[3,1,4],\"waiting\":[\"ann\",\"bo\",\"cy\",\"di\"],\"undo\":[7,6]}}}");

    scripting::Object* read = nullptr;
    ASSERT_TRUE(LoadObject("sequences", Sequences::ManagedClass(), read)) << SaveKit3LastError().message;
    auto* loaded = static_cast<Sequences*>(read);
    ASSERT_NE(loaded->laps, nullptr);
    ASSERT_EQ(loaded->laps->GetCount(), 3);
    EXPECT_EQ(loaded->laps->GetItem(2), 4);
    loaded->laps->Add(5); // the list grows past what was read
    EXPECT_EQ(loaded->laps->GetItem(3), 5);
    ASSERT_NE(loaded->waiting, nullptr);
    EXPECT_EQ(Utf8(loaded->waiting->Dequeue()), "ann");
    // Adding after a removal shows that the loaded queue works as one and does not merely hold the
    // right items.
    loaded->waiting->Enqueue(scripting::StringNew("ed"));
    for (const char* expected : {"bo", "cy", "di", "ed"})
        EXPECT_EQ(Utf8(loaded->waiting->Dequeue()), expected);
    ASSERT_NE(loaded->undo, nullptr);
    // The first stored item has to end up on top. Pushing the items in text order, 7 and then 6,
    // would make 6 come out first.
    EXPECT_EQ(loaded->undo->Pop(), 7);
    EXPECT_EQ(loaded->undo->Pop(), 6);
}

TEST_F(SaveKit3ReflectionTest, ADataAssetIsStoredByItsMembersAndMadeAgain)
{
    Deck* saved = Keep(RazezAraruz::ScriptableObject::CreateInstance<Deck>());
    ASSERT_NE(saved, nullptr);
    saved->cards = 52;
    saved->badge = New<Badge>();
    saved->badge->rank = 4;
    ASSERT_TRUE(SaveObject("deck", nullptr, saved)) << SaveKit3LastError().message;
    // Without a reference manager there is no reference id to store.
    EXPECT_EQ(Stored(), "{\"deck\":{\"__type\":\"SaveKit3Fixture.Deck,ExportTests\",\"value\":{"
                        "\"cards\":52,\"badge\":{\"rank\":4,\"title\":null}}}}");
    scripting::Object* read = nullptr;
    ASSERT_TRUE(LoadObject("deck", Deck::ManagedClass(), read)) << SaveKit3LastError().message;
    // The load creates a second engine object, which needs the same clean-up as the saved one.
    Deck* loaded = Keep(read);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, saved);
    EXPECT_TRUE(RazezAraruz::Object::IsAlive(loaded));
    EXPECT_EQ(loaded->cards, 52);
    ASSERT_NE(loaded->badge, nullptr);
    EXPECT_EQ(loaded->badge->rank, 4);
    // A value of another kind cannot be saved as a data asset.
    Badge* badge = New<Badge>();
    // The class is named explicitly here. With a null type it would be taken from the value, and
    // there would be no mismatch to refuse.
    EXPECT_FALSE(SaveKit3::SaveManaged("deck", Deck::ManagedClass(), badge, File()));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kArgument);
}

TEST_F(SaveKit3ReflectionTest, AScriptComponentIsStoredInItsGameObjectAndReadBack)
{
    ManagedGameObject* player = NewObject("player");
    auto* scorer = Add<Scorer>(player);
    ASSERT_NE(scorer, nullptr);
    scorer->points = 5;
    scorer->label = scripting::StringNew("p1");
    scorer->target = player->get_transform();
    // The component refers to itself, but this is not refused as a cycle the way Ping and Pong
    // are: the reference is written as an id, so the writer does not descend into it.
    scorer->rival = scorer;
    Add<SaveKit3MarkerA>(player); // the kit's own: left out
    // From here on objects can be stored with reference ids. The data asset test runs without this
    // call, and its text holds no "_ref".
    m_Manager.Start();
    ASSERT_TRUE(SaveKit3::Save("player", player, File())) << SaveKit3LastError().message;

    const std::string self = Id(scorer);
    // Built from the manager's ids, since they are not fixed numbers. The closing bracket ends the
    // array of components, so the Scorer must be its last entry although SaveKit3MarkerA was added
    // after it.
    const std::string expected = "{\"__type\":\"SaveKit3Fixture.Scorer,ExportTests\",\"_ref\":" + self +
                                 ",\"_gameObjectRef\":" + Id(player) +
                                 ",\"points\":5,\"label\":\"p1\","
                                 "\"target\":{\"_ref\":" +
                                 Id(player->get_transform()) + "},\"rival\":{\"_ref\":" + self + "}}]";
    EXPECT_NE(Stored().find(expected), std::string::npos) << Stored();
    EXPECT_EQ(Stored().find("SaveKit3MarkerA"), std::string::npos);

    // Cleared so that the checks after the load can only pass if the values came from the stored
    // text.
    scorer->points = 0;
    scorer->label = nullptr;
    scorer->rival = nullptr;
    ASSERT_EQ(Load("player", player), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    // The existing component is filled in place and not replaced by a new one.
    EXPECT_EQ(player->GetComponent<Scorer>(), scorer);
    EXPECT_EQ(scorer->points, 5);
    EXPECT_EQ(Utf8(scorer->label), "p1");
    EXPECT_EQ(scorer->rival, scorer);
    EXPECT_EQ(scorer->target, player->get_transform());
}

TEST_F(SaveKit3ReflectionTest, AScriptComponentIsAddedToAGameObjectThatLacksIt)
{
    ManagedGameObject* player = NewObject("player");
    Add<Scorer>(player)->points = 12;
    m_Manager.Start();
    ASSERT_TRUE(SaveKit3::Save("player", player, File())) << SaveKit3LastError().message;
    // Read into another game object of a scene without the saved ids.
    m_Manager.Stop();
    // After the restart the stored ids no longer name player or its Scorer, so the load cannot
    // write into those.
    m_Manager.Start();
    ManagedGameObject* other = NewObject("other");
    ASSERT_EQ(Load("player", other), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    // Nothing has added a Scorer to this game object, so finding one with the stored points shows
    // that the load made it.
    Scorer* added = other->GetComponent<Scorer>();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->points, 12);
}
} // namespace
