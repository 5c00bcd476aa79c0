/*
 * Builds a four-object serialized file, loads it through the persistent manager and checks when,
 * and with which arguments, an installed set-up callback runs. The fixture registers the classes
 * first, because WriteFile produces model objects to derive the type trees it stores. RecordSetup
 * appends to the global g_Calls during the load, and the tests afterwards match those records to
 * objects through the instance IDs that IDOf returns. The callback therefore has to be installed
 * before LoadFileCompletely, and TearDown takes it out again so that nothing carries over to the
 * next test.
 */
#include "Runtime/Serialize/ProducedScriptSetup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace producedscripttests
{
// Stand-ins for the script asset and the script behaviour of the higher area: the step knows the
// script class by its name and the behaviour by IsScriptedBehaviour.
class MonoScript : public EditorExtension
{
    DECLARE_OBJECT_CLASS(MonoScript, EditorExtension)
    DECLARE_OBJECT_TRANSFER(MonoScript)
public:
    MonoScript(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int32_t m_Value = 0;
};

class ScriptedThing : public EditorExtension
{
    DECLARE_OBJECT_CLASS(ScriptedThing, EditorExtension)
    DECLARE_OBJECT_TRANSFER(ScriptedThing)
public:
    ScriptedThing(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    bool IsScriptedBehaviour() const override { return true; }
    // Stays 0 until the read fills it, so a 0 in the record proves that set-up came first. This
    // works only while the behaviours in the file carry nonzero values.
    int32_t m_Value = 0;
};

template <class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Value, "m_Value");
}
template <class TransferFunction>
void ScriptedThing::Transfer(TransferFunction& transfer)
{
    // One 32-bit field is the whole serialized form. WriteFile lays out object data by hand as
    // four bytes, so a field added here has to be added there too.
    transfer.Transfer(m_Value, "m_Value");
}

// The IDs 115 and 9341 are repeated in WriteFile's calls to TypeOf and must stay equal to them.
IMPLEMENT_OBJECT_CLASS(MonoScript, 115, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(MonoScript)
IMPLEMENT_OBJECT_CLASS(ScriptedThing, 9341, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(ScriptedThing)

struct SetupCall
{
    int32_t behaviourID;
    int32_t scriptID;
    // Not owned: the pointer is good only until TearDown deletes the loaded objects, so tests look
    // through it before they end.
    Object* script;
    int32_t valueWhenSetUp; // the behaviour's field at that moment: not read yet
};
// RecordSetup has no context parameter, so its results go through a global.
std::vector<SetupCall> g_Calls;

// The unchecked cast holds because ScriptedThing is the one class here that reports itself as a
// scripted behaviour. The field is copied at once, since the later read overwrites it.
void RecordSetup(Object& behaviour, int32_t scriptID, Object* script)
{
    g_Calls.push_back(
        {behaviour.GetInstanceID(), scriptID, script, static_cast<ScriptedThing&>(behaviour).m_Value});
}
} // namespace producedscripttests

namespace
{
using namespace producedscripttests;

class ProducedScriptSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tables and registry come first because the classes register into them, and the types
        // are initialized only after the last class is registered.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(producedscripttests::MonoScript::RegisterClass("Core"));
        ASSERT_TRUE(ScriptedThing::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        BuildClassIDRemapTable();
        InitPersistentManager();
        g_Calls.clear();
    }
    void TearDown() override
    {
        // The test without a callback installs nothing and relies on this reset.
        InstallProducedScriptSetup(nullptr);
        for (const RuntimeTypeRecord* type :
             {producedscripttests::MonoScript::GetClassRuntimeType(), ScriptedThing::GetClassRuntimeType()})
        {
            // The objects are gathered into a list before the first one is deleted, so the search
            // is finished when deletion starts. This happens while the object tables and the type
            // registry still exist.
            dynamic_array<Object*> live(kMemTempAlloc);
            FindAllObjectsOfType(type, live, ObjectSortMode::kUnsorted);
            for (Object* object : live)
                DeleteObjectInternal(object);
        }
        CleanupPersistentManager();
        ClearClassIDRemapTable();
        DestroyObjectTablesAndTypeRegistry();
        // Swapping with an empty temporary also gives back the capacity, which clear() would keep.
        std::vector<SetupCall>().swap(g_Calls);
    }

    // Derives the type tree from a throwaway instance, so the tree follows T's Transfer without a
    // second description of the fields. The model has instance ID 0 and is deleted before the type
    // is returned.
    template <class T>
    SerializedFileWriterType TypeOf(int32_t classID, int16_t scriptTypeIndex)
    {
        Object* model =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault);
        SerializedFileWriterType type;
        type.classID = classID;
        type.scriptTypeIndex = scriptTypeIndex;
        BuildObjectTypeTree(*model, type.tree, 0);
        DeleteObjectNoNotify(model);
        return type;
    }

    // pathID 1: the script; 2: a behaviour naming it; 3: a behaviour naming path ID 7, which is no
    // object of the file; 4: a behaviour without a script reference.
    std::string WriteFile()
    {
        SerializedFileWriter writer;
        // The order of the AddType calls gives the typeIndex used by the objects below. Three
        // entries share class 9341 and differ only in their script type index, where -1 stands for
        // no script.
        writer.AddType(TypeOf<producedscripttests::MonoScript>(115, -1));
        writer.AddType(TypeOf<ScriptedThing>(9341, 0));
        writer.AddType(TypeOf<ScriptedThing>(9341, 1));
        writer.AddType(TypeOf<ScriptedThing>(9341, -1));
        // The order matters here as well: object 2 uses type 1, whose script type index 0 selects
        // this first entry and so path ID 1. Object 3 uses type 2, whose index 1 selects the entry
        // for path ID 7.
        writer.AddScriptType(0, 1);
        writer.AddScriptType(0, 7);
        const struct
        {
            int64_t pathID;
            int32_t typeIndex;
            int32_t value;
        } objects[] = {{1, 0, 5}, {2, 1, 22}, {3, 2, 33}, {4, 3, 44}};
        for (const auto& o : objects)
        {
            SerializedFileWriterObject object;
            object.pathID = o.pathID;
            object.typeIndex = o.typeIndex;
            object.data.resize(4);
            std::memcpy(object.data.data(), &o.value, 4);
            writer.AddObject(object);
        }
        const std::vector<uint8_t> bytes = writer.Build();
        // The string is built from iterators, so zero bytes inside the binary data do not cut it
        // short.
        return dir.Write("scripted", std::string(bytes.begin(), bytes.end()));
    }

    // Also asked about path ID 7, which has no object: the dangling reference is expected to carry
    // that same ID.
    int32_t IDOf(const std::string& path, int64_t pathID)
    {
        return GetPersistentManager().GetInstanceIDFromPathAndPathID(path.c_str(), pathID);
    }

    TemporaryDirectory dir{"producedscripts"};
};
} // namespace

// Each produced script behaviour with a script reference is set up once, before its fields are
// read, with the script's instance ID and the script object when the file holds one.
TEST_F(ProducedScriptSetupTest, ScriptBehavioursAreSetUpWithTheirScriptBeforeTheirFieldsAreRead)
{
    InstallProducedScriptSetup(&RecordSetup);
    const std::string path = WriteFile();
    ASSERT_EQ(LoadFileCompletely(GetPersistentManager(), path.c_str()), 0);

    // Four objects give two calls: the script itself and the behaviour without a script reference
    // cause none.
    ASSERT_EQ(g_Calls.size(), 2u);
    const SetupCall* named = nullptr;
    const SetupCall* dangling = nullptr;
    // Records are matched by behaviour ID, so the test does not depend on the order in which
    // objects are produced.
    for (const SetupCall& call : g_Calls)
    {
        if (call.behaviourID == IDOf(path, 2))
            named = &call;
        if (call.behaviourID == IDOf(path, 3))
            dangling = &call;
    }
    ASSERT_NE(named, nullptr);
    ASSERT_NE(dangling, nullptr);
    EXPECT_EQ(named->scriptID, IDOf(path, 1));
    // A fatal check, because the next line dereferences the pointer.
    ASSERT_NE(named->script, nullptr);
    EXPECT_EQ(named->script->GetInstanceID(), IDOf(path, 1));
    EXPECT_EQ(named->valueWhenSetUp, 0) << "set up before the read";
    EXPECT_EQ(dangling->scriptID, IDOf(path, 7));
    EXPECT_EQ(dangling->script, nullptr) << "the reference names no object";

    Object* loaded = InstanceIDMapFind(IDOf(path, 2));
    ASSERT_NE(loaded, nullptr);
    // Together with the recorded 0, the value 22 shows that the fields were read after set-up into
    // the same object.
    EXPECT_EQ(static_cast<ScriptedThing*>(loaded)->m_Value, 22);
}

TEST_F(ProducedScriptSetupTest, WithoutAnInstalledSetUpProductionGoesOnAsBefore)
{
    // No callback is installed here, so the same file must load with its values intact and leave
    // the list empty.
    const std::string path = WriteFile();
    ASSERT_EQ(LoadFileCompletely(GetPersistentManager(), path.c_str()), 0);
    EXPECT_TRUE(g_Calls.empty());
    Object* loaded = InstanceIDMapFind(IDOf(path, 2));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(static_cast<ScriptedThing*>(loaded)->m_Value, 22);
}
