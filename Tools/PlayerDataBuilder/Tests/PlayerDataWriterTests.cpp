// The writer in-process, where a test can give it a component class of its own: named components
// are stored after their object's transform and load back attached to it; the same description
// gives the same bytes; a failed build keeps nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/Tests/PlayerDataReadBack.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"

namespace
{
constexpr int32_t kBuilderTestComponentClassID = 9391;

// The reset value (42) differs from the member's initial value (0), so the number read back shows
// whether the writer reset the new component before storing it.
class BuilderTestComponent : public Component
{
    DECLARE_OBJECT_CLASS(BuilderTestComponent, Component)
    DECLARE_OBJECT_TRANSFER(BuilderTestComponent)
public:
    BuilderTestComponent(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    void Reset() override
    {
        Super::Reset();
        m_Value = 42;
    }
    int32_t m_Value = 0;
};

// The build writes m_Value and the load reads it through this one template, so both sides keep the
// same field order. The base class's data goes first.
template <class TransferFunction>
void BuilderTestComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
}
IMPLEMENT_OBJECT_CLASS(BuilderTestComponent, kBuilderTestComponentClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(BuilderTestComponent)

bool RegisterTestClasses()
{
    // Passed by address to PlayerDataEngine, so that a description can name BuilderTestComponent
    // in the engine made with it.
    return BuilderTestComponent::RegisterClass("Core");
}

// A parse failure is recorded with EXPECT_TRUE, since gtest's ASSERT macros need a function that
// returns void. The test then goes on with whatever the parser left in the description.
PlayerDataDescription Describe(const std::string& json)
{
    PlayerDataDescription description;
    std::string error;
    EXPECT_TRUE(ParsePlayerDataDescription(json, description, error)) << error;
    return description;
}

// The pointer goes into build.files, so it holds only while the build lives and its file list
// stays unchanged. A name that is not in the build gives null, which callers must check.
const PlayerDataFile* FindFile(const PlayerDataBuild& build, const char* name)
{
    for (const PlayerDataFile& file : build.files)
        if (file.name == name)
            return &file;
    return nullptr;
}


// Each test makes its own PlayerDataEngine and keeps it in scope while it builds and loads. The
// helper has a result and so cannot use ASSERT: it records the failure and returns an empty path,
// on which the calling test stops.
class PlayerDataWriterTest : public ::testing::Test
{
protected:
    // Runtime statics of other units of this program record into standard containers.
    void SetUp() override { ExemptMemoryLabelFromThisTest(kMemNewDelete); }

    // Builds the description, writes its first level into the folder and loads it (with the engine
    // up): the level's path, or empty after a recorded failure.
    static std::string BuildAndLoadFirstLevel(const PlayerDataDescription& description,
                                              TemporaryDirectory& folder)
    {
        PlayerDataBuild build;
        std::string error;
        if (!BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error))
        {
            ADD_FAILURE() << error;
            return {};
        }
        const PlayerDataFile* level = FindFile(build, kPlayerDataFirstLevelName);
        if (level == nullptr)
        {
            ADD_FAILURE() << "no first level";
            return {};
        }
        // The string is made from a range, so zero bytes in the level are kept. The build is a
        // local and goes away on return; what stays is the file in the folder and the objects
        // loaded from it, which the tests look up by the returned path.
        const std::string path = folder.Write("level0", std::string(level->bytes.begin(), level->bytes.end()));
        if (LoadFileCompletely(GetPersistentManager(), path.c_str()) != 0)
        {
            ADD_FAILURE() << "the first level does not load";
            return {};
        }
        return path;
    }
};
} // namespace

// The number given to Loaded is the object's place in the file, and it follows the description: A
// is 1, its transform 2, its BuilderTestComponent 3, then B is 4 and its transform 5. A change in
// the order of writing shows up here as null or mismatched pointers.
TEST_F(PlayerDataWriterTest, NamedComponentsFollowTheirObjectsTransformAndLoadAttached)
{
    const PlayerDataDescription description = Describe(R"({"scene": {"path": "Assets/S.durez", "objects": [
        {"name": "A", "components": ["BuilderTestComponent"]}, {"name": "B", "parent": "A"}]}})");
    TemporaryDirectory folder{"player-data-writer"};
    PlayerDataEngine engine(&RegisterTestClasses);
    ASSERT_TRUE(engine.IsReady());
    const std::string path = BuildAndLoadFirstLevel(description, folder);
    ASSERT_FALSE(path.empty());
    GameObject* a = Loaded<GameObject>(path, 1);
    Transform* aTransform = Loaded<Transform>(path, 2);
    BuilderTestComponent* component = Loaded<BuilderTestComponent>(path, 3);
    GameObject* b = Loaded<GameObject>(path, 4);
    Transform* bTransform = Loaded<Transform>(path, 5);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(aTransform, nullptr);
    ASSERT_NE(component, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(bTransform, nullptr);
    EXPECT_STREQ(a->GetName(), "A");
    EXPECT_STREQ(b->GetName(), "B");
    // The transform counts as a component, so A has two and B one. This is an ASSERT because the
    // indexed reads below need both entries.
    ASSERT_EQ(a->GetComponentCount(), 2u);
    EXPECT_EQ(GameObjectGetComponentAt(*a, 0), aTransform);
    EXPECT_EQ(GameObjectGetComponentAt(*a, 1), component);
    EXPECT_EQ(component->GetGameObjectPtr(), a);
    EXPECT_EQ(component->m_Value, 42); // made reset, as a new object is
    EXPECT_EQ(b->GetComponentCount(), 1u);
    EXPECT_EQ(bTransform->GetParent(), aTransform);
    // Deletes the loaded objects while the engine is still up, since the engine goes down at the
    // end of this scope. The pointers above must not be used after this.
    DeleteLiveObjects();
}

TEST_F(PlayerDataWriterTest, InterfaceObjectsGetRectTransformsAndTheirNativeComponents)
{
    // A stretched panel with a canvas group and a sound source, and a child that keeps the rect
    // values it was not given.
    const PlayerDataDescription description = Describe(R"({"scene": {"path": "Assets/S.durez", "objects": [
        {"name": "Panel", "position": [0, 0, 5],
         "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "anchoredPosition": [3, -4],
                  "sizeDelta": [-20, -10], "pivot": [0, 1]},
         "components": ["CanvasGroup", "AudioSource"]},
        {"name": "Label", "parent": "Panel", "rect": {"sizeDelta": [160, 30]}}]}})");
    // Checked on the parsed description first, so that a rect lost in parsing fails here and not
    // later as a missing RectTransform.
    ASSERT_TRUE(description.scene.objects[0].hasRect);
    TemporaryDirectory folder{"player-data-writer"};
    PlayerDataEngine engine(&RegisterTestClasses);
    ASSERT_TRUE(engine.IsReady());
    const std::string path = BuildAndLoadFirstLevel(description, folder);
    ASSERT_FALSE(path.empty());
    GameObject* panel = Loaded<GameObject>(path, 1);
    UI::RectTransform* panelRect = Loaded<UI::RectTransform>(path, 2);
    UI::CanvasGroup* group = Loaded<UI::CanvasGroup>(path, 3);
    // Loaded as a plain Component, since no audio header is included here; the class name checked
    // below tells which component it is.
    Component* source = Loaded<Component>(path, 4);
    // Number 5 is Label's game object, which the test does not need, so its rect transform is 6.
    UI::RectTransform* labelRect = Loaded<UI::RectTransform>(path, 6);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panelRect, nullptr);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(labelRect, nullptr);
    EXPECT_STREQ(source->GetClassName(), "AudioSource");
    ASSERT_EQ(panel->GetComponentCount(), 3u);
    EXPECT_EQ(GameObjectGetComponentAt(*panel, 0), panelRect);
    EXPECT_EQ(group->GetGameObjectPtr(), panel);
    EXPECT_EQ(group->GetAlpha(), 1.0f);
    EXPECT_EQ(panelRect->GetAnchorMin(), Vector2f(0, 0));
    EXPECT_EQ(panelRect->GetAnchorMax(), Vector2f(1, 1));
    EXPECT_EQ(panelRect->GetAnchoredPositionRaw(), Vector2f(3, -4));
    EXPECT_EQ(panelRect->GetSizeDelta(), Vector2f(-20, -10));
    EXPECT_EQ(panelRect->GetPivot(), Vector2f(0, 1));
    // The depth comes from the description's "position", as the rect's own fields are
    // two-dimensional and carry no z.
    EXPECT_EQ(panelRect->GetLocalPosition().z, 5.0f);
    EXPECT_EQ(labelRect->GetParent(), panelRect);
    EXPECT_EQ(labelRect->GetSizeDelta(), Vector2f(160, 30));
    EXPECT_EQ(labelRect->GetAnchorMin(), Vector2f(0.5f, 0.5f)) << "a new rect transform's anchors";
    EXPECT_EQ(labelRect->GetPivot(), Vector2f(0.5f, 0.5f));
    DeleteLiveObjects();
}

TEST_F(PlayerDataWriterTest, TheSameDescriptionGivesTheSameBytes)
{
    const PlayerDataDescription description = Describe(R"({"bootConfig": {"k": true},
        "scene": {"path": "Assets/S.durez", "objects": [{"name": "A"}, {"name": "B", "parent": "A"}]},
        "resources": [{"path": "p", "objects": [{"name": "P"}]}]})");
    std::vector<PlayerDataBuild> builds(2);
    // Each build gets a new engine that is torn down at the end of its round, so the second build
    // cannot lean on objects left by the first. The builds outlive both engines, as what is
    // compared is plain names and bytes.
    for (PlayerDataBuild& build : builds)
    {
        PlayerDataEngine engine;
        ASSERT_TRUE(engine.IsReady());
        std::string error;
        ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kLzma, build, error)) << error;
    }
    // boot.config, five serialized files, the default resources, the archive
    ASSERT_EQ(builds[0].files.size(), 8u);
    // The loop below uses one index for both lists, so the sizes must agree before it runs.
    ASSERT_EQ(builds[1].files.size(), builds[0].files.size());
    for (size_t i = 0; i < builds[0].files.size(); ++i)
    {
        SCOPED_TRACE(builds[0].files[i].name);
        EXPECT_EQ(builds[1].files[i].name, builds[0].files[i].name);
        // Compared inside EXPECT_TRUE so that a mismatch does not print two whole files; the trace
        // above names the file.
        EXPECT_TRUE(builds[1].files[i].bytes == builds[0].files[i].bytes);
    }
    // The boot config is readable text, so its content is checked too: the JSON value true for "k"
    // becomes the line "k=1".
    const PlayerDataFile* boot = FindFile(builds[0], kPlayerDataBootConfigName);
    ASSERT_NE(boot, nullptr);
    EXPECT_EQ(std::string(boot->bytes.begin(), boot->bytes.end()), "k=1\n");
}

TEST_F(PlayerDataWriterTest, AFailedBuildKeepsNothing)
{
    // The bad class is in a resource, which is built before the scene: nothing of either is kept.
    const PlayerDataDescription description = Describe(R"({"scene": {"path": "Assets/S.durez",
        "objects": [{"name": "A"}]}, "resources": [{"path": "p", "objects": [{"name": "P", "components": ["Nope"]}]}]})");
    // Describe has already accepted "Nope" without an engine: the parser does not check class
    // names, and BuildPlayerData is where the name is refused, with its place in the description
    // in the message.
    PlayerDataEngine engine;
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild build;
    std::string error;
    EXPECT_FALSE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error));
    EXPECT_EQ(error,
              "resources[0].objects[0].components[0]: unknown component class \"Nope\" (not a component "
              "class of this build)");
    EXPECT_TRUE(build.files.empty());
    // Objects made before the failure must be gone too, which is why this test has no
    // DeleteLiveObjects call.
    EXPECT_EQ(GetLiveObjectCount(), 0u);
}
