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
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Serialize/ConversionRegistry.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/ScriptLayoutServices.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace layoutfixture
{
inline constexpr const char* kLayoutAssembly = "ScriptLayoutSeamTests.dll";

struct SeamScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SeamScript, RazezAraruz::MonoBehaviour)
    int32_t count;
    float ratio;
    scripting::String* label;
};

// SeamScript as a later version of the script has it: count became a float, ratio is gone, added is
// new.
struct SeamScriptChanged : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(SeamScriptChanged, RazezAraruz::MonoBehaviour)
    float count;
    int32_t added;
    scripting::String* label;
};
} // namespace layoutfixture

REGISTER_MONO_TEST_ASSEMBLY(layoutfixture::kLayoutAssembly);

SCRIPTING_CLASS(layoutfixture::SeamScript, "LayoutFixture", "SeamScript", layoutfixture::kLayoutAssembly)
{
    SCRIPTING_FIELD(count);
    SCRIPTING_FIELD(ratio);
    SCRIPTING_FIELD(label);
}

SCRIPTING_CLASS(layoutfixture::SeamScriptChanged, "LayoutFixture", "SeamScriptChanged",
                layoutfixture::kLayoutAssembly)
{
    SCRIPTING_FIELD(count);
    SCRIPTING_FIELD(added);
    SCRIPTING_FIELD(label);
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
    return FindObjectInInstanceIDMap(instanceID);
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

        SerializedFileWriterSettings settings;
        settings.transferOptions = kTransferFileReferences;
        SerializedFileWriter writer(settings);
        SerializedFileWriterType type;
        type.classID = 114;
        type.scriptTypeIndex = 0;
        BuildObjectTypeTree(*behaviour, type.tree, kTransferFileReferences);
        const size_t typeIndex = writer.AddType(type);
        writer.AddScriptType(0, kScriptPathID);
        SerializedFileWriterObject object;
        object.pathID = kBehaviourPathID;
        object.typeIndex = typeIndex;
        object.scriptTypeIndex = 0;
        object.data = WriteObjectBytes(*behaviour, kTransferFileReferences);
        object.data.insert(object.data.end(), extraBytes, 0);
        writer.AddObject(object);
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
    EXPECT_TRUE(
        log.Contains("A script behaviour (LayoutFixture.SeamScript) has a different serialization layout"));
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
} // namespace
