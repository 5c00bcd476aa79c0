// The graphics settings: values after construction and reset, the stored form in every transfer
// kind (golden bytes of the streamed form, the type tree, the checked read and the reference remap),
// the light conventions of the checked read, the built-in shader lookups, the defines selection and
// corrupt counts.
#include "Runtime/Camera/GraphicsSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Tests/LogCapture.h"

namespace
{
// Stand-ins under the class names the references name.
class Shader : public EditorExtension
{
    // Type names come from this macro pair: a reference to this class appears in the type tree as
    // PPtr<Shader>, so renaming the class would break the type strings the tests compare.
    DECLARE_OBJECT_CLASS(Shader, EditorExtension)
public:
    Shader(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
class ShaderVariantCollection : public EditorExtension
{
    DECLARE_OBJECT_CLASS(ShaderVariantCollection, EditorExtension)
public:
    ShaderVariantCollection(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
class Material : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Material, EditorExtension)
public:
    Material(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
class MonoBehaviour : public EditorExtension
{
    DECLARE_OBJECT_CLASS(MonoBehaviour, EditorExtension)
public:
    MonoBehaviour(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
// Registration here only defines the classes. Each one still has to go through RegisterClass in
// SetUp before a class key of the same name can resolve to it.
IMPLEMENT_OBJECT_CLASS(Shader, 48, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(ShaderVariantCollection, 200, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Material, 21, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(MonoBehaviour, 114, "", kObjectClassNone)

std::vector<bool> gRefreshes; // the linear flag of each light refresh

// Installed as the light refresh callback for the fixture's tests. It appends rather than
// overwrites, so a test can check how many refreshes happened, their order and the linear flag
// given to each.
void RecordRefresh(bool linear)
{
    gRefreshes.push_back(linear);
}

// Gives each test a fresh type registry, one default GraphicsSettings object and a recording light
// refresh callback. Objects come from Make, which notes them in created, and TearDown deletes
// them. Fill and ExpectSameSettings serve the round-trip tests, while CheckedRead runs the
// type-tree read that the streamed read does not cover.
class GraphicsSettingsTest : public ::testing::Test
{
protected:
    // The order matters: the tables come first, EditorExtension is registered before the classes
    // derived from it, and the runtime types are initialised before the first object is produced.
    // A failed ASSERT_TRUE here also keeps the test body from running on a half-built registry.
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(GraphicsSettings::RegisterGraphicsSettingsClass());
        ASSERT_TRUE(Shader::RegisterClass("Core"));
        ASSERT_TRUE(ShaderVariantCollection::RegisterClass("Core"));
        ASSERT_TRUE(Material::RegisterClass("Core"));
        ASSERT_TRUE(MonoBehaviour::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        settings = Make<GraphicsSettings>();
        // Cleared after the settings object is made, so that a test's record starts empty whatever
        // came before.
        gRefreshes.clear();
        SetGraphicsSettingsLightRefresh(&RecordRefresh);
    }
    // Undoes SetUp from the outside in: the callback goes first, then the manager context, then
    // the objects, and last the tables and registry those objects belong to.
    void TearDown() override
    {
        SetGraphicsSettingsLightRefresh(nullptr);
        // Swapping with an empty temporary gives the storage back too, where clear() would keep
        // the capacity in this global between tests.
        std::vector<bool>().swap(gRefreshes);
        // The context may still hold an object made by the test, as the context accessor test
        // leaves it, so the entry is dropped before that object is deleted.
        ClearManagerContext();
        for (Object* o : created)
            DeleteObjectInternal(o);
        DestroyObjectTablesAndTypeRegistry();
    }
    template <class T>
    T* Make()
    {
        // Produces the object through its runtime type rather than with new, so it gets an
        // instance ID that references can use. T must have been registered, because its runtime
        // type is what selects the class.
        Object* o =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        // The fixture owns the object from here on. Tests must not delete what Make returns, or
        // TearDown would delete it a second time.
        created.push_back(o);
        return static_cast<T*>(o);
    }
    template <class Key, class T>
    PPtr<Key> RefTo(T* object)
    {
        // Key is the class key the settings' fields are declared with and T the concrete class.
        // The two are not checked against each other here, since the reference is built from the
        // instance ID alone.
        return PPtr<Key>::FromInstanceID(object->GetInstanceID());
    }

    // Every field away from its default, references to objects of the right classes.
    void Fill(GraphicsSettings& s)
    {
        // Modes become 10 to 17, one for each kind, and every kind gets its own shader, so two
        // settings exchanged on the way through a transfer would show up in a comparison.
        for (int32_t kind = 0; kind < kBuiltinShaderTypeCount; ++kind)
        {
            BuiltinShaderSettings& setting = s.GetBuiltinShaderSetting(static_cast<BuiltinShaderType>(kind));
            setting.m_Mode = 10 + kind;
            setting.m_Shader = RefTo<ShaderClassKey>(Make<Shader>());
        }
        s.m_AlwaysIncludedShaders.push_back(RefTo<ShaderClassKey>(Make<Shader>()));
        // A null entry in the list must survive a transfer as an entry of its own. The list
        // therefore has size 2 with only one real shader in it.
        s.m_AlwaysIncludedShaders.push_back(PPtr<ShaderClassKey>());
        s.m_PreloadedShaders.push_back(
            RefTo<ShaderVariantCollectionClassKey>(Make<ShaderVariantCollection>()));
        s.m_SpritesDefaultMaterial = RefTo<MaterialClassKey>(Make<Material>());
        s.m_CustomRenderPipeline = RefTo<MonoBehaviourClassKey>(Make<MonoBehaviour>());
        // The nine integers differ across the tiers and their fields, so a tier or integer field
        // read from the wrong place cannot compare equal.
        s.m_TierSettings_Tier1 = {1, 2, 3, true, false, true, false};
        s.m_TierSettings_Tier2 = {4, 5, 6, false, true, false, true};
        s.m_TierSettings_Tier3 = {7, 8, 9, true, true, true, true};
        PlatformShaderDefines defines;
        defines.shaderPlatform = 9;
        defines.defines_Tier1.Set(0);
        defines.defines_Tier2.Set(5);
        defines.defines_Tier3.Set(31);
        s.m_ShaderDefinesPerShaderCompiler.push_back(defines);
        // The same local is reused, so the second entry keeps bit 5 in tier 2 and bit 31 in tier 3
        // from the first. The defines selection test relies on this when it expects bit 31 for
        // platform 11.
        defines.shaderPlatform = 11;
        defines.defines_Tier1.word = 0xA5A5A5A5u;
        s.m_ShaderDefinesPerShaderCompiler.push_back(defines);
        s.m_TransparencySortMode = 3;
        s.m_TransparencySortAxis = Vector3f(0.5f, -1.0f, 2.0f);
        // Both flags differ from their reset value of false, so loading these settings into a
        // default object changes both and triggers a refresh for each.
        s.m_LightsUseLinearIntensity = true;
        s.m_LightsUseColorTemperature = true;
    }

    // Compares references by instance ID, not by what they point to. The size checks are fatal
    // because the loops after them index both lists. In a helper, a fatal check returns only from
    // the helper, and the calling test carries on marked as failed.
    static void ExpectSameSettings(const GraphicsSettings& a, const GraphicsSettings& b)
    {
        for (int32_t kind = 0; kind < kBuiltinShaderTypeCount; ++kind)
        {
            const auto type = static_cast<BuiltinShaderType>(kind);
            EXPECT_EQ(a.GetBuiltinShaderSetting(type).m_Mode, b.GetBuiltinShaderSetting(type).m_Mode) << kind;
            EXPECT_EQ(a.GetBuiltinShaderSetting(type).m_Shader.GetInstanceID(),
                      b.GetBuiltinShaderSetting(type).m_Shader.GetInstanceID())
                << kind;
        }
        ASSERT_EQ(a.m_AlwaysIncludedShaders.size(), b.m_AlwaysIncludedShaders.size());
        for (size_t i = 0; i < a.m_AlwaysIncludedShaders.size(); ++i)
            EXPECT_EQ(a.m_AlwaysIncludedShaders[i].GetInstanceID(),
                      b.m_AlwaysIncludedShaders[i].GetInstanceID());
        ASSERT_EQ(a.m_PreloadedShaders.size(), b.m_PreloadedShaders.size());
        for (size_t i = 0; i < a.m_PreloadedShaders.size(); ++i)
            EXPECT_EQ(a.m_PreloadedShaders[i].GetInstanceID(), b.m_PreloadedShaders[i].GetInstanceID());
        EXPECT_EQ(a.m_SpritesDefaultMaterial.GetInstanceID(), b.m_SpritesDefaultMaterial.GetInstanceID());
        EXPECT_EQ(a.m_CustomRenderPipeline.GetInstanceID(), b.m_CustomRenderPipeline.GetInstanceID());
        EXPECT_EQ(a.m_TierSettings_Tier1, b.m_TierSettings_Tier1);
        EXPECT_EQ(a.m_TierSettings_Tier2, b.m_TierSettings_Tier2);
        EXPECT_EQ(a.m_TierSettings_Tier3, b.m_TierSettings_Tier3);
        ASSERT_EQ(a.m_ShaderDefinesPerShaderCompiler.size(), b.m_ShaderDefinesPerShaderCompiler.size());
        for (size_t i = 0; i < a.m_ShaderDefinesPerShaderCompiler.size(); ++i)
            EXPECT_EQ(a.m_ShaderDefinesPerShaderCompiler[i], b.m_ShaderDefinesPerShaderCompiler[i]);
        EXPECT_EQ(a.m_TransparencySortMode, b.m_TransparencySortMode);
        EXPECT_EQ(a.m_TransparencySortAxis, b.m_TransparencySortAxis);
        EXPECT_EQ(a.m_LightsUseLinearIntensity, b.m_LightsUseLinearIntensity);
        EXPECT_EQ(a.m_LightsUseColorTemperature, b.m_LightsUseColorTemperature);
    }

    // The checked read of source's streamed bytes into destination, with the tree optionally edited.
    bool CheckedRead(GraphicsSettings& source, GraphicsSettings& destination, int16_t storedVersion = 0)
    {
        TypeTree tree;
        // The tree describes the source as it is laid out now. Overriding the root's version
        // changes only the number the reader sees, so the bytes still match the tree while the
        // version-dependent handling of older data runs. A storedVersion of 0 leaves the real
        // version in place.
        BuildObjectTypeTree(source, tree, 0);
        if (storedVersion != 0)
            TypeTreeMutableNode(tree, TypeTreeRoot(tree)).m_Version = storedVersion;
        // The bytes, the reader over them and the tree are all locals of this function and stay
        // alive until the transfer is over, which the type-tree reader needs because it works
        // through pointers to them.
        dynamic_array<uint8_t> data;
        EXPECT_TRUE(WriteObjectToMemory(source, data, 0));
        MemoryCacheReader backend(data);
        TypeTreeReader reader;
        TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
        TypeTreeReaderTransferObject(reader, destination);
        return !reader.IsFailed();
    }

    // Made by SetUp through Make, so it is also in created and is deleted with the other objects.
    GraphicsSettings* settings = nullptr;
    // Every object Make has produced, in order of creation. TearDown walks it once to delete them.
    std::vector<Object*> created;
};

// Appends the four bytes in the machine's own byte order, so the expected bytes are compared with
// a write that does not swap them.
void PutInt(std::vector<uint8_t>& bytes, int32_t value)
{
    uint8_t word[4];
    std::memcpy(word, &value, 4);
    bytes.insert(bytes.end(), word, word + 4);
}
// Copies the bit pattern instead of converting the value: 1.0f is appended as 0x3F800000, not as
// the integer 1.
void PutFloat(std::vector<uint8_t>& bytes, float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    PutInt(bytes, bits);
}
void PutPPtr(std::vector<uint8_t>& bytes, int32_t instanceID)
{
    // Without file references the stored file ID is the instance ID and the path ID 0.
    PutInt(bytes, instanceID);
    // The path ID takes two words, so a reference is 12 bytes in all. With the 4-byte mode in
    // front, one built-in shader setting fills 16 bytes, the figure the corrupt-count tests use
    // for their offsets.
    PutInt(bytes, 0);
    PutInt(bytes, 0);
}

// Checks the constructed state first, then fills every field and resets, so that a field Reset
// skips can be told apart from one that merely still had its default.
TEST_F(GraphicsSettingsTest, ConstructionAndResetValues)
{
    for (int32_t kind = 0; kind < kBuiltinShaderTypeCount; ++kind)
    {
        const BuiltinShaderSettings& setting =
            settings->GetBuiltinShaderSetting(static_cast<BuiltinShaderType>(kind));
        EXPECT_EQ(setting.m_Mode, 1) << kind;
        EXPECT_TRUE(setting.m_Shader.IsNull()) << kind;
    }
    EXPECT_TRUE(settings->m_AlwaysIncludedShaders.empty());
    EXPECT_TRUE(settings->m_ShaderDefinesPerShaderCompiler.empty());
    EXPECT_EQ(settings->m_TransparencySortAxis, Vector3f(0.0f, 0.0f, 1.0f));
    // Nothing has been selected yet, so the current defines equal a default-constructed entry.
    EXPECT_EQ(settings->GetCurrentPlatformShaderDefines(), PlatformShaderDefines());

    Fill(*settings);
    // Taken by value before the reset, to have the old reference to compare with afterwards.
    const PPtr<ShaderClassKey> deferredShader = settings->m_Deferred.m_Shader;
    settings->Reset();
    for (int32_t kind = 0; kind < kBuiltinShaderTypeCount; ++kind)
        EXPECT_EQ(settings->GetBuiltinShaderSetting(static_cast<BuiltinShaderType>(kind)).m_Mode, 1) << kind;
    // Reset keeps the shaders, the always-included list, the materials and the defines.
    EXPECT_EQ(settings->m_Deferred.m_Shader.GetInstanceID(), deferredShader.GetInstanceID());
    // Two entries, counting the null one that Fill adds.
    EXPECT_EQ(settings->m_AlwaysIncludedShaders.size(), 2u);
    EXPECT_FALSE(settings->m_SpritesDefaultMaterial.IsNull());
    EXPECT_EQ(settings->m_ShaderDefinesPerShaderCompiler.size(), 2u);
    // The preloaded list is emptied by Reset, unlike the always-included list checked above.
    EXPECT_TRUE(settings->m_PreloadedShaders.empty());
    EXPECT_EQ(settings->m_TierSettings_Tier1, TierGraphicsSettings());
    EXPECT_EQ(settings->m_TierSettings_Tier2, TierGraphicsSettings());
    EXPECT_EQ(settings->m_TierSettings_Tier3, TierGraphicsSettings());
    EXPECT_EQ(settings->m_TransparencySortMode, 0);
    EXPECT_EQ(settings->m_TransparencySortAxis, Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(settings->m_LightsUseLinearIntensity);
    EXPECT_FALSE(settings->m_LightsUseColorTemperature);
}

// Builds the expected bytes by hand from the field order and compares the whole stream. Any change
// to the order, width or alignment of a stored field fails here, even one that reading and writing
// would agree on between themselves.
TEST_F(GraphicsSettingsTest, StreamedLayoutGoldenBytes)
{
    // Only some fields leave their defaults, so the expected bytes cover both default and changed
    // values while staying short enough to write out.
    settings->m_Deferred.m_Mode = 2;
    settings->m_MotionVectors.m_Mode = 5;
    settings->m_DepthNormals.m_Mode = 4;
    Shader* shader = Make<Shader>();
    settings->m_DepthNormals.m_Shader = RefTo<ShaderClassKey>(shader);
    settings->m_AlwaysIncludedShaders.push_back(RefTo<ShaderClassKey>(shader));
    settings->m_TransparencySortMode = 1;
    settings->m_TierSettings_Tier2 = {3, 1, 25, true, false, false, true};
    PlatformShaderDefines defines;
    defines.shaderPlatform = 9;
    defines.defines_Tier3.word = 0x80000001u;
    settings->m_ShaderDefinesPerShaderCompiler.push_back(defines);
    settings->m_LightsUseColorTemperature = true;

    std::vector<uint8_t> expected;
    // Stored order: Deferred, DeferredReflections, ScreenSpaceShadows, LegacyDeferred, DepthNormals,
    // MotionVectors, LightHalo, LensFlare; each m_Mode then m_Shader.
    const int32_t modes[8] = {2, 1, 1, 1, 4, 5, 1, 1};
    // The stored order is not the order of the enum: ScreenSpaceShadows is stored third but is
    // kind 3, and LegacyDeferred is stored fourth but is kind 2. The index here is the stored
    // position; DepthNormals is at 4 in both orders.
    for (int32_t i = 0; i < 8; ++i)
    {
        PutInt(expected, modes[i]);
        PutPPtr(expected, i == 4 ? shader->GetInstanceID() : 0);
    }
    // A list is stored as its element count followed by the elements, so an empty list, such as
    // the next one, is a single zero word.
    PutInt(expected, 1); // m_AlwaysIncludedShaders
    PutPPtr(expected, shader->GetInstanceID());
    PutInt(expected, 0); // m_PreloadedShaders
    // The sprite material, then the custom render pipeline, both null.
    PutPPtr(expected, 0);
    PutPPtr(expected, 0);
    PutInt(expected, 1); // m_TransparencySortMode
    // The sort axis at its default of (0, 0, 1).
    PutFloat(expected, 0.0f);
    PutFloat(expected, 0.0f);
    PutFloat(expected, 1.0f);
    const TierGraphicsSettings tiers[3] = {{}, settings->m_TierSettings_Tier2, {}};
    for (const TierGraphicsSettings& tier : tiers)
    {
        PutInt(expected, tier.renderingPath);
        PutInt(expected, tier.hdrMode);
        PutInt(expected, tier.realtimeGICPUUsage);
        // The four flags take one byte each and together fill a word, so a tier is 3 * 4 + 4 = 16
        // bytes with no padding.
        expected.insert(expected.end(),
                        {uint8_t(tier.useCascadedShadowMaps), uint8_t(tier.prefer32BitShadowMaps),
                         uint8_t(tier.enableLPPV), uint8_t(tier.useHDR)});
    }
    PutInt(expected, 1); // m_ShaderDefinesPerShaderCompiler
    PutInt(expected, 9);
    // The defines of each tier are stored as an array of words, not as a bare word, hence the
    // count of 1 before each value. The entry is then 4 + 3 * 8 = 28 bytes including its platform.
    for (uint32_t word : {0u, 0u, 0x80000001u})
    {
        PutInt(expected, 1);
        PutInt(expected, int32_t(word));
    }
    // Linear intensity is off and colour temperature on; two zero bytes then bring the stream back
    // to a multiple of four.
    expected.insert(expected.end(), {0, 1, 0, 0}); // the light flags, aligned

    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*settings, data, 0));
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), expected);
}

// The names, types and order listed here are what a checked read matches stored data against, so
// this test pins them down separately from the bytes.
TEST_F(GraphicsSettingsTest, TypeTreeNamesTheStoredFields)
{
    TypeTree tree;
    BuildObjectTypeTree(*settings, tree, 0);
    const TypeTreeIterator root = TypeTreeRoot(tree);
    EXPECT_STREQ(root.Type(), "GraphicsSettings");
    EXPECT_EQ(root.GetNode().m_Version, 12);
    std::vector<std::string> fields;
    // Only direct children are listed; the nested fields are looked up by path further down.
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    EXPECT_EQ(fields, (std::vector<std::string>{
                          "m_Deferred:BuiltinShaderSettings",
                          "m_DeferredReflections:BuiltinShaderSettings",
                          "m_ScreenSpaceShadows:BuiltinShaderSettings",
                          "m_LegacyDeferred:BuiltinShaderSettings",
                          "m_DepthNormals:BuiltinShaderSettings",
                          "m_MotionVectors:BuiltinShaderSettings",
                          "m_LightHalo:BuiltinShaderSettings",
                          "m_LensFlare:BuiltinShaderSettings",
                          "m_AlwaysIncludedShaders:vector",
                          "m_PreloadedShaders:vector",
                          "m_SpritesDefaultMaterial:PPtr<Material>",
                          "m_CustomRenderPipeline:PPtr<MonoBehaviour>",
                          "m_TransparencySortMode:int",
                          "m_TransparencySortAxis:Vector3f",
                          "m_TierSettings_Tier1:TierGraphicsSettings",
                          "m_TierSettings_Tier2:TierGraphicsSettings",
                          "m_TierSettings_Tier3:TierGraphicsSettings",
                          "m_ShaderDefinesPerShaderCompiler:vector",
                          "m_LightsUseLinearIntensity:bool",
                          "m_LightsUseColorTemperature:bool",
                      }));
    // The element type is the name of the referenced class, not that of the class key the field is
    // declared with.
    const TypeTreeIterator shader = root.FindChild("m_Deferred.m_Shader");
    ASSERT_FALSE(shader.IsNull());
    EXPECT_STREQ(shader.Type(), "PPtr<Shader>");
    EXPECT_STREQ(root.FindChild("m_Deferred").FirstChild().Name(), "m_Mode");
    const TypeTreeIterator preloaded = root.FindChild("m_PreloadedShaders.Array.data");
    ASSERT_FALSE(preloaded.IsNull());
    EXPECT_STREQ(preloaded.Type(), "PPtr<ShaderVariantCollection>");
    const TypeTreeIterator defines = root.FindChild("m_ShaderDefinesPerShaderCompiler.Array.data");
    ASSERT_FALSE(defines.IsNull());
    EXPECT_STREQ(defines.Type(), "PlatformShaderDefines");
    // The path passes through Array.data because the defines are stored as an array of words; this
    // is the tree's side of the count of 1 in the golden bytes.
    const TypeTreeIterator word = defines.FindChild("defines_Tier2.Array.data");
    ASSERT_FALSE(word.IsNull());
    EXPECT_STREQ(word.Type(), "unsigned int");
    // The last flag of a tier carries the alignment mark, so whatever follows a tier starts on an
    // aligned offset.
    EXPECT_NE(root.FindChild("m_TierSettings_Tier1.useHDR").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
}

// Sends the same filled settings through both read paths, each into its own default object.
// Separate destinations matter: a second read into the first object would find the flags already
// set and would not refresh the lights.
TEST_F(GraphicsSettingsTest, RoundTripsInTheStreamedAndCheckedReads)
{
    Fill(*settings);
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*settings, data, 0));
    GraphicsSettings* streamed = Make<GraphicsSettings>();
    ASSERT_TRUE(ReadObjectFromMemory(*streamed, data, 0));
    ExpectSameSettings(*settings, *streamed);

    GraphicsSettings* checked = Make<GraphicsSettings>();
    ASSERT_TRUE(CheckedRead(*settings, *checked));
    ExpectSameSettings(*settings, *checked);
    // Each read turned both light flags on, so each refreshed the lights twice with linear on.
    EXPECT_EQ(gRefreshes, (std::vector<bool>{true, true, true, true}));
}

// Counts the references the pass visits and moves each to the next object of its list.
class RemapFunctor : public GenerateIDFunctor
{
public:
    std::map<int32_t, int32_t> mapping;
    std::vector<int32_t> visited;
    // Records the ID before looking it up, so visits are counted even for references without a
    // mapping. Those come back unchanged, and so does the null entry of the always-included list.
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t) override
    {
        visited.push_back(oldInstanceID);
        auto it = mapping.find(oldInstanceID);
        return it != mapping.end() ? it->second : oldInstanceID;
    }
};

// Gives each built-in shader, the material and the pipeline a new target, runs the remap over the
// live settings, and then checks how many references were visited, in what order and what they
// became.
TEST_F(GraphicsSettingsTest, TheRemapPassVisitsEveryReference)
{
    Fill(*settings);
    RemapFunctor functor;
    for (int32_t kind = 0; kind < kBuiltinShaderTypeCount; ++kind)
    {
        const int32_t id =
            settings->GetBuiltinShaderSetting(static_cast<BuiltinShaderType>(kind)).m_Shader.GetInstanceID();
        // The replacement has the right class, so the reference should simply move to it.
        functor.mapping[id] = Make<Shader>()->GetInstanceID();
    }
    const int32_t material = settings->m_SpritesDefaultMaterial.GetInstanceID();
    functor.mapping[material] = Make<Material>()->GetInstanceID();
    // A target of the wrong class is refused by the class check: the reference becomes null.
    const int32_t pipeline = settings->m_CustomRenderPipeline.GetInstanceID();
    functor.mapping[pipeline] = Make<Shader>()->GetInstanceID();

    // The remap rewrites the references in place, so the old IDs are saved to look up the mapping
    // and check the visiting order afterwards.
    int32_t before[kBuiltinShaderTypeCount];
    for (int32_t kind = 0; kind < kBuiltinShaderTypeCount; ++kind)
        before[kind] =
            settings->GetBuiltinShaderSetting(static_cast<BuiltinShaderType>(kind)).m_Shader.GetInstanceID();

    ReferenceRemapTransfer remap(0, true, &functor);
    settings->VirtualTransfer(remap);
    // 8 built-in shaders, 2 always included (one null), 1 collection, the material and the pipeline.
    EXPECT_EQ(functor.visited.size(), 13u);
    for (int32_t kind = 0; kind < kBuiltinShaderTypeCount; ++kind)
    {
        const BuiltinShaderSettings& setting =
            settings->GetBuiltinShaderSetting(static_cast<BuiltinShaderType>(kind));
        EXPECT_EQ(setting.m_Shader.GetInstanceID(), functor.mapping[before[kind]]) << kind;
    }
    // Stored order: m_DepthNormals (kind 4) is visited fifth, m_MotionVectors (kind 5) sixth.
    EXPECT_EQ(functor.visited[4], before[4]);
    EXPECT_EQ(functor.visited[5], before[5]);
    // The third reference visited is ScreenSpaceShadows, which is kind 3: the pass follows the
    // stored order and not the enum.
    EXPECT_EQ(functor.visited[2], before[3]);
    EXPECT_EQ(settings->m_SpritesDefaultMaterial.GetInstanceID(), functor.mapping[material]);
    EXPECT_TRUE(settings->m_CustomRenderPipeline.IsNull());
}

// The write stores IDs without objecting to their class; it is the read that drops a reference
// whose object is of another class. The read still succeeds, so one mismatched reference does not
// cost the rest of the settings.
TEST_F(GraphicsSettingsTest, AReferenceToAnotherClassReadsAsNull)
{
    // The stored material reference names a shader.
    settings->m_SpritesDefaultMaterial =
        PPtr<MaterialClassKey>::FromInstanceID(Make<Shader>()->GetInstanceID());
    settings->m_LensFlare.m_Shader = PPtr<ShaderClassKey>::FromInstanceID(Make<Material>()->GetInstanceID());
    // A reference of the right class in the same data, to show that only the mismatched ones are
    // dropped.
    Shader* kept = Make<Shader>();
    settings->m_LightHalo.m_Shader = RefTo<ShaderClassKey>(kept);
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*settings, data, 0));
    GraphicsSettings* loaded = Make<GraphicsSettings>();
    ASSERT_TRUE(ReadObjectFromMemory(*loaded, data, 0));
    EXPECT_TRUE(loaded->m_SpritesDefaultMaterial.IsNull());
    EXPECT_TRUE(loaded->m_LensFlare.m_Shader.IsNull());
    EXPECT_EQ(loaded->m_LightHalo.m_Shader.GetInstanceID(), kept->GetInstanceID());
}

TEST_F(GraphicsSettingsTest, TheCheckedReadRefreshesLightsOnlyWhenAFlagChanges)
{
    // One row for each read: the flags in the data, the flags already in the destination, the
    // version claimed for the data, and then the expected refreshes and final flags.
    struct Case
    {
        bool storedLinear, storedTemperature;   // what the data holds
        bool currentLinear, currentTemperature; // the manager before the read
        int16_t version;
        std::vector<bool> refreshes;
        bool linearAfter, temperatureAfter;
    };
    // The version rows lie on both sides of the limit: 11 keeps the flags it reads, while 10 and 9
    // end with both off. With version 10 and a stored linear flag of true over false, one refresh
    // with true is recorded and the flag is then cleared without a further refresh. With version 9
    // and equal flags there is no refresh at all, though both flags end up off.
    const Case cases[] = {
        // Nothing changes: no refresh.
        {true, false, true, false, 12, {}, true, false},
        // The linear flag changes: one refresh with the new value.
        {true, false, false, false, 12, {true}, true, false},
        // The colour-temperature flag changes: one refresh with the current linear flag.
        {false, true, false, false, 12, {false}, false, true},
        {true, true, false, false, 11, {true, true}, true, true},
        // Version 10 data: the refreshes of the values read, then both flags off.
        {true, false, false, false, 10, {true}, false, false},
        {true, true, true, true, 9, {}, false, false},
    };
    for (const Case& c : cases)
    {
        GraphicsSettings* source = Make<GraphicsSettings>();
        source->m_LightsUseLinearIntensity = c.storedLinear;
        source->m_LightsUseColorTemperature = c.storedTemperature;
        GraphicsSettings* destination = Make<GraphicsSettings>();
        destination->m_LightsUseLinearIntensity = c.currentLinear;
        destination->m_LightsUseColorTemperature = c.currentTemperature;
        // Drops what the previous row recorded, so each comparison sees the refreshes of its own
        // read only.
        gRefreshes.clear();
        EXPECT_TRUE(CheckedRead(*source, *destination, c.version));
        EXPECT_EQ(gRefreshes, c.refreshes) << c.version;
        EXPECT_EQ(destination->m_LightsUseLinearIntensity, c.linearAfter) << c.version;
        EXPECT_EQ(destination->m_LightsUseColorTemperature, c.temperatureAfter) << c.version;
    }
}

// The table is in enum order, so it ties each kind to its member by address. The modes written
// through the returned references are then read back by kind.
TEST_F(GraphicsSettingsTest, BuiltinShaderKindsAndTheirFallback)
{
    const BuiltinShaderSettings* expected[] = {&settings->m_Deferred,       &settings->m_DeferredReflections,
                                               &settings->m_LegacyDeferred, &settings->m_ScreenSpaceShadows,
                                               &settings->m_DepthNormals,   &settings->m_MotionVectors,
                                               &settings->m_LightHalo,      &settings->m_LensFlare};
    for (int32_t kind = 0; kind < kBuiltinShaderTypeCount; ++kind)
    {
        BuiltinShaderSettings& setting =
            settings->GetBuiltinShaderSetting(static_cast<BuiltinShaderType>(kind));
        EXPECT_EQ(&setting, expected[kind]) << kind;
        setting.m_Mode = 100 + kind;
    }
    for (int32_t kind = 0; kind < kBuiltinShaderTypeCount; ++kind)
        EXPECT_EQ(settings->GetBuiltinShaderMode(static_cast<BuiltinShaderType>(kind)), 100 + kind);
    // Kinds outside the range, on either side, fall back to the deferred setting. The loop above
    // gave kind 0 the mode 100 + 0, which is why 100 is expected for -1, 8, 9 and 1000 alike.
    for (int32_t outside : {-1, 8, 9, 1000})
        EXPECT_EQ(settings->GetBuiltinShaderMode(static_cast<BuiltinShaderType>(outside)), 100) << outside;

    Fill(*settings);
    // Passing true gives a null reference even though the sprite material is set by now; only
    // false returns the stored one.
    EXPECT_TRUE(settings->GetDefaultSpriteMaterial(true).IsNull());
    EXPECT_EQ(settings->GetDefaultSpriteMaterial(false).GetInstanceID(),
              settings->m_SpritesDefaultMaterial.GetInstanceID());
    EXPECT_EQ(settings->GetCustomRenderPipeline().GetInstanceID(),
              settings->m_CustomRenderPipeline.GetInstanceID());
}

// Fill stores entries for platforms 9 and 11. Selecting 11 picks the second, and a platform
// without an entry leaves the current defines alone, both before the first selection and after it.
TEST_F(GraphicsSettingsTest, DefinesSelectionTakesTheDevicePlatformEntry)
{
    Fill(*settings);
    // No entry for platform 4: the current defines stay zero.
    settings->SelectPlatformShaderDefines(4);
    EXPECT_EQ(settings->GetCurrentPlatformShaderDefines(), PlatformShaderDefines());
    settings->SelectPlatformShaderDefines(11);
    EXPECT_EQ(settings->GetCurrentPlatformShaderDefines(), settings->m_ShaderDefinesPerShaderCompiler[1]);
    EXPECT_TRUE(settings->GetCurrentPlatformShaderDefines().defines_Tier3.Test(31));
    // Another missing platform keeps the last selection.
    settings->SelectPlatformShaderDefines(4);
    EXPECT_EQ(settings->GetCurrentPlatformShaderDefines().shaderPlatform, 11);
}

// Damages the stored data in two ways: first a list count that the remaining bytes cannot hold,
// then a cut at every possible length. In neither case may a list grow beyond what was really
// stored.
TEST_F(GraphicsSettingsTest, CountsBeyondTheRemainingBytesAreRefusedBeforeAnyResize)
{
    // The default settings' bytes with the always-included count replaced by a huge one.
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*settings, data, 0));
    // The always-included count comes right after the eight built-in settings of 16 bytes each, at
    // byte 128.
    const size_t countOffset = 8 * 16;
    // The largest positive count, a merely large one (16777216), and a negative one that would
    // turn huge if it were taken as unsigned.
    for (int32_t count : {0x7FFFFFFF, 1 << 24, -1})
    {
        // A fresh copy for each count, so the original bytes stay intact for the next round.
        dynamic_array<uint8_t> corrupt;
        corrupt.assign(data.begin(), data.end());
        std::memcpy(&corrupt[countOffset], &count, 4);
        GraphicsSettings* loaded = Make<GraphicsSettings>();
        LogCapture capture;
        ReadObjectFromMemory(*loaded, corrupt, 0);
        EXPECT_GT(capture.Count(""), 0u) << count;
        EXPECT_TRUE(loaded->m_AlwaysIncludedShaders.empty()) << count;
        EXPECT_TRUE(loaded->m_ShaderDefinesPerShaderCompiler.empty()) << count;
    }

    // Every truncation of filled data is refused (a short read or a refused count, logged).
    Fill(*settings);
    ASSERT_TRUE(WriteObjectToMemory(*settings, data, 0));
    // Runs from an empty buffer to one byte short of the full data, so the cut falls inside every
    // field at some point, including in the middle of a count.
    for (size_t length = 0; length < data.size(); ++length)
    {
        dynamic_array<uint8_t> prefix;
        prefix.assign(data.begin(), data.begin() + length);
        GraphicsSettings* partial = Make<GraphicsSettings>();
        LogCapture capture;
        const bool complete = ReadObjectFromMemory(*partial, prefix, 0);
        // A cut may show itself in either of two ways: the read reports failure, or it returns
        // true but has logged a message. One of them is enough.
        EXPECT_TRUE(!complete || capture.Count("") > 0) << length;
        // The filled settings hold two entries in each of these lists, so a larger size could only
        // come from a misread count.
        EXPECT_LE(partial->m_AlwaysIncludedShaders.size(), 2u);
        EXPECT_LE(partial->m_ShaderDefinesPerShaderCompiler.size(), 2u);
    }
}

// The inner count of a defines entry needs the same protection as the outer lists: the entry
// itself is well formed here, and only its word count is out of range.
TEST_F(GraphicsSettingsTest, ADefineWordCountBeyondTheDataIsRefused)
{
    PlatformShaderDefines defines;
    defines.defines_Tier1.word = 7;
    settings->m_ShaderDefinesPerShaderCompiler.push_back(defines);
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*settings, data, 0));
    // The defines entry: list count, platform, then defines_Tier1's count.
    const size_t wordCountOffset = 8 * 16 + 4 + 4 + 12 + 12 + 4 + 12 + 3 * 16 + 4 + 4;
    int32_t stored;
    std::memcpy(&stored, &data[wordCountOffset], 4);
    // Confirms that the offset really lands on the word count before it is overwritten. If the
    // layout changes, the test stops here instead of damaging some other field.
    ASSERT_EQ(stored, 1);
    // At four bytes a word this count asks for 2^32 bytes, which becomes 0 in 32-bit arithmetic,
    // so a size check that multiplies in 32 bits would let it through.
    const int32_t huge = 0x40000000;
    std::memcpy(&data[wordCountOffset], &huge, 4);
    GraphicsSettings* loaded = Make<GraphicsSettings>();
    LogCapture capture;
    ReadObjectFromMemory(*loaded, data, 0);
    EXPECT_GT(capture.Count(""), 0u);
    // The loop accepts either outcome for the list itself. If an entry was kept, its first word
    // must still be 0 and not the stored 7.
    for (const PlatformShaderDefines& entry : loaded->m_ShaderDefinesPerShaderCompiler)
        EXPECT_EQ(entry.defines_Tier1.word, 0u);
}

// Covers the three states of the context slot: empty, holding the settings, and holding an object
// of another class. The last must give null rather than a wrongly cast pointer.
TEST_F(GraphicsSettingsTest, TheContextAccessorChecksTheClass)
{
    EXPECT_EQ(GetGraphicsSettingsPtr(), nullptr);
    SetManagerInContext(kManagerGraphicsSettings, settings);
    EXPECT_EQ(GetGraphicsSettingsPtr(), settings);
    EXPECT_EQ(&GetGraphicsSettings(), settings);
    SetManagerInContext(kManagerGraphicsSettings, Make<Shader>());
    EXPECT_EQ(GetGraphicsSettingsPtr(), nullptr);
}

// Runs without the fixture because the fixture registers Shader, and this test needs that class to
// be absent. It therefore sets up the registry and deletes its objects itself.
TEST(GraphicsSettingsClassKeys, ReadAsNullWhileNoClassOfTheNameIsRegistered)
{
    ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
    ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
    ASSERT_TRUE(RegisterGameManagerClasses());
    ASSERT_TRUE(GraphicsSettings::RegisterGraphicsSettingsClass());
    ASSERT_TRUE(Material::RegisterClass("Core"));
    InitializeAllRuntimeTypes();
    // A class key finds its class by name in the registry: Shader is not registered and gives
    // null, while Material gives the very type registered above.
    EXPECT_EQ(ShaderClassKey::GetClassRuntimeType(), nullptr);
    EXPECT_EQ(MaterialClassKey::GetClassRuntimeType(), Material::GetClassRuntimeType());
    // The type string does not depend on registration, so the type tree keeps its names even where
    // the class is absent.
    EXPECT_STREQ(PPtr<ShaderClassKey>::GetTypeString(), "PPtr<Shader>");

    Object* material = ProduceObjectFromType(nullptr, Material::GetClassRuntimeType(), 0, kMemBaseObject,
                                             kCreateObjectDefault);
    Object* settings = ProduceObjectFromType(nullptr, GraphicsSettings::GetClassRuntimeType(), 0,
                                             kMemBaseObject, kCreateObjectDefault);
    Object* loaded = ProduceObjectFromType(nullptr, GraphicsSettings::GetClassRuntimeType(), 0,
                                           kMemBaseObject, kCreateObjectDefault);
    auto& source = static_cast<GraphicsSettings&>(*settings);
    // Both references name the same existing material. Only the key differs, so the different
    // results after the read come from the class lookup and not from a missing object.
    source.m_Deferred.m_Shader = PPtr<ShaderClassKey>::FromInstanceID(material->GetInstanceID());
    source.m_SpritesDefaultMaterial = PPtr<MaterialClassKey>::FromInstanceID(material->GetInstanceID());
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(source, data, 0));
    ASSERT_TRUE(ReadObjectFromMemory(*loaded, data, 0));
    EXPECT_TRUE(static_cast<GraphicsSettings&>(*loaded).m_Deferred.m_Shader.IsNull());
    EXPECT_EQ(static_cast<GraphicsSettings&>(*loaded).m_SpritesDefaultMaterial.GetInstanceID(),
              material->GetInstanceID());
    // The objects go before the tables and the type registry they were produced from, in the same
    // order as the fixture's TearDown.
    DeleteObjectInternal(loaded);
    DeleteObjectInternal(settings);
    DeleteObjectInternal(material);
    DestroyObjectTablesAndTypeRegistry();
}
} // namespace
