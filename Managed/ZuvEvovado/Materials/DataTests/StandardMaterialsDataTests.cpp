// The modelling package's built-in materials on data the builder writes from the package's
// description (Tools/Shaders/zuvevovado.json: its shaders in GLSL ES 1.00 and 3.00 and its resource
// materials), played by the player started in this process: every material and shader is found,
// nothing is reported missing, the caches hold, and a picking material the engine destroyed is
// made again; a default resource whose shader this device cannot run is passed over for the engine
// default. The description's scene also stores a mesh component with some of its fields given
// (two settings, a face with its material, groups and a UV set): the loaded component holds those
// and the defaults for the rest; a spline tube with its path; and the line preview made in the
// running player finds its shader.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/ZuvEvovado/Behaviours/LinePreview.h"
#include "Managed/ZuvEvovado/Behaviours/SplineTubeShape.h"
#include "Managed/ZuvEvovado/Materials/StandardMaterials.h"
#include "Managed/ZuvEvovado/Records/SceneSingleton.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/BuiltDataEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/Player/InProcessPlayer.h"

namespace
{
using RazezAraruz::Material;
using RazezAraruz::Shader;
using ZuvEvovado::StandardMaterials;

// Limit for one builder run. Both environments below run the builder once, so the two limits add
// up in the worst case.
constexpr int kBuilderDeadlineSeconds = 300;
constexpr double kFrameSeconds = 1.0 / 60.0;

// Two points for one line. Only the second is written; the first keeps the value that new storage
// starts with.
scripting::Array* LinePoints()
{
    scripting::Array* points = scripting::collections::NewStorage(
        scripting::collections::ElementClassOf<RazezAraruz::Vector3>(), 2);
    scripting::ArrayData<RazezAraruz::Vector3>(points)[1] = RazezAraruz::Vector3{1, 1, 1};
    return points;
}

// One colour for the single line that LinePoints describes. Green differs from the white that the
// preview test expects of the material.
scripting::Array* LineColors()
{
    scripting::Array* colors =
        scripting::collections::NewStorage(scripting::collections::ElementClassOf<RazezAraruz::Color>(), 1);
    scripting::ArrayData<RazezAraruz::Color>(colors)[0] = RazezAraruz::Color{0, 1, 0, 1};
    return colors;
}

// The line preview's first use (its classes, lists and pool store), as the test below uses it.
void WarmUpLinePreview(playertests::InProcessPlayer& player)
{
    ZuvEvovado::LinePreview* preview = ZuvEvovado::SceneSingleton<ZuvEvovado::LinePreview>::Instance();
    preview->AddLines(LinePoints(), LineColors());
    (void)preview->m_Material->GetColor(scripting::StringNew("_Color"));
    // A frame has to pass while the lines are present, so that drawing them is part of the first
    // use too.
    player.Frame(kFrameSeconds);
    // Removes the preview before the player stops, so the test that asks for the instance later
    // does not meet this one.
    RazezAraruz::Object::DestroyImmediate(preview->get_gameObject());
}

// Builds the data folder that most tests here share, once, before the first test runs. The base
// class is given this class as its argument, and the tests reach the result through the static
// Error and DataFolder.
class ModellingMaterialsEnvironment : public playertests::BuiltDataEnvironment<ModellingMaterialsEnvironment>
{
public:
    void SetUp() override
    {
        MakeFolders("modelling-materials");
        // A failed build ends the set-up early without an assertion here; the tests assert that
        // Error is empty before they start a player.
        if (!Build({"--archive", "none", MODELLING_MATERIALS_DESCRIPTION}, kBuilderDeadlineSeconds))
            return;
        // Played once, so the engine's first-use state (the mesh component's record store among
        // it) exists before the tests.
        playertests::InProcessPlayer player;
        // Start returns an error text, so empty means success, and the scene is run only after
        // that. A failure at any of these steps is passed over, because the tests repeat and
        // assert the same steps.
        if (player.Start(DataFolder()).empty() && player.RunUntilSceneActive(kFrameSeconds))
            if (::GameObject* model = playertests::FindRoot("Model"))
                if (::MonoBehaviour* behaviour = playertests::FindScriptBehaviour(*model))
                    (void)static_cast<ZuvEvovado::EditableMesh*>(behaviour->GetInstance())->Data();
        // Tests the player again, because the warm-up needs a running player but not the Model
        // object looked up above.
        if (player.IsRunning())
            WarmUpLinePreview(player);
        player.Stop();
    }
};
// The variable exists for its initialiser, which registers the environment before the test run
// begins. GoogleTest takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new ModellingMaterialsEnvironment);

// A second data folder whose default face material has a shader no device supports (its only pass
// uses a pass of a shader that does not exist, so it loads without sub-shaders).
const char* const kUnsupportedDescription = R"({"dataFolder": "Data",
  "scene": {"path": "Assets/Scenes/Unsupported.durez", "objects": [{"name": "Root"}]},
  "shaders": [{"path": "zuvevovado/shaders/unsupported", "file": "unsupported.json"}],
  "materials": [{"path": "zuvevovado/default", "name": "Unsupported Default",
                 "shader": "zuvevovado/shaders/unsupported"}]})";
const char* const kUnsupportedShader = R"({"name": "ZuvEvovado/Unsupported", "properties": [],
  "subShaders": [{"passes": [{"use": "ZuvEvovado/Missing/NONE"}]}]})";

// Builds the second folder. GoogleTest sets up its global environments before the first test and
// in the order of registration, so this runs after the one above.
class UnsupportedDefaultEnvironment : public playertests::BuiltDataEnvironment<UnsupportedDefaultEnvironment>
{
public:
    void SetUp() override
    {
        MakeFolders("modelling-unsupported-default");
        // The shader text must be on disk before Build runs, because the description refers to it
        // by this file name.
        s_Folder->Write("unsupported.json", kUnsupportedShader);
        const std::string description = s_Folder->Write("unsupported-default.json", kUnsupportedDescription);
        if (!Build({"--archive", "none", description}, kBuilderDeadlineSeconds))
            return;
        playertests::InProcessPlayer player;
        // The outcome is ignored here, as the test that uses this folder asserts the same start
        // and scene load.
        if (player.Start(DataFolder()).empty())
            player.RunUntilSceneActive(kFrameSeconds);
        player.Stop();
    }
};
[[maybe_unused]] ::testing::Environment* const g_UnsupportedEnvironment =
    ::testing::AddGlobalTestEnvironment(new UnsupportedDefaultEnvironment);

// A null object gives an empty name, so a failed lookup shows up as a text mismatch instead of a
// crash.
std::string NameOf(RazezAraruz::Object* object)
{
    std::string name;
    if (object != nullptr)
        scripting::StringToUtf8(object->get_name(), name);
    return name;
}

// A missing material and a material without a shader both come out as empty text.
std::string ShaderNameOf(Material* material)
{
    return material != nullptr ? NameOf(material->get_shader()) : std::string();
}

// False for null and also for an object the engine has destroyed while the pointer is still held.
// A plain null test would miss the second case, which the remake check below relies on.
bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::op_Implicit(object);
}

TEST(ModellingMaterialsData, EveryMaterialAndShaderIsFoundInTheBuiltData)
{
    ASSERT_EQ(ModellingMaterialsEnvironment::Error(), "");
    // Created before the player starts, so messages logged during start-up and scene load are
    // counted too.
    LogCapture log;
    playertests::InProcessPlayer player;
    ASSERT_EQ(player.Start(ModellingMaterialsEnvironment::DataFolder()), "");
    ASSERT_TRUE(player.RunUntilSceneActive(kFrameSeconds)) << "the scene did not load";

    Shader* picking = StandardMaterials::PickingShader();
    ASSERT_TRUE(Alive(picking));
    EXPECT_EQ(NameOf(picking), "ZuvEvovado/Picking");
    // The second request must return the same pointer, not merely a shader of the same name.
    EXPECT_EQ(StandardMaterials::PickingShader(), picking) << "cached";

    // The face picker is made from its shader; the vertex and edge pickers are the resources, given
    // their shaders.
    const struct
    {
        Material* (*request)();
        const char* materialName; // "" for a material made here
        const char* shaderName;
    } pickers[] = {
        {&StandardMaterials::FacePickingMaterial, "", "ZuvEvovado/Face Picker"},
        {&StandardMaterials::VertexPickingMaterial, "Vertex Picker", "ZuvEvovado/Vertex Picker"},
        {&StandardMaterials::EdgePickingMaterial, "Edge Picker", "ZuvEvovado/Edge Picker"},
    };
    // Each picker is requested twice: first to check what it is, then to compare pointers and
    // prove that no second material was made.
    for (const auto& picker : pickers)
    {
        Material* material = picker.request();
        ASSERT_TRUE(Alive(material)) << picker.shaderName;
        EXPECT_EQ(ShaderNameOf(material), picker.shaderName);
        // An empty expected name means the name is not checked, which is the case for the face
        // picker, made in code.
        if (*picker.materialName != '\0')
        {
            EXPECT_EQ(NameOf(material), picker.materialName);
        }
        EXPECT_EQ(picker.request(), material) << "cached: " << picker.shaderName;
    }
    EXPECT_EQ(log.Count("StandardMaterials: no shader"), 0u);

    const struct
    {
        Material* (*request)();
        const char* name;
    } resources[] = {
        {&StandardMaterials::ColliderMaterial, "Collider"},
        {&StandardMaterials::TriggerMaterial, "Trigger"},
        {&StandardMaterials::AuxMaterial, "Aux"},
        {&StandardMaterials::CachedAuxMaterial, "Aux"},
    };
    // These four entries share one shader, so the material name is what tells a wrong resource
    // apart.
    for (const auto& resource : resources)
    {
        Material* material = resource.request();
        ASSERT_TRUE(Alive(material)) << resource.name;
        EXPECT_EQ(NameOf(material), resource.name);
        EXPECT_EQ(ShaderNameOf(material), "ZuvEvovado/Default");
    }
    // The cached and the uncached request must end at one object. Equal names alone would also fit
    // two copies.
    EXPECT_EQ(StandardMaterials::CachedAuxMaterial(), StandardMaterials::AuxMaterial()) << "one resource";

    // The default face material: the resource, whose shader this device supports.
    Material* loaded = StandardMaterials::LoadMaterial(ZuvEvovado::kDefaultMaterialPath);
    ASSERT_TRUE(Alive(loaded));
    // A precondition of the comparison below: with an unsupported shader DefaultMaterial would
    // pass this resource over, as the next test shows, and the failure would point at the wrong
    // cause.
    ASSERT_TRUE(loaded->get_shader()->get_isSupported());
    Material* defaultMaterial = StandardMaterials::DefaultMaterial();
    EXPECT_EQ(defaultMaterial, loaded);
    EXPECT_EQ(NameOf(defaultMaterial), "Default Face");
    EXPECT_EQ(StandardMaterials::DefaultMaterial(), defaultMaterial);

    // A picking material the engine destroys is made again on the next request.
    Material* face = StandardMaterials::FacePickingMaterial();
    // DestroyImmediate takes effect at once, so no frame is needed before the next check. The
    // local pointer stays non-null, which is the state the cache has to recognise.
    RazezAraruz::Object::DestroyImmediate(face);
    EXPECT_FALSE(Alive(face));
    Material* remade = StandardMaterials::FacePickingMaterial();
    ASSERT_TRUE(Alive(remade));
    // A cache that tested for null alone would hand back the dead material here.
    EXPECT_NE(remade, face);
    EXPECT_EQ(ShaderNameOf(remade), "ZuvEvovado/Face Picker");
    // Counted again, because the remade material had to look up its shader a second time.
    EXPECT_EQ(log.Count("StandardMaterials: no shader"), 0u);
    player.Stop();
}

TEST(ModellingMaterialsData, ADefaultResourceWithAnUnsupportedShaderGivesTheEngineDefault)
{
    ASSERT_EQ(UnsupportedDefaultEnvironment::Error(), "");
    playertests::InProcessPlayer player;
    ASSERT_EQ(player.Start(UnsupportedDefaultEnvironment::DataFolder()), "");
    ASSERT_TRUE(player.RunUntilSceneActive(kFrameSeconds)) << "the scene did not load";
    Material* loaded = StandardMaterials::LoadMaterial(ZuvEvovado::kDefaultMaterialPath);
    ASSERT_TRUE(Alive(loaded));
    EXPECT_EQ(NameOf(loaded), "Unsupported Default");
    // The shader has to exist and yet be unsupported. Otherwise the test would cover a missing
    // shader instead of one that this device cannot run.
    ASSERT_TRUE(Alive(loaded->get_shader()));
    ASSERT_FALSE(loaded->get_shader()->get_isSupported());
    Material* answer = StandardMaterials::DefaultMaterial();
    EXPECT_NE(answer, loaded) << "a material this device cannot draw is passed over";
    // The engine default (none here: this engine has no built-in default material, and a cube's
    // renderer starts without one).
    EXPECT_EQ(answer, StandardMaterials::EngineDefaultMaterial());
    player.Stop();
}

TEST(ModellingMaterialsData, AStoredMeshComponentLoadsWithItsFieldsAndTheDefaults)
{
    ASSERT_EQ(ModellingMaterialsEnvironment::Error(), "");
    // Taken before the player starts, so the checks below compare differences and do not depend on
    // records that already exist.
    const std::size_t recordsBefore = ZuvEvovado::EditableMesh::LiveDataCount();
    playertests::InProcessPlayer player;
    ASSERT_EQ(player.Start(ModellingMaterialsEnvironment::DataFolder()), "");
    ASSERT_TRUE(player.RunUntilSceneActive(kFrameSeconds)) << "the scene did not load";
    ::GameObject* model = playertests::FindRoot("Model");
    ASSERT_NE(model, nullptr);
    ::MonoBehaviour* behaviour = playertests::FindScriptBehaviour(*model);
    ASSERT_NE(behaviour, nullptr);
    auto* mesh = static_cast<ZuvEvovado::EditableMesh*>(behaviour->GetInstance());
    ASSERT_NE(mesh, nullptr);
    // The static_cast above checks nothing at run time, so the class is compared before any field
    // is read. The match is exact: a derived class would fail.
    ASSERT_EQ(scripting::ObjectGetClass(mesh), ZuvEvovado::EditableMesh::ManagedClass());

    EXPECT_FALSE(mesh->Pickable()) << "given by the scene";
    EXPECT_FALSE(mesh->ManualColliders());
    EXPECT_FALSE(mesh->KeepMeshOnDestroy());
    ZuvEvovado::LightmapUnwrapOptions* unwrap = mesh->UnwrapParameters();
    ASSERT_NE(unwrap, nullptr);
    // Plain equality is enough for these floats, because 30, 4, 8 and 15 are exact in binary.
    EXPECT_EQ(unwrap->m_SeamAngle, 30.0f) << "given by the scene";
    EXPECT_EQ(unwrap->m_PackingMargin, 4.0f);
    EXPECT_EQ(unwrap->m_AngleError, 8.0f);
    EXPECT_EQ(unwrap->m_AreaError, 15.0f);
    EXPECT_TRUE(mesh->SelectedFaces().empty());
    EXPECT_TRUE(mesh->SharedUvs().empty());
    // The stored geometry, read back into the component's records.
    ASSERT_EQ(mesh->get_vertexCount(), 3);
    EXPECT_EQ(mesh->Positions()[2].y, 1.0f);
    ASSERT_EQ(mesh->Faces().size(), 1u);
    ZuvEvovado::MeshFace& face = mesh->Faces()[0];
    ASSERT_NE(face.Indexes(), nullptr);
    // The order is compared too, since it decides which way the triangle faces: 0, 2, 1 is the
    // reverse of 0, 1, 2.
    EXPECT_EQ(*face.Indexes(), (ZuvEvovado::IndexList{0, 2, 1}));
    EXPECT_EQ(face.SmoothGroup(), 5);
    EXPECT_EQ(face.m_TextureGroupId, 3);
    EXPECT_EQ(face.UvSettings().rotation, 90.0f);
    EXPECT_EQ(face.UvSettings().anchor, ZuvEvovado::Anchor::MiddleCenter);
    Material* aux = StandardMaterials::LoadMaterial("zuvevovado/aux");
    ASSERT_TRUE(Alive(aux));
    // The face holds its material as an instance id, not a pointer. The ids agree only if the
    // scene's reference and the load by path reach the same object.
    EXPECT_EQ(face.FaceMaterial(), aux->GetInstanceID()) << "the face's material is the stored resource";
    ASSERT_EQ(mesh->SharedVertices().size(), 2u);
    // Three vertices lie in two groups, with 1 and 2 sharing a position. A move of vertex 1 by
    // VertexEditing would therefore carry vertex 2 along.
    EXPECT_EQ(mesh->SharedVertices()[1].ToList(), (ZuvEvovado::IndexList{1, 2}));
    // The channel is optional, so it must be present before it is dereferenced, and its size is
    // checked before the last entry is read.
    ASSERT_TRUE(mesh->Data().uv3.has_value());
    ASSERT_EQ(mesh->Data().uv3->size(), 3u);
    EXPECT_EQ((*mesh->Data().uv3)[2].w, 12.0f);
    EXPECT_EQ(mesh->faces, nullptr) << "the stored fields are emptied once read";
    // The mesh's id is that of its game object, not of the component.
    EXPECT_EQ(mesh->get_id(), model->GetInstanceID());
    EXPECT_EQ(ZuvEvovado::EditableMesh::LiveDataCount(), recordsBefore + 1);
    player.Stop();
    // Stopping the player ends the scene and its records, so the mesh and face used above must not
    // be touched from here on.
    EXPECT_EQ(ZuvEvovado::EditableMesh::LiveDataCount(), recordsBefore)
        << "the scene's end drops the records";
}
TEST(ModellingMaterialsData, AStoredSplineTubeLoadsItsPathAndSettings)
{
    ASSERT_EQ(ModellingMaterialsEnvironment::Error(), "");
    playertests::InProcessPlayer player;
    ASSERT_EQ(player.Start(ModellingMaterialsEnvironment::DataFolder()), "");
    ASSERT_TRUE(player.RunUntilSceneActive(kFrameSeconds)) << "the scene did not load";
    ::GameObject* object = playertests::FindRoot("Tube");
    ASSERT_NE(object, nullptr);
    ::MonoBehaviour* behaviour = playertests::FindScriptBehaviour(*object);
    ASSERT_NE(behaviour, nullptr);
    auto* tube = static_cast<ZuvEvovado::SplineTubeShape*>(behaviour->GetInstance());
    // Confirms the unchecked cast before the tube's settings are read.
    ASSERT_EQ(scripting::ObjectGetClass(tube), ZuvEvovado::SplineTubeShape::ManagedClass());
    EXPECT_EQ(tube->Radius(), 0.25f);
    EXPECT_EQ(tube->Rows(), 6);
    EXPECT_EQ(tube->Columns(), 16) << "the default";
    EXPECT_TRUE(tube->CloseLoop());
    EXPECT_TRUE(tube->Smooth()) << "the default";
    const auto points = tube->ControlPoints();
    ASSERT_EQ(points.size(), 2u);
    // The signs matter: the second point's tangents are opposite, +1 coming in and -1 going out,
    // so a loader that swapped the two would be caught.
    EXPECT_EQ(points[0].outTangent.z, 1.0f);
    EXPECT_EQ(points[1].position.x, 2.0f);
    EXPECT_EQ(points[1].inTangent.z, 1.0f);
    EXPECT_EQ(points[1].outTangent.z, -1.0f);
    // 0.70711 has no exact binary form, unlike the values above, so this check allows a few units
    // of rounding.
    EXPECT_FLOAT_EQ(points[1].rotation.y, 0.70711f);
    EXPECT_EQ(tube->get_Mesh(), nullptr) << "no mesh on the object";
    player.Stop();
}

TEST(ModellingMaterialsData, TheLinePreviewDrawsWithItsShaderInWhite)
{
    ASSERT_EQ(ModellingMaterialsEnvironment::Error(), "");
    LogCapture log;
    playertests::InProcessPlayer player;
    ASSERT_EQ(player.Start(ModellingMaterialsEnvironment::DataFolder()), "");
    ASSERT_TRUE(player.RunUntilSceneActive(kFrameSeconds)) << "the scene did not load";
    ZuvEvovado::LinePreview* preview = ZuvEvovado::SceneSingleton<ZuvEvovado::LinePreview>::Instance();
    ASSERT_NE(preview, nullptr);
    // A second request must find the first preview again instead of making another.
    EXPECT_EQ(ZuvEvovado::SceneSingleton<ZuvEvovado::LinePreview>::Instance(), preview) << "one instance";
    Material* material = preview->m_Material;
    ASSERT_TRUE(Alive(material));
    EXPECT_EQ(ShaderNameOf(material), ZuvEvovado::kLinePreviewShaderName);
    EXPECT_EQ(NameOf(material), ZuvEvovado::kLinePreviewMaterialName);
    // The cast makes the test compare and print a plain number. The whole set of flags has to
    // match, so an extra flag fails as well as a missing one.
    EXPECT_EQ(static_cast<int>(material->get_hideFlags()), 15);
    // Read before any lines are added, so this is the material's own starting colour and not that
    // of the green lines below.
    const RazezAraruz::Color white = material->GetColor(scripting::StringNew("_Color"));
    EXPECT_EQ(white.r, 1.0f);
    EXPECT_EQ(white.g, 1.0f);
    EXPECT_EQ(white.b, 1.0f);
    EXPECT_EQ(white.a, 1.0f);
    EXPECT_EQ(log.Count("LinePreview: no shader"), 0u);

    preview->AddLines(LinePoints(), LineColors());
    // Two frames are run, so the count below shows that the mesh outlives the frame in which it
    // was first drawn.
    player.Frame(kFrameSeconds);
    player.Frame(kFrameSeconds);
    // One AddLines call with one line gives one active mesh.
    EXPECT_EQ(preview->m_ActiveMeshes->GetCount(), 1) << "kept across frames";
    // Destroying the game object takes the behaviour with it, and the behaviour its material. This
    // is done while the player still runs, so the material's end is not merely an effect of Stop.
    RazezAraruz::Object::DestroyImmediate(preview->get_gameObject());
    EXPECT_FALSE(Alive(material)) << "destroyed with the behaviour";
    player.Stop();
}
} // namespace
