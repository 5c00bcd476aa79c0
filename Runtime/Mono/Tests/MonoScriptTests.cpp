/*
 * Checks how a MonoScript is stored, how it finds its managed class, and how scripts share a cache
 * and are listed. The storage tests build the expected bytes by hand and compare them with what is
 * written, or feed them to a read. The others create scripts through the fixture, either blank or
 * already tied to a class, and then look at kind, class, cache and log output. The fixture
 * remembers the instance ID of each script it makes and deletes those still alive at teardown. The
 * classes come from the ScriptFixture namespace of the test assembly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Tests/MonoScriptTestClasses.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Tests/LogCapture.h"

using namespace monoscripttests;

namespace
{
// Appends the value as four bytes, lowest first, so -7 becomes F9 FF FF FF. The cast to unsigned
// comes before the shift so that negative values shift plain bits.
void PutInt(std::vector<uint8_t>& out, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

// Appends a string in stored form: length, characters, then zeros up to a multiple of four.
// "Mover" takes 4 + 5 + 3 = 12 bytes, while "Game" takes 8 and needs no padding.
void PutString(std::vector<uint8_t>& out, const std::string& text)
{
    PutInt(out, static_cast<int32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    // The padding is measured on the whole buffer and not on the string, so it fits the stored
    // layout only when the buffer starts at the beginning of the object.
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// Copies the bytes into the container type that ReadObjectFromMemory is given.
dynamic_array<uint8_t> ToArray(const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> out;
    for (uint8_t byte : bytes)
        out.push_back(byte);
    return out;
}

class MonoScriptTest : public monotests::MonoTest
{
protected:
    // Deletes the tracked scripts while the test environment is still up, and only then lets the
    // base class take it down. IDs whose object a test has already destroyed no longer resolve and
    // are skipped.
    void TearDown() override
    {
        for (int32_t id : scripts)
            if (Object* object = InstanceIDMapFind(id))
                DeleteObjectInternal(object);
        scripts.clear();
        MonoTest::TearDown();
    }
    // Makes a blank script: no names, no cache, not awoken. The caller fills it through Init or a
    // read and wakes it when it needs the class.
    MonoScript* NewScript()
    {
        Object* object = ProduceObjectFromType(nullptr, MonoScript::GetClassRuntimeType(), 0, kMemBaseObject,
                                               kCreateObjectDefault);
        if (object != nullptr)
            scripts.push_back(object->GetInstanceID());
        return static_cast<MonoScript*>(object);
    }
    // Makes a script for an existing fixture class. Unlike one from NewScript, it comes back
    // named, awoken and listed with the manager.
    MonoScript* ScriptFor(const char* className)
    {
        MonoScript* script = CreateMonoScriptForClass(ScriptClass(className));
        if (script != nullptr)
            scripts.push_back(script->GetInstanceID());
        return script;
    }

    // Instance IDs and not pointers, so that an entry stays harmless after its script has been
    // deleted.
    std::vector<int32_t> scripts;
};

// The lookup by name must give the very same record as the class itself, and the reference target
// type must share it too, or references to scripts would resolve to a different type.
TEST_F(MonoScriptTest, RegisteredAsClass115AfterTextAsset)
{
    const RuntimeTypeRecord* type = FindRuntimeTypeByName("MonoScript");
    ASSERT_EQ(type, MonoScript::GetClassRuntimeType());
    EXPECT_EQ(type->persistentTypeID, 115);
    EXPECT_TRUE(type->IsDerivedFrom(TextAsset::GetClassRuntimeType()));
    EXPECT_EQ(MonoScriptReferenceTarget::GetClassRuntimeType(), type) << "PPtr<MonoScript> resolves";
}

// Writing and reading are not symmetric: the assembly name is read but not written. Comparing the
// raw bytes first and then reading a longer buffer tests each side separately; a simple round trip
// would lose the assembly name.
TEST_F(MonoScriptTest, StoredFormWritesFourFieldsAndReadsFive)
{
    MonoScript* script = NewScript();
    ASSERT_NE(script, nullptr);
    script->SetName("Mover");
    script->Init(core::string("ignored text"), "Outer/Inner", "Game", "Game.dll");
    script->SetExecutionOrder(-7);
    // Chosen so that the stored hash is the bytes 1 to 16 in order: the first word is 0x04030201
    // and the last 0x100F0E0D, each stored lowest byte first. A swapped word or byte shows up at
    // once.
    Hash128 hash;
    for (uint32_t i = 0; i < 4; ++i)
        hash.u32[i] = 0x04030201u + 0x04040404u * i;
    script->SetPropertiesHash(hash);

    std::vector<uint8_t> expected;
    PutString(expected, "Mover");
    PutInt(expected, -7);
    for (uint8_t i = 1; i <= 16; ++i)
        expected.push_back(i);
    PutString(expected, "Outer/Inner");
    PutString(expected, "Game");
    // The expected buffer is 56 bytes long: 12 for the name, 4 for the order, 16 for the hash, 16
    // for the class name and 8 for the namespace.
    dynamic_array<uint8_t> written;
    ASSERT_TRUE(WriteObjectToMemory(*script, written, 0));
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), expected)
        << "the text and the assembly name are not written";

    // The read gets the written form plus the assembly name, which adds 12 bytes. It goes into a
    // second script, so no value can be left over from the first.
    std::vector<uint8_t> stored = expected;
    PutString(stored, "Game.dll");
    MonoScript* loaded = NewScript();
    ASSERT_TRUE(ReadObjectFromMemory(*loaded, ToArray(stored), 0));
    EXPECT_STREQ(loaded->GetName(), "Mover");
    EXPECT_EQ(loaded->GetExecutionOrder(), -7);
    EXPECT_EQ(loaded->GetPropertiesHash(), hash);
    EXPECT_EQ(loaded->GetScriptClassName(), "Outer/Inner");
    EXPECT_EQ(loaded->GetNameSpace(), "Game");
    EXPECT_EQ(loaded->GetAssemblyName(), "Game.dll");
    EXPECT_TRUE(loaded->GetScript().empty());
}

// Cuts an 88-byte stored script at every length from 0 to 87 and reads each piece into a fresh
// script. The outcome of the read is not checked, since it depends on where the cut falls; what
// matters is that no name grows beyond its real length.
TEST_F(MonoScriptTest, EveryTruncationOfTheStoredFormReadsSafely)
{
    std::vector<uint8_t> stored;
    PutString(stored, "S");
    PutInt(stored, 3);
    stored.insert(stored.end(), 16, 0xAB);
    PutString(stored, "PlainStart");
    PutString(stored, "ScriptFixture");
    PutString(stored, "MonoScriptTests.dll");
    // At length 32, for example, the class name's length of 10 is complete but none of its
    // characters follow, so the read must not trust that count.
    for (size_t length = 0; length < stored.size(); ++length)
    {
        MonoScript* partial = NewScript();
        LogCapture capture;
        ReadObjectFromMemory(*partial, ToArray(std::vector<uint8_t>(stored.begin(), stored.begin() + length)),
                             0);
        EXPECT_LE(partial->GetScriptClassName().size(), std::string("PlainStart").size()) << length;
        EXPECT_LE(partial->GetAssemblyName().size(), std::string("MonoScriptTests.dll").size()) << length;
    }
}

// An older stored layout: no properties hash, the assembly name after the namespace.
struct StoredScriptWithoutHash
{
    core::string m_Name;
    int32_t m_ExecutionOrder = 0;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;
    // Gives the root of the built tree the type name of the real class, so the data passes for a
    // stored MonoScript.
    static const char* GetTypeString() { return "MonoScript"; }
    // The order of these calls is the order of the fields in both the tree and the data, so moving
    // one changes the layout under test.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder");
        transfer.Transfer(m_ClassName, "m_ClassName");
        transfer.Align();
        transfer.Transfer(m_Namespace, "m_Namespace");
        transfer.Align();
        transfer.Transfer(m_AssemblyName, "m_AssemblyName");
        transfer.Align();
    }
};

// Reads the older layout through its own type tree, which matches fields by name. Fields the tree
// has are taken, and the missing hash keeps the value the script had before.
TEST_F(MonoScriptTest, TheCheckedReadTakesTheFieldsTheStoredTreeHas)
{
    StoredScriptWithoutHash stored;
    stored.m_Name = "Old";
    stored.m_ExecutionOrder = 250;
    stored.m_ClassName = "PlainStart";
    stored.m_Namespace = kScriptTestNamespace;
    stored.m_AssemblyName = kScriptTestAssembly;
    // Tree and data are both made from the same struct, so they describe each other exactly.
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteValueToMemory(stored, data));

    MonoScript* script = NewScript();
    // A recognisable value set before the read. With the default hash, a field left alone could
    // not be told from one that was cleared.
    Hash128 kept;
    kept.u32[0] = 0xC0FFEEu;
    script->SetPropertiesHash(kept);
    MemoryCacheReader backend(data);
    TypeTreeReader reader;
    TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
    TypeTreeReaderTransferObject(reader, *script);
    EXPECT_FALSE(reader.IsFailed());
    EXPECT_STREQ(script->GetName(), "Old");
    EXPECT_EQ(script->GetExecutionOrder(), 250);
    EXPECT_EQ(script->GetPropertiesHash(), kept) << "not stored: left as it was";
    EXPECT_EQ(script->GetScriptClassName(), "PlainStart");
    EXPECT_EQ(script->GetNameSpace(), kScriptTestNamespace);
    EXPECT_EQ(script->GetAssemblyName(), kScriptTestAssembly);
    // Reading only fills in the names. The class and the cache appear with this call, so the
    // checks below must come after it.
    script->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(MonoScriptGetClass(*script), ScriptClass("PlainStart")) << "the first awake builds the cache";
    EXPECT_EQ(script->GetScriptCache()->m_ExecutionOrder, 250);
}

// The tree describes what is written, so it ends after five fields and leaves out the assembly
// name that a read would accept.
TEST_F(MonoScriptTest, TypeTreeStopsAfterTheNamespace)
{
    MonoScript* script = NewScript();
    TypeTree tree;
    BuildObjectTypeTree(*script, tree, 0);
    const TypeTreeIterator root = TypeTreeRoot(tree);
    EXPECT_STREQ(root.Type(), "MonoScript");
    EXPECT_EQ(root.GetNode().m_Version, kMonoScriptClassVersion);
    const char* names[] = {"m_Name", "m_ExecutionOrder", "m_PropertiesHash", "m_ClassName", "m_Namespace"};
    const char* types[] = {"string", "int", "Hash128", "string", "string"};
    // Walks the children in step with the two arrays. After the fifth step the iterator must be
    // null, which catches a sixth field as well as a missing one.
    TypeTreeIterator child = root.FirstChild();
    for (size_t i = 0; i < 5; ++i, child = child.Next())
    {
        ASSERT_FALSE(child.IsNull()) << names[i];
        EXPECT_STREQ(child.Name(), names[i]);
        EXPECT_STREQ(child.Type(), types[i]);
    }
    EXPECT_TRUE(child.IsNull()) << "m_AssemblyName is read only";
    const TypeTreeIterator hash = root.FindChild("m_PropertiesHash");
    // The hash is described as sixteen separate bytes named "bytes[0]" to "bytes[15]", and not as
    // one array.
    TypeTreeIterator byte = hash.FirstChild();
    for (int i = 0; i < 16; ++i, byte = byte.Next())
    {
        ASSERT_FALSE(byte.IsNull());
        EXPECT_EQ(std::string(byte.Name()), "bytes[" + std::to_string(i) + "]");
        EXPECT_STREQ(byte.Type(), "UInt8");
    }
    EXPECT_TRUE(byte.IsNull());
}

// Waking a script looks its class up by class name, namespace and assembly. The last case repeats
// a name that resolves in the first, but under another namespace, which proves that the namespace
// counts.
TEST_F(MonoScriptTest, AwakeResolvesTheClassByItsStoredNames)
{
    struct Case
    {
        const char* className;
        const char* nameSpace;
        const char* klass; // expected class name, null for none
        ScriptKind kind;
    };
    const Case cases[] = {
        {"PlainStart", kScriptTestNamespace, "PlainStart", ScriptKind::kBehaviour},
        {"ScriptableFixture", kScriptTestNamespace, "ScriptableFixture", ScriptKind::kScriptableObject},
        {"Outer/Inner", kScriptTestNamespace, "Inner", ScriptKind::kBehaviour},
        {"NoSuchClass", kScriptTestNamespace, nullptr, ScriptKind::kMissing},
        {"PlainStart", "OtherNamespace", nullptr, ScriptKind::kMissing},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        MonoScript* script = NewScript();
        script->Init(core::string(), c.className, c.nameSpace, kScriptTestAssembly);
        // Before waking, the kind is "not initialized", which differs from "missing": the second
        // means that a lookup was made and failed.
        EXPECT_EQ(MonoScriptGetScriptKind(*script), ScriptKind::kNotInitialized);
        script->AwakeFromLoad(kAwakeFromCode);
        ScriptingClassPtr klass = MonoScriptGetClass(*script);
        // Null is turned into an empty string on both sides, because neither the name lookup nor
        // std::string should be handed a null here.
        EXPECT_EQ(klass != nullptr ? std::string(ScriptingClassGetName(klass)) : std::string(),
                  c.klass != nullptr ? c.klass : "");
        EXPECT_EQ(MonoScriptGetScriptKind(*script), c.kind);
    }
}

// Two scripts with the same stored names must end up with one cache object, counted once for each
// holder.
TEST_F(MonoScriptTest, ScriptsOfOneClassShareOneCache)
{
    MonoScript* a = NewScript();
    MonoScript* b = NewScript();
    for (MonoScript* script : {a, b})
    {
        script->Init(core::string(), "PlainStart", kScriptTestNamespace, kScriptTestAssembly);
        script->AwakeFromLoad(kAwakeFromCode);
    }
    ASSERT_NE(a->GetScriptCache(), nullptr);
    EXPECT_EQ(a->GetScriptCache(), b->GetScriptCache());
    EXPECT_EQ(a->GetScriptCache()->m_RefCount.load(), 3) << "the map and two scripts";
    // Takes the count from 3 to 2 and clears only this script's pointer; the other script keeps a
    // working cache.
    a->ReleaseCache();
    EXPECT_EQ(b->GetScriptCache()->m_RefCount.load(), 2);
    EXPECT_EQ(a->GetScriptCache(), nullptr);
}

// Scripts made for a class are filled in from that class, added to the manager's list and found
// again by class or by name.
TEST_F(MonoScriptTest, ScriptsMadeForAClassAreNamedListedAndFound)
{
    MonoScript* inner = ScriptFor("Outer/Inner");
    MonoScript* plain = ScriptFor("PlainStart");
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(inner->GetScriptClassName(), "Outer/Inner");
    EXPECT_EQ(inner->GetAssemblyName(), kScriptTestAssembly);
    EXPECT_EQ(plain->GetNameSpace(), kScriptTestNamespace);
    EXPECT_EQ(MonoScriptGetScriptFullClassName(*plain), "ScriptFixture.PlainStart");
    EXPECT_FALSE(plain->GetPropertiesHash().IsValid());
    EXPECT_EQ(MonoScriptGetScriptKind(*plain), ScriptKind::kBehaviour) << "awoken: the cache is built";

    // A reference to the live list and not a copy, so later changes to the manager's scripts are
    // visible through it. The size of 2 relies on the list being empty when the test begins.
    const MonoScriptReferenceSet& listed = manager->m_Scripts;
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_LT(listed[0].GetInstanceID(), listed[1].GetInstanceID()) << "kept sorted";

    EXPECT_EQ(FindMonoScriptByClass(ScriptClass("PlainStart")), plain);
    EXPECT_EQ(FindMonoScriptByClass(ScriptClass("Outer/Inner")), inner);
    // BaseUpdate is a registered class, but no script was made for it, so the search gives null.
    EXPECT_EQ(FindMonoScriptByClass(ScriptClass("BaseUpdate")), nullptr);
    // The name may be bare, qualified by its namespace or nested with a slash. A wrong namespace
    // fails even though the class name matches, and a null name gives null.
    EXPECT_EQ(FindMonoScriptByClassName(listed, "PlainStart"), plain);
    EXPECT_EQ(FindMonoScriptByClassName(listed, "ScriptFixture.PlainStart"), plain);
    EXPECT_EQ(FindMonoScriptByClassName(listed, "Other.PlainStart"), nullptr);
    EXPECT_EQ(FindMonoScriptByClassName(listed, "Outer/Inner"), inner);
    EXPECT_EQ(FindMonoScriptByClassName(listed, nullptr), nullptr);

    // A destroyed script's ID stays listed but no longer resolves.
    DeleteObjectInternal(plain);
    EXPECT_EQ(FindMonoScriptByClass(ScriptClass("PlainStart")), nullptr);
}

// Runs the search through its outcomes: no class, a class without a script, a usable script, and
// two scripts whose class cannot be instantiated. Only the second fails without a message.
TEST_F(MonoScriptTest, InstantiationLooksForAUsableScript)
{
    struct Case
    {
        const char* className; // null: no class
        bool makeScript;
        bool found;
        const char* error; // null: no message
    };
    const Case cases[] = {
        {nullptr, false, false, "Instance couldn't be created because type was null."},
        {"BaseUpdate", false, false, nullptr},
        {"ScriptableFixture", true, true, nullptr},
        {"AbstractScript", true, false, "Can not create instance of abstract class 'AbstractScript'."},
        {"NotDerived", true, false,
         "Instance of NotDerived couldn't be created. The the script class needs to derive from "
         "ScriptableObject."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className != nullptr ? c.className : "(null)");
        // Scripts made for earlier cases stay listed until teardown, so the cases share one
        // manager. BaseUpdate must not get a script in any of them, or its case would no longer
        // test a missing one.
        if (c.makeScript)
        {
            ASSERT_NE(ScriptFor(c.className), nullptr);
        }
        // Starts after the script is made, so only messages from the search itself are counted.
        LogCapture capture;
        MonoScript* found =
            FindMonoScriptForInstantiation(c.className != nullptr ? ScriptClass(c.className) : nullptr);
        EXPECT_EQ(found != nullptr, c.found);
        if (c.error != nullptr)
            EXPECT_EQ(capture.Count(c.error), 1u);
        else
            EXPECT_TRUE(capture.entries().empty());
    }
}

// The map and the script hold one reference each, which gives 2. Cleanup gives up the script's
// share, and with only the map left the entry is removed, so a later lookup finds nothing.
TEST_F(MonoScriptTest, CleanupReleasesTheCache)
{
    MonoScript* script = ScriptFor("PlainStart");
    ASSERT_NE(script, nullptr);
    MonoScriptCache* cache = script->GetScriptCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->m_RefCount.load(), 2);
    script->MainThreadCleanup();
    EXPECT_EQ(script->GetScriptCache(), nullptr);
    EXPECT_EQ(FindScriptCache(*manager, ScriptCacheKeyForClass(ScriptClass("PlainStart"))), nullptr)
        << "only the map held it: gone";
}

// The script exists and its class resolves, but a scriptable object cannot serve as a component.
// The behaviour is still created, yet without a script reference or a managed instance, and one
// message is logged.
TEST_F(MonoScriptTest, AScriptableObjectScriptOnAGameObjectIsMissing)
{
    MonoScript* script = ScriptFor("ScriptableFixture");
    ASSERT_NE(script, nullptr);
    GameObject* gameObject = NewGameObject("Holder");
    ASSERT_NE(gameObject, nullptr);
    // Checked first because the expectations below are meant for play mode; outside it this test
    // would say nothing reliable.
    ASSERT_TRUE(IsPlaying());
    // Has to be in place before AddScript, since the message is expected during that call.
    LogCapture capture;
    MonoBehaviour* behaviour = AddScript(*gameObject, ScriptClass("ScriptableFixture"));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetScriptPPtr().GetInstanceID(), 0);
    EXPECT_EQ(MonoBehaviourGetScriptKind(*behaviour), ScriptKind::kMissing);
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(capture.Count("The referenced script (Unknown) on this Behaviour is missing!"), 1u);
}
} // namespace
