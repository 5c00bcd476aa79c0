// The serialized-file reader and script behaviours: a file written with type trees holds a behaviour
// of one script class; read back into a fresh (unbound) behaviour, the stored layout is compared with
// the current layout of the class the stored script names. An unchanged class reads on the fast
// streamed path, a changed one through the type-checked path with its fields converted, and a size
// mismatch names the script class.
//
// The file's script object is resolved by a small persistent-object table installed by the test (the
// script is a live object; local identifier (0, 1) names it).

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Serialization/StreamedReadExecutors.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Serialize/ConversionRegistry.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/ScriptLayoutServices.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace layoutfixture
{
inline constexpr const char* kLayoutAssembly = "ScriptLayoutSeamTests.dll";

struct SeamScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SeamScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/SeamScript.members.inc"
};

// SeamScript as a later version of the script has it: count became a float, ratio is gone, added is
// new.
struct SeamScriptChanged : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SeamScriptChanged, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/SeamScriptChanged.members.inc"
};
// A class that stores nothing, and a script holding an array of it (each element costs an instance
// while the array's count costs 4 bytes), as stored and as a later version has it.
struct Hollow : scripting::Object
{
    SCRIPTING_OBJECT(Hollow, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/Hollow.members.inc"
};
struct HollowHolder : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(HollowHolder, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/HollowHolder.members.inc"
};
struct HollowHolderChanged : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(HollowHolderChanged, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/HollowHolderChanged.members.inc"
};
} // namespace layoutfixture

REGISTER_MONO_TEST_ASSEMBLY(layoutfixture::kLayoutAssembly);

namespace layoutfixture
{
#define SCRIPTING_MEMBERS_DEFINE SeamScript
#include "Runtime/Mono/Tests/SeamScript.members.inc"
} // namespace layoutfixture

SCRIPTING_CLASS(layoutfixture::SeamScript, "LayoutFixture", "SeamScript", layoutfixture::kLayoutAssembly)
{
    using namespace layoutfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/SeamScript.members.inc"
}

namespace layoutfixture
{
#define SCRIPTING_MEMBERS_DEFINE SeamScriptChanged
#include "Runtime/Mono/Tests/SeamScriptChanged.members.inc"
} // namespace layoutfixture

SCRIPTING_CLASS(layoutfixture::SeamScriptChanged, "LayoutFixture", "SeamScriptChanged",
                layoutfixture::kLayoutAssembly)
{
    using namespace layoutfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/SeamScriptChanged.members.inc"
}

namespace layoutfixture
{
#define SCRIPTING_MEMBERS_DEFINE Hollow
#include "Runtime/Mono/Tests/Hollow.members.inc"
} // namespace layoutfixture

SCRIPTING_CLASS(layoutfixture::Hollow, "LayoutFixture", "Hollow", layoutfixture::kLayoutAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace layoutfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/Hollow.members.inc"
}

namespace layoutfixture
{
#define SCRIPTING_MEMBERS_DEFINE HollowHolder
#include "Runtime/Mono/Tests/HollowHolder.members.inc"
} // namespace layoutfixture

SCRIPTING_CLASS(layoutfixture::HollowHolder, "LayoutFixture", "HollowHolder", layoutfixture::kLayoutAssembly)
{
    using namespace layoutfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/HollowHolder.members.inc"
}

namespace layoutfixture
{
#define SCRIPTING_MEMBERS_DEFINE HollowHolderChanged
#include "Runtime/Mono/Tests/HollowHolderChanged.members.inc"
} // namespace layoutfixture

SCRIPTING_CLASS(layoutfixture::HollowHolderChanged, "LayoutFixture", "HollowHolderChanged",
                layoutfixture::kLayoutAssembly)
{
    using namespace layoutfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/HollowHolderChanged.members.inc"
}

namespace
{
using namespace layoutfixture;

constexpr int64_t kScriptPathID = 1;
constexpr int64_t kBehaviourPathID = 2;

// The file's one external object: the script, local identifier (0, kScriptPathID).
int32_t g_ScriptInstanceID = 0;

bool ScriptToLocal(int32_t instanceID, int32_t, LocalIdentifier& out, PersistentLockFlags)
{
    if (instanceID == 0 || instanceID != g_ScriptInstanceID)
        return false;
    out.fileID = 0;
    out.pathID = kScriptPathID;
    return true;
}

int32_t LocalToScript(const LocalIdentifier& identifier, int32_t, PersistentLockFlags)
{
    return identifier.fileID == 0 && identifier.pathID == kScriptPathID ? g_ScriptInstanceID : 0;
}

Object* FindLive(int32_t instanceID)
{
    return InstanceIDMapFind(instanceID);
}

class ScriptLayoutSeamTest : public monotests::MonoTest
{
protected:
    void SetUp() override
    {
        MonoTest::SetUp();
        // What the persistent manager registers when it is made; this test reads without one.
        ResetConversionRegistry();
        RegisterBasicConversions();
        m_Services.instanceIDToLocalIdentifierInFile = &ScriptToLocal;
        m_Services.localIdentifierToInstanceIDInFile = &LocalToScript;
        m_Services.findOrLoadPersistentObject = &FindLive;
        m_Services.findOrProduceObject = &FindLive;
        m_Previous = GetPersistentObjectServices();
        InstallPersistentObjectServices(&m_Services);
    }

    void TearDown() override
    {
        InstallPersistentObjectServices(m_Previous);
        g_ScriptInstanceID = 0;
        for (Object* script : m_Scripts)
            Destroy(script);
        m_Scripts.clear();
        MonoTest::TearDown();
    }

    MonoScript* ScriptFor(const char* className)
    {
        MonoScript* script =
            CreateMonoScriptForClass(monotests::FixtureClass(kLayoutAssembly, "LayoutFixture", className));
        if (script != nullptr)
            m_Scripts.push_back(script);
        return script;
    }

    // The file: one behaviour of SeamScript (count 7, ratio 0.5, label "kept"), its stored type with the
    // tree of its layout and script type 0 naming (0, kScriptPathID); extraBytes are appended to its
    // data.
    std::vector<uint8_t> WriteFile(size_t extraBytes)
    {
        MonoScript* script = ScriptFor("SeamScript");
        EXPECT_NE(script, nullptr);
        MonoBehaviour* behaviour =
            NewScriptableObject(monotests::FixtureClass(kLayoutAssembly, "LayoutFixture", "SeamScript"));
        EXPECT_NE(behaviour, nullptr);
        if (script == nullptr || behaviour == nullptr)
            return {};
        behaviour->SetScript(PPtr<MonoScript>(script), nullptr);
        auto* instance = reinterpret_cast<SeamScript*>(behaviour->GetInstance());
        instance->count = 7;
        instance->ratio = 0.5f;
        instance->label = scripting::StringNew("kept");
        g_ScriptInstanceID = script->GetInstanceID();
        std::vector<uint8_t> data = WriteObjectBytes(*behaviour, kTransferFileReferences);
        data.insert(data.end(), extraBytes, 0);
        return BuildFile(*behaviour, {data});
    }

    // A file of one stored type, the layout of `behaviour` with script type 0 naming (0, kScriptPathID),
    // and one object of it per entry of `objects` (path IDs kBehaviourPathID onwards).
    static std::vector<uint8_t> BuildFile(MonoBehaviour& behaviour,
                                          const std::vector<std::vector<uint8_t>>& objects)
    {
        SerializedFileWriterSettings settings;
        settings.transferOptions = kTransferFileReferences;
        SerializedFileWriter writer(settings);
        SerializedFileWriterType type;
        type.classID = 114;
        type.scriptTypeIndex = 0;
        BuildObjectTypeTree(behaviour, type.tree, kTransferFileReferences);
        const size_t typeIndex = writer.AddType(type);
        writer.AddScriptType(0, kScriptPathID);
        for (size_t i = 0; i < objects.size(); ++i)
        {
            SerializedFileWriterObject object;
            object.pathID = kBehaviourPathID + static_cast<int64_t>(i);
            object.typeIndex = typeIndex;
            object.scriptTypeIndex = 0;
            object.data = objects[i];
            writer.AddObject(object);
        }
        return writer.Build();
    }

    struct ReadResult
    {
        MonoBehaviour* behaviour = nullptr;
        bool typeChecked = false;
    };

    // Reads the file's behaviour into a fresh one, the file's script being `script`.
    ReadResult ReadBehaviour(const std::vector<uint8_t>& file, MonoScript* script)
    {
        ReadResult result;
        g_ScriptInstanceID = script->GetInstanceID();
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.assign(file.data(), file.data() + file.size());
        MemoryCacheReader stream(bytes);
        SerializedFileReader* reader = CreateSerializedFileReader(kMemTempAlloc);
        EXPECT_EQ(SerializedFileInitializeReadFromStream(*reader, &stream, false, ResourceImageGroup{}, 0),
                  kSerializedFileOK);
        Object* object = ProduceObjectFromType(nullptr, MonoBehaviour::GetClassRuntimeType(), 0,
                                               kMemBaseObject, kCreateObjectDefault);
        result.behaviour = static_cast<MonoBehaviour*>(object);
        if (object != nullptr)
        {
            m_Scripts.push_back(object);
            EXPECT_EQ(result.behaviour->GetInstance(), nullptr) << "the behaviour is read unbound";
            const TypeTree* tree = nullptr;
            SerializedFileReadObject(*reader, kBehaviourPathID, ReadProduceMode::kLoad, false, &tree,
                                     &result.typeChecked, *object);
            EXPECT_NE(tree, nullptr);
        }
        SerializedFileRelease(reader);
        return result;
    }

    // The file: `objects` behaviours of HollowHolder (path IDs kBehaviourPathID onwards), each storing
    // `count` elements of Hollow and after = 5 (the count is patched into the bytes, so that writing
    // makes no instance).
    std::vector<uint8_t> WriteHollowFile(size_t objects, uint32_t count)
    {
        MonoScript* script = ScriptFor("HollowHolder");
        MonoBehaviour* behaviour =
            NewScriptableObject(monotests::FixtureClass(kLayoutAssembly, "LayoutFixture", "HollowHolder"));
        EXPECT_NE(script, nullptr);
        EXPECT_NE(behaviour, nullptr);
        if (script == nullptr || behaviour == nullptr)
            return {};
        m_Scripts.push_back(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(script), nullptr);
        scripting::Exception* exception = nullptr;
        auto* instance = reinterpret_cast<HollowHolder*>(behaviour->GetInstance());
        instance->items = scripting::ArrayNew(Hollow::ManagedClass(), 0, &exception);
        instance->after = 5;
        g_ScriptInstanceID = script->GetInstanceID();
        std::vector<uint8_t> data = WriteObjectBytes(*behaviour, kTransferFileReferences);
        EXPECT_GE(data.size(), 8u);
        if (data.size() < 8)
            return {};
        // The object ends with the items' count and `after`.
        for (int i = 0; i < 4; ++i)
            data[data.size() - 8 + i] = static_cast<uint8_t>(count >> (8 * i));
        return BuildFile(*behaviour, std::vector<std::vector<uint8_t>>(objects, data));
    }

    // Reads one behaviour of an open file into a fresh one; the items' length, or -1 when the array was
    // not read.
    long ReadHollowItems(SerializedFileReader& reader, int64_t pathID, bool& typeChecked)
    {
        Object* object = ProduceObjectFromType(nullptr, MonoBehaviour::GetClassRuntimeType(), 0,
                                               kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            return -2;
        m_Scripts.push_back(object);
        SerializedFileReadObject(reader, pathID, ReadProduceMode::kLoad, false, nullptr, &typeChecked,
                                 *object);
        auto* behaviour = static_cast<MonoBehaviour*>(object);
        auto* instance = reinterpret_cast<HollowHolder*>(behaviour->GetInstance());
        if (instance == nullptr || instance->items == nullptr || instance->after != 5)
            return -1;
        return static_cast<long>(scripting::ArrayLength(instance->items));
    }

    PersistentObjectServices m_Services;
    const PersistentObjectServices* m_Previous = nullptr;
    std::vector<Object*> m_Scripts;
};

std::string Utf8(scripting::String* text)
{
    core::string out;
    ManagedStringToUtf8(out, text);
    return std::string(out.c_str());
}

TEST_F(ScriptLayoutSeamTest, AReadingThreadIsAttachedBeforeItReadsScriptObjects)
{
    const ScriptLayoutServices* services = GetScriptLayoutServices();
    ASSERT_NE(services, nullptr);
    ASSERT_NE(services->attachReadingThread, nullptr);
    bool before = true;
    bool after = false;
    std::thread loader(
        [&]
        {
            before = ScriptingThreadIsAttached();
            services->attachReadingThread();
            after = ScriptingThreadIsAttached();
        });
    loader.join();
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
}

TEST_F(ScriptLayoutSeamTest, AnUnchangedScriptClassReadsOnTheFastPath)
{
    const std::vector<uint8_t> file = WriteFile(0);
    ASSERT_FALSE(file.empty());
    LogCapture log;
    ReadResult read = ReadBehaviour(file, ScriptFor("SeamScript"));
    ASSERT_NE(read.behaviour, nullptr);
    EXPECT_FALSE(read.typeChecked) << "the stored layout equals the stored script class's current one";
    auto* instance = reinterpret_cast<SeamScript*>(read.behaviour->GetInstance());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(instance),
              monotests::FixtureClass(kLayoutAssembly, "LayoutFixture", "SeamScript"));
    EXPECT_EQ(instance->count, 7);
    EXPECT_EQ(instance->ratio, 0.5f);
    EXPECT_EQ(Utf8(instance->label), "kept");
    EXPECT_FALSE(log.Contains("different serialization layout"));
}

TEST_F(ScriptLayoutSeamTest, AChangedScriptClassReadsThroughTheCheckedPath)
{
    const std::vector<uint8_t> file = WriteFile(0);
    ASSERT_FALSE(file.empty());
    ReadResult read = ReadBehaviour(file, ScriptFor("SeamScriptChanged"));
    ASSERT_NE(read.behaviour, nullptr);
    EXPECT_TRUE(read.typeChecked);
    auto* instance = reinterpret_cast<SeamScriptChanged*>(read.behaviour->GetInstance());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->count, 7.0f) << "the stored int converts to the float field";
    EXPECT_EQ(instance->added, 0) << "a field the stored data lacks keeps its value";
    EXPECT_EQ(Utf8(instance->label), "kept");
}

TEST_F(ScriptLayoutSeamTest, ASizeMismatchNamesTheScriptClass)
{
    const std::vector<uint8_t> file = WriteFile(4);
    ASSERT_FALSE(file.empty());
    LogCapture log;
    ReadResult read = ReadBehaviour(file, ScriptFor("SeamScript"));
    ASSERT_NE(read.behaviour, nullptr);
    EXPECT_FALSE(read.typeChecked);
    EXPECT_TRUE(log.Contains(
        "A script behaviour (probably LayoutFixture.SeamScript?) has a different serialization layout"));
}
TEST_F(ScriptLayoutSeamTest, ScriptFieldsRecordTheirOffsetsInsideTheWrapper)
{
    ScriptingClassPtr klass = monotests::FixtureClass(kLayoutAssembly, "LayoutFixture", "SeamScript");
    MonoBehaviour* behaviour = NewScriptableObject(klass);
    ASSERT_NE(behaviour, nullptr);
    TypeTree tree;
    BuildObjectTypeTree(*behaviour, tree, kNoTransferInstructionFlags);
    const TypeTreeIterator count = TypeTreeRoot(tree).FindChild("count");
    ASSERT_FALSE(count.IsNull());
    const uint32_t offset =
        static_cast<uint32_t>(ManagedFieldOffset(ScriptingClassGetFieldByName(klass, "count")));
    EXPECT_EQ(TypeTreeGetByteOffset(count), offset | kTypeTreeWrapperOffsetBit);
    EXPECT_EQ(TypeTreeGetByteOffset(TypeTreeRoot(tree).FindChild("label")), kTypeTreeNoByteOffset);
}
// Elements of a class that stores nothing are bounded per object, and all objects of one file share a
// budget too: a crafted file of many small objects, each at its own limit, cannot multiply the cost.
// Reading an object again takes nothing more from the file. Both the fast and the checked read.
TEST_F(ScriptLayoutSeamTest, ArraysOfAClassThatStoresNothingShareTheBudgetOfTheirFile)
{
    const size_t perObject = kMaxStoredEmptyElementCount;
    const size_t fitting = kMaxStoredEmptyElementsPerFile / perObject;
    ASSERT_GE(fitting, 1u);
    const std::vector<uint8_t> file = WriteHollowFile(fitting + 1, static_cast<uint32_t>(perObject));
    ASSERT_FALSE(file.empty());
    struct Case
    {
        const char* script;
        bool checked;
        const char* message;
    };
    const Case cases[] = {
        {"HollowHolder", false, "left for the object's file"},
        {"HollowHolderChanged", true, "exceeds the limit left for the object's file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        MonoScript* script = ScriptFor(c.script);
        ASSERT_NE(script, nullptr);
        g_ScriptInstanceID = script->GetInstanceID();
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.assign(file.data(), file.data() + file.size());
        MemoryCacheReader stream(bytes);
        SerializedFileReader* reader = CreateSerializedFileReader(kMemTempAlloc);
        ASSERT_EQ(SerializedFileInitializeReadFromStream(*reader, &stream, false, ResourceImageGroup{}, 0),
                  kSerializedFileOK);
        LogCapture log;
        for (size_t i = 0; i < fitting; ++i)
        {
            bool typeChecked = !c.checked;
            EXPECT_EQ(ReadHollowItems(*reader, kBehaviourPathID + static_cast<int64_t>(i), typeChecked),
                      static_cast<long>(perObject))
                << "object " << i;
            EXPECT_EQ(typeChecked, c.checked);
        }
        EXPECT_EQ(log.Count(c.message), 0u);
        bool typeChecked = false;
        EXPECT_EQ(ReadHollowItems(*reader, kBehaviourPathID + static_cast<int64_t>(fitting), typeChecked), -1)
            << "the file's budget is spent";
        EXPECT_EQ(log.Count(c.message), 1u);
        EXPECT_EQ(ReadHollowItems(*reader, kBehaviourPathID, typeChecked), static_cast<long>(perObject))
            << "a second read of an object takes nothing more from the file";
        SerializedFileRelease(reader);
    }
}
} // namespace
