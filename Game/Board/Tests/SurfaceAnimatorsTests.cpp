// Surface animators and the aim arrow over render stand-ins: each block gets its own material whose
// texture is aligned to its cell and scrolled after Setup; frames step with the timer (skipping frames
// below twelve a second, wrapping after the loop); a frame time that is not positive keeps frame 0; a
// missing renderer logs one error and animates nothing; the arrow's haptics follow showing and
// turning.
//
// The stand-ins (RenderStandIns) answer the renderer and material calls they own; the texture
// scale-and-offset, main texture and renderer enabled calls are answered here, by one set of
// functions registered the same way by every test (a member's slot keeps what it resolved for the
// process), keeping their state per stand-in material or renderer of the current test.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Game/Board/BlockTypes.h"
#include "Game/Board/BoardBlock.h"
#include "Game/Board/SurfaceAnimators.h"
#include "Game/Board/Tests/BoardTestSupport.h"
#include "Game/Board/Tests/RenderStandIns.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Services/HapticFeedback.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace gametests
{
namespace
{
using Game::AimArrow;
using Game::MaterialAnimator;
using Game::SpriteFrameAnimator;
using RazezAraruz::Material;
using RazezAraruz::Renderer;
using RazezAraruz::Texture;
using RazezAraruz::Vector2;
using RazezAraruz::Vector4;

// ---- Texture stand-ins: wrappers bound to fixed records, so a texture's index is its record's ----

struct TextureRecord
{
    unsigned char engineHeader[256] = {};
};
// Upper bound for the index given to NewTexture; the animators here use twelve frames, 0 to 11.
constexpr int kTextureRecords = 16;
TextureRecord g_TextureRecords[kTextureRecords];

// The index is the distance from the start of the array, so a wrapper bound to the fourth record
// gives 3. Null, unbound and foreign textures give -1, which the range check finds without reading
// through the pointer.
int TextureIndexOf(const Texture* texture)
{
    if (texture == nullptr)
        return -1;
    const auto* record = static_cast<const TextureRecord*>(texture->m_CachedPtr);
    if (record < g_TextureRecords || record >= g_TextureRecords + kTextureRecords)
        return -1;
    return static_cast<int>(record - g_TextureRecords);
}

// ---- What the natives of this file saw (plain data, keyed by stand-in record) ----

struct TextureSlot
{
    // Scale in x and y, offset in z and w. The defaults are what a material reads before anything
    // is written: full scale, no offset.
    Vector4 scaleAndOffset{1, 1, 0, 0};
    int offsetWrites = 0;
    int scaleWrites = 0;
};
struct SurfaceRecord
{
    std::map<std::pair<const void*, std::int32_t>, TextureSlot> slots;
    // Not split by property: SetTexture ignores the identifier it is given.
    std::map<const void*, std::vector<int>> mainTextures; // texture indices set, in order
    std::map<const void*, std::vector<bool>> enabledWrites;
};
// Global because the natives are plain functions; SetUp and TearDown both replace it with an empty
// one.
SurfaceRecord g_Surface;

// Null without a current set or for a wrapper it does not know; the natives below then record
// nothing.
const void* RecordOf(const RazezAraruz::Object* wrapper)
{
    RenderStandIns* current = RenderStandIns::Current();
    return current != nullptr ? current->NativeOf(wrapper) : nullptr;
}

void GetScaleAndOffset(Material* self, std::int32_t id, Vector4* out)
{
    // Indexing creates the slot even on a read. An empty slots map therefore proves that no
    // material was so much as asked for its scale and offset.
    if (const void* record = RecordOf(self))
        *out = g_Surface.slots[{record, id}].scaleAndOffset;
}
void SetOffset(Material* self, std::int32_t id, Vector2* value)
{
    if (const void* record = RecordOf(self))
    {
        TextureSlot& slot = g_Surface.slots[{record, id}];
        // Only the offset half changes, so a scale set before stays in place; SetScale mirrors
        // this for x and y.
        slot.scaleAndOffset.z = value->x;
        slot.scaleAndOffset.w = value->y;
        ++slot.offsetWrites;
    }
}
void SetScale(Material* self, std::int32_t id, Vector2* value)
{
    if (const void* record = RecordOf(self))
    {
        TextureSlot& slot = g_Surface.slots[{record, id}];
        slot.scaleAndOffset.x = value->x;
        slot.scaleAndOffset.y = value->y;
        ++slot.scaleWrites;
    }
}
void SetTexture(Material* self, std::int32_t, Texture* texture)
{
    // Each call is appended, repeats included, so the list shows when the animator writes as well
    // as what. A null texture is recorded as -1.
    if (const void* record = RecordOf(self))
        g_Surface.mainTextures[record].push_back(TextureIndexOf(texture));
}
void SetEnabled(Renderer* self, bool enabled)
{
    if (const void* record = RecordOf(self))
        g_Surface.enabledWrites[record].push_back(enabled);
}

// These signatures do not overlap with those RenderStandIns registers, so the order of the two
// installations does not matter.
void InstallSurfaceNatives()
{
    using scripting::InternalCallRegisterFunction;
    InternalCallRegisterFunction(
        "RazezAraruz.Material::GetTextureScaleAndOffsetImpl_Injected(System.Int32,RazezAraruz.Vector4&)",
        &GetScaleAndOffset);
    InternalCallRegisterFunction(
        "RazezAraruz.Material::SetTextureOffsetImpl_Injected(System.Int32,RazezAraruz.Vector2&)", &SetOffset);
    InternalCallRegisterFunction(
        "RazezAraruz.Material::SetTextureScaleImpl_Injected(System.Int32,RazezAraruz.Vector2&)", &SetScale);
    InternalCallRegisterFunction("RazezAraruz.Material::SetTextureImpl(System.Int32,RazezAraruz.Texture)",
                                 &SetTexture);
    InternalCallRegisterFunction("RazezAraruz.Renderer::set_enabled(System.Boolean)", &SetEnabled);
}

class SurfaceAnimatorsTest : public BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        // The natives join the process-wide table, and the stand-ins and this file's records keep
        // their state in standard containers until the fixture goes.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        InstallSurfaceNatives();
        g_Surface = SurfaceRecord{};
    }
    void TearDown() override
    {
        // The texture records are static and outlive the test, so wrappers are unbound by hand
        // here; RenderStandIns knows nothing of them. This has to precede freeing the handle that
        // leads to the wrapper.
        for (scripting::GCHandle handle : m_Textures)
        {
            if (auto* texture = static_cast<Texture*>(scripting::GCHandleGetTarget(handle)))
                texture->m_CachedPtr = nullptr;
            scripting::GCHandleFree(handle);
        }
        m_Textures.clear();
        g_Surface = SurfaceRecord{};
        // The switch is static, so a test that turned haptics on would otherwise pass them on to
        // the next.
        Game::HapticFeedback::set_Enabled(false);
        BoardTest::TearDown();
    }

    // A script of the class on a new game object, as its managed object.
    template <class T>
    T* NewScript(const char* name)
    {
        // Failure gives null and at most a non-fatal report, so callers must check the result
        // before using it.
        GameObject* gameObject = NewGameObject(name);
        if (gameObject == nullptr)
            return nullptr;
        MonoBehaviour* behaviour = AddScript(*gameObject, T::ManagedClass());
        EXPECT_NE(behaviour, nullptr) << name;
        return behaviour != nullptr ? static_cast<T*>(behaviour->GetInstance()) : nullptr;
    }
    // A floor block standing in grid cell (x, y).
    Game::BoardBlock* BlockAtCell(std::int32_t x, std::int32_t y)
    {
        Game::BoardBlock* block = NewBlock<Game::FloorBlock>("Cell");
        // Only the first two values, the cell, matter to the surface tests.
        if (block != nullptr)
            block->set_Data(Game::BlockData{x, y, 1, 0, 0, 0});
        return block;
    }
    // A renderer stand-in with a shared material of its own.
    Renderer* NewRenderer() { return standIns.NewRenderer(standIns.NewMaterial()); }

    Texture* NewTexture(int index)
    {
        // The index must be from 0 to 15 and is not checked. Several wrappers may share a record,
        // since tests compare indices and not objects. The handle keeps the texture alive until
        // TearDown.
        auto* texture = static_cast<Texture*>(scripting::ObjectNew(Texture::ManagedClass()));
        texture->m_CachedPtr = &g_TextureRecords[index];
        m_Textures.push_back(scripting::GCHandleNew(texture, false));
        return texture;
    }
    // Twelve frames (textures 0..11) at 1/12 s, the loop length recomputed as the wake-up does.
    SpriteFrameAnimator* NewFrameAnimator(const char* name, int frames = 12)
    {
        auto* animator = NewScript<SpriteFrameAnimator>(name);
        if (animator == nullptr)
            return nullptr;
        for (int i = 0; i < frames; ++i)
            animator->m_Frames->Add(NewTexture(i));
        // The frames are added after the script was made, so the wake-up is run again by hand:
        // twelve frames of 1/12 s give a loop of 1 s.
        animator->Awake();
        return animator;
    }

    static std::int32_t MainTextureId()
    {
        return RazezAraruz::Shader::PropertyToID(scripting::StringNew(RazezAraruz::kMainTextureProperty));
    }
    // Returns a reference into a std::map, which later insertions leave valid, so a test can fetch
    // the slot once and watch it change from frame to frame. Asking creates the slot, so any check
    // that slots is empty has to come first.
    const TextureSlot& MainTextureOf(const Material* material)
    {
        return g_Surface.slots[{standIns.NativeOf(material), MainTextureId()}];
    }
    std::vector<int> TexturesSetOn(const Material* material)
    {
        // A copy, unlike the slot above: call it again after more frames. It also adds an empty
        // list for the material, so checks on an empty mainTextures go before it.
        return g_Surface.mainTextures[standIns.NativeOf(material)];
    }

    // A game root with haptics on (destroyed at tear-down).
    void EnableHaptics()
    {
        auto* root = NewScript<Game::GameRoot>("GameRoot");
        // A failed ASSERT leaves this helper only; the calling test carries on with the failure
        // recorded.
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(Game::GameRoot::FindInstance(), root);
        root->set_HapticsEnabled(true);
    }

    RenderStandIns standIns;
    std::vector<scripting::GCHandle> m_Textures;
};

// ---- Material animator ----

TEST_F(SurfaceAnimatorsTest, EachBlockGetsItsOwnMaterialAlignedToItsCell)
{
    struct Case
    {
        std::int32_t x, y;
        Vector2 tiling;
        Vector2 offset;
    };
    // The expected offset is the cell's remainder by the tiling, divided by the tiling, and
    // negated for y. Cell (4, 5) with tiling 3 leaves 1 and 2, hence 1/3 and -2/3; cell (7, 2)
    // with tiling (4, 1) leaves 3 and 0, hence 0.75 and 0. Cells 0 and 2 agree because the pattern
    // repeats every two cells.
    const Case cases[] = {
        {0, 0, {2, 2}, {0, 0}},
        {1, 0, {2, 2}, {0.5f, 0}},
        {2, 0, {2, 2}, {0, 0}},
        {3, 0, {2, 2}, {0.5f, 0}},
        {0, 1, {2, 2}, {0, -0.5f}},
        {3, 3, {2, 2}, {0.5f, -0.5f}},
        {4, 5, {3, 3}, {1.0f / 3, -2.0f / 3}},
        {7, 2, {4, 1}, {0.75f, 0}},
    };
    for (const Case& c : cases)
    {
        const std::string where = std::to_string(c.x) + "," + std::to_string(c.y);
        auto* animator = NewScript<MaterialAnimator>("Surface");
        ASSERT_NE(animator, nullptr);
        Renderer* renderer = NewRenderer();
        // Read before Setup, which assigns a new material to the renderer; the copy's source is
        // compared with this record.
        const StandInNative* shared = standIns.NativeOf(renderer->get_sharedMaterial());
        animator->m_Renderer = renderer;
        animator->m_Tiling = c.tiling;
        animator->Setup(BlockAtCell(c.x, c.y));

        ASSERT_TRUE(RazezAraruz::Object::op_Implicit(animator->m_Material)) << where;
        const StandInNative* own = standIns.NativeOf(animator->m_Material);
        ASSERT_NE(own, nullptr) << where;
        EXPECT_EQ(own->source, shared) << where << ": a copy of the renderer's material";
        EXPECT_EQ(standIns.NativeOf(renderer)->material, own) << where << ": assigned to the renderer";
        const TextureSlot& slot = MainTextureOf(animator->m_Material);
        // With a tiling of 2 a block shows half the texture, so cells 0 and 1, at offsets 0 and
        // 0.5, together show it once.
        EXPECT_FLOAT_EQ(slot.scaleAndOffset.x, 1 / c.tiling.x) << where;
        EXPECT_FLOAT_EQ(slot.scaleAndOffset.y, 1 / c.tiling.y) << where;
        EXPECT_FLOAT_EQ(slot.scaleAndOffset.z, c.offset.x) << where;
        EXPECT_FLOAT_EQ(slot.scaleAndOffset.w, c.offset.y) << where;
    }
}

TEST_F(SurfaceAnimatorsTest, TheBlocksFacingIsUndoneUnlessTheRotationIsKept)
{
    for (bool keep : {true, false})
    {
        auto* animator = NewScript<MaterialAnimator>("Turned");
        ASSERT_NE(animator, nullptr);
        EXPECT_TRUE(animator->m_KeepRotation) << "the default";
        animator->m_KeepRotation = keep;
        animator->m_Renderer = NewRenderer();
        RazezAraruz::Transform* transform = animator->get_transform();
        // A tilt as well as a turn, to show that only the turn about y is undone: without the flag
        // the result is (20, 0, 0), not the identity.
        transform->set_rotation(RazezAraruz::Quaternion::Euler(20, 90, 0));
        animator->Setup(BlockAtCell(1, 1));
        const RazezAraruz::Vector3 euler = transform->get_eulerAngles();
        EXPECT_NEAR(euler.x, 20, 1e-3) << keep;
        EXPECT_NEAR(euler.y, keep ? 90 : 0, 1e-3) << keep;
        // Folds a full turn onto zero, so 360 passes as well as 0.
        EXPECT_NEAR(std::fmod(euler.z + 360, 360), 0, 1e-3) << keep;
    }
}

TEST_F(SurfaceAnimatorsTest, TheTextureScrollsOnlyOnceSetUp)
{
    auto* animator = NewScript<MaterialAnimator>("Scroll");
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->m_ScrollSpeed.x, 1);
    EXPECT_EQ(animator->m_ScrollSpeed.y, 1);
    EXPECT_EQ(animator->m_Tiling.x, 2);
    EXPECT_EQ(animator->m_PulseFrequency.y, 1);
    animator->m_Renderer = NewRenderer();
    RunFrames(3, 0.1);
    // This must come before the first MainTextureOf, which would itself add a slot.
    EXPECT_TRUE(g_Surface.slots.empty()) << "no material before Setup: nothing scrolls";

    animator->m_ScrollSpeed = Vector2{1, 0.5f};
    animator->Setup(BlockAtCell(1, 0));
    // Fetched after Setup, because the slot belongs to the animator's own material, which does not
    // exist before.
    const TextureSlot& slot = MainTextureOf(animator->m_Material);
    RunFrame(0.1);
    // The start is 0.5 from cell 1, and each frame adds frame time times speed times two: 0.5 +
    // 0.2 = 0.7.
    EXPECT_NEAR(slot.scaleAndOffset.z, 0.5 + 0.1 * 1 * 2, 1e-5);
    EXPECT_NEAR(slot.scaleAndOffset.w, 0.1 * 0.5 * 2, 1e-5);
    RunFrame(0.25);
    // After 0.35 s in all the offset is 1.2, so it keeps growing past 1 and is not wrapped.
    EXPECT_NEAR(slot.scaleAndOffset.z, 0.5 + 0.35 * 2, 1e-5);
    EXPECT_NEAR(slot.scaleAndOffset.w, 0.35, 1e-5);
}

TEST_F(SurfaceAnimatorsTest, APulseModulatesTheStepWithSines)
{
    auto* animator = NewScript<MaterialAnimator>("Pulse");
    ASSERT_NE(animator, nullptr);
    animator->m_Renderer = NewRenderer();
    animator->m_Pulse = true;
    // Different frequencies per axis, so that swapped axes would show.
    animator->m_PulseFrequency = Vector2{3, 5};
    animator->Setup(BlockAtCell(0, 0));
    const TextureSlot& slot = MainTextureOf(animator->m_Material);
    for (int frame = 0; frame < 4; ++frame)
    {
        // Copied as numbers, because slot is a live reference that the next frame changes.
        const float before_x = slot.scaleAndOffset.z;
        const float before_y = slot.scaleAndOffset.w;
        RunFrame(0.05);
        // Read after the frame, so it is the time at which the animator's update computed its
        // sines.
        const double t = RazezAraruz::Time::get_time();
        const double step = 0.05 * 1 * 2;
        // The x factor lies between 0 and 1, so the scroll may pause but does not run backwards.
        // The y factor is 1 - sin/2, between 0.5 and 1.5. Both scale a plain step of 0.05 * 1 * 2
        // = 0.1.
        EXPECT_NEAR(slot.scaleAndOffset.z - before_x, step * (std::sin(t * 3) + 1) * 0.5, 1e-5) << frame;
        EXPECT_NEAR(slot.scaleAndOffset.w - before_y, step * ((1 - std::sin(t * 5)) + 1) * 0.5, 1e-5)
            << frame;
    }
}

TEST_F(SurfaceAnimatorsTest, WithoutARendererOneErrorAndNothingAnimates)
{
    LogCapture capture;
    auto* animator = NewScript<MaterialAnimator>("Bare");
    ASSERT_NE(animator, nullptr);
    Game::BoardBlock* block = BlockAtCell(2, 3);
    ScriptingExceptionPtr raised = enginetests::CatchManaged(
        [&]
        {
            // Set up twice on purpose: the error is counted once per animator, not once per call.
            animator->Setup(block);
            animator->Setup(block);
        });
    EXPECT_EQ(raised, nullptr) << enginetests::ExceptionMessage(raised);
    RunFrames(3);
    EXPECT_EQ(animator->m_Material, nullptr);
    EXPECT_EQ(capture.Count(Game::kSurfaceNoRendererMessage), 1u);
    EXPECT_EQ(capture.Count("Bare"), 1u) << "the error names the object";
    // Not even a read of the offset took place in the three frames.
    EXPECT_TRUE(g_Surface.slots.empty());

    auto* frames = NewFrameAnimator("BareFrames");
    ASSERT_NE(frames, nullptr);
    raised = enginetests::CatchManaged([&] { frames->Setup(block); });
    EXPECT_EQ(raised, nullptr);
    // 30 frames of 0.05 s are 1.5 s, more than one loop, so the timer has wrapped and stands near
    // 0.5 when it is checked below.
    RunFrames(30, 0.05);
    EXPECT_EQ(capture.Count(Game::kSurfaceNoRendererMessage), 2u) << "one more, for the second animator";
    EXPECT_TRUE(g_Surface.mainTextures.empty());
    EXPECT_GT(frames->m_Timer, 0) << "its timer still runs";
}

TEST_F(SurfaceAnimatorsTest, WaterAndQuicksandWithoutARendererStillInitialise)
{
    LogCapture capture;
    auto* water = NewBlock<Game::WaterBlock>("Water");
    auto* sand = NewBlock<Game::QuicksandBlock>("Quicksand");
    ASSERT_NE(water, nullptr);
    ASSERT_NE(sand, nullptr);
    water->m_SurfaceAnimator = NewScript<MaterialAnimator>("WaterSurface");
    sand->m_SurfaceAnimator = NewScript<MaterialAnimator>("SandSurface");
    ScriptingExceptionPtr raised = enginetests::CatchManaged(
        [&]
        {
            // Each block passes itself to its surface animator's Setup, so the two animators
            // report separately.
            water->OnInit();
            sand->OnInit();
        });
    EXPECT_EQ(raised, nullptr) << enginetests::ExceptionMessage(raised);
    EXPECT_EQ(capture.Count(Game::kSurfaceNoRendererMessage), 2u) << "one each";

    // With a renderer the same initialisation aligns the surface to the block's cell.
    auto* lit = NewBlock<Game::WaterBlock>("Lit water");
    ASSERT_NE(lit, nullptr);
    // The cell has to be set before OnInit, which aligns the surface to it. Cell 3 with the
    // default tiling of 2 leaves 1, hence the offset of 0.5.
    lit->set_Data(Game::BlockData{3, 0, 1, 0, 0, 0});
    auto* surface = NewScript<MaterialAnimator>("LitSurface");
    surface->m_Renderer = NewRenderer();
    lit->m_SurfaceAnimator = surface;
    lit->OnInit();
    ASSERT_TRUE(RazezAraruz::Object::op_Implicit(surface->m_Material));
    EXPECT_FLOAT_EQ(MainTextureOf(surface->m_Material).scaleAndOffset.z, 0.5f);
}

TEST_F(SurfaceAnimatorsTest, ANullBlockIsReportedNotRaised)
{
    LogCapture capture;
    auto* animator = NewScript<MaterialAnimator>("NoBlock");
    ASSERT_NE(animator, nullptr);
    // A renderer is present, so the missing block is the only thing left to report.
    animator->m_Renderer = NewRenderer();
    ScriptingExceptionPtr raised = enginetests::CatchManaged([&] { animator->Setup(nullptr); });
    EXPECT_EQ(raised, nullptr);
    EXPECT_EQ(animator->m_Material, nullptr);
    EXPECT_EQ(capture.Count("without a block"), 1u);
}

// ---- Sprite frames ----

TEST_F(SurfaceAnimatorsTest, TwelveFramesAtATwelfthOfASecondWrapAfterOneSecond)
{
    auto* animator = NewFrameAnimator("Frames");
    ASSERT_NE(animator, nullptr);
    EXPECT_FLOAT_EQ(animator->m_FrameTime, 1.0f / 12);
    EXPECT_FLOAT_EQ(animator->m_LoopLength, 1.0f);
    animator->m_Renderer = NewRenderer();
    animator->Setup(BlockAtCell(0, 0));
    Material* material = animator->m_Material;

    // 0.045 s frames: the timer meets every frame boundary once (none on a frame's end), reaches
    // frame 11 at 0.99 s and passes one second on the 23rd frame.
    RunFrames(22, 0.045);
    // 22 frames but 11 writes: a texture is set only when the index changes, and frame 0 is the
    // starting point, so it is not written. The second frame, at 0.09 s, gives 0.09 * 12 = 1.08,
    // frame 1.
    EXPECT_EQ(TexturesSetOn(material), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    RunFrame(0.045);
    EXPECT_EQ(TexturesSetOn(material).back(), 0) << "past one second the loop starts again";
    // The excess is kept and not dropped: 1.035 s becomes 0.035 s, so the loop does not drift.
    EXPECT_NEAR(animator->m_Timer, 23 * 0.045 - 1, 1e-4);
}

TEST_F(SurfaceAnimatorsTest, BelowTwelveFramesASecondFramesAreSkipped)
{
    auto* animator = NewFrameAnimator("Slow");
    ASSERT_NE(animator, nullptr);
    animator->m_Renderer = NewRenderer();
    animator->Setup(BlockAtCell(0, 0));
    RunFrames(10, 0.11);
    // The index comes from the elapsed time and not from counting updates: 0.33 s gives 3.96,
    // frame 3, and 0.44 s gives 5.28, frame 5, so 4 is skipped. At 1.10 s the timer wraps to 0.10
    // s, which is frame 1, so 0 is passed over as well.
    EXPECT_EQ(TexturesSetOn(animator->m_Material), (std::vector<int>{1, 2, 3, 5, 6, 7, 9, 10, 11, 1}));
}

TEST_F(SurfaceAnimatorsTest, AFrameTimeThatIsNotPositiveKeepsFrameZero)
{
    // NaN is a case of its own, since it is neither above zero nor at or below it.
    for (float frameTime : {0.0f, -0.5f, std::nanf("")})
    {
        auto* animator = NewFrameAnimator("Stuck");
        ASSERT_NE(animator, nullptr);
        animator->m_FrameTime = frameTime;
        // Run again so that the loop length is worked out from the changed frame time too.
        animator->Awake();
        animator->m_Renderer = NewRenderer();
        animator->Setup(BlockAtCell(0, 0));
        ScriptingExceptionPtr raised = enginetests::CatchManaged([&] { animator->StepFrames(); });
        EXPECT_EQ(raised, nullptr);
        RunFrames(5, 0.1);
        EXPECT_TRUE(TexturesSetOn(animator->m_Material).empty()) << frameTime;
        // -1 means no frame to show, and the texture is left alone.
        EXPECT_EQ(animator->FrameAt(animator->m_Timer), -1) << frameTime;
    }
}

TEST_F(SurfaceAnimatorsTest, FramesWithoutSetupChangeNoTextureAndRaiseNothing)
{
    auto* animator = NewFrameAnimator("Early");
    ASSERT_NE(animator, nullptr);
    animator->m_Renderer = NewRenderer();
    ScriptingExceptionPtr raised = enginetests::CatchManaged(
        [&]
        {
            // Steps called directly, besides those of the frame loop, so that anything raised
            // reaches CatchManaged.
            for (int i = 0; i < 5; ++i)
                animator->StepFrames();
        });
    EXPECT_EQ(raised, nullptr);
    RunFrames(10, 0.05);
    EXPECT_TRUE(g_Surface.mainTextures.empty());
    animator->Setup(BlockAtCell(0, 0));
    // 0.15 s is longer than one frame of 1/12 s, so at least one boundary is crossed wherever the
    // timer stood.
    RunFrames(3, 0.05);
    EXPECT_FALSE(TexturesSetOn(animator->m_Material).empty()) << "frames show once set up";
}

TEST_F(SurfaceAnimatorsTest, FrameIndexIsBoundedForAnyTime)
{
    auto* animator = NewFrameAnimator("Index");
    ASSERT_NE(animator, nullptr);
    struct Case
    {
        float time;
        std::int32_t index;
    };
    // 0.09 s and 0.99 s give 1.08 and 11.88, cut down to 1 and 11. 3.0e9 s would be 3.6e10 frames,
    // beyond a 32-bit integer, and converting that, an infinity or NaN to an integer is undefined
    // in C++; such times must be turned away before the conversion.
    const Case cases[] = {{0, 0},       {0.09f, 1},     {0.99f, 11}, {-0.01f, -1},
                          {3.0e9f, -1}, {INFINITY, -1}, {NAN, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(animator->FrameAt(c.time), c.index) << c.time;
}

// ---- Aim arrow ----

TEST_F(SurfaceAnimatorsTest, TheArrowStartsHiddenWithItsOwnMaterial)
{
    auto* arrow = NewScript<AimArrow>("Arrow");
    ASSERT_NE(arrow, nullptr);
    Renderer* renderer = NewRenderer();
    const StandInNative* shared = standIns.NativeOf(renderer->get_sharedMaterial());
    arrow->m_Renderer = renderer;
    // Set to visible beforehand, so that the check below proves the start hides the arrow and does
    // not merely find the default.
    arrow->m_Visible = true;
    RunFrame();
    EXPECT_FALSE(arrow->get_Visible());
    ASSERT_TRUE(RazezAraruz::Object::op_Implicit(arrow->m_Material));
    EXPECT_EQ(standIns.NativeOf(arrow->m_Material)->source, shared);
    EXPECT_EQ(standIns.NativeOf(renderer)->material, standIns.NativeOf(arrow->m_Material));
    // Exactly one write, so the renderer is really switched off and not just the flag cleared.
    EXPECT_EQ(g_Surface.enabledWrites[standIns.NativeOf(renderer)], std::vector<bool>{false});
}

TEST_F(SurfaceAnimatorsTest, HapticsFollowShowingAndTurning)
{
    EnableHaptics();
    auto* arrow = NewScript<AimArrow>("Arrow");
    ASSERT_NE(arrow, nullptr);
    Renderer* renderer = NewRenderer();
    arrow->m_Renderer = renderer;
    // The first frame runs the arrow's start, which hides it and writes the first false in the
    // list checked at the end.
    RunFrame();
    ASSERT_FALSE(arrow->get_Visible());

    struct Step
    {
        const char* what;
        bool show; // SetVisible(visible), else SetFacing(direction)
        bool visible;
        std::int32_t direction;
        std::int32_t haptics;
    };
    // The steps build on each other: the hidden turn to 2 is remembered, which makes the fourth
    // step a turn to the same direction. Reordering them changes the expected counts.
    const Step steps[] = {
        {"turning a hidden arrow", false, false, 2, 0},
        {"showing a hidden arrow", true, true, 0, 1},
        {"showing a visible arrow", true, true, 0, 0},
        {"turning to the same direction", false, false, 2, 0},
        {"turning a visible arrow", false, false, 3, 1},
        {"hiding", true, false, 0, 0},
        {"hiding again", true, false, 0, 0},
        {"turning while hidden", false, false, 1, 0},
    };
    for (const Step& step : steps)
    {
        // The count only has meaning as a difference, since earlier steps have already raised it.
        const std::int32_t before = Game::HapticFeedback::SelectionCount();
        if (step.show)
            arrow->SetVisible(step.visible);
        else
            arrow->SetFacing(step.direction);
        EXPECT_EQ(Game::HapticFeedback::SelectionCount() - before, step.haptics) << step.what;
    }
    // One false from the start, then one entry for each of the four SetVisible calls, even those
    // that change nothing; turning writes none. The parentheses keep the preprocessor from
    // splitting the list at its commas.
    EXPECT_EQ(g_Surface.enabledWrites[standIns.NativeOf(renderer)],
              (std::vector<bool>{false, true, true, false, false}));
    // The last step turned a hidden arrow: no haptic, yet the direction was stored.
    EXPECT_EQ(arrow->m_Facing, 1);
    arrow->SetFacing(3);
    // A direction is a quarter turn about y, so 3 gives 270 degrees.
    EXPECT_NEAR(arrow->get_transform()->get_localEulerAngles().y, 270, 1e-3);
    arrow->SetFacing(-1);
    // Euler angles read back from 0 to 360, so a turn of -90 appears as 270.
    EXPECT_NEAR(arrow->get_transform()->get_localEulerAngles().y, 270, 1e-3) << "-90 degrees";
}

TEST_F(SurfaceAnimatorsTest, AVisibleArrowRunsItsPatternAlongItself)
{
    auto* arrow = NewScript<AimArrow>("Arrow");
    ASSERT_NE(arrow, nullptr);
    arrow->m_Renderer = NewRenderer();
    RunFrame();
    const TextureSlot& slot = MainTextureOf(arrow->m_Material);
    RunFrames(2, 0.1);
    // The 0.2 s spent hidden add nothing, so the pattern starts from zero when the arrow is shown.
    EXPECT_EQ(slot.scaleAndOffset.z, 0) << "hidden: still";
    arrow->SetVisible(true);
    RunFrame(0.1);
    RunFrame(0.05);
    // Both frames since showing count, 0.1 + 0.05 s, at one unit a second in the negative
    // direction.
    EXPECT_NEAR(slot.scaleAndOffset.z, -0.15, 1e-5);
    EXPECT_EQ(slot.scaleAndOffset.w, 0);
}

TEST_F(SurfaceAnimatorsTest, AnArrowWithoutARendererReportsOnceAndKeepsItsState)
{
    LogCapture capture;
    auto* arrow = NewScript<AimArrow>("Bare Arrow");
    ASSERT_NE(arrow, nullptr);
    // The start runs here and reports the missing renderer; everything after it must stay silent
    // for the count of one to hold.
    RunFrame();
    EXPECT_EQ(arrow->m_Material, nullptr);
    ScriptingExceptionPtr raised = enginetests::CatchManaged(
        [&]
        {
            arrow->SetVisible(true);
            arrow->SetFacing(2);
            // Called directly as well as by the frames below, so that an exception from the update
            // would be caught and shown.
            arrow->Update();
        });
    EXPECT_EQ(raised, nullptr) << enginetests::ExceptionMessage(raised);
    RunFrames(2);
    EXPECT_TRUE(arrow->get_Visible());
    EXPECT_EQ(arrow->m_Facing, 2);
    // The transform turns without a renderer too: 2 quarter turns are 180 degrees.
    EXPECT_NEAR(arrow->get_transform()->get_localEulerAngles().y, 180, 1e-3);
    EXPECT_EQ(capture.Count(Game::kSurfaceNoRendererMessage), 1u);
    EXPECT_EQ(capture.Count("Bare Arrow"), 1u);
}
} // namespace
} // namespace gametests
