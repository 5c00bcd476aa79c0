// The description's physic materials and the 3D colliders' m_Material: what the description
// refuses, what a collider may name, and a built scene read back through the engine's loader (each
// material against its description, each collider carrying the one it names).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/Physics/Public/BoxCollider.h"
#include "Modules/Physics/Public/CapsuleCollider.h"
#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/PhysicMaterial.h"
#include "Modules/Physics/Public/SphereCollider.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/PlayerDataBuilder/Tests/PlayerDataReadBack.h"

namespace
{
// A bare key and value with no braces or commas around it, so each text that splices it in must
// supply those itself.
const char* const kScene = R"("scene": {"path": "Assets/S.durez", "objects": [{"name": "Root"}]})";

// Wraps the entries of a physicMaterials array in an otherwise valid description. The argument is
// what goes between the brackets, so it can hold one entry or several split by commas. The mesh is
// there so that a material can clash with its path, "meshes/tri".
std::string WithMaterials(const std::string& materials)
{
    // The first literal is made a std::string because two plain literals can't be joined with +.
    // The closing "]}" ends the array and the whole description.
    return std::string(R"({"meshes": [{"path": "meshes/tri", "vertices": [[0,0,0],[1,0,0],[0,1,0]],
                                       "subMeshes": [{"indices": [0,1,2]}]}],
        )") +
           kScene + R"(, "physicMaterials": [)" + materials + "]}";
}

TEST(PlayerDataPhysicMaterials, TheDescriptionRefusesBadMaterials)
{
    // Each entry has a single fault, so the refusal can come only from that. 1e39 is a valid
    // number but lies beyond the largest float, about 3.4e38. The two bounciness values fall on
    // either side of the range 0 to 1, whose upper end is accepted further down.
    const struct
    {
        const char* materials;
        // Looked for as a part of the message, so it may stop early, as "must hold numbers" does.
        const char* error;
    } cases[] = {
        {R"({"bounciness": 0.5})", "physicMaterials[0].path: is missing"},
        {R"({"path": "p", "bounciness": 1.5})", "physicMaterials[0].bounciness: must hold numbers from 0"},
        {R"({"path": "p", "bounciness": -0.25})", "physicMaterials[0].bounciness: must hold numbers from 0"},
        {R"({"path": "p", "dynamicFriction": -1})", "physicMaterials[0].dynamicFriction: must hold numbers"},
        {R"({"path": "p", "staticFriction": 1e39})", "physicMaterials[0].staticFriction: must hold numbers"},
        {R"({"path": "p", "staticFriction": "high"})",
         "physicMaterials[0].staticFriction: must hold numbers"},
        {R"({"path": "p", "frictionCombine": 4})",
         "physicMaterials[0].frictionCombine: must be a whole number from 0 to 3"},
        {R"({"path": "p", "bounceCombine": -1})",
         "physicMaterials[0].bounceCombine: must be a whole number from 0 to 3"},
        {R"({"path": "p", "bounceCombine": 1.5})",
         "physicMaterials[0].bounceCombine: must be a whole number"},
        {R"({"path": "p", "bouncyness": 1})", "physicMaterials[0]: has an unknown key \"bouncyness\""},
        {R"({"path": "p", "name": ""})", "physicMaterials[0].name: must be a text"},
        {R"({"path": "p"}, {"path": "p"})",
         "physicMaterials[1].path: \"p\" names a resource, an asset or another listed"},
        {R"({"path": "meshes/tri"})", "physicMaterials[0].path: \"meshes/tri\" names a resource"},
        {R"({"path": "../p"})", "physicMaterials[0].path: must be a relative path"},
    };
    for (const auto& c : cases)
    {
        // Fresh for each case, so a message left by an earlier one can't satisfy the search below.
        PlayerDataDescription description;
        std::string error;
        // EXPECT rather than ASSERT, so one wrongly accepted entry doesn't keep the remaining
        // cases from running.
        EXPECT_FALSE(ParsePlayerDataDescription(WithMaterials(c.materials), description, error))
            << c.materials;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.materials << "\n" << error;
    }
    {
        PlayerDataDescription description;
        std::string error;
        // Put together by hand because WithMaterials always writes an array, and this case needs
        // an object in its place.
        EXPECT_FALSE(ParsePlayerDataDescription(std::string("{") + kScene + R"(, "physicMaterials": {}})",
                                                description, error));
        EXPECT_NE(error.find("physicMaterials: must be an array"), std::string::npos) << error;
    }
    // Left out, the values are a new material's; the name is the path's last part.
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(
        WithMaterials(R"({"path": "physics/plain"}, {"path": "physics/ice", "name": "Ice",
            "dynamicFriction": 0, "staticFriction": 0.05, "bounciness": 1, "frictionCombine": 1,
            "bounceCombine": 3})"),
        description, error))
        << error;
    // Must hold before the two references below are taken, as indexing past the end would be
    // undefined.
    ASSERT_EQ(description.physicMaterials.size(), 2u);
    const DescribedPhysicMaterial& plain = description.physicMaterials[0];
    EXPECT_EQ(plain.name, "plain");
    // Compared exactly with the float nearest to 0.6; a value kept in double precision would not
    // be equal to it.
    EXPECT_EQ(plain.dynamicFriction, 0.6f);
    EXPECT_EQ(plain.staticFriction, 0.6f);
    EXPECT_EQ(plain.bounciness, 0.0f);
    EXPECT_EQ(plain.frictionCombine, 0);
    EXPECT_EQ(plain.bounceCombine, 0);
    const DescribedPhysicMaterial& ice = description.physicMaterials[1];
    // The path ends in "ice", so the capital letter shows that a given name wins over the one
    // taken from the path.
    EXPECT_EQ(ice.name, "Ice");
    // A given 0 has to be kept as a value and not treated as left out, which would give 0.6.
    EXPECT_EQ(ice.dynamicFriction, 0.0f);
    EXPECT_EQ(ice.staticFriction, 0.05f);
    EXPECT_EQ(ice.bounciness, 1.0f);
    EXPECT_EQ(ice.frictionCombine, 1);
    EXPECT_EQ(ice.bounceCombine, 3);
}

// A later kind may not take a physic material's path, nor a physic material a later kind's: the
// materials are read last and share the table with everything.
TEST(PlayerDataPhysicMaterials, APathIsTakenOnceAcrossTheKinds)
{
    // The clip is listed first and the expected message is about the material, so the clip's own
    // entry has to be accepted before the clash is found.
    const std::string text = std::string(R"({"audioClips": [{"path": "sounds/p", "source": "none.wav"}], )") +
                             kScene + R"(, "physicMaterials": [{"path": "sounds/p"}]})";
    PlayerDataDescription description;
    std::string error;
    EXPECT_FALSE(ParsePlayerDataDescription(text, description, error));
    EXPECT_NE(error.find("physicMaterials[0].path: \"sounds/p\" names a resource"), std::string::npos)
        << error;
}

// An included description's physic materials come first; a path both give is refused.
TEST(PlayerDataPhysicMaterials, AnIncludedDescriptionsMaterialsJoinFirst)
{
    auto parse = [](const std::string& materials)
    {
        PlayerDataDescription description;
        std::string error;
        // ASSERT can't be used here: on failure it returns without a value, and this lambda
        // returns a description.
        EXPECT_TRUE(ParsePlayerDataDescription(WithMaterials(materials), description, error)) << error;
        return description;
    };
    // The bounciness differs from the default 0, so the check after the merge shows that values
    // come across along with the path.
    const PlayerDataDescription included = parse(R"({"path": "physics/a", "bounciness": 0.5})");
    PlayerDataDescription game = parse(R"({"path": "physics/b"})");
    std::string error;
    // Both list the same mesh: move the included one out of the way.
    PlayerDataDescription pack = included;
    pack.meshes.clear();
    // The merge changes game in place. It held only "physics/b" at index 0; afterwards "physics/a"
    // is at 0 and "physics/b" has moved to 1.
    ASSERT_TRUE(MergeIncludedDescription(game, pack, "../pack", error)) << error;
    ASSERT_EQ(game.physicMaterials.size(), 2u);
    EXPECT_EQ(game.physicMaterials[0].path, "physics/a");
    EXPECT_EQ(game.physicMaterials[0].bounciness, 0.5f);
    EXPECT_EQ(game.physicMaterials[1].path, "physics/b");

    PlayerDataDescription again = parse(R"({"path": "physics/a"})");
    // With no meshes left on either side, the material's path is what the merge has to refuse. The
    // same pack is used again, so the first merge must have left its materials in it.
    again.meshes.clear();
    EXPECT_FALSE(MergeIncludedDescription(again, pack, "../pack", error));
    EXPECT_NE(error.find("the path \"physics/a\" is given here and by the included description"),
              std::string::npos)
        << error;
}

TEST(PlayerDataPhysicMaterials, ACollidersMaterialNamesADescribedPhysicMaterial)
{
    // Stops inside the open components array. Each case adds one component, and "]}]}}" then
    // closes the components, the object, the objects, the scene and the description.
    const std::string head = R"({"physicMaterials": [{"path": "physics/bouncy"}],
        "meshes": [{"path": "meshes/tri", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "subMeshes": [{"indices": [0,1,2]}]}],
        "scene": {"path": "Assets/S.durez", "objects": [{"name": "A", "components": [)";
    // Covers the reference in both directions: a mesh path can't serve as a collider's material,
    // and a material path can't serve as a MeshFilter's mesh. Null is a valid value and means no
    // material.
    const struct
    {
        const char* components;
        const char* error; // null: built
    } cases[] = {
        {R"({"class": "SphereCollider", "fields": {"m_Material": "physics/bouncy"}})", nullptr},
        {R"({"class": "BoxCollider", "fields": {"m_Material": null}})", nullptr},
        {R"({"class": "MeshCollider", "fields": {"m_Mesh": "meshes/tri", "m_Material": "physics/bouncy"}})",
         nullptr},
        {R"({"class": "CapsuleCollider", "fields": {"m_Material": "physics/none"}})",
         "fields.m_Material: \"physics/none\" names no physic material"},
        {R"({"class": "BoxCollider", "fields": {"m_Material": "meshes/tri"}})",
         "\"meshes/tri\" names no physic material"},
        {R"({"class": "BoxCollider", "fields": {"m_Material": {"asset": "physics/bouncy"}}})",
         "the field \"m_Material\" of BoxCollider takes a listed object by path"},
        {R"({"class": "MeshFilter", "fields": {"m_Mesh": "physics/bouncy"}})",
         "\"physics/bouncy\" names no mesh"},
    };
    for (const auto& c : cases)
    {
        PlayerDataDescription description;
        std::string error;
        // Parsing must succeed for the faulty cases too: what a component's field names is checked
        // only when the data is built.
        ASSERT_TRUE(ParsePlayerDataDescription(head + c.components + "]}]}}", description, error))
            << c.components << "\n"
            << error;
        PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
        ASSERT_TRUE(engine.IsReady());
        PlayerDataBuild build;
        const bool built = BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error);
        // One check serves both kinds of case: the build must succeed exactly when no error is
        // listed.
        EXPECT_EQ(built, c.error == nullptr) << c.components << "\n" << error;
        if (c.error != nullptr)
        {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.components << "\n" << error;
        }
    }
}

// Only the read-back test uses this fixture. The folder is a member, so it outlives the engine and
// the build, which are locals of the test body.
class PlayerDataPhysicMaterialsTest : public ::testing::Test
{
protected:
    // Runs before the test body, so the exemption is in place before the engine is created and the
    // built data loaded.
    void SetUp() override { ExemptMemoryLabelFromThisTest(kMemNewDelete); }
    TemporaryDirectory folder{"builder-physic-materials"};
};

// Searches the loaded objects, not the description, and returns null if none has the name. Should
// two share a name, the one that comes first by instance ID is returned.
PhysicMaterial* LoadedMaterialNamed(const char* name)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    FindAllObjectsOfType(PhysicMaterial::GetClassRuntimeType(), materials, ObjectSortMode::kByInstanceID);
    // The name is wrapped in a std::string so that the texts are compared, not two character
    // pointers.
    for (Object* material : materials)
        if (std::string(static_cast<PhysicMaterial*>(material)->GetName()) == name)
            return static_cast<PhysicMaterial*>(material);
    return nullptr;
}

// T selects the collider class to search and must derive from Collider for the casts to hold.
// Matching on the owning object's name means a collider that ended up on another object is not
// found.
template <class T>
Collider* LoadedColliderOf(const char* objectName)
{
    dynamic_array<Object*> colliders(kMemTempAlloc);
    FindAllObjectsOfType(T::GetClassRuntimeType(), colliders, ObjectSortMode::kByInstanceID);
    for (Object* collider : colliders)
        if (std::string(static_cast<Collider*>(collider)->GetGameObject().GetName()) == objectName)
            return static_cast<Collider*>(collider);
    return nullptr;
}

TEST_F(PlayerDataPhysicMaterialsTest, BuiltMaterialsAreReadBackWithTheCollidersThatNameThem)
{
    // The fractions 0.25, 0.5 and 0.875 are exact in binary, so they can be compared without a
    // tolerance. The two frictions differ, as do the two combine modes, so a swapped pair would
    // show.
    const std::string text = R"({"physicMaterials": [
            {"path": "physics/bouncy", "name": "Bouncy", "dynamicFriction": 0.25, "staticFriction": 0.5,
             "bounciness": 0.875, "frictionCombine": 2, "bounceCombine": 3},
            {"path": "physics/plain"}],
        "scene": {"path": "Assets/S.durez", "objects": [
            {"name": "Ball", "components": [{"class": "SphereCollider", "fields": {"m_Material": "physics/bouncy"}}]},
            {"name": "Pill", "components": [{"class": "CapsuleCollider", "fields": {"m_Material": "physics/plain"}}]},
            {"name": "Crate", "components": [{"class": "BoxCollider", "fields": {"m_Material": null}}]}]}})";
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(text, description, error)) << error;
    // Needed before the build, and kept in scope until the loaded objects have been checked and
    // unloaded.
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild build;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
    ASSERT_TRUE(LoadBuiltResourcesAndLevel(folder, build));

    const struct
    {
        const char* name;
        float dynamicFriction, staticFriction, bounciness;
        // The numbers as the description gives them, compared with the stored getters and not with
        // the scripting ones.
        int32_t storedFriction, storedBounce;
    } expected[] = {
        {"Bouncy", 0.25f, 0.5f, 0.875f, 2, 3},
        {"plain", 0.6f, 0.6f, 0.0f, 0, 0},
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.name);
        const PhysicMaterial* material = LoadedMaterialNamed(e.name);
        // Stops the test here, since the checks below go through the pointer.
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetDynamicFriction(), e.dynamicFriction);
        EXPECT_EQ(material->GetStaticFriction(), e.staticFriction);
        EXPECT_EQ(material->GetBounciness(), e.bounciness);
        EXPECT_EQ(material->GetStoredFrictionCombine(), e.storedFriction);
        EXPECT_EQ(material->GetStoredBounceCombine(), e.storedBounce);
    }
    // Stored mode 2 (multiply) is scripting mode 1.
    EXPECT_EQ(LoadedMaterialNamed("Bouncy")->GetFrictionCombine(), 1);

    const Collider* ball = LoadedColliderOf<SphereCollider>("Ball");
    const Collider* pill = LoadedColliderOf<CapsuleCollider>("Pill");
    const Collider* crate = LoadedColliderOf<BoxCollider>("Crate");
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(pill, nullptr);
    ASSERT_NE(crate, nullptr);
    // Compares pointers, so the collider must refer to the very object that was loaded, and not to
    // another material with equal values.
    EXPECT_EQ(static_cast<PhysicMaterial*>(ball->GetMaterial()), LoadedMaterialNamed("Bouncy"));
    EXPECT_EQ(static_cast<PhysicMaterial*>(pill->GetMaterial()), LoadedMaterialNamed("plain"));
    // A null in the description must come back as null, even though two materials are loaded that
    // could have been filled in.
    EXPECT_EQ(static_cast<PhysicMaterial*>(crate->GetMaterial()), nullptr);
    // Kept last because the material and collider pointers used above point to loaded objects.
    UnloadResourcesAndLevel();
}
} // namespace
