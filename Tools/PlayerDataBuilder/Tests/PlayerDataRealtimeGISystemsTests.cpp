// The realtime GI systems and atlases of the description's "lightmapSettings.realtimeGI" block: what
// the description refuses, the rectangles flat meshes make (against the engine's own transform
// math), what a built scene carries (the mapping, the renderers' dynamic lightmap fields, the files
// where the player's GI load finds them) and the sample box room (Tools/Scenes/gi.json) loaded by the
// GI runtime: its systems, atlas, probes, output formats, unload and budgeted load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "GIKit/Records.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/LightProbes.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/Manager/RealtimeGIModule.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataRealtimeGI.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/PlayerDataBuilder/Tests/PlayerDataReadBack.h"

namespace
{
// The folder of the sample scenes, set by the build through a macro. Both the text of gi.json and
// the base folder of its description come from it.
const std::string kScenes = SCENE_DESCRIPTIONS;

// Returns the whole file as a string, or an empty string when the file cannot be opened, so a
// missing scene shows up at the caller's parse.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A scene of two flat quads ("A", "B") and a cube ("C") with the given realtime GI block.
std::string SceneWith(const std::string& block)
{
    // The block is inserted as raw JSON and the closing "}}}" ends lightmapSettings, the scene and
    // the document. A and B use the described quad, B turned half a turn about y. C uses a mesh
    // the description does not define and Bare has no components; both are there for the builds
    // that must fail.
    return R"({"meshes": [{"path": "meshes/quad", "name": "Quad",
        "vertices": [[0,0,0],[0,1,0],[1,1,0],[1,0,0]], "uv": [[0,0],[0,1],[1,1],[1,0]],
        "subMeshes": [{"indices": [0,1,2,0,2,3]}]}],
      "scene": {"path": "Assets/S.durez", "objects": [
        {"name": "A", "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "meshes/quad"}},
                                     {"class": "MeshRenderer"}]},
        {"name": "B", "position": [0, 0, 2], "rotation": [0, 1, 0, 0],
         "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "meshes/quad"}}, {"class": "MeshRenderer"}]},
        {"name": "C", "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "Cube.fbx"}},
                                     {"class": "MeshRenderer"}]},
        {"name": "Bare"}],
      "lightmapSettings": {"realtimeGI": )" +
           block + "}}}";
}

// Two systems of one 32 x 32 atlas: A alone in an 8 x 8 system, B in the left half of a 16 x 8 one.
const char* const kTwoSystems = R"({
    "settings": {"m_BounceScale": 0, "m_IndirectOutputScale": 2, "m_AlbedoBoost": 1.5,
                 "m_TemporalCoherenceThreshold": 0.5, "m_EnvironmentLightingMode": 1,
                 "m_EnableRealtimeLightmaps": true},
    "atlases": [{"size": 32}],
    "systems": [
      {"renderers": [{"object": "A"}], "resolution": [8, 8], "atlas": 0},
      {"renderers": [{"object": "B", "scaleOffset": [0.5, 1, 0, 0]}], "resolution": [16, 8], "atlas": 0,
       "atlasOffset": [8, 4]}]})";

// Reads one full block back member by member, then runs tables of bad blocks. These blocks fail in
// the parser, before any engine or build exists.
TEST(PlayerDataRealtimeGISystems, TheDescriptionReadsSettingsAtlasesAndSystems)
{
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(SceneWith(kTwoSystems), description, error)) << error;
    const DescribedHierarchy& scene = description.scene;
    EXPECT_TRUE(scene.hasGISettings);
    EXPECT_EQ(scene.giSettings.bounceScale, 0.0f);
    EXPECT_EQ(scene.giSettings.indirectOutputScale, 2.0f);
    EXPECT_EQ(scene.giSettings.albedoBoost, 1.5f);
    EXPECT_EQ(scene.giSettings.temporalCoherenceThreshold, 0.5f);
    EXPECT_EQ(scene.giSettings.environmentLightingMode, 1u);
    EXPECT_TRUE(scene.giSettings.enableBakedLightmaps) << "not given: the default";
    EXPECT_TRUE(scene.giSettings.enableRealtimeLightmaps);
    // An atlas is kept as its bare edge length, since the description gives it no other property.
    ASSERT_EQ(scene.giAtlases, (std::vector<int32_t>{32}));
    ASSERT_EQ(scene.giSystems.size(), 2u);
    const DescribedGISystem& second = scene.giSystems[1];
    // The 16 x 8 system at (8, 4) covers columns 8 to 23 and rows 4 to 11. The first system covers
    // columns 0 to 7, so the two touch without sharing a texel.
    EXPECT_EQ(second.width, 16);
    EXPECT_EQ(second.height, 8);
    EXPECT_EQ(second.offsetX, 8);
    EXPECT_EQ(second.offsetY, 4);
    ASSERT_EQ(second.renderers.size(), 1u);
    EXPECT_EQ(second.renderers[0].object, "B");
    EXPECT_EQ(second.renderers[0].scaleOffset, (std::array<float, 4>{0.5f, 1, 0, 0}));
    // A was listed without a scaleOffset and gets the identity: scale 1 by 1 and offset 0, the
    // whole output of its system.
    EXPECT_EQ(scene.giSystems[0].renderers[0].scaleOffset, (std::array<float, 4>{1, 1, 0, 0}));

    // Each expected message starts with this path to the block, so a case spells out just the part
    // below it.
    const std::string at = "scene.lightmapSettings.realtimeGI";
    // Opens a block with one 16 x 16 atlas and leaves the systems array open. A case that uses it
    // puts "{" in front and closes the array and the object itself.
    const std::string one = R"("atlases": [{"size": 16}], "systems": [)";
    // Several numbers lie just past a rule. A width of 8 at offset 12 ends at 20 in an atlas of
    // 16. Two 8 x 8 systems at (0, 0) and (4, 4) share columns and rows 4 to 7. With one atlas
    // listed, index 1 is outside "from 0 to 0".
    const struct
    {
        // For a 4 x 4 output, a scale of 0.3 covers 1.2 texels and is refused as not whole. A
        // scale of 1 with offset 0.5 runs from texel 2 to 6 and leaves the output. Two halves at
        // offsets 0 and 0.25 cover texels 0 to 1 and 1 to 2, so they overlap at texel 1.
        std::string block;
        std::string error;
    } cases[] = {
        {R"({"atlases": [{"size": 513}], "systems": []})",
         at + ".atlases[0].size: must be an integer from 1 to 512"},
        {R"({"atlases": [{"size": 0}]})", at + ".atlases[0].size: must be an integer from 1 to 512"},
        {R"({"atlases": [{}]})", at + ".atlases[0]: has no \"size\""},
        {R"({"atlases": [{"size": 16}]})", at + ".atlases[0]: holds no system"},
        {R"({"atlases": [{"size": 16}, {"size": 16}], "systems": [{"renderers": [{"object": "A"}],
            "resolution": [4, 4], "atlas": 0}]})",
         at + ".atlases[1]: holds no system"},
        {R"({"systems": [{"renderers": [{"object": "A"}], "resolution": [4, 4], "atlas": 0}]})",
         at + ".systems[0].atlas: names an atlas, but no atlases are listed"},
        {"{" + one + R"({"renderers": [{"object": "A"}], "resolution": [600, 4], "atlas": 0}]})",
         at + ".systems[0].resolution[0]: must be an integer from 1 to 512"},
        {"{" + one + R"({"renderers": [{"object": "A"}], "resolution": [4], "atlas": 0}]})",
         at + ".systems[0].resolution: must be an array of 2 integers"},
        {"{" + one + R"({"renderers": [{"object": "A"}], "resolution": [4, 4], "atlas": 1}]})",
         at + ".systems[0].atlas: must be an integer from 0 to 0"},
        {"{" + one + R"({"renderers": [{"object": "A"}], "resolution": [4, 4]}]})",
         at + ".systems[0]: has no \"atlas\""},
        {"{" + one +
             R"({"renderers": [{"object": "A"}], "resolution": [8, 4], "atlas": 0, "atlasOffset": [12, 0]}]})",
         at + ".systems[0]: does not fit its 16 x 16 atlas at (12, 0)"},
        {"{" + one + R"({"renderers": [{"object": "A"}], "resolution": [8, 8], "atlas": 0},
            {"renderers": [{"object": "B"}], "resolution": [8, 8], "atlas": 0, "atlasOffset": [4, 4]}]})",
         at + ".systems[1]: overlaps system 0 in atlas 0"},
        {"{" + one + R"({"renderers": [], "resolution": [4, 4], "atlas": 0}]})",
         at + ".systems[0].renderers: must list 1 to 256 renderers"},
        {"{" + one + R"({"renderers": [{}], "resolution": [4, 4], "atlas": 0}]})",
         at + ".systems[0].renderers[0]: has no \"object\""},
        {"{" + one +
             R"({"renderers": [{"object": "A", "scaleOffset": [0.3, 1, 0, 0]}], "resolution": [4, 4], "atlas": 0}]})",
         at + ".systems[0].renderers[0].scaleOffset: must cover whole texels of the system's 4 x 4 output"},
        {"{" + one +
             R"({"renderers": [{"object": "A", "scaleOffset": [1, 1, 0.5, 0]}], "resolution": [4, 4], "atlas": 0}]})",
         at + ".systems[0].renderers[0].scaleOffset: leaves the system's 4 x 4 output"},
        {"{" + one +
             R"({"renderers": [{"object": "A", "scaleOffset": [0, 1, 0, 0]}], "resolution": [4, 4], "atlas": 0}]})",
         at + ".systems[0].renderers[0].scaleOffset: must scale by more than 0"},
        {"{" + one + R"({"renderers": [{"object": "A", "scaleOffset": [0.5, 1, 0, 0]},
            {"object": "B", "scaleOffset": [0.5, 1, 0.25, 0]}], "resolution": [4, 4], "atlas": 0}]})",
         at + ".systems[0].renderers[1].scaleOffset: overlaps renderer 0 of the system"},
        {"{" + one + R"({"renderers": [{"object": "A"}], "resolution": [4, 4], "atlas": 0},
            {"renderers": [{"object": "A"}], "resolution": [4, 4], "atlas": 0, "atlasOffset": [4, 0]}]})",
         at + ".systems[1].renderers[0].object: \"A\" already lies in system 0"},
        {R"({"settings": {"m_BounceScale": -1}})", at + ".settings.m_BounceScale: must be a number from 0"},
        {R"({"settings": {"m_EnvironmentLightingMode": 2}})",
         at + ".settings.m_EnvironmentLightingMode: must be an integer from 0 to 1"},
        {R"({"settings": {"m_EnableRealtimeLightmaps": 1}})",
         at + ".settings.m_EnableRealtimeLightmaps: must be a boolean, not a number"},
        {R"({"settings": {"bounce": 1}})", at + ".settings.bounce: unknown key"},
    };
    for (const auto& c : cases)
    {
        PlayerDataDescription bad;
        std::string message;
        EXPECT_FALSE(ParsePlayerDataDescription(SceneWith(c.block), bad, message)) << c.block;
        // rfind with position 0 can match just at the start, so this tests for a prefix: the path
        // and the reason must come first, and more text may follow.
        EXPECT_EQ(message.rfind(c.error, 0), 0u) << c.block << "\n" << message;
    }
    // Inserted as raw JSON, so "true" is a boolean and the rest are numbers. 60 lies between two
    // allowed steps, and 0 and 150 lie outside them.
    for (const char* usage : {"60", "0", "150", "true"})
    {
        PlayerDataDescription bad;
        std::string message;
        EXPECT_FALSE(ParsePlayerDataDescription(
            std::string(
                R"({"scene": {"path": "Assets/S.durez", "objects": []}, "graphicsSettings": {"realtimeGICPUUsage": )") +
                usage + "}}",
            bad, message));
        // One message serves wrong numbers and wrong kinds alike, so the whole text is compared.
        EXPECT_EQ(message, "graphicsSettings.realtimeGICPUUsage: must be 25, 50, 75 or 100") << usage;
    }
    PlayerDataDescription good;
    ASSERT_TRUE(ParsePlayerDataDescription(
        R"({"scene": {"path": "Assets/S.durez", "objects": []}, "graphicsSettings": {"realtimeGICPUUsage": 50}})",
        good, error))
        << error;
    EXPECT_EQ(good.tierRealtimeGICPUUsage, 50);
}

// The unit plane of y = 0 whose UV follows x and z, its faces up.
DescribedMesh Plane()
{
    DescribedMesh mesh;
    // Position and UV run together: x is u - 0.5 and z is v - 0.5, so UV (0, 0) is the corner
    // (-0.5, 0, -0.5). The corner constants in the test below depend on this.
    mesh.vertices = {{-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}};
    mesh.uv[0] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    DescribedSubMesh sub;
    // The winding sets the facing. For the first triangle the edges from vertex 0 are (0, 0, 1)
    // and (1, 0, 1), and their cross product is (0, 1, 0), which is up.
    sub.indices = {0, 1, 2, 0, 2, 3};
    mesh.subMeshes.push_back(sub);
    return mesh;
}

// Copies the components as they are, with no change of axes or sign, so a difference between the
// two libraries' conventions would show in the comparisons.
Vector3f ToEngine(const GIKit::GeoVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Compares each rectangle with corners moved by the engine's matrices, so the builder's own
// transform code is checked against a second source. Single objects come first, then a chain of
// parents, the choice of UV channel and the meshes that must be refused.
TEST(PlayerDataRealtimeGISystems, FlatMeshesMakeTheRectanglesTheirUVSpansFacingTheirFaces)
{
    // The sine and cosine of 45 degrees, so a quaternion with this value in w and in one axis is a
    // quarter turn about that axis.
    const float h = 0.70710678f;
    // The last vector is where the upward face must point after the transform. For the back wall,
    // a turn of -90 degrees about x takes (0, 1, 0) to (0, 0, -1), towards the room. The mirrored
    // entry must still face up although its x scale is negative.
    const struct
    {
        const char* name;
        Vector3f position;
        Quaternionf rotation;
        Vector3f scale;
        Vector3f facing;
    } cases[] = {
        {"floor", {0, 0, 2}, {0, 0, 0, 1}, {4, 1, 4}, {0, 1, 0}},
        {"ceiling", {0, 3, 2}, {1, 0, 0, 0}, {4, 1, 4}, {0, -1, 0}},
        {"back wall", {0, 1.5f, 4}, {-h, 0, 0, h}, {4, 1, 3}, {0, 0, -1}},
        {"left wall", {-2, 1.5f, 2}, {0, 0, -h, h}, {3, 1, 4}, {1, 0, 0}},
        {"right wall", {2, 1.5f, 2}, {0, 0, h, h}, {3, 1, 4}, {-1, 0, 0}},
        {"mirrored by scale", {0, 0, 0}, {0, 0, 0, 1}, {-1, 1, 1}, {0, 1, 0}},
    };
    const DescribedMesh plane = Plane();
    for (const auto& c : cases)
    {
        DescribedHierarchy scene;
        DescribedObject object;
        object.name = c.name;
        // The number of bytes comes from the described field, so this relies on Vector3f holding
        // x, y and z in that order with nothing between them.
        std::memcpy(object.position, &c.position, sizeof(object.position));
        object.rotation[0] = c.rotation.x;
        object.rotation[1] = c.rotation.y;
        object.rotation[2] = c.rotation.z;
        object.rotation[3] = c.rotation.w;
        std::memcpy(object.scale, &c.scale, sizeof(object.scale));
        scene.objects.push_back(object);
        // parentIndex runs parallel to objects, and -1 marks a root. Both need an entry for each
        // object.
        scene.parentIndex.push_back(-1);
        GIKit::PrecomputeRectangle rect;
        std::string error;
        ASSERT_TRUE(FlatMeshRectangle(plane, DescribedObjectToWorld(scene, 0), rect, error))
            << c.name << error;
        // The engine's own transform of the UV corners (0, 0), (1, 0) and (0, 1).
        Matrix4x4f m;
        // Built from the same position, rotation and scale but without the builder's matrix, which
        // makes it an independent expectation.
        Matrix4x4fSetTRS(m, c.position, c.rotation, c.scale);
        const Vector3f corner = m.MultiplyPoint3(Vector3f(-0.5f, 0, -0.5f));
        // Subtracting the corner removes the translation, leaving the edge from UV (0, 0) to UV
        // (1, 0) with its length and direction.
        const Vector3f alongU = m.MultiplyPoint3(Vector3f(0.5f, 0, -0.5f)) - corner;
        const Vector3f alongV = m.MultiplyPoint3(Vector3f(-0.5f, 0, 0.5f)) - corner;
        const Vector3f got[3] = {ToEngine(rect.origin), ToEngine(rect.edgeU), ToEngine(rect.edgeV)};
        const Vector3f want[3] = {corner, alongU, alongV};
        for (int k = 0; k < 3; ++k)
            EXPECT_LT(Magnitude(got[k] - want[k]), 1e-4f) << c.name << " vector " << k;
        // The cross product of the edges need not point the way the faces do. The floor's edges
        // are (4, 0, 0) and (0, 0, 4), whose cross product points down, so its rectangle needs
        // flipNormal to face up. With the mirrored x the edge is (-1, 0, 0) and the product
        // already points up.
        Vector3f normal = Normalize(Cross(got[1], got[2]));
        if (rect.flipNormal)
            normal = -normal;
        EXPECT_LT(Magnitude(normal - c.facing), 1e-4f) << c.name;
    }

    // A child takes its parents' transforms: the world matrix is the engine's product of theirs.
    {
        // A chain of three objects, each the child of the one before. The two upper ones are
        // quarter turns about different axes, so a product taken in the wrong order gives another
        // matrix.
        DescribedHierarchy scene;
        const float positions[3][3] = {{1, 2, 3}, {0, 1, 0}, {0.5f, 0, -1}};
        const Quaternionf rotations[3] = {{0, h, 0, h}, {h, 0, 0, h}, {0, 0, 0, 1}};
        const float scales[3][3] = {{2, 2, 2}, {1, 3, 1}, {0.5f, 1, 2}};
        Matrix4x4f expected;
        Matrix4x4fSetIdentity(expected);
        for (int i = 0; i < 3; ++i)
        {
            DescribedObject object;
            object.name = "level " + std::to_string(i);
            std::memcpy(object.position, positions[i], sizeof(object.position));
            object.rotation[0] = rotations[i].x;
            object.rotation[1] = rotations[i].y;
            object.rotation[2] = rotations[i].z;
            object.rotation[3] = rotations[i].w;
            std::memcpy(object.scale, scales[i], sizeof(object.scale));
            scene.objects.push_back(object);
            // Gives -1, 0 and 1: the first object is the root and each later one hangs from the
            // object added just before it.
            scene.parentIndex.push_back(i - 1);
            Matrix4x4f local, product;
            Matrix4x4fSetTRS(local, Vector3f(positions[i][0], positions[i][1], positions[i][2]), rotations[i],
                             Vector3f(scales[i][0], scales[i][1], scales[i][2]));
            // The parents' product stays on the left, so a point goes through its own transform
            // first and the root's last. The result goes to a separate matrix and is then copied
            // back for the next level.
            Matrix4x4fMultiply(expected, local, product);
            expected = product;
        }
        GIKit::PrecomputeRectangle child;
        std::string error;
        // Index 2 is the grandchild, so its world matrix has to pass through both parents.
        ASSERT_TRUE(FlatMeshRectangle(plane, DescribedObjectToWorld(scene, 2), child, error)) << error;
        const Vector3f corner = expected.MultiplyPoint3(Vector3f(-0.5f, 0, -0.5f));
        EXPECT_LT(Magnitude(ToEngine(child.origin) - corner), 1e-4f);
        EXPECT_LT(
            Magnitude(ToEngine(child.edgeU) - (expected.MultiplyPoint3(Vector3f(0.5f, 0, -0.5f)) - corner)),
            1e-4f);
        EXPECT_LT(
            Magnitude(ToEngine(child.edgeV) - (expected.MultiplyPoint3(Vector3f(-0.5f, 0, 0.5f)) - corner)),
            1e-4f);
    }

    // The second UV channel places the rectangle when there is one.
    DescribedMesh second = Plane();
    // This channel spans 0.25 of the UV range over a plane one unit wide. The expected edge is
    // still one unit, because the rectangle covers the mesh's own UV span; scaling to the full 0
    // to 1 range would give 4.
    second.uv[1] = {{0.5f, 0.5f}, {0.5f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.5f}};
    // All points of the first channel coincide, so a rectangle taken from it would have no usable
    // edges. Success therefore shows that the second channel was read.
    second.uv[0] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    DescribedHierarchy identity;
    identity.objects.emplace_back();
    identity.parentIndex.push_back(-1);
    GIKit::PrecomputeRectangle rect;
    std::string error;
    ASSERT_TRUE(FlatMeshRectangle(second, DescribedObjectToWorld(identity, 0), rect, error)) << error;
    EXPECT_LT(Magnitude(ToEngine(rect.edgeU) - Vector3f(1, 0, 0)), 1e-5f);

    DescribedMesh bent = Plane();
    // Lifts one corner out of the plane of the other three, so no single pair of edges can place
    // all four vertices.
    bent.vertices[2][1] = 0.25f;
    DescribedMesh noUV = Plane();
    noUV.uv[0].clear();
    DescribedMesh flatUV = Plane();
    // All four points lie on the line u = v. They span no area, so a separate direction for u and
    // v cannot be found from them.
    flatUV.uv[0] = {{0, 0}, {0.5f, 0.5f}, {1, 1}, {0.25f, 0.25f}};
    DescribedMesh lines = Plane();
    lines.subMeshes[0].topology = 3;
    const struct
    {
        const char* name;
        DescribedMesh mesh;
        const char* error;
    } bad[] = {
        {"bent", bent, "is not flat with positions following its UV (vertex "},
        {"no UV", noUV, "has no UV for each of at least three vertices"},
        {"UV on a line", flatUV, "has a degenerate UV layout"},
        {"lines only", lines, "has no face"},
    };
    for (const auto& b : bad)
    {
        std::string message;
        EXPECT_FALSE(FlatMeshRectangle(b.mesh, DescribedObjectToWorld(identity, 0), rect, message)) << b.name;
        // Prefix comparison again: the "bent" entry stops before the vertex number, which is left
        // open.
        EXPECT_EQ(message.rfind(b.error, 0), 0u) << b.name << ": " << message;
    }
}

// Writes a build's files under `root`, sub-folders as the builder makes them; the level's path.
std::string WriteBuild(const TemporaryDirectory& folder, const std::string& data,
                       const PlayerDataBuild& build)
{
    const std::string root = folder.Path() + "/" + data;
    mkdir(root.c_str(), 0700);
    std::string level;
    for (const PlayerDataFile& file : build.files)
    {
        // Makes the parent folders from the outside in, one for each slash: "a/b/c" creates "a"
        // and then "a/b". Files that share a folder repeat the call, and its failure on an
        // existing folder is ignored. The file could not be written without them.
        for (size_t slash = file.name.find('/'); slash != std::string::npos;
             slash = file.name.find('/', slash + 1))
            mkdir((root + "/" + file.name.substr(0, slash)).c_str(), 0700);
        // The range constructor keeps zero bytes, which a binary file may hold and a C string
        // would cut off.
        const std::string written =
            folder.Write(data + "/" + file.name, std::string(file.bytes.begin(), file.bytes.end()));
        if (file.name == "level0")
            level = written;
    }
    // Empty when the build holds no "level0"; BuildAndLoad checks for that before it maps
    // anything.
    return level;
}

// Builds a description, writes it out and loads its level under a new name, keeping the build, its
// folder and its names for the tests. The engine is a member, so it exists through TearDown, where
// the loaded objects are deleted.
class PlayerDataRealtimeGISystemsTest : public ::testing::Test
{
protected:
    void SetUp() override { ExemptMemoryLabelFromThisTest(kMemNewDelete); }
    // gtest calls this while the members still exist, so the objects are deleted with the engine
    // running and before the folder goes. Mapping a name to an empty path takes its entry out
    // again.
    void TearDown() override
    {
        DeleteLiveObjects();
        for (const std::string& name : m_Names)
            GetPersistentManager().SetPathRemap(name.c_str(), "");
    }

    // Builds and loads the description's scene: its lighting settings (null when it has none).
    LightmapSettings* BuildAndLoad(PlayerDataDescription& description)
    {
        std::string error;
        EXPECT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, m_Build, error)) << error;
        // The count of levels loaded so far numbers both the folder and the name: the first load
        // uses Data0 and gi-systems-level0, a second one Data1 and gi-systems-level1. A later load
        // thus meets neither the files nor the mapping of an earlier one.
        const std::string data = "Data" + std::to_string(m_Names.size());
        const std::string level = WriteBuild(folder, data, m_Build);
        m_DataFolder = folder.Path() + "/" + data;
        if (level.empty())
        {
            // gtest's ASSERT macros need a void function, so the failure is recorded here and null
            // tells the caller to stop.
            ADD_FAILURE() << "no level was built";
            return nullptr;
        }
        // The level is loaded under its own name, while the GI folder inside the build is still
        // derived from "level0". The mapping joins this name to the file on disk.
        m_Names.push_back("gi-systems-level" + std::to_string(m_Names.size()));
        GetPersistentManager().SetPathRemap(m_Names.back().c_str(), level.c_str());
        EXPECT_EQ(LoadFileCompletely(GetPersistentManager(), m_Names.back().c_str()), 0);
        dynamic_array<Object*> settings(kMemTempAlloc);
        FindAllObjectsOfType(LightmapSettings::GetClassRuntimeType(), settings,
                             ObjectSortMode::kByInstanceID);
        // Null also when more than one is loaded, since it would then be unclear which settings
        // belong to this scene.
        return settings.size() == 1 ? static_cast<LightmapSettings*>(settings[0]) : nullptr;
    }
    // Shortcut for scenes given as text. The room test parses by itself and uses the other
    // overload, because it has to set the base folder between parsing and building.
    LightmapSettings* BuildAndLoad(const std::string& text)
    {
        PlayerDataDescription description;
        std::string error;
        EXPECT_TRUE(ParsePlayerDataDescription(text, description, error)) << error;
        return BuildAndLoad(description);
    }

    // The loaded mesh renderer of the game object of that name; null when there is none.
    static MeshRenderer* RendererOf(const char* name)
    {
        dynamic_array<Object*> renderers(kMemTempAlloc);
        FindAllObjectsOfType(MeshRenderer::GetClassRuntimeType(), renderers, ObjectSortMode::kByInstanceID);
        for (Object* object : renderers)
        {
            auto* renderer = static_cast<MeshRenderer*>(object);
            // The pointer is checked before the name is read, so a renderer without a game object
            // is passed over.
            if (renderer->GetGameObjectPtr() != nullptr &&
                std::strcmp(renderer->GetGameObjectPtr()->GetName(), name) == 0)
                return renderer;
        }
        return nullptr;
    }

    // Matches the full name, including sub-folders relative to the data folder. The result points
    // into m_Build and is valid until the next build replaces it.
    const PlayerDataFile* FindFile(const std::string& name) const
    {
        const auto file = std::find_if(m_Build.files.begin(), m_Build.files.end(),
                                       [&](const PlayerDataFile& f) { return f.name == name; });
        return file != m_Build.files.end() ? &*file : nullptr;
    }

    TemporaryDirectory folder{"builder-realtime-gi-systems"};
    // Constructed with the fixture, where no assertion can stop the test, so users check IsReady
    // before they build.
    PlayerDataEngine engine{nullptr, PlayerDataScripting::kNone};
    PlayerDataBuild m_Build;
    // The folder of the latest build on disk; the GI loader needs this path, while m_Build holds
    // names relative to it.
    std::string m_DataFolder;

private:
    // One entry for each loaded level: TearDown clears the mappings by this list, and its length
    // numbers the next load.
    std::vector<std::string> m_Names;
};

// Follows two systems through a real build: settings, mapping, the renderers' own fields and the
// GI files. The parts refer to each other by index, hash and instance ID, so most checks compare
// one part with another.
TEST_F(PlayerDataRealtimeGISystemsTest, TheSceneMapsItsSystemsAtlasesAndRenderersAndWritesTheirFiles)
{
    ASSERT_TRUE(engine.IsReady());
    LightmapSettings* settings = BuildAndLoad(SceneWith(kTwoSystems));
    ASSERT_NE(settings, nullptr);
    const GISettings& gi = settings->GetGISettings();
    EXPECT_EQ(gi.m_BounceScale, 0.0f);
    EXPECT_EQ(gi.m_IndirectOutputScale, 2.0f);
    EXPECT_EQ(gi.m_AlbedoBoost, 1.5f);
    EXPECT_EQ(gi.m_TemporalCoherenceThreshold, 0.5f);
    EXPECT_EQ(gi.m_EnvironmentLightingMode, 1u);
    EXPECT_TRUE(gi.m_EnableBakedLightmaps);

    const EnlightenSceneMapping* mapping = GetEnlightenSceneMapping(*settings);
    ASSERT_NE(mapping, nullptr);
    ASSERT_EQ(mapping->m_SystemAtlases.size(), 1u);
    EXPECT_EQ(mapping->m_SystemAtlases[0].atlasSize, 32);
    EXPECT_EQ(mapping->m_SystemAtlases[0].firstSystemId, 0);
    EXPECT_TRUE(mapping->m_SystemAtlases[0].atlasHash.IsValid());
    ASSERT_EQ(mapping->m_Systems.size(), 2u);
    ASSERT_EQ(mapping->m_Renderers.size(), 2u);
    // In the order of the systems, so index s picks the system, its renderer entry and its object
    // together in the loop below.
    const char* const names[2] = {"A", "B"};
    const int32_t offsets[2][2] = {{0, 0}, {8, 4}};
    const Vector4f inSystem[2] = {Vector4f(1, 1, 0, 0), Vector4f(0.5f, 1, 0, 0)};
    // In the 32 x 32 atlas: A's 8 x 8 at (0, 0); B's 8 x 8 half of a 16 x 8 system at (8, 4).
    const Vector4f inAtlas[2] = {Vector4f(0.25f, 0.25f, 0, 0), Vector4f(0.25f, 0.25f, 0.25f, 0.125f)};
    // Made with the engine's own function, so the names below are those the runtime asks for.
    const core::string giFolder = EnlightenRuntimeManager::GetGIFolderForScene(core::string("level0"));
    for (size_t s = 0; s < 2; ++s)
    {
        const EnlightenSystemInformation& system = mapping->m_Systems[s];
        // Start of the system's run in m_Renderers. Each system has one renderer, so the runs are
        // 0 and 1 and the index equals the system's.
        EXPECT_EQ(system.rendererIndex, uint32_t(s));
        EXPECT_EQ(system.rendererSize, 1u);
        EXPECT_EQ(system.atlasIndex, 0);
        EXPECT_EQ(system.atlasOffsetX, offsets[s][0]);
        EXPECT_EQ(system.atlasOffsetY, offsets[s][1]);
        // The input hash names the files and the radiosity hash finds the output atlas; the
        // builder gives both the same value.
        EXPECT_TRUE(system.inputSystemHash == system.radiositySystemHash);
        const EnlightenRendererInformation& entry = mapping->m_Renderers[s];
        MeshRenderer* renderer = RendererOf(names[s]);
        ASSERT_NE(renderer, nullptr) << names[s];
        // The mapping refers to the renderer by instance ID, so this shows that the stored
        // reference was resolved to the loaded object.
        EXPECT_EQ(entry.renderer, renderer->GetInstanceID()) << names[s];
        EXPECT_EQ(entry.systemId, int32_t(s));
        // Relative to the system's own output. The renderer's field below holds the same place
        // relative to the atlas.
        EXPECT_EQ(entry.dynamicLightmapSTInSystem, inSystem[s]);
        EXPECT_EQ(renderer->GetLightmapIndex(1), 0) << names[s];
        Vector4f st;
        std::memcpy(&st, &renderer->m_RendererData.lightmapSTDynamic, sizeof(st));
        // For B, half of 16 texels is 8 and 8 / 32 is 0.25 for the scale; the offset (8, 4)
        // divided by 32 gives 0.25 and 0.125.
        EXPECT_EQ(st, inAtlas[s]) << names[s];
        EXPECT_EQ(renderer->GetLightmapIndex(0), -1) << "no baked lightmap";

        // Every file of the system where the player's load looks, loose beside the scene.
        for (const char* suffix : {"iws.neo", "rsc.neo", "vis", "caw", "rgb", "ecm"})
        {
            const std::string name = std::string(giFolder.c_str()) + "/" +
                                     GetGIFileRelativePath(system.inputSystemHash, suffix).c_str();
            const PlayerDataFile* file = FindFile(name);
            ASSERT_NE(file, nullptr) << name;
            EXPECT_FALSE(file->serialized);
        }
        // The cluster materials name the renderers by their instance hashes.
        const core::string absolute((m_DataFolder + "/" + giFolder.c_str()).c_str());
        GIKit::ClusterAlbedoWorkspaceMaterialData* materials = nullptr;
        ASSERT_TRUE(
            LoadClusterAlbedoFile(materials, absolute, system.inputSystemHash, kGIDataPlatformCurrent));
        ASSERT_NE(materials, nullptr);
        const GIKit::DataBlock& guids = materials->m_MaterialGuids;
        // A 4-byte count followed by 16 bytes for each hash; with one renderer that makes 20.
        ASSERT_EQ(guids.m_Length, 4 + 16);
        uint32_t count = 0;
        // Copied out because the block is raw bytes, and reading it through a cast pointer would
        // assume its alignment.
        std::memcpy(&count, guids.m_DataStart, 4);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(std::memcmp(static_cast<const uint8_t*>(guids.m_DataStart) + 4, entry.instanceHash.u32, 16),
                  0);
        EXPECT_EQ(std::memcmp(&materials->m_SystemId, system.inputSystemHash.u32, 16), 0);
        // The loader hands over the data through the pointer, so each pass of the loop has to
        // release its own.
        GIKit::FreeClusterAlbedoWorkspaceMaterialData(materials);
    }
    // The two systems differ in size and content. Equal hashes would give both the same file
    // names.
    EXPECT_FALSE(mapping->m_Systems[0].inputSystemHash == mapping->m_Systems[1].inputSystemHash);
    EXPECT_FALSE(mapping->m_Renderers[0].instanceHash == mapping->m_Renderers[1].instanceHash);
}

// The parser accepts all these names, and the build must refuse them, since that is where a name
// is matched with an object and its mesh.
TEST_F(PlayerDataRealtimeGISystemsTest, RenderersTheBuilderCannotPlaceFailTheBuild)
{
    ASSERT_TRUE(engine.IsReady());
    const std::string at = "scene.lightmapSettings.realtimeGI.systems[0].renderers[0].object: ";
    const struct
    {
        const char* object;
        std::string error;
    } cases[] = {
        {"Nobody", at + "\"Nobody\" names no object of the scene"},
        {"Bare", at + "\"Bare\" has no mesh renderer with a mesh filter naming its mesh"},
        {"C", at +
                  "\"C\"'s mesh \"Cube.fbx\" is not a mesh of the description (a system takes flat described "
                  "meshes)"},
    };
    for (const auto& c : cases)
    {
        // The 8 x 8 system fills its atlas exactly, so the object's name is the one thing left to
        // refuse.
        const std::string block =
            std::string(R"({"atlases": [{"size": 8}], "systems": [{"renderers": [{"object": ")") + c.object +
            R"("}], "resolution": [8, 8], "atlas": 0}]})";
        PlayerDataDescription description;
        std::string error;
        ASSERT_TRUE(ParsePlayerDataDescription(SceneWith(block), description, error)) << error;
        PlayerDataBuild build;
        EXPECT_FALSE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << c.object;
        // The whole message is compared, including the path to the entry and the quoted name.
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(build.files.empty()) << "nothing is kept of a failed build";
    }
}

// The RGB9E5 word decoded by hand.
void DecodeRGB9E5(uint32_t v, double rgb[3])
{
    // The top five bits are the exponent, with a bias of 15 and 9 more for the mantissa's fraction
    // bits. A mantissa of 256 with a stored exponent of 15 gives 256 / 512 = 0.5.
    const int exponent = int(v >> 27) - 15 - 9;
    // Red takes the lowest nine bits, then green, then blue, all scaled by the one exponent. A
    // word of 0 decodes to black.
    for (int c = 0; c < 3; ++c)
        rgb[c] = double((v >> (9 * c)) & 511u) * std::ldexp(1.0, exponent);
}

// The box room: built from Tools/Scenes/gi.json and loaded as the player's GI load does.
class GIRoomTest : public PlayerDataRealtimeGISystemsTest
{
protected:
    void SetUp() override
    {
        PlayerDataRealtimeGISystemsTest::SetUp();
        ASSERT_TRUE(engine.IsReady());
        PlayerDataDescription description;
        std::string error;
        ASSERT_TRUE(ParsePlayerDataDescription(ReadText(kScenes + "/gi.json"), description, error)) << error;
        // The text was parsed from memory and carries no location, so the folder is set before the
        // build has to resolve the scene's file paths.
        description.baseFolder = kScenes;
        // The table of sizes in Covered has five rows in this order, so the room and that table
        // have to change together.
        ASSERT_EQ(description.scene.giSystems.size(), 5u);
        ASSERT_EQ(description.tierRealtimeGICPUUsage, 100);
        m_Settings = BuildAndLoad(description);
        ASSERT_NE(m_Settings, nullptr);
        m_Mapping = GetEnlightenSceneMapping(*m_Settings);
        ASSERT_NE(m_Mapping, nullptr);
        ASSERT_EQ(m_Mapping->m_Systems.size(), 5u);
        dynamic_array<Object*> probes(kMemTempAlloc);
        FindAllObjectsOfType(LightProbes::GetClassRuntimeType(), probes, ObjectSortMode::kByInstanceID);
        ASSERT_EQ(probes.size(), 1u);
        m_Probes = static_cast<LightProbes*>(probes[0]);
        m_Folder = core::string((m_DataFolder + "/" +
                                 EnlightenRuntimeManager::GetGIFolderForScene(core::string("level0")).c_str())
                                    .c_str());
        m_PreviousSettings = GetLightmapSettings();
        // LoadGIData is given a folder but no settings, so the loaded scene's settings are made
        // the current ones. The previous ones are read just before, to be put back in TearDown.
        SetManagerInContext(kManagerLightmapSettings, m_Settings);
        // The format and the device capability are global and must be saved before UseOutputFormat
        // changes both.
        m_SavedFormat = GIOutputTextureFormat;
        m_SavedCaps = GetGraphicsCaps().formatCaps[kGIRGB9e5GraphicsFormat];
        UseOutputFormat(kGIOutputFormatRGB9e5);
    }
    void TearDown() override
    {
        // The globals and the manager slot go back first. The base TearDown then deletes the
        // loaded settings, which must no longer be the current ones by that time.
        GIOutputTextureFormat = m_SavedFormat;
        GetGraphicsCaps().formatCaps[kGIRGB9e5GraphicsFormat] = m_SavedCaps;
        SetManagerInContext(kManagerLightmapSettings, m_PreviousSettings);
        PlayerDataRealtimeGISystemsTest::TearDown();
    }

    // A device that samples the shared-exponent format (an ES 3.0 one) or one that does not (ES 2.0):
    // the module's choice of output format.
    static void UseOutputFormat(int32_t format)
    {
        uint32_t& caps = GetGraphicsCaps().formatCaps[kGIRGB9e5GraphicsFormat];
        // Sets or clears the sampling bit alone and leaves the format's other capabilities as the
        // device reported them.
        caps = format == kGIOutputFormatRGB9e5 ? (caps | kFormatUsageSample)
                                               : (caps & ~uint32_t(kFormatUsageSample));
        // Reads the capability just changed and writes the global format. Tests call this before
        // they create a manager, so the manager starts with the chosen format.
        SelectGIOutputFormat();
        EXPECT_EQ(GIOutputTextureFormat, format);
    }

    // The atlas's irradiance texels after the frames under a uniform sky of that radiance.
    std::vector<uint8_t> Solve(EnlightenRuntimeManager& manager, float radiance, int frames,
                               TextureFormat* format)
    {
        const int32_t res = manager.GetEnvironmentResolution();
        // The buffer holds 24 floats for each of the res x res positions. All have the same value,
        // so the sky looks alike from each direction and their order does not matter.
        const std::vector<float> texels(size_t(res) * size_t(res) * 24u, radiance);
        EXPECT_TRUE(static_cast<IEnlighten&>(manager).SetEnvironmentTexels(texels.data(), texels.size()));
        for (int frame = 0; frame < frames; ++frame)
            manager.Update();
        // The room has one atlas, so the first system's hash is enough to reach the texture that
        // all five share.
        Texture2D* atlas = manager.GetSystemAtlasTexture(m_Mapping->m_Systems[0].radiositySystemHash, 0);
        if (atlas == nullptr || atlas->GetSharedData() == nullptr)
        {
            // The empty result is caught by the callers' size checks. The format is left
            // untouched, so callers give it a starting value.
            ADD_FAILURE() << "no irradiance atlas";
            return {};
        }
        *format = atlas->GetTextureFormat();
        const dynamic_array<uint8_t>& bytes = atlas->GetSharedData()->imageData;
        // At most 64 x 64 texels of 4 bytes, 16384 in all, which drops anything stored after the
        // top level. The bytes are copied, so they outlive the manager.
        return std::vector<uint8_t>(bytes.begin(),
                                    bytes.begin() + std::min<size_t>(bytes.size(), 64u * 64u * 4u));
    }

    // Whether the atlas texel lies in one of the room's systems.
    bool Covered(int32_t x, int32_t y) const
    {
        // Widths and heights written out to match gi.json, in the order of the mapping's systems.
        // The offsets come from the mapping itself.
        const int32_t sizes[5][2] = {{16, 16}, {16, 16}, {16, 12}, {12, 16}, {12, 16}};
        for (size_t s = 0; s < 5; ++s)
        {
            const EnlightenSystemInformation& info = m_Mapping->m_Systems[s];
            // The far edges are excluded, so neighbouring systems do not both claim a border
            // texel.
            if (x >= info.atlasOffsetX && x < info.atlasOffsetX + sizes[s][0] && y >= info.atlasOffsetY &&
                y < info.atlasOffsetY + sizes[s][1])
                return true;
        }
        return false;
    }

    // This and the two pointers below refer to loaded objects or data inside them;
    // DeleteLiveObjects ends their life in TearDown.
    LightmapSettings* m_Settings = nullptr;
    const EnlightenSceneMapping* m_Mapping = nullptr;
    LightProbes* m_Probes = nullptr;
    core::string m_Folder;
    // Constructed with the fixture, so it is already there when SetUp builds and loads the room.
    LogCapture m_Log;

private:
    LightmapSettings* m_PreviousSettings = nullptr;
    int32_t m_SavedFormat = kGIOutputFormatRGB9e5;
    uint32_t m_SavedCaps = 0;
};

TEST_F(GIRoomTest, TheRoomLoadsItsFiveSystemsOneAtlasAndItsProbesAndTheSkyLightsEveryCoveredTexel)
{
    // Filled inside the block and checked after it, when the manager is gone.
    std::vector<uint8_t> texels;
    {
        EnlightenRuntimeManager manager(1);
        static_cast<IEnlighten&>(manager).LoadGIData(1, false, m_Folder.c_str());
        EXPECT_EQ(manager.GetKitSystemCount(), 5u);
        EXPECT_EQ(manager.GetAtlasCount(), 1u);
        ASSERT_EQ(m_Probes->GetProbeSets().size(), 1u);
        EXPECT_TRUE(manager.IsProbeSetInKit(m_Probes->GetProbeSets()[0].hash));
        // Each of the 8 probes has 27 floats: 9 coefficients for each of three colour channels,
        // 216 in total.
        EXPECT_EQ(manager.GetProbeOutput().size(), 8u * 27u);
        for (const EnlightenSystemInformation& info : m_Mapping->m_Systems)
            EXPECT_TRUE(manager.IsSystemInKit(info.inputSystemHash));
        TextureFormat format{};
        texels = Solve(manager, 0.5f, 4, &format);
        EXPECT_EQ(int32_t(format), kGIOutputFormatRGB9e5);
        // Called after the solve, when the atlas texture exists, so the table can hold its ID. The
        // check below compares that ID with the manager's own texture.
        manager.BuildRealtimeLightmapTable();
        const SharedLightmapSettingsData* shared = GetOrCreateSharedLightmapData(*m_Settings);
        ASSERT_EQ(shared->realtimeLightmapTextureCount, 1u);
        EXPECT_EQ(
            shared->realtimeLightmapTextures[0].lightmap,
            manager.GetSystemAtlasTexture(m_Mapping->m_Systems[0].radiositySystemHash, 0)->GetTextureID());
        EXPECT_EQ(m_Log.Count("GI output for inputsystem"), 0u);
        // The probes inside the closed-off room see its walls, which reflect nothing yet: only the
        // open front lets the sky in, so every probe is lit and none as much as the open sky.
        const dynamic_array<SphericalHarmonicsL2>& realtime = m_Probes->GetData().GetRealtimeCoefficients();
        ASSERT_EQ(realtime.size(), 8u);
        // The constant coefficient of a uniform radiance L is L times the square root of 4 pi,
        // here about 1.77. A probe must stay below nine tenths of it, about 1.6.
        const float open = 0.5f * std::sqrt(4.0f * 3.14159265f);
        for (size_t probe = 0; probe < 8; ++probe)
        {
            EXPECT_GT(realtime[probe].sh[0][0], 0.0f) << probe;
            EXPECT_LT(realtime[probe].sh[0][0], 0.9f * open) << probe;
        }
    }
    ASSERT_EQ(texels.size(), 64u * 64u * 4u);
    size_t lit = 0, covered = 0, hidden = 0;
    // The back wall's system holds the wall in its first 8 rows, a free row, and the emissive panel
    // in front of the wall in the last 3: the wall's texels behind the panel see no sky.
    const EnlightenSystemInformation& backWall = m_Mapping->m_Systems[2];
    // Takes in the wall's 8 rows and the free row above them, so 9 rows. Black texels in the
    // panel's own rows are not excused.
    const auto behindPanel = [&](int32_t x, int32_t y)
    {
        return x >= backWall.atlasOffsetX && x < backWall.atlasOffsetX + 16 && y >= backWall.atlasOffsetY &&
               y < backWall.atlasOffsetY + 9;
    };
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
        {
            uint32_t word = 0;
            std::memcpy(&word, &texels[(size_t(y) * 64 + size_t(x)) * 4], 4);
            double rgb[3];
            DecodeRGB9E5(word, rgb);
            if (!Covered(x, y))
            {
                // Exactly zero, so a solve that writes past a system's rectangle is caught.
                EXPECT_EQ(word, 0u) << "texel (" << x << ", " << y << ") lies in no system";
                continue;
            }
            ++covered;
            // Each texel faces into the room and sees part of the sky through the open front, never
            // all of it (a wall facing out would see the whole sky).
            const bool seesSky = rgb[0] > 0.0 && rgb[0] < 0.5 && rgb[0] == rgb[1] && rgb[1] == rgb[2];
            // A texel counts as lit when it is grey and between 0 and the sky's 0.5. One that is
            // neither lit nor black behind the panel is counted in neither group, and the sum
            // checked after the loop then falls short.
            if (seesSky)
                ++lit;
            else if (word == 0u && behindPanel(x, y))
                ++hidden;
        }
    // Two systems of 256 texels and three of 192 give 1088. A smaller count would mean that
    // systems overlap or leave the atlas.
    EXPECT_EQ(covered, size_t(16 * 16 * 2 + 16 * 12 * 3));
    EXPECT_EQ(lit + hidden, covered) << "every other texel sees part of the sky";
    EXPECT_GT(hidden, 0u) << "the panel hides part of the back wall from the open front";
    EXPECT_LT(hidden, size_t(16 * 9)) << "but not all of it";
    // The floor (at the atlas's corner, its rows from the open front to the back wall) sees more
    // sky near the opening than at the back.
    const auto floorTexel = [&](int32_t x, int32_t y)
    {
        uint32_t word = 0;
        std::memcpy(&word, &texels[(size_t(y) * 64 + size_t(x)) * 4], 4);
        double rgb[3];
        DecodeRGB9E5(word, rgb);
        // Red alone is enough, since the loop above has already required equal channels for lit
        // texels.
        return rgb[0];
    };
    // The first column, one near the middle and the last, each compared between row 0 at the
    // opening and row 15 at the back wall.
    for (int32_t x : {0, 7, 15})
        EXPECT_GT(floorTexel(x, 0), 2.0 * floorTexel(x, 15)) << "floor column " << x;
    EXPECT_EQ(m_Log.Count("Failed opening GI file"), 0u);
    EXPECT_EQ(m_Log.Count("Error adding Enlighten"), 0u);
}

// Solves the same room once in each format and compares decoded colours, so an error in one
// encoder shows against the other.
TEST_F(GIRoomTest, TheRGBMOutputHoldsWhatTheSharedExponentOutputHolds)
{
    std::vector<uint8_t> outputs[2];
    const int32_t formats[2] = {kGIOutputFormatRGB9e5, kGIOutputFormatRGBM};
    for (int run = 0; run < 2; ++run)
    {
        // Chosen before the manager is made. The manager lives for one pass, so the second solve
        // starts from nothing.
        UseOutputFormat(formats[run]);
        EnlightenRuntimeManager manager(1);
        static_cast<IEnlighten&>(manager).LoadGIData(1, false, m_Folder.c_str());
        TextureFormat format{};
        outputs[run] = Solve(manager, 0.5f, 4, &format);
        EXPECT_EQ(int32_t(format), formats[run]);
    }
    ASSERT_EQ(outputs[0].size(), outputs[1].size());
    ASSERT_FALSE(outputs[0].empty());
    // Keeps the largest difference over all texels and channels, uncovered texels included.
    double worst = 0.0;
    for (size_t t = 0; t < outputs[0].size() / 4; ++t)
    {
        uint32_t word = 0;
        std::memcpy(&word, &outputs[0][t * 4], 4);
        double shared[3];
        DecodeRGB9E5(word, shared);
        const uint8_t* rgbm = &outputs[1][t * 4];
        for (int c = 0; c < 3; ++c)
        {
            // The stored colour times the alpha multiplier times the range of 5. A channel of 51
            // with an alpha of 128 gives 5 x 0.2 x 0.502, about 0.5.
            const double decoded = 5.0 * (rgbm[c] / 255.0) * (rgbm[3] / 255.0);
            // RGBM range 5 steps by 5 / 255 of its multiplier; the shared exponent by 1 / 512 of the
            // largest channel.
            worst = std::max(worst, std::fabs(decoded - shared[c]));
        }
    }
    // Half an RGBM step at the full multiplier is about 0.0098, and 0.002 is added for the shared
    // exponent's rounding, so about 0.012 in all.
    EXPECT_LT(worst, 5.0 / 255.0 * 0.5 + 0.002);
}

// Loads and updates the room once, clears it, and checks that systems, probe sets, atlases and
// stored data are all gone. The table is then built against a mapping that still lists the atlas.
TEST_F(GIRoomTest, ClearingUnloadsEverySystemAndTheTableWarnsOfTheMissingOutput)
{
    EnlightenRuntimeManager manager(1);
    static_cast<IEnlighten&>(manager).LoadGIData(1, false, m_Folder.c_str());
    ASSERT_EQ(manager.GetKitSystemCount(), 5u);
    manager.Update();
    manager.ClearAllGI();
    manager.Update(); // the per-frame release takes the atlas nobody uses
    EXPECT_EQ(manager.GetKitSystemCount(), 0u);
    EXPECT_EQ(manager.GetKitProbeSetCount(), 0u);
    EXPECT_EQ(manager.GetAtlasCount(), 0u);
    EXPECT_EQ(manager.GetDataStore().GetLoadedSystems().Size(), 0u);
    // Taken just before the table is built, so the check measures the warnings of that one call.
    // One is expected for the atlas, not one for each of its five systems.
    const size_t warned = m_Log.Count("GI output for inputsystem: ");
    manager.BuildRealtimeLightmapTable();
    EXPECT_EQ(m_Log.Count("GI output for inputsystem: "), warned + 1)
        << "the atlas's first system has no output";
    const SharedLightmapSettingsData* shared = GetOrCreateSharedLightmapData(*m_Settings);
    // The entry for the atlas stays, with texture ID 0, so lightmap index 0 of the renderers still
    // has a slot.
    ASSERT_EQ(shared->realtimeLightmapTextureCount, 1u);
    EXPECT_EQ(shared->realtimeLightmapTextures[0].lightmap, 0);
}

// Calls the loader directly and without LoadGIData, so the effect of each single call can be
// counted in the data store.
TEST_F(GIRoomTest, ABudgetOfZeroLoadsOneSystemACall)
{
    EnlightenRuntimeManager manager(1);
    Hash128SortedSet systems;
    EnlightenRuntimeManager::CollectAllSystemHashes(*m_Mapping, systems);
    ASSERT_EQ(systems.Size(), 5u);
    // Counts the systems present in the data store itself, so the progress is not taken from the
    // loader's return value.
    const auto loaded = [&]
    {
        size_t count = 0;
        for (size_t i = 0; i < systems.Size(); ++i)
            count += manager.GetDataStore().FindSystemData(systems[i]) != nullptr ? 1 : 0;
        return count;
    };
    for (size_t call = 1; call <= 5; ++call)
    {
        // A budget of 0 still lets one system through, so repeated calls make progress. The result
        // is -1 on the fifth call too, although nothing is left after it.
        EXPECT_EQ(manager.LoadSystemFiles(m_Folder, systems, 0), -1) << call;
        EXPECT_EQ(loaded(), call);
    }
    // With every system in, an unbounded load has nothing left to do.
    EXPECT_GE(manager.LoadSystemFiles(m_Folder, systems, kGINoLoadBudget), 0);
    EXPECT_EQ(loaded(), 5u);
    EXPECT_EQ(m_Log.Count("Failed loading Enlighten system data"), 0u);
}

// Passes probe records by hand to show that a set is in the kit just while its probe count matches
// its data, and that its place in the output may move.
TEST_F(GIRoomTest, AChangedProbeCountTakesTheProbeSetOutAndBringsItBackAtItsNewPlace)
{
    EnlightenRuntimeManager manager(1);
    static_cast<IEnlighten&>(manager).LoadGIData(1, false, m_Folder.c_str());
    ASSERT_EQ(m_Probes->GetProbeSets().size(), 1u);
    // Copied by value, so the records below do not depend on the probes object.
    const Hash128 set = m_Probes->GetProbeSets()[0].hash;
    ASSERT_TRUE(manager.IsProbeSetInKit(set));
    // Seven probes for the set: it no longer matches its data, and leaves the kit.
    const LightProbeSetRecord fewer[] = {{set, 0, 7}};
    // The record gives the hash, the first probe and the count; the last argument is the total
    // number of probes.
    manager.SyncLightProbes(fewer, 1, 7);
    EXPECT_FALSE(manager.IsProbeSetInKit(set));
    // The output follows the total passed in, 7 x 27 = 189 floats, even though no set fills it
    // now.
    EXPECT_EQ(manager.GetProbeOutput().size(), 7u * 27u);
    // Eight probes placed after two others: the set comes back there.
    const LightProbeSetRecord moved[] = {{set, 2, 8}};
    manager.SyncLightProbes(moved, 1, 10);
    EXPECT_TRUE(manager.IsProbeSetInKit(set));
    // 270 floats for ten probes. The set starts at probe 2, which is float 54.
    ASSERT_EQ(manager.GetProbeOutput().size(), 10u * 27u);
    const int32_t res = manager.GetEnvironmentResolution();
    const std::vector<float> sky(size_t(res) * size_t(res) * 24u, 0.5f);
    ASSERT_TRUE(static_cast<IEnlighten&>(manager).SetEnvironmentTexels(sky.data(), sky.size()));
    manager.Update();
    manager.Update();
    for (size_t probe = 0; probe < 10; ++probe)
    {
        // The first of a probe's 27 floats. Probes 0 and 1 must stay at exactly zero, which also
        // shows that the moved set does not write at its old place.
        const float band0 = manager.GetProbeOutput()[probe * 27];
        if (probe < 2)
            EXPECT_EQ(band0, 0.0f) << "probe " << probe << " belongs to no set";
        else
            EXPECT_GT(band0, 0.0f) << "probe " << probe;
    }
}

// Runs the same work on one and on eight workers and asks for identical bytes, so the result must
// not depend on how jobs are divided or which finishes first.
TEST_F(GIRoomTest, OneAndEightWorkersWriteTheSameAtlasAndProbeBytes)
{
    GraphicsSettings* previous = GetGraphicsSettingsPtr();
    auto* graphics = static_cast<GraphicsSettings*>(ProduceObjectFromType(
        nullptr, GraphicsSettings::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(graphics, nullptr);
    // All three tiers get full usage, so the result does not depend on which tier is active.
    for (TierGraphicsSettings* tier :
         {&graphics->m_TierSettings_Tier1, &graphics->m_TierSettings_Tier2, &graphics->m_TierSettings_Tier3})
        tier->realtimeGICPUUsage = 100;
    // In place before a manager is created, so that the worker count asserted below, equal to the
    // processor count, can come from these settings.
    SetManagerInContext(kManagerGraphicsSettings, graphics);
    std::vector<uint8_t> atlases[2];
    std::vector<float> probes[2];
    const int32_t processors[2] = {1, 8};
    for (int run = 0; run < 2; ++run)
    {
        EnlightenRuntimeManager manager(processors[run]);
        static_cast<IEnlighten&>(manager).LoadGIData(1, false, m_Folder.c_str());
        EXPECT_EQ(manager.GetWorkerThreadCount(), processors[run]);
        TextureFormat format{};
        // Thirty frames, against four in the tests above, so that a difference between the runs
        // has more updates in which to appear.
        atlases[run] = Solve(manager, 0.5f, 30, &format);
        // Copied because the manager, which owns the output, is destroyed at the end of each pass.
        probes[run].assign(manager.GetProbeOutput().begin(), manager.GetProbeOutput().end());
    }
    // Put back before the test ends, so the context no longer refers to the temporary settings
    // when TearDown deletes the live objects.
    SetManagerInContext(kManagerGraphicsSettings, previous);
    // Two empty results would compare equal, so a failed solve is ruled out first.
    ASSERT_FALSE(atlases[0].empty());
    EXPECT_TRUE(atlases[0] == atlases[1]);
    ASSERT_EQ(probes[0].size(), probes[1].size());
    // Compares bits, not values: 0.0 and -0.0 would count as different here.
    EXPECT_EQ(std::memcmp(probes[0].data(), probes[1].data(), probes[0].size() * sizeof(float)), 0);
}
} // namespace
