// The description's meshes and the mesh components: what the description refuses (the size limits
// among it), Tools/Scenes/meshes.json built in-process and read back through the engine's loader
// (every mesh against its description, the filters and renderers with their references), and the
// serialized-file dump listing a built mesh's fields.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBlendShaping.h"
#include "Runtime/Graphics/Mesh/MeshBoneWeights.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Renderers/MeshFilter.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/ChildProcess.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/PlayerDataBuilder/Tests/PlayerDataReadBack.h"

namespace
{
// Meshes and the components that draw them are followed from JSON text to loaded engine objects.
// Bad meshes must already fail in ParsePlayerDataDescription, while references between components
// and listed objects are only checked by BuildPlayerData. The read-back tests write the built
// files to a temporary folder, map the names "resources.assets" and "level0" to them in the shared
// PersistentManager, load the resources before the level, and delete the loaded objects at the
// end. The last tests run the builder and the dump tool as child processes and search their text
// output.
const std::string kScenes = SCENE_DESCRIPTIONS;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives empty text
// and no error of its own.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text is put between the brackets of "meshes" as it is, so two meshes joined by a comma make
// a list of two. The scene's only object has no components, so nothing in it refers to the mesh.
std::string OneMesh(const std::string& mesh)
{
    return R"({"scene": {"path": "Assets/Scenes/S.durez", "objects": [{"name": "Root"}]}, "meshes": [)" +
           mesh + "]}";
}

// "[v, v, ...]" of count copies of v.
std::string Repeated(const std::string& v, size_t count)
{
    std::string out = "[";
    // Reserves room for each copy with a comma, plus the two brackets: 65,537 copies of the
    // 7-character "[0,0,0]" take 65537 * 8 + 2 = 524,298 bytes. That is one more than needed,
    // since the first copy has no comma, and it saves regrowing a text of megabytes.
    out.reserve(count * (v.size() + 1) + 2);
    for (size_t i = 0; i < count; ++i)
    {
        // The comma goes before each copy but the first, so a count of 0 gives "[]" and no
        // trailing comma is left, which JSON does not allow.
        if (i != 0)
            out += ',';
        out += v;
    }
    return out + "]";
}

// An identity bind pose, row by row.
const std::string kIdentity = "[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]";

// These refusals come from the parser alone, so no engine is started and nothing is built.
TEST(PlayerDataMeshes, TheDescriptionRefusesBadMeshes)
{
    // A fragment without braces, to be joined with other keys. Its three vertices make 0 to 2 the
    // valid indices, which is why [0,1,3] is refused at entry 2.
    const std::string triangle = R"("vertices": [[0,0,0],[1,0,0],[0,1,0]])";
    struct Case
    {
        // An owned string, because the rows are joined at run time from pieces and some hold
        // megabytes of repeated entries.
        std::string mesh;
        const char* error;
    };
    // Limits are tried one step past their end: 65,537 vertices for 16-bit indices, 1,048,577
    // vertices for a mesh. The index limit counts the sub-meshes together: 1,048,576 in the first
    // and 1 in the second are refused at subMeshes[1]. Both use topology 5 because 1,048,576 is
    // not a multiple of 3, as topology 0 asks. The row with five weight pairs of 0.2 adds up to 1,
    // so its count is what is refused.
    const Case cases[] = {
        {"{" + triangle + R"(, "subMeshes": [{"indices": [0,1,2]}]})", "meshes[0].path: is missing"},
        {R"({"path": "m", "subMeshes": [{"indices": []}]})", "meshes[0].vertices: is missing"},
        {R"({"path": "m", "vertices": [], "subMeshes": [{"indices": []}]})", "at least one vertex"},
        {R"({"path": "m", )" + triangle + "}", "meshes[0].subMeshes: is missing"},
        {R"({"path": "m", )" + triangle + R"(, "subMeshes": []})", "1 to 256 sub-meshes"},
        {R"({"path": "m", )" + triangle + R"(, "skeleton": 1, "subMeshes": [{"indices": [0,1,2]}]})",
         "unknown key \"skeleton\""},
        {R"({"path": "m", )" + triangle + R"(, "bones": 1, "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].bones: must be an array of at most 1024 texts"},
        {R"({"path": "../m", )" + triangle + R"(, "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].path: must be a relative path"},
        {R"({"path": "m", )" + triangle + R"(, "normals": [[0,0,1]], "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].normals: holds 1 entries, not one per vertex (3)"},
        {R"({"path": "m", )" + triangle + R"(, "colors": [[0,0,0,1],[1,1,1,1],[2,0,0,1]],
             "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].colors: entry 2 holds a value that is not a number from"},
        {R"({"path": "m", )" + triangle +
             R"(, "uv3": [[0,0],[1,0],[0]], "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].uv3: entry 2 is not an array of 2 numbers"},
        {R"({"path": "m", )" + triangle + R"(, "subMeshes": [{"indices": [0,1,3]}]})",
         "meshes[0].subMeshes[0].indices: entry 2 is not a vertex index below 3"},
        {R"({"path": "m", )" + triangle + R"(, "subMeshes": [{"indices": [0,1]}]})",
         "not a multiple of 3 for topology 0"},
        {R"({"path": "m", )" + triangle + R"(, "subMeshes": [{"topology": 2, "indices": [0,1,2]}]})",
         "not a multiple of 4 for topology 2"},
        {R"({"path": "m", )" + triangle + R"(, "subMeshes": [{"topology": 6, "indices": [0,1,2]}]})",
         "subMeshes[0].topology: must be a whole number from 0 to 5"},
        {R"({"path": "m", )" + triangle + R"(, "indexFormat": 8, "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].indexFormat: must be 16 or 32"},
        {R"({"path": "m", )" + triangle + R"(, "compression": 4, "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].compression: must be a whole number from 0 to 3"},
        {R"({"path": "m", )" + triangle + R"(, "readable": 1, "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].readable: must be true or false"},
        {R"({"path": "m", )" + triangle +
             R"(, "bakeCollision": ["hull"], "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].bakeCollision: must be an array of \"triangle\" and \"convex\" (one or both)"},
        {R"({"path": "m", )" + triangle +
             R"(, "bakeCollision": "convex", "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].bakeCollision: must be an array of"},
        {R"({"path": "m", )" + triangle + R"(, "bakeCollision": [], "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].bakeCollision: must be an array of"},
        {R"({"path": "m", )" + triangle +
             R"(, "bakeCollision": ["convex", "convex"], "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].bakeCollision: must be an array of"},
        // 16-bit indices name at most 65,536 vertices.
        {R"({"path": "m", "vertices": )" + Repeated("[0,0,0]", 65537) +
             R"(, "subMeshes": [{"indices": []}]})",
         "is 16 bits, which names at most 65536 vertices, not 65537"},
        // At most 1,048,576 vertices and as many indices a mesh (all sub-meshes together).
        {R"({"path": "m", "indexFormat": 32, "vertices": )" + Repeated("[0,0,0]", 1048577) +
             R"(, "subMeshes": [{"indices": []}]})",
         "meshes[0].vertices: holds 1048577 entries; a mesh holds at most 1048576 vertices"},
        {R"({"path": "m", )" + triangle + R"(, "subMeshes": [{"topology": 5, "indices": )" +
             Repeated("0", 1048576) + R"(}, {"topology": 5, "indices": [1]}]})",
         "meshes[0].subMeshes[1].indices: bring the mesh to 1048577 indices; a mesh holds at most 1048576"},
        // The skin: weights need bind poses and name them; bones name one path a bind pose.
        {R"({"path": "m", )" + triangle + R"(, "boneWeights": [[[0,1]],[[0,1]],[[0,1]]],
             "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].boneWeights: need \"bindposes\" for the bones they name"},
        {R"({"path": "m", )" + triangle + R"(, "bindposes": [[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0]],
             "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].bindposes: entry 0 is not an array of 16 numbers"},
        {R"({"path": "m", )" + triangle + R"(, "bindposes": [], "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].bindposes: must be an array of 1 to 1024 matrices"},
        {R"({"path": "m", )" + triangle + R"(, "bindposes": [)" + kIdentity + R"(],
             "boneWeights": [[[0,1]],[[0,1]]], "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].boneWeights: must hold one entry per vertex (3)"},
        {R"({"path": "m", )" + triangle + R"(, "bindposes": [)" + kIdentity + R"(],
             "boneWeights": [[[0,1]],[[1,1]],[[0,1]]], "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].boneWeights: entry 1 names a bone that is not a bind pose below 1"},
        {R"({"path": "m", )" + triangle + R"(, "bindposes": [)" + kIdentity + R"(],
             "boneWeights": [[[0,1]],[[0,1.5]],[[0,1]]], "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].boneWeights: entry 1 holds a weight that is not a number from 0 to 1"},
        {R"({"path": "m", )" + triangle + R"(, "bindposes": [)" + kIdentity + R"(],
             "boneWeights": [[[0,1]],[[0,0]],[[0,1]]], "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].boneWeights: entry 1's weights are all 0"},
        {R"({"path": "m", )" + triangle + R"(, "bindposes": [)" + kIdentity + R"(],
             "boneWeights": [[[0,1]],[[0,0.2],[0,0.2],[0,0.2],[0,0.2],[0,0.2]],[[0,1]]],
             "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].boneWeights: entry 1 is not 1 to 4 [bone, weight] pairs"},
        {R"({"path": "m", )" + triangle + R"(, "bindposes": [)" + kIdentity + R"(], "bones": ["A", "B"],
             "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].bones: name 2 bones, not one per bind pose (1)"},
        {R"({"path": "m", )" + triangle + R"(, "bindposes": [)" + kIdentity + R"(],
             "boneWeights": [[[0,1]],[[0,1]],[[0,1]]], "boneIndexFormat": "half",
             "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].boneIndexFormat: must be \"integer\" or \"float\""},
        {R"({"path": "m", )" + triangle + R"(, "bindposes": [)" + kIdentity +
             R"(], "boneIndexFormat": "float",
             "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].boneIndexFormat: needs \"boneWeights\" whose indices it stores"},
        // Blend shapes: unique names, rising frame weights, one delta a vertex.
        {R"({"path": "m", )" + triangle + R"(, "blendShapes": [{"name": "A", "frames": []}],
             "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].blendShapes[0].frames: must be an array of 1 to 16 frames"},
        {R"({"path": "m", )" + triangle + R"(, "blendShapes": [{"name": "A", "frames": [{"weight": 50,
             "vertices": [[0,0,0],[0,0,0],[0,1,0]]}, {"weight": 50, "vertices": [[0,0,0],[0,0,0],[0,1,0]]}]}],
             "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].blendShapes[0].frames[1].weight: must be above the weight of the frame before it"},
        {R"({"path": "m", )" + triangle + R"(, "blendShapes": [{"name": "A", "frames": [{"weight": 50,
             "vertices": [[0,0,0],[0,1,0]]}]}], "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].blendShapes[0].frames[0].vertices: holds 2 entries, not one per vertex (3)"},
        {R"({"path": "m", )" + triangle + R"(, "blendShapes": [{"name": "A", "frames": [{"weight": 50,
             "vertices": [[0,0,0],[0,0,0],[0,1,0]]}]}, {"name": "A", "frames": [{"weight": 50,
             "vertices": [[0,0,0],[0,0,0],[0,1,0]]}]}], "subMeshes": [{"indices": [0,1,2]}]})",
         "meshes[0].blendShapes[1].name: \"A\" names another blend shape of the mesh"},
    };
    for (const Case& c : cases)
    {
        // Failure messages show only the first 160 characters, since the largest rows run to
        // several megabytes.
        const std::string shown = c.mesh.substr(0, 160);
        PlayerDataDescription description;
        std::string error;
        EXPECT_FALSE(ParsePlayerDataDescription(OneMesh(c.mesh), description, error)) << shown;
        // The search is for a part of the message that in most rows includes the place, such as
        // meshes[0].uv3, so a refusal for another reason does not pass as the expected one.
        EXPECT_NE(error.find(c.error), std::string::npos) << shown << "\n" << error;
    }
    // Two meshes of one path, and a mesh over another listed object's path.
    PlayerDataDescription description;
    std::string error;
    // This mesh is valid by itself; the refusal below can only come from its path being used
    // twice.
    const std::string mesh = R"({"path": "m", )" + triangle + R"(, "subMeshes": [{"indices": [0,1,2]}]})";
    // The first use of the path stands and the second is blamed, hence meshes[1] in the message.
    EXPECT_FALSE(ParsePlayerDataDescription(OneMesh(mesh + "," + mesh), description, error));
    EXPECT_NE(error.find("meshes[1].path: \"m\" names a resource, an asset or another listed object"),
              std::string::npos)
        << error;
}

// The counterpart of the rows one past the limit: together they pin the limit from both sides, so
// a check that is off by one fails here or there.
TEST(PlayerDataMeshes, TheLimitsThemselvesAreTaken)
{
    // 1,048,576 vertices of 32-bit indices and 1,048,576 indices.
    const std::string mesh = R"({"path": "m", "indexFormat": 32, "vertices": )" +
                             Repeated("[0,0,0]", 1048576) + R"(, "subMeshes": [{"topology": 5, "indices": )" +
                             Repeated("7", 1048576) + "}]}";
    PlayerDataDescription description;
    std::string error;
    // Topology 5 is used again because 1,048,576 = 3 * 349,525 + 1 would not divide into the
    // triples of topology 0. The indices all name vertex 7, as an index may repeat.
    ASSERT_TRUE(ParsePlayerDataDescription(OneMesh(mesh), description, error)) << error;
    // Asserted, so that meshes[0] below exists.
    ASSERT_EQ(description.meshes.size(), 1u);
    EXPECT_EQ(description.meshes[0].vertices.size(), 1048576u);
    EXPECT_EQ(description.meshes[0].subMeshes[0].indices.size(), 1048576u);
}

// Component fields that name listed objects take paths; a path naming nothing, or an object of
// another class, is refused when the data is built.
TEST(PlayerDataMeshes, ComponentReferencesNameListedObjects)
{
    // The text stops inside the open component list of object "A". Each row adds its components,
    // and the ending joined on at the parse closes the list, the object, the object list, the
    // scene and the root.
    const std::string head = R"({"shaders": [{"path": "shaders/flat", "file": "sample-flat.json"}],
        "materials": [{"path": "materials/orange", "shader": "shaders/flat"}],
        "meshes": [{"path": "meshes/tri", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "subMeshes": [{"indices": [0,1,2]}]}],
        "scene": {"path": "Assets/S.durez", "objects": [{"name": "A", "components": [)";
    struct Case
    {
        // One or more component objects separated by commas, without the list's brackets, which
        // come from the text around them.
        const char* components;
        const char* error; // null: built
    };
    // The first row also shows that null is a valid entry of m_Materials. "materials/orange" given
    // as a mesh is refused with the same words as a path that does not exist: a listed object of
    // the wrong class counts as no mesh.
    const Case cases[] = {
        {R"({"class": "MeshFilter", "fields": {"m_Mesh": "meshes/tri"}},
            {"class": "MeshRenderer", "fields": {"m_Materials": ["materials/orange", null]}})",
         nullptr},
        {R"({"class": "MeshFilter", "fields": {"m_Mesh": "meshes/none"}})",
         "scene.objects[0].components[0].fields.m_Mesh: \"meshes/none\" names no mesh"},
        {R"({"class": "MeshFilter", "fields": {"m_Mesh": "materials/orange"}})", "names no mesh"},
        {R"({"class": "MeshRenderer", "fields": {"m_Materials": ["meshes/tri"]}})",
         "fields.m_Materials: \"meshes/tri\" names no material"},
        {R"({"class": "MeshRenderer", "fields": {"m_Materials": "materials/orange"}})",
         "the field \"m_Materials\" of MeshRenderer takes an array"},
        {R"({"class": "MeshRenderer", "fields": {"m_CastShadows": 4}})", "takes a number from 0 to 3"},
        {R"({"class": "MeshRenderer", "fields": {"m_Mesh": "meshes/tri"}})", "stores no field \"m_Mesh\""},
    };
    for (const Case& c : cases)
    {
        PlayerDataDescription description;
        std::string error;
        // Parsing has to succeed even for the bad rows, because the paths are not resolved until
        // the build.
        ASSERT_TRUE(ParsePlayerDataDescription(head + c.components + "]}]}}", description, error))
            << c.components << "\n"
            << error;
        // The description was parsed from text and not from a file, so the folder that holds the
        // shader's "sample-flat.json" has to be named here, before the build looks for it.
        description.baseFolder = SAMPLE_SHADERS;
        PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
        ASSERT_TRUE(engine.IsReady());
        PlayerDataBuild build;
        // The build writes its reason into the same error string that the parse used, and the two
        // checks below read it from there.
        const bool built = BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error);
        EXPECT_EQ(built, c.error == nullptr) << c.components << "\n" << error;
        if (c.error != nullptr)
        {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.components << "\n" << error;
        }
    }
}

// The skinned mesh renderer's fields: the mesh by path, the bones and root bone by the names of
// objects of the same hierarchy, the weights, quality and box by value; what does not fit the mesh
// or names nothing is refused with the field's place.
TEST(PlayerDataMeshes, SkinnedRenderersNameTheirMeshAndBones)
{
    // "Camera" is listed first so that "Skin" is scene.objects[1], the place the expected messages
    // give. The mesh has the path "meshes/strip" but the name "Strip", and the message about too
    // few bones quotes the name. Its two bind poses and one blend shape are the counts the rows
    // are measured against.
    const std::string head = R"({"shaders": [{"path": "shaders/flat", "file": "sample-flat.json"}],
        "materials": [{"path": "materials/orange", "shader": "shaders/flat"}],
        "meshes": [{"path": "meshes/strip", "name": "Strip", "vertices": [[0,0,0],[1,0,0],[0,1,0]],
            "subMeshes": [{"indices": [0,1,2]}],
            "bindposes": [)" +
                             kIdentity + ", " + kIdentity +
                             R"(], "boneWeights": [[[0,1]],[[1,1]],[[0,0.5],[1,0.5]]],
            "blendShapes": [{"name": "Lift", "frames": [{"vertices": [[0,0,0],[0,0,0],[0,1,0]]}]}]}],
        "scene": {"path": "Assets/S.durez", "objects": [
            {"name": "Camera"}, {"name": "Skin", "components": [{"class": "SkinnedMeshRenderer", "fields": )";
    // The bones come after the renderer that names them.
    const std::string tail =
        R"(}]}, {"name": "Lower", "parent": "Skin"}, {"name": "Upper", "parent": "Lower"}]}})";
    struct Case
    {
        // The whole JSON object for the renderer's "fields", braces included.
        const char* fields;
        const char* error; // null: built
    };
    // Bone lists may be longer than the two bind poses but not shorter: three entries with a null
    // between them are built, one is refused. The last three numbers of m_AABB are the extents, so
    // [0, 0.5, 0, 1, 1, 0] passes with a flat box while [0, 0, 0, 1, -1, 0] is refused for its -1.
    // One blend shape allows one weight, so [50, 10] is too many.
    const Case cases[] = {
        {R"({"m_Mesh": "meshes/strip", "m_Materials": ["materials/orange"], "m_Bones": ["Lower", "Upper"],
             "m_RootBone": "Skin", "m_BlendShapeWeights": [50], "m_Quality": 2, "m_UpdateWhenOffscreen": true,
             "m_AABB": [0, 0.5, 0, 1, 1, 0]})",
         nullptr},
        // Bones past the bind poses are allowed (not used); a missing slot is null.
        {R"({"m_Mesh": "meshes/strip", "m_Bones": ["Lower", null, "Upper"]})", nullptr},
        {R"({"m_Mesh": "meshes/strip", "m_Bones": ["Lower", "Elbow"]})",
         "scene.objects[1].components[0].fields.m_Bones: \"Elbow\" names no object of the component's own "
         "hierarchy"},
        {R"({"m_Mesh": "meshes/strip", "m_Bones": ["Lower"]})",
         "scene.objects[1].components[0].fields.m_Bones: lists 1 bones, but the mesh \"Strip\" has 2 bind "
         "poses"},
        {R"({"m_Mesh": "meshes/strip", "m_BlendShapeWeights": [50, 10]})",
         "fields.m_BlendShapeWeights: gives 2 weights, but the mesh has 1 blend shapes"},
        {R"({"m_Mesh": "materials/orange"})", "fields.m_Mesh: \"materials/orange\" names no mesh"},
        {R"({"m_Bones": "Lower"})", "the field \"m_Bones\" of SkinnedMeshRenderer takes an array of at most "
                                    "1024 objects of its hierarchy"},
        {R"({"m_RootBone": 3})",
         "the field \"m_RootBone\" of SkinnedMeshRenderer takes an object of its hierarchy by name"},
        {R"({"m_BlendShapeWeights": ["high"]})",
         "the field \"m_BlendShapeWeights\" of SkinnedMeshRenderer takes an array of at most 256 numbers"},
        {R"({"m_AABB": [0, 0, 0, 1, -1, 0]})",
         "fields.m_AABB: the field \"m_AABB\" of SkinnedMeshRenderer takes extents of 0 or more"},
        {R"({"m_Quality": 5})", "the field \"m_Quality\" of SkinnedMeshRenderer takes a number from 0 to 4"},
        {R"({"m_Sprite": "meshes/strip"})", "SkinnedMeshRenderer stores no field \"m_Sprite\""},
    };
    for (const Case& c : cases)
    {
        PlayerDataDescription description;
        std::string error;
        // "Elbow" and a bone list that is too short both get through the parser, which does not
        // compare the renderer with its mesh or with the object names.
        ASSERT_TRUE(ParsePlayerDataDescription(head + c.fields + tail, description, error))
            << c.fields << "\n"
            << error;
        description.baseFolder = SAMPLE_SHADERS;
        PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
        ASSERT_TRUE(engine.IsReady());
        PlayerDataBuild build;
        const bool built = BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error);
        EXPECT_EQ(built, c.error == nullptr) << c.fields << "\n" << error;
        if (c.error != nullptr)
        {
            // Most expected texts contain the field's name, so a refusal of another field in the
            // same row would be noticed.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.fields << "\n" << error;
        }
    }
}

// Used by the tests that write files, which need a folder of their own; the tests above stay in
// memory and do without a fixture.
class PlayerDataMeshesTest : public ::testing::Test
{
protected:
    void SetUp() override { ExemptMemoryLabelFromThisTest(kMemNewDelete); }
    TemporaryDirectory folder{"builder-meshes"};
};

// EXPECT_NEAR accepts a difference equal to the tolerance, so a tolerance of 0 asks for equal
// values and still passes when they are. Each axis is checked by itself, and a failure does not
// stop the loop that calls this.
void ExpectNear(const Vector3f& a, const std::array<float, 3>& b, float tolerance, const std::string& where)
{
    EXPECT_NEAR(a.x, b[0], tolerance) << where;
    EXPECT_NEAR(a.y, b[1], tolerance) << where;
    EXPECT_NEAR(a.z, b[2], tolerance) << where;
}

TEST_F(PlayerDataMeshesTest, TheMeshSceneIsStoredAndReadBack)
{
    PlayerDataDescription description;
    std::string error;
    // An unreadable scene file shows up here, since ReadText hands back empty text for it.
    ASSERT_TRUE(ParsePlayerDataDescription(ReadText(kScenes + "/meshes.json"), description, error)) << error;
    description.baseFolder = kScenes;
    // Ties the test to the scene file: a mesh added there has to be accounted for here and in the
    // filter count further down.
    ASSERT_EQ(description.meshes.size(), 4u);
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild build;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
    // The built files go under Data/, so the folder has to exist before the loop. mkdir also fails
    // if the folder is already there, which the fixture's own temporary folder rules out.
    ASSERT_EQ(mkdir((folder.Path() + "/Data").c_str(), 0700), 0);
    std::string resources, level;
    for (const PlayerDataFile& file : build.files)
    {
        // The string is built from a range and not from a C string, so zero bytes inside the file
        // are kept. All the build's files are written, though only two are opened by name below.
        const std::string written =
            folder.Write("Data/" + file.name, std::string(file.bytes.begin(), file.bytes.end()));
        // Write's return value is kept as the real path of the file, to be given to the remap.
        if (file.name == kPlayerDataResourcesName)
            resources = written;
        if (file.name == "level0")
            level = written;
    }
    ASSERT_FALSE(resources.empty());
    // Loaded under the names the scene refers to them by, as the player opens them.
    PersistentManager& manager = GetPersistentManager();
    // References from the level to the resources go by file name. Mapping that name to the
    // temporary path lets the manager treat the file opened here and the file the level refers to
    // as one.
    manager.SetPathRemap(kPlayerDataResourcesName, resources.c_str());
    manager.SetPathRemap("level0", level.c_str());
    // From here on both variables hold the mapped names instead of the disk paths, and the loads
    // and lookups below depend on that.
    resources = kPlayerDataResourcesName;
    level = "level0";
    // The resources are loaded first, so the meshes and materials are there when the level that
    // refers to them comes in.
    ASSERT_EQ(LoadFileCompletely(manager, resources.c_str()), 0);

    // resources.assets: the shader and the two materials, then the meshes in listed order.
    const int64_t firstMesh = 1 + int64_t(description.shaders.size() + description.materials.size());
    std::vector<Mesh*> meshes;
    for (size_t i = 0; i < description.meshes.size(); ++i)
    {
        const DescribedMesh& described = description.meshes[i];
        // Object ids in the file count from 1. One shader and two materials take ids 1 to 3, so
        // mesh 0 has id 4 and mesh 3 has id 7. A change in the order the builder writes its
        // objects would break this sum.
        Mesh* mesh = Loaded<Mesh>(resources, firstMesh + int64_t(i));
        ASSERT_NE(mesh, nullptr) << described.where;
        meshes.push_back(mesh);
        EXPECT_EQ(mesh->GetName(), described.name);
        EXPECT_EQ(mesh->m_MeshCompression, described.compression) << described.name;
        // The description holds the width in bits and the mesh an enum; any width other than 32 is
        // expected as 16-bit.
        EXPECT_EQ(MeshGetIndexFormat(*mesh),
                  described.indexFormat == 32 ? IndexFormat::kUInt32 : IndexFormat::kUInt16)
            << described.name;
        // Has to stop the test on a mismatch: the buffer below is sized from the description, and
        // MeshExtractVertices gets only a bare pointer to fill, with no size to check against.
        ASSERT_EQ(mesh->GetVertexCount(), described.vertices.size()) << described.name;
        std::vector<Vector3f> positions(described.vertices.size());
        ASSERT_TRUE(MeshExtractVertices(*mesh, positions.data())) << described.name;
        // A compressed mesh keeps its positions to its packing's precision.
        const float tolerance = described.compression != 0 ? 1e-3f : 0.0f;
        for (size_t v = 0; v < positions.size(); ++v)
            ExpectNear(positions[v], described.vertices[v], tolerance,
                       described.name + " vertex " + std::to_string(v));
        // Compares only whether the first texture coordinates exist, not their values.
        EXPECT_EQ(MeshHasChannel(*mesh, VertexChannel::kTexCoord0), !described.uv[0].empty())
            << described.name;
        // Asserted because the loop below uses the described count to index the loaded mesh's
        // sub-meshes.
        ASSERT_EQ(MeshGetSubMeshCount(*mesh), described.subMeshes.size()) << described.name;
        for (size_t s = 0; s < described.subMeshes.size(); ++s)
        {
            const DescribedSubMesh& subMesh = described.subMeshes[s];
            EXPECT_EQ(MeshGetTopology(*mesh, int32_t(s)), subMesh.topology) << described.name << " " << s;
            dynamic_array<int32_t> indices(kMemTempAlloc);
            MeshGetIndices(*mesh, indices, uint32_t(s), false);
            // Both sides are copied into vectors of one type, so a single comparison covers
            // length, order and values and a failure prints both lists.
            EXPECT_EQ(std::vector<int32_t>(indices.begin(), indices.end()),
                      std::vector<int32_t>(subMesh.indices.begin(), subMesh.indices.end()))
                << described.name << " " << s;
        }
    }

    // The scene: each drawn object's filter names its mesh and its renderer the listed materials.
    ASSERT_EQ(LoadFileCompletely(manager, level.c_str()), 0);
    dynamic_array<Object*> filters(kMemTempAlloc);
    FindAllObjectsOfType(MeshFilter::GetClassRuntimeType(), filters, ObjectSortMode::kByInstanceID);
    // One filter for each of the four meshes; a leftover object from another test would also upset
    // this count.
    ASSERT_EQ(filters.size(), 4u);
    for (Object* object : filters)
    {
        auto* filter = static_cast<MeshFilter*>(object);
        const std::string name = filter->GetGameObject().GetName();
        Mesh* mesh = filter->GetSharedMesh();
        ASSERT_NE(mesh, nullptr) << name;
        // Holds because the scene file gives each drawn object the name of its mesh, so a
        // reference that points to the wrong mesh is caught without a table of expected pairs.
        EXPECT_EQ(mesh->GetName(), name) << "each object draws the mesh of its name";
        // The renderer is looked up on the same game object as the filter, and the assertion below
        // guards against an object that has none.
        auto* renderer = static_cast<MeshRenderer*>(
            GameObjectQueryComponent(filter->GetGameObject(), MeshRenderer::GetClassRuntimeType()));
        ASSERT_NE(renderer, nullptr) << name;
        // The renderer's own fields name no mesh. It gets one from the filter beside it while the
        // level loads, and this checks that the hand-over took place.
        EXPECT_EQ(renderer->GetMesh(), PPtr<Mesh>(mesh)) << name << ": the filter handed its mesh on";
        const auto& materials = renderer->GetMaterials();
        // "Ribbon" is the one object drawn with two materials; the others have one. The count is
        // asserted before the first entry is read.
        ASSERT_EQ(materials.size(), name == "Ribbon" ? 2u : 1u) << name;
        Material* first = materials[0];
        ASSERT_NE(first, nullptr) << name;
        // "Cube" alone uses "Glass" as its first material, so a build that gave one material to
        // every object would fail here.
        EXPECT_STREQ(first->GetName(), name == "Cube" ? "Glass" : "Orange") << name;
    }
    // Objects and remaps belong to the whole process and outlive the fixture's folder. The objects
    // have to go because a later test searches by type and counts what it finds.
    DeleteLiveObjects();
    manager.SetPathRemap(kPlayerDataResourcesName, "");
    manager.SetPathRemap("level0", "");
}

// A skinned strip with a blend shape: the weights stored heaviest first and scaled to sum to 1, the
// bind poses as given row by row, the bones' path hashes, and the blend shape with only the
// vertices it moves, all read back through the engine's loader.
TEST_F(PlayerDataMeshesTest, ASkinnedMeshWithABlendShapeIsStoredAndReadBack)
{
    // Vertex 1 is the telling one: its weights are listed lightest first and add up to 0.8, so
    // they need both sorting and scaling. The second bind pose has a -1 at the end of its second
    // row, which shows whether rows and columns were swapped. In both frames only vertices 2 and 3
    // move, and just the second frame gives normals.
    const std::string mesh = R"({"path": "meshes/strip", "vertices": [[0,0,0],[1,0,0],[0,1,0],[1,1,0]],
        "subMeshes": [{"indices": [0,1,2, 2,1,3]}],
        "bindposes": [)" + kIdentity +
                             R"(, [1,0,0,0, 0,1,0,-1, 0,0,1,0, 0,0,0,1]],
        "boneWeights": [[[0,1]], [[0,2e-1],[1,6e-1]], [[1,1]], [[0,0.25],[1,0.25]]],
        "bones": ["Root/Lower", "Root/Lower/Upper"], "rootBone": "Root",
        "blendShapes": [{"name": "Bend", "frames": [
            {"weight": 50, "vertices": [[0,0,0],[0,0,0],[0.5,0,0],[0.5,0,0]]},
            {"weight": 100, "vertices": [[0,0,0],[0,0,0],[1,0,0],[1,0,0]], "normals": [[0,0,0],[0,0,0],[0,0,1],[0,0,0]]}]}]})";
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(OneMesh(mesh), description, error)) << error;
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild build;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
    std::string resources;
    // Only the resources file is written; the mesh is read straight from it, so the level is not
    // needed.
    for (const PlayerDataFile& file : build.files)
        if (file.name == kPlayerDataResourcesName)
            resources = folder.Write(file.name, std::string(file.bytes.begin(), file.bytes.end()));
    ASSERT_FALSE(resources.empty());
    PersistentManager& manager = GetPersistentManager();
    manager.SetPathRemap(kPlayerDataResourcesName, resources.c_str());
    ASSERT_EQ(LoadFileCompletely(manager, kPlayerDataResourcesName), 0);
    // With no shaders or materials in the description, the mesh is the first object in the file
    // and has id 1.
    Mesh* loaded = Loaded<Mesh>(kPlayerDataResourcesName, 1);
    ASSERT_NE(loaded, nullptr);

    const BoneWeights4View weights = MeshGetBoneWeights(*loaded);
    // The table below has four rows, so the loop must not run against a shorter view.
    ASSERT_EQ(weights.size, 4u);
    // Vertex 1 was given [0, 0.2] and [1, 0.6]. Bone 1 is heavier and comes first, and dividing by
    // 0.8 gives 0.75 and 0.25. Vertex 3 has 0.25 twice, which becomes 0.5 twice, and the tie keeps
    // the given order of bones 0 and 1. Vertices 0 and 2 name one bone, and their unused slot
    // reads bone 0 with weight 0.
    const struct
    {
        int32_t bones[2];
        float weights[2];
    } expected[] = {{{0, 0}, {1, 0}}, {{1, 0}, {0.75f, 0.25f}}, {{1, 0}, {1, 0}}, {{0, 1}, {0.5f, 0.5f}}};
    for (size_t v = 0; v < 4; ++v)
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(weights[v].boneIndex[i], expected[v].bones[i]) << v << " " << i;
            // Scaling divides by the sum, and 0.6 / 0.8 need not round to exactly 0.75, so the
            // weights are compared to within a few float steps.
            EXPECT_FLOAT_EQ(weights[v].weight[i], expected[v].weights[i]) << v << " " << i;
        }
    const SharedMeshData& data = loaded->GetSharedData();
    ASSERT_EQ(data.bindPoses.size(), 2u);
    EXPECT_EQ(data.bindPoses[1].Get(1, 3), -1.0f) << "row 1, column 3: the translation's y";
    // The mirrored place has to be 0: a transposed matrix would have its -1 here.
    EXPECT_EQ(data.bindPoses[1].Get(3, 1), 0.0f);
    ASSERT_EQ(loaded->m_BoneNameHashes.size(), 2u);
    // The hash covers the bone's full path and not just its last name. The length is passed
    // without the terminator: "Root/Lower/Upper" has 16 characters. Bones and blend shapes share
    // one hash function.
    EXPECT_EQ(loaded->m_BoneNameHashes[1], BlendShapeNameHash("Root/Lower/Upper", 16));
    EXPECT_EQ(loaded->m_RootBoneNameHash, BlendShapeNameHash("Root", 4));
    // The two bones allow indices 0 and 1, the only ones the weights name.
    EXPECT_TRUE(MeshValidateBoneIndices(*loaded, 2));

    const BlendShapeData& shapes = loaded->m_Shapes;
    ASSERT_EQ(shapes.channels.size(), 1u);
    EXPECT_EQ(shapes.channels[0].name, "Bend");
    EXPECT_EQ(shapes.channels[0].nameHash, BlendShapeNameHash("Bend", 4));
    // One channel stands for the named blend shape and its frames are stored as separate shapes,
    // so one channel with two frames goes with two entries in shapes.
    EXPECT_EQ(shapes.channels[0].frameCount, 2);
    ASSERT_EQ(shapes.shapes.size(), 2u);
    // fullWeights runs in step with shapes, one weight a frame in rising order.
    EXPECT_EQ(shapes.fullWeights[0], 50.0f);
    EXPECT_EQ(shapes.fullWeights[1], 100.0f);
    // Vertices 0 and 1 have a delta of zero in this frame and are left out, which leaves vertices
    // 2 and 3.
    EXPECT_EQ(shapes.shapes[0].vertexCount, 2u) << "only the vertices the frame moves";
    // Whether normals exist is kept for each frame by itself: this one gave none, the next one
    // did.
    EXPECT_FALSE(shapes.shapes[0].hasNormals);
    EXPECT_TRUE(shapes.shapes[1].hasNormals);
    // The frames share one list, packed one after the other: 2 moved vertices in the first and 2
    // in the second make 4.
    ASSERT_EQ(shapes.vertices.size(), 4u);
    // Entry 2 of the list is the first one of the second frame. Its index field names the mesh
    // vertex that moves, which here happens to be 2 as well.
    EXPECT_EQ(shapes.vertices[2].index, 2u);
    EXPECT_EQ(shapes.vertices[2].vertex.x, 1.0f);
    // The delta of the normal comes from the third entry of the frame's "normals", [0,0,1], and is
    // stored beside the position delta of the same vertex.
    EXPECT_EQ(shapes.vertices[2].normal.z, 1.0f);
    core::string problem;
    // Checks the stored blend shapes as a whole against the mesh's vertex count; on failure the
    // reason is printed.
    EXPECT_TRUE(BlendShapeDataIsValid(shapes, loaded->GetVertexCount(), &problem)) << problem.c_str();
    DeleteLiveObjects();
    manager.SetPathRemap(kPlayerDataResourcesName, "");
}

// Tools/Scenes/skinned.json read back: the strip's bone indices stored as floats (the records read
// back as described), and each of the two renderers holding the strip, its own two bones (the upper
// under the lower, under the renderer) and its blend-shape weights.
TEST_F(PlayerDataMeshesTest, TheSkinnedSceneIsStoredAndReadBack)
{
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(ReadText(kScenes + "/skinned.json"), description, error)) << error;
    description.baseFolder = kScenes;
    // The scene lists one mesh for two renderers, so sharing can be checked below by comparing
    // pointers.
    ASSERT_EQ(description.meshes.size(), 1u);
    EXPECT_TRUE(description.gpuSkinning);
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild build;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
    // Has to come before the loop, which writes into this folder.
    ASSERT_EQ(mkdir((folder.Path() + "/Data").c_str(), 0700), 0);
    std::string resources, level;
    for (const PlayerDataFile& file : build.files)
    {
        const std::string written =
            folder.Write("Data/" + file.name, std::string(file.bytes.begin(), file.bytes.end()));
        if (file.name == kPlayerDataResourcesName)
            resources = written;
        if (file.name == "level0")
            level = written;
    }
    PersistentManager& manager = GetPersistentManager();
    manager.SetPathRemap(kPlayerDataResourcesName, resources.c_str());
    manager.SetPathRemap("level0", level.c_str());
    // The same order as in the mesh scene: the strip is loaded before the level whose renderers
    // refer to it.
    ASSERT_EQ(LoadFileCompletely(manager, kPlayerDataResourcesName), 0);
    ASSERT_EQ(LoadFileCompletely(manager, "level0"), 0);

    dynamic_array<Object*> renderers(kMemTempAlloc);
    FindAllObjectsOfType(SkinnedMeshRenderer::GetClassRuntimeType(), renderers,
                         ObjectSortMode::kByInstanceID);
    ASSERT_EQ(renderers.size(), 2u);
    // Remembers the mesh of the renderer seen before, so the second pass can tell whether it is
    // the same object and not an equal copy.
    Mesh* strip = nullptr;
    for (Object* object : renderers)
    {
        auto* renderer = static_cast<SkinnedMeshRenderer*>(object);
        const std::string name = renderer->GetGameObject().GetName();
        // The first three letters of the renderer's name tell the two hierarchies apart. A
        // renderer whose name starts with "Gpu" must hold bones named "GpuLower" and "GpuUpper",
        // so bones mixed up between the two fail the name checks.
        const std::string prefix = name.substr(0, 3);
        ASSERT_TRUE(prefix == "Gpu" || prefix == "Cpu") << name;
        Mesh* mesh = renderer->GetMesh();
        ASSERT_NE(mesh, nullptr) << name;
        EXPECT_EQ(mesh->GetName(), std::string("Strip"));
        EXPECT_TRUE(strip == nullptr || strip == mesh) << "the two renderers share the strip";
        strip = mesh;
        const auto& bones = renderer->GetBones();
        // Asserted before the two slots are read below.
        ASSERT_EQ(bones.size(), 2u) << name;
        Transform* lower = bones[0];
        Transform* upper = bones[1];
        ASSERT_NE(lower, nullptr) << name;
        ASSERT_NE(upper, nullptr) << name;
        EXPECT_EQ(std::string(lower->GetGameObject().GetName()), prefix + "Lower");
        EXPECT_EQ(std::string(upper->GetGameObject().GetName()), prefix + "Upper");
        // Together with the next check this fixes the chain from the renderer's transform to the
        // lower bone to the upper one, so the order in the bone list has to match the hierarchy.
        EXPECT_EQ(upper->GetParent(), lower) << name;
        EXPECT_EQ(lower->GetParent(), GameObjectGetTransform(renderer->GetGameObject())) << name;
        EXPECT_EQ(renderer->GetRootBone(), nullptr) << name << ": the renderer's own transform is the root";
        const auto& weights = renderer->GetBlendShapeWeights();
        // Only the "Cpu" renderer describes a blend-shape weight. The other one is expected to
        // hold an empty list, not a list with a 0 in it.
        if (prefix == "Cpu")
        {
            ASSERT_EQ(weights.size(), 1u);
            EXPECT_EQ(weights[0], 50.0f);
        }
        else
            EXPECT_TRUE(weights.empty());
    }
    ASSERT_NE(strip, nullptr);
    // The index channel is stored as floats, yet the records read below must still give whole bone
    // numbers. This check makes sure the float path is the one being tested.
    EXPECT_EQ(strip->GetVertexData().GetChannel(VertexChannel::kBlendIndices).format, VertexFormat::kFloat);
    const BoneWeights4View records = MeshGetBoneWeights(*strip);
    const DescribedMesh& described = description.meshes[0];
    // Both sides need the same length, because the loop counts by the loaded records and indexes
    // the described ones.
    ASSERT_EQ(records.size, described.boneWeights.size());
    // All four slots are compared, the unused ones too, and the weights exactly: storing the
    // indices as floats must not change the records.
    for (size_t v = 0; v < records.size; ++v)
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(records[v].boneIndex[i], described.boneWeights[v].bones[i]) << v << " " << i;
            EXPECT_EQ(records[v].weight[i], described.boneWeights[v].weights[i]) << v << " " << i;
        }
    EXPECT_EQ(strip->GetSharedData().bindPoses.size(), 2u);
    ASSERT_EQ(strip->m_Shapes.channels.size(), 1u);
    DeleteLiveObjects();
    manager.SetPathRemap(kPlayerDataResourcesName, "");
    manager.SetPathRemap("level0", "");
}

// The dump lists a built mesh's fields as its stored type tree gives them.
TEST_F(PlayerDataMeshesTest, TheDumpListsABuiltMeshsFields)
{
    // The description goes through a real file here, because the builder runs as a program of its
    // own and takes a path. "readable" is left out on purpose of the text, which makes the
    // expected m_IsReadable line a check of its default.
    const std::string description = folder.Write("mesh.json", OneMesh(R"({"path": "meshes/tri", "name": "Tri",
        "vertices": [[0,0,0],[1,0,0],[0,1,0]], "normals": [[0,0,-1],[0,0,-1],[0,0,-1]], "indexFormat": 32,
        "subMeshes": [{"indices": [0,1,2]}]})"));
    const ChildProcessResult run =
        RunChildProcess(PLAYER_DATA_BUILDER_PATH, {description, folder.Path() + "/out"}, 120);
    // If the builder fails there is nothing to dump, so the test stops here and shows what the
    // builder printed.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const ChildProcessResult dump = RunChildProcess(
        SERIALIZED_FILE_DUMP_PATH, {"--objects", folder.Path() + "/out/Data/resources.assets"}, 120);
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // The three indices at 4 bytes each give the 12 elements of m_IndexBuffer, and 32-bit indices
    // show as m_IndexFormat 1. The leading spaces are part of the match and pin how deep a field
    // is nested, and the line ends keep "3" from matching a longer number that starts with 3.
    for (const char* line :
         {"(Mesh, class 43, ", "  m_Name (string): \"Tri\"\n", "      indexCount (unsigned int): 3\n",
          "  m_IndexFormat (int): 1\n", "  m_IsReadable (bool): true\n",
          "    m_VertexCount (unsigned int): 3\n", "  m_IndexBuffer (vector): 12 elements"})
        EXPECT_NE(dump.out.find(line), std::string::npos) << line << dump.out;
}

// "bakeCollision" stores the kinds asked for, cooked, with the mesh (the player's physics module takes
// them when it loads the mesh: Tools/Physics/meshes.json's ctests); a kind that cannot be cooked, the
// hull of a flat triangle, fails the build naming the mesh instead of storing it unbaked.
TEST_F(PlayerDataMeshesTest, BakedCollisionMeshesAreStoredWithTheMesh)
{
    // A closed solid of six vertices and eight triangles: a square base with a ridge above one of
    // its edges. It has volume, so both the triangle mesh and the convex hull can be cooked from
    // it.
    const char* const wedge = R"("vertices": [[-1,0,-1],[1,0,-1],[1,0,1],[-1,0,1],[-1,1,1],[1,1,1]],
        "subMeshes": [{"indices": [0,2,1, 0,3,2, 3,4,5, 3,5,2, 0,1,5, 0,5,4, 0,4,3, 1,2,5]}])";
    struct Case
    {
        // The JSON array for "bakeCollision"; the two flags after it say which of the stored
        // vectors must hold bytes.
        const char* bake;
        bool triangle;
        bool convex;
    };
    // The last case lists "convex" before "triangle", so the order of the list must not decide
    // which kinds are stored.
    for (const Case& c : {Case{R"(["triangle"])", true, false}, Case{R"(["convex"])", false, true},
                          Case{R"(["convex", "triangle"])", true, true}})
    {
        // Adds the bake list to the failure messages of this pass, since the three cases share the
        // same checks.
        SCOPED_TRACE(c.bake);
        const std::string description = folder.Write(
            "baked.json",
            OneMesh(std::string(R"({"path": "meshes/wedge", "name": "Wedge", "bakeCollision": )") + c.bake +
                    ", " + wedge + "}"));
        // The cases share one description file and one output folder, so each pass builds over the
        // result of the one before.
        const ChildProcessResult run =
            RunChildProcess(PLAYER_DATA_BUILDER_PATH, {description, folder.Path() + "/baked"}, 120);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const ChildProcessResult dump = RunChildProcess(
            SERIALIZED_FILE_DUMP_PATH, {"--objects", folder.Path() + "/baked/Data/resources.assets"}, 120);
        ASSERT_EQ(dump.exitCode, 0) << dump.err;
        // Cooked bytes start with the kit's mesh tag ("PKM1": 80, 75, 77, 49).
        const char* const convexEmpty = "  m_BakedConvexCollisionMesh (vector): 0 elements\n";
        // A kind that was not asked for still has its field in the file, listed with 0 elements,
        // and this is the line to look for.
        const char* const triangleEmpty = "  m_BakedTriangleCollisionMesh (vector): 0 elements\n";
        // The empty line must be missing exactly when the kind was asked for. That alone would
        // also hold if the dump did not list the field at all, so the checks for the cooked bytes
        // follow.
        EXPECT_EQ(dump.out.find(convexEmpty) == std::string::npos, c.convex) << dump.out;
        EXPECT_EQ(dump.out.find(triangleEmpty) == std::string::npos, c.triangle) << dump.out;
        if (c.convex)
        {
            // The tag is followed by 1 for a convex mesh and by 2 for a triangle mesh. The word
            // "elements" in front ties the match to the start of a vector, not to the same bytes
            // somewhere inside one.
            EXPECT_NE(dump.out.find(" elements: 80, 75, 77, 49, 1, "), std::string::npos) << dump.out;
        }
        if (c.triangle)
        {
            EXPECT_NE(dump.out.find(" elements: 80, 75, 77, 49, 2, "), std::string::npos) << dump.out;
        }
    }
    // The three points lie in one plane, so their hull has no volume. The mesh itself is valid, so
    // the refusal comes from the cooking step and not from the checks on the description's values.
    const std::string flat =
        folder.Write("flat.json", OneMesh(R"({"path": "meshes/flat", "bakeCollision": ["convex"],
            "vertices": [[0,0,0],[1,0,0],[0,1,0]], "subMeshes": [{"indices": [0,1,2]}]})"));
    const ChildProcessResult refused =
        RunChildProcess(PLAYER_DATA_BUILDER_PATH, {flat, folder.Path() + "/flat"}, 120);
    // Expected and not asserted, so that a wrong exit code still lets the message check below run
    // and print what the builder said.
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find("meshes[0].bakeCollision: the convex collision mesh could not be cooked"),
              std::string::npos)
        << refused.err;
}
} // namespace
