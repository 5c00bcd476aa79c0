// The block views, props and edge shading on boards built in code: shade alphas along shared sides,
// cliffs and pillars; the black pillar's visibility and size; the sprite choice by facing; palette
// tints on sprites and materials; props kept apart; and views that meet a block without renderer or
// palette, which log once and draw nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Game/Board/BlockTypes.h"
#include "Game/Board/BlockViews.h"
#include "Game/Board/Board.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Board/Tests/BoardTestSupport.h"
#include "Game/Board/Tests/RenderStandIns.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScriptAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Runtime/Math/Random.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace gametests
{
namespace
{
using namespace Game;
using RazezAraruz::Color;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

// A layout cell begins with the block type number, so "1,4" is a floor of height 4 and "3" a hole.
// BuildBoard maps only the numbers it is given a class for.
constexpr std::int32_t kFloor = 1;
constexpr std::int32_t kHole = 3;
// The four sides go round in this order, so opposite sides are two apart and a turn is an addition
// modulo 4. The tests rely on the values as well as the names: loops run facings 0 to 3, and
// `facing >= kEast` means East or South.
constexpr std::int32_t kWest = 0;
constexpr std::int32_t kNorth = 1;
constexpr std::int32_t kEast = 2;
constexpr std::int32_t kSouth = 3;

// Returns a std::string by value, so an expectation against a C literal compares characters and
// not managed string pointers.
std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

class BlockViewsTest : public BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        // The natives are registered in the process-wide table, and the stand-ins keep their
        // records in standard containers until the fixture goes.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }

    // A view of class T on a game object of its own (added as a script component: constructed and
    // woken), with a stand-in sprite renderer when `withRenderer` (sprite views only).
    template <class T>
    T* NewView(const char* name = "View")
    {
        ::GameObject* gameObject = NewGameObject(name);
        // Null is passed on rather than asserted, because gtest's ASSERT macros work only in
        // functions returning void. Tests check the result themselves.
        if (gameObject == nullptr)
            return nullptr;
        // AddScript gives the native behaviour, and the managed object is its instance. The cast
        // is unchecked, which holds because the class attached is T's own.
        MonoBehaviour* behaviour = AddScript(*gameObject, T::ManagedClass());
        return behaviour != nullptr ? static_cast<T*>(behaviour->GetInstance()) : nullptr;
    }
    template <class T>
    T* NewSpriteView(const char* name = "View")
    {
        // The renderer is attached after the view has been constructed and woken, so only later
        // calls such as Setup can see it.
        T* view = NewView<T>(name);
        if (view != nullptr)
            view->m_SpriteRenderer = standIns.NewSpriteRenderer();
        return view;
    }

    // Sets the main colour alone. The light and dark colours and the m_Colors list stay as the
    // palette's construction leaves them, and tests that need them fill them in.
    ColorPalette* NewPalette(Color main)
    {
        auto* palette = RazezAraruz::ScriptableObject::CreateInstance<ColorPalette>();
        Track(palette);
        palette->m_MainColor = main;
        return palette;
    }

    // A row of floor blocks from layout cells, each with a palette of surface 0.
    Board* Row(const std::string& cells)
    {
        // One string makes one row, so every block lies at y 0 and its north and south sides are
        // on the border. Cells are separated by ";". Holes get a palette too, since the loop below
        // goes by position and not by type.
        Board* board =
            BuildBoard({cells}, {{kFloor, FloorBlock::ManagedClass()}, {kHole, HoleBlock::ManagedClass()}});
        if (board != nullptr)
            for (std::int32_t x = 0; x < board->get_SizeX(); ++x)
                board->Get(x, 0)->m_DefaultPalette = NewPalette(Color{1, 1, 1, 1});
        return board;
    }

    // Rewrites height, facing, surface and ramp together: SetBlock(block, 1) also puts the surface
    // back to 0, the facing to West and the ramp off. This lets table cases reuse the same blocks
    // without leftovers from the case before.
    static void SetBlock(BoardBlock* block, std::int32_t height, std::int32_t surface = 0,
                         std::int32_t facing = kWest, bool ramp = false)
    {
        // The data is a copy, so it has to be written back with set_Data. Starting from the
        // current data keeps the members not named here, whereas surface and ramp are fields of
        // the block itself.
        BlockData data = block->get_Data();
        data.Height = height;
        data.Facing = facing;
        block->set_Data(data);
        block->m_Surface = surface;
        block->m_IsRamp = ramp;
    }

    // Gives the record behind a renderer by reference, so a test can seed values before Setup and
    // read what was written afterwards without asking again.
    StandInNative& Drawn(RazezAraruz::SpriteRenderer* renderer)
    {
        StandInNative* native = standIns.NativeOf(renderer);
        EXPECT_NE(native, nullptr);
        // EXPECT_NE does not end the test, so a reference is still owed when the lookup fails. A
        // static object outlives the call and can be returned.
        static StandInNative none;
        return native != nullptr ? *native : none;
    }

    // A member, so each test starts with empty records. It is destroyed with the fixture object,
    // after TearDown has run and before the BoardTest base.
    RenderStandIns standIns;
};

// ---- EdgeShade: the shade along one side ----

struct ShadeCase
{
    const char* what;
    // In this mode only surfaces are compared, never heights: a neighbour at 7 beside a block at 2
    // still blends, and an unblended shade is 0.6 instead of 1.
    bool pillarMode;
    // For a shade lying on a ramp, where the edge height depends on which end of the ramp the side
    // is.
    bool rampBlend;
    // Counted from the owner's facing: the board side is (side + facing) modulo 4. With side North
    // (1) and facing North (1) the shade looks East (2), and with side South (3) and facing South
    // (3) it is 6 modulo 4, again East.
    std::int32_t side;
    // A second side that pillar mode also accepts: one blending side of the two is enough for the
    // faint shade.
    std::int32_t pillarSide;
    // Owner (cell 0 of "a;b") and its east neighbour.
    std::int32_t ownHeight, ownSurface, ownFacing;
    bool ownRamp;
    std::int32_t nextHeight, nextSurface, nextFacing;
    bool nextRamp;
    // The expected opacity: 0.1 where the surfaces blend, 1 where they do not, 0.6 where they do
    // not in pillar mode.
    float alpha;
};

// Runs one table over a two-cell board. Apart from the border case, the owner's side resolves to
// the east neighbour, so a case differs from the next only by the data of the two blocks and the
// shade's own flags.
TEST_F(BlockViewsTest, AShadeIsFaintAlongTheSameSurfaceAndStrongAtACliff)
{
    Board* board = Row("1;1");
    ASSERT_NE(board, nullptr);
    BoardBlock* owner = BlockAt(board, 0, 0);
    BoardBlock* next = BlockAt(board, 1, 0);
    // A ramp's height is that of its high end, the end it faces; the low end is one level below. A
    // ramp of height 2 facing East thus meets its west neighbour at 1, which blends with a block
    // at 1 and not with one at 2. With ramp blend the owner is the ramp: at height 2 its low end
    // wants a neighbour at 1 and its high end a neighbour at 2. The border case gives the east
    // block height 0 and surface 5 to show that it is not consulted.
    const ShadeCase cases[] = {
        {"same surface and height", false, false, kEast, kWest, 2, 0, kWest, false, 2, 0, kWest, false, 0.1f},
        {"a cliff down", false, false, kEast, kWest, 2, 0, kWest, false, 1, 0, kWest, false, 1.0f},
        {"a wall up", false, false, kEast, kWest, 2, 0, kWest, false, 3, 0, kWest, false, 1.0f},
        {"another surface", false, false, kEast, kWest, 2, 0, kWest, false, 2, 1, kWest, false, 1.0f},
        {"the border is the block itself", false, false, kWest, kWest, 2, 0, kWest, false, 0, 5, kWest, false,
         0.1f},
        {"the side turns with the facing", false, false, kNorth, kWest, 2, 0, kNorth, false, 1, 0, kWest,
         false, 1.0f},
        {"pillar: same surface, any height", true, false, kEast, kEast, 2, 0, kWest, false, 7, 0, kWest,
         false, 0.1f},
        {"pillar: another surface", true, false, kEast, kEast, 2, 0, kWest, false, 2, 1, kWest, false, 0.6f},
        {"pillar: the pillar side blends", true, false, kEast, kWest, 2, 0, kWest, false, 2, 1, kWest, false,
         0.1f},
        {"a ramp rising toward the block", false, false, kEast, kWest, 1, 0, kWest, false, 2, 0, kWest, true,
         0.1f},
        {"a ramp rising away from one level lower", false, false, kEast, kWest, 1, 0, kWest, false, 2, 0,
         kEast, true, 0.1f},
        {"a ramp rising away from the same level", false, false, kEast, kWest, 2, 0, kWest, false, 2, 0,
         kEast, true, 1.0f},
        {"a ramp rising across", false, false, kEast, kWest, 1, 0, kWest, false, 2, 0, kNorth, true, 1.0f},
        {"ramp blend: the low end meets one lower", false, true, kEast, kWest, 2, 0, kWest, true, 1, 0, kWest,
         false, 0.1f},
        {"ramp blend: the low end at the same level", false, true, kEast, kWest, 2, 0, kWest, true, 2, 0,
         kWest, false, 1.0f},
        {"ramp blend: a ramp of the same run beside", false, true, kSouth, kWest, 2, 0, kSouth, true, 2, 0,
         kSouth, true, 0.1f},
        {"ramp blend: a ramp of another height beside", false, true, kSouth, kWest, 2, 0, kSouth, true, 3, 0,
         kSouth, true, 1.0f},
        {"ramp blend: a flat block beside", false, true, kSouth, kWest, 2, 0, kSouth, true, 2, 0, kSouth,
         false, 1.0f},
        {"ramp blend: the high end meets the same level", false, true, kWest, kWest, 2, 0, kEast, true, 2, 0,
         kWest, false, 0.1f},
        {"ramp blend: the high end above a cliff", false, true, kWest, kWest, 2, 0, kEast, true, 1, 0, kWest,
         false, 1.0f},
    };
    for (const ShadeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetBlock(owner, c.ownHeight, c.ownSurface, c.ownFacing, c.ownRamp);
        SetBlock(next, c.nextHeight, c.nextSurface, c.nextFacing, c.nextRamp);
        // A new view for each case, so neither the flags nor the run-time state of an earlier
        // Setup can influence the result.
        EdgeShade* shade = NewSpriteView<EdgeShade>("Shade");
        ASSERT_NE(shade, nullptr);
        shade->m_PillarMode = c.pillarMode;
        shade->m_RampBlend = c.rampBlend;
        shade->m_Side = c.side;
        shade->m_PillarSide = c.pillarSide;
        shade->Setup(owner);
        const Color drawn = Drawn(shade->m_SpriteRenderer).color;
        // The shade is black whatever the block's palette says, and only the opacity carries the
        // outcome.
        EXPECT_EQ(drawn.r, 0.0f);
        EXPECT_EQ(drawn.g, 0.0f);
        EXPECT_EQ(drawn.b, 0.0f);
        EXPECT_FLOAT_EQ(drawn.a, c.alpha);
        // Setup stores the block twice, in the base's m_Block and in m_Owner. The Verify commands
        // can then run later without being given a block.
        EXPECT_EQ(shade->m_Owner, owner);
        EXPECT_EQ(shade->m_Block, owner);
    }
}

// Checks the commands by calling them and then, through reflection, that each has its menu entry.
// They read the board as it is now, so a changed neighbour shows without another Setup.
TEST_F(BlockViewsTest, TheInspectorCommandsRunTheBlendChecks)
{
    Board* board = Row("1,2;1,2");
    ASSERT_NE(board, nullptr);
    EdgeShade* shade = NewSpriteView<EdgeShade>("Shade");
    shade->m_Side = kEast;
    shade->m_PillarSide = kNorth; // the border: the block itself, of the same surface
    shade->Setup(BlockAt(board, 0, 0));
    EXPECT_TRUE(shade->VerifyNeighborBlend());
    // The neighbour drops from 2 to 1 and becomes a cliff for the side check. The pillar check
    // stays true because it goes by surface, and that is still 0.
    SetBlock(BlockAt(board, 1, 0), 1);
    EXPECT_FALSE(shade->VerifyNeighborBlend());
    EXPECT_TRUE(shade->VerifyPillarBlend());

    struct Command
    {
        const char* method;
        const char* text;
    };
    for (const Command& command : {Command{"VerifyNeighborBlend", kVerifyNeighborBlendCommand},
                                   Command{"VerifyPillarBlend", kVerifyPillarBlendCommand},
                                   Command{"VerifyBlackPillarBlend", kVerifyBlackPillarBlendCommand}})
    {
        // The lookup is by name and parameter count, here 0, so a renamed command or one that
        // gains a parameter fails at this point.
        scripting::MethodRecord* method =
            scripting::ClassGetMethodFromName(EdgeShade::ManagedClass(), command.method, 0);
        ASSERT_NE(method, nullptr) << command.method;
        scripting::Array* menus =
            scripting::MethodGetCustomAttributes(method, RazezAraruz::ContextMenu::ManagedClass());
        // Exactly one attribute is expected, since a second would give the command two menu
        // entries. It also makes index 0 valid below.
        ASSERT_EQ(scripting::ArrayLength(menus), 1u) << command.method;
        auto* menu = static_cast<RazezAraruz::ContextMenu*>(scripting::ArrayGetReference(menus, 0));
        EXPECT_EQ(Utf8(menu->menuItem), command.text);
    }
    // The loop compares the attributes with the constants, so both could change together
    // unnoticed. These literals pin the text that appears in the menu.
    EXPECT_STREQ(kVerifyNeighborBlendCommand, "Verify Neighbor Blend");
    EXPECT_STREQ(kVerifyPillarBlendCommand, "Verify Pillar Blend");
    EXPECT_STREQ(kVerifyBlackPillarBlendCommand, "Verify Black Pillar Blend");
}

// Works on reflection data alone: it looks for the attribute that names the old field and for the
// order of the field offsets, without loading any stored object.
TEST_F(BlockViewsTest, ThePillarSideLoadsDataStoredUnderItsFormerName)
{
    scripting::FieldRecord* field =
        scripting::ClassGetFieldFromName(EdgeShade::ManagedClass(), "m_PillarSide");
    ASSERT_NE(field, nullptr);
    scripting::Array* former = scripting::FieldGetCustomAttributes(
        field, RazezAraruz::FormerlySerializedAsAttribute::ManagedClass());
    ASSERT_EQ(scripting::ArrayLength(former), 1u);
    auto* attribute =
        static_cast<RazezAraruz::FormerlySerializedAsAttribute*>(scripting::ArrayGetReference(former, 0));
    // Data saved under the old name is matched by this exact string. If it changed or went, such
    // data would no longer reach m_PillarSide.
    EXPECT_EQ(Utf8(attribute->get_oldName()), "m_IsPillar");
    // The serialized fields keep their inspector order after the base's.
    const char* order[] = {"m_PillarMode", "m_BlackPillar", "m_RampBlend",
                           "m_Offset",     "m_Side",        "m_PillarSide"};
    std::size_t previous = 0;
    for (const char* name : order)
    {
        scripting::FieldRecord* next = scripting::ClassGetFieldFromName(EdgeShade::ManagedClass(), name);
        ASSERT_NE(next, nullptr) << name;
        // Offsets have to grow strictly from one name to the next, so swapping two declarations
        // fails at the later name.
        EXPECT_GT(next->m_Offset, previous) << name;
        previous = next->m_Offset;
    }
}

// Instantiate copies what is serialized. The owner and the authored-z flag belong to one placed
// shade; a copy that took them over would point at another shade's block and treat its position as
// already recorded.
TEST_F(BlockViewsTest, APrefabCopyKeepsTheStoredFieldsOnly)
{
    BoardBlock* block = NewBlock<FloorBlock>("Owner");
    EdgeShade* shade = NewView<EdgeShade>("Shade prefab");
    ASSERT_NE(shade, nullptr);
    shade->m_PillarMode = true;
    shade->m_Offset = true;
    shade->m_Side = 3;
    shade->m_PillarSide = 2;
    shade->m_Owner = block;
    shade->m_HasAuthoredZ = true;
    EdgeShade* copy = RazezAraruz::Object::Instantiate<EdgeShade>(shade);
    ASSERT_NE(copy, nullptr);
    // Instantiating a component copies its whole game object, so it is the object that is tracked
    // and not just the component.
    Track(copy->get_gameObject());
    EXPECT_TRUE(copy->m_PillarMode);
    // Left at its default on the source, which shows that the copy does not simply turn every flag
    // on.
    EXPECT_FALSE(copy->m_BlackPillar);
    EXPECT_TRUE(copy->m_Offset);
    EXPECT_EQ(copy->m_Side, 3);
    EXPECT_EQ(copy->m_PillarSide, 2);
    EXPECT_EQ(copy->m_Owner, nullptr) << "run-time state is not copied";
    EXPECT_FALSE(copy->m_HasAuthoredZ) << "run-time state is not copied";

    FacingSprite* facing = NewView<FacingSprite>("Facing prefab");
    facing->m_Enabled = true;
    // East flips in x and South in y, so a copy that mixed up two records or the two axes would
    // fail one of the checks below.
    facing->m_East.m_FlipX = true;
    facing->m_South.m_FlipY = true;
    FacingSprite* facingCopy = RazezAraruz::Object::Instantiate<FacingSprite>(facing);
    ASSERT_NE(facingCopy, nullptr);
    Track(facingCopy->get_gameObject());
    EXPECT_TRUE(facingCopy->m_Enabled);
    EXPECT_TRUE(facingCopy->m_East.m_FlipX);
    EXPECT_FALSE(facingCopy->m_East.m_FlipY);
    EXPECT_TRUE(facingCopy->m_South.m_FlipY);
    EXPECT_FALSE(facingCopy->m_West.m_FlipX);
}

// ---- EdgeShade: the black pillar ----

struct PillarCase
{
    const char* what;
    const char* row; // the owner is cell 1; m_Side looks West (cell 0), m_PillarSide East (cell 2)
    bool shown;
    // The drawn height when shown. The values fit half the gap to the higher neighbour: beside 1
    // and 2 a block at 4 has a gap of 2 and a pillar of 1, and beside two blocks at -2 a gap of 6
    // and a pillar of 3. For a hidden pillar the number is not used.
    float height;
};

// Shown or hidden means the game object's active flag, not the colour or the size. One neighbour
// that is level or higher is enough to hide the pillar.
TEST_F(BlockViewsTest, ABlackPillarShowsOnlyAboveBothNeighbours)
{
    const PillarCase cases[] = {
        {"both lower", "1,1;1,4;1,2", true, 1.0f},
        {"both much lower", "1,-2;1,4;1,-2", true, 3.0f},
        {"one level", "1,4;1,4;1,2", false, 0.0f},
        {"one higher", "1,2;1,4;1,5", false, 0.0f},
        {"a hole counts as far below", "3;1,0;1,-2", true, 1.0f},
    };
    for (const PillarCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Board* board = Row(c.row);
        ASSERT_NE(board, nullptr);
        EdgeShade* pillar = NewSpriteView<EdgeShade>("Pillar");
        ASSERT_NE(pillar, nullptr);
        pillar->m_BlackPillar = true;
        pillar->m_Side = kWest;
        pillar->m_PillarSide = kEast;
        StandInNative& drawn = Drawn(pillar->m_SpriteRenderer);
        // Recognisable values put in before Setup: the width must survive, and 9 stays only if a
        // hidden pillar's height is never written.
        drawn.size = Vector2{0.75f, 9.0f};
        pillar->Setup(BlockAt(board, 1, 0));
        EXPECT_EQ(pillar->get_gameObject()->get_activeSelf(), c.shown);
        EXPECT_EQ(drawn.size.x, 0.75f) << "the width is kept";
        if (c.shown)
        {
            EXPECT_FLOAT_EQ(drawn.size.y, c.height);
        }
        else
        {
            EXPECT_EQ(drawn.size.y, 9.0f) << "a hidden pillar keeps its size";
        }
        // In black pillar mode Setup must not reach the colour step of an ordinary shade, or the
        // pillar would turn faint or see-through.
        EXPECT_EQ(drawn.colorWrites, 0) << "the pillar takes no shade colour";
    }
}

// Off the board the block stands in for its own neighbour. It is never lower than itself, so the
// pillar hides although the east side drops from 4 to 1.
TEST_F(BlockViewsTest, APillarAtTheBorderWatchesTheBlockItself)
{
    Board* board = Row("1,4;1,1");
    ASSERT_NE(board, nullptr);
    EdgeShade* pillar = NewSpriteView<EdgeShade>("Pillar");
    pillar->m_BlackPillar = true;
    pillar->m_Side = kWest; // the border: the block itself, level with it
    pillar->m_PillarSide = kEast;
    pillar->Setup(BlockAt(board, 0, 0));
    EXPECT_FALSE(pillar->get_gameObject()->get_activeSelf());
    pillar->m_Side = kSouth; // also the block itself on a one-row board
    // Called without another Setup: the command uses the owner stored by the first one, together
    // with the side just changed.
    pillar->VerifyBlackPillarBlend();
    EXPECT_FALSE(pillar->get_gameObject()->get_activeSelf());
}

// The flip has to start from the authored z and not from the current one. Negating the current
// value would turn 0.4 into -0.4 on the first Setup and back into 0.4 on the second, though the
// neighbour had not changed.
TEST_F(BlockViewsTest, AnOffsetShadeFlipsBesideAHigherNeighbourOnlyOnce)
{
    Board* board = Row("1,1;1,3");
    ASSERT_NE(board, nullptr);
    EdgeShade* shade = NewSpriteView<EdgeShade>("Shade");
    shade->m_Offset = true;
    shade->m_Side = kEast;
    RazezAraruz::Transform* transform = shade->get_transform();
    transform->set_localPosition(Vector3{0.25f, 0.5f, 0.4f});
    shade->Setup(BlockAt(board, 0, 0));
    EXPECT_FLOAT_EQ(transform->get_localPosition().z, -0.4f);
    EXPECT_FLOAT_EQ(transform->get_localPosition().x, 0.25f);
    shade->Setup(BlockAt(board, 0, 0));
    EXPECT_FLOAT_EQ(transform->get_localPosition().z, -0.4f) << "a second Setup keeps the place";
    // With the neighbour level again the authored z returns, so the stored value must outlast the
    // flip.
    SetBlock(BlockAt(board, 1, 0), 1);
    shade->Setup(BlockAt(board, 0, 0));
    EXPECT_FLOAT_EQ(transform->get_localPosition().z, 0.4f) << "back at the authored place";
}

// A block outside any board differs from one at a border. An ordinary shade takes the missing
// neighbour as not blending and draws at full strength, while a pillar takes it as level and
// hides.
TEST_F(BlockViewsTest, AShadeWithoutABoardCountsItsNeighbourAsMissing)
{
    BoardBlock* loose = NewBlock<FloorBlock>("Loose");
    ASSERT_NE(loose, nullptr);
    loose->m_DefaultPalette = NewPalette(Color{1, 1, 1, 1});
    EdgeShade* shade = NewSpriteView<EdgeShade>("Shade");
    shade->m_Side = kEast;
    shade->Setup(loose);
    EXPECT_FLOAT_EQ(Drawn(shade->m_SpriteRenderer).color.a, 1.0f) << "not blended";

    // Begins before the pillar is made, so both of its Setups fall under the count: two calls, one
    // message.
    LogCapture capture;
    EdgeShade* pillar = NewSpriteView<EdgeShade>("Pillar");
    pillar->m_BlackPillar = true;
    SetBlock(loose, 3);
    pillar->Setup(loose);
    pillar->Setup(loose);
    EXPECT_FALSE(pillar->get_gameObject()->get_activeSelf()) << "a missing neighbour is level with the block";
    EXPECT_EQ(capture.Count("has no neighbour"), 1u);
}

// ---- Views without their parts ----

TEST_F(BlockViewsTest, AViewOnAHeadlessBlockLogsOnceAndDrawsNothing)
{
    Board* board = Row("1;1");
    ASSERT_NE(board, nullptr);
    LogCapture capture;
    EdgeShade* shade = NewView<EdgeShade>("Headless shade");
    ColorIndexSprite* sprite = NewView<ColorIndexSprite>("Headless sprite");
    PaletteMaterialTint* tint = NewView<PaletteMaterialTint>("Headless tint");
    ASSERT_NE(shade, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        shade->Setup(BlockAt(board, 0, 0));
        sprite->Setup(BlockAt(board, 0, 0));
        tint->Setup(BlockAt(board, 0, 0));
    }
    EXPECT_EQ(capture.Count("EdgeShade on 'Headless shade' has no sprite renderer"), 1u);
    EXPECT_EQ(capture.Count("ColorIndexSprite on 'Headless sprite' has no sprite renderer"), 1u);
    EXPECT_EQ(capture.Count("PaletteMaterialTint on 'Headless tint' has no renderer"), 1u);
    EXPECT_EQ(shade->m_SpriteRenderer, nullptr);
    EXPECT_EQ(tint->m_MaterialInstance, nullptr);
    // The owner has to be stored before the renderer check gives up. Otherwise the Verify call
    // below would have no block to work on.
    EXPECT_EQ(shade->m_Owner, BlockAt(board, 0, 0)) << "the inspector commands still have their block";
    shade->m_Side = kEast;
    EXPECT_TRUE(shade->VerifyNeighborBlend());
}

// Goes through Refresh instead of calling Setup directly, which shows that the block reaches the
// override of each view class through BlockView pointers.
TEST_F(BlockViewsTest, ABlockViewListSetsUpEveryViewThroughTheBlock)
{
    Board* board = Row("1,2;1,2");
    ASSERT_NE(board, nullptr);
    BoardBlock* block = BlockAt(board, 0, 0);
    EdgeShade* shade = NewSpriteView<EdgeShade>("Shade");
    shade->m_Side = kEast;
    ColorIndexSprite* sprite = NewSpriteView<ColorIndexSprite>("Sprite");
    // The test creates the list itself; blocks made by Row get no views from it.
    block->m_Views = scripting::List<BlockView*>::New();
    block->m_Views->Add(shade);
    // A null entry between two views: Refresh must step over it and still reach the sprite after
    // it.
    block->m_Views->Add(nullptr);
    block->m_Views->Add(sprite);
    block->Refresh();
    EXPECT_FLOAT_EQ(Drawn(shade->m_SpriteRenderer).color.a, 0.1f) << "dispatched to EdgeShade's Setup";
    EXPECT_EQ(Drawn(sprite->m_SpriteRenderer).colorWrites, 1) << "dispatched to ColorIndexSprite's Setup";
    EXPECT_EQ(sprite->m_Block, block);
}

// The two colour views treat a missing palette differently: the tint leaves the sprite's colour
// alone, while the indexed sprite is set to white. Both log once.
TEST_F(BlockViewsTest, AMissingPaletteIsLoggedOnceAndLeavesTheColour)
{
    BoardBlock* block = NewBlock<FloorBlock>("No palette");
    ASSERT_NE(block, nullptr);
    LogCapture capture;
    PaletteTintSprite* tint = NewSpriteView<PaletteTintSprite>("Tint");
    tint->Setup(block);
    tint->Setup(block);
    EXPECT_EQ(Drawn(tint->m_SpriteRenderer).colorWrites, 0);
    EXPECT_EQ(capture.Count("PaletteTintSprite on 'Tint' has no palette"), 1u);

    ColorIndexSprite* indexed = NewSpriteView<ColorIndexSprite>("Indexed");
    StandInNative& drawn = Drawn(indexed->m_SpriteRenderer);
    // Transparent black beforehand, so that white afterwards can only have come from Setup.
    drawn.color = Color{0, 0, 0, 0};
    indexed->Setup(block);
    indexed->Setup(block);
    EXPECT_EQ(drawn.color.r, 1.0f) << "a block without a palette is white";
    EXPECT_EQ(drawn.color.a, 1.0f);
    EXPECT_EQ(capture.Count("ColorIndexSprite on 'Indexed' has no palette"), 1u);

    ColorIndexSprite* sprite = NewSpriteView<ColorIndexSprite>("Blockless");
    // Without a block there is not even a fallback colour: nothing is written.
    sprite->Setup(nullptr);
    EXPECT_EQ(Drawn(sprite->m_SpriteRenderer).colorWrites, 0);
    EXPECT_EQ(capture.Count("ColorIndexSprite on 'Blockless' has no block"), 1u);
}

// ---- Colour views ----

TEST_F(BlockViewsTest, TheColourIndexPicksThePaletteEntry)
{
    Board* board = Row("1,0,0,1;1,0,0,7");
    ASSERT_NE(board, nullptr);
    for (std::int32_t x = 0; x < 2; ++x)
    {
        ColorPalette* palette = BlockAt(board, x, 0)->m_DefaultPalette;
        palette->m_Colors->Add(Color{0.25f, 0.5f, 0.75f, 1.0f});
    }
    ColorIndexSprite* second = NewSpriteView<ColorIndexSprite>("Second");
    second->Setup(BlockAt(board, 0, 0));
    const Color picked = Drawn(second->m_SpriteRenderer).color;
    EXPECT_EQ(picked.r, 0.25f);
    EXPECT_EQ(picked.b, 0.75f);
    ColorIndexSprite* outside = NewSpriteView<ColorIndexSprite>("Outside");
    Drawn(outside->m_SpriteRenderer).color = Color{0, 0, 0, 0};
    outside->Setup(BlockAt(board, 1, 0));
    const Color white = Drawn(outside->m_SpriteRenderer).color;
    EXPECT_EQ(white.r, 1.0f);
    EXPECT_EQ(white.a, 1.0f) << "an index past the entries is white";
}

// The tint multiplies the colour the sprite has at that moment and keeps no original, so repeated
// Setups add up. Red goes 0.5 x 0.5 = 0.25 and then 0.25 x 0.5 = 0.125; alpha goes 1, 0.5, 0.25.
TEST_F(BlockViewsTest, APaletteTintMultipliesOnEverySetup)
{
    Board* board = Row("1");
    ASSERT_NE(board, nullptr);
    BoardBlock* block = BlockAt(board, 0, 0);
    block->m_DefaultPalette->m_MainColor = Color{0.5f, 0.25f, 1.0f, 0.5f};
    PaletteTintSprite* tint = NewSpriteView<PaletteTintSprite>("Tint");
    StandInNative& drawn = Drawn(tint->m_SpriteRenderer);
    drawn.color = Color{0.5f, 1.0f, 0.5f, 1.0f};
    tint->Setup(block);
    EXPECT_FLOAT_EQ(drawn.color.r, 0.25f);
    EXPECT_FLOAT_EQ(drawn.color.g, 0.25f);
    EXPECT_FLOAT_EQ(drawn.color.b, 0.5f);
    EXPECT_FLOAT_EQ(drawn.color.a, 0.5f);
    tint->Setup(block);
    EXPECT_FLOAT_EQ(drawn.color.r, 0.125f);
    EXPECT_FLOAT_EQ(drawn.color.a, 0.25f);
}

// Three colours come from the block's palette and the fourth, the base colour, from the world
// palette of the level the board was built with. All are set on a private copy, because other
// renderers may share the material.
TEST_F(BlockViewsTest, APaletteMaterialTintSetsFourColoursOnItsOwnCopy)
{
    auto* level = RazezAraruz::ScriptableObject::CreateInstance<LevelData>();
    auto* world = RazezAraruz::ScriptableObject::CreateInstance<WorldPalette>();
    Track(level);
    Track(world);
    world->m_BaseColor = Color{0.9f, 0.8f, 0.7f, 1.0f};
    // The view finds the world palette through block, board and level, which is why this board is
    // built directly with a level and not by Row.
    level->m_WorldPalette = world;
    Board* board = BuildBoard({"1"}, {{kFloor, FloorBlock::ManagedClass()}}, nullptr, level);
    ASSERT_NE(board, nullptr);
    BoardBlock* block = BlockAt(board, 0, 0);
    ColorPalette* palette = NewPalette(Color{0.1f, 0.2f, 0.3f, 1.0f});
    palette->m_LightColor = Color{0.4f, 0.5f, 0.6f, 1.0f};
    palette->m_DarkColor = Color{0.7f, 0.8f, 0.9f, 1.0f};
    block->m_DefaultPalette = palette;

    RazezAraruz::Material* shared = standIns.NewMaterial();
    PaletteMaterialTint* tint = NewView<PaletteMaterialTint>("Tint");
    tint->m_Renderer = standIns.NewRenderer(shared);
    tint->Setup(block);
    ASSERT_EQ(standIns.CreatedMaterials().size(), 1u);
    const StandInNative* copy = standIns.CreatedMaterials()[0];
    EXPECT_EQ(copy->source, standIns.NativeOf(shared)) << "a copy of the renderer's material";
    EXPECT_EQ(standIns.NativeOf(tint->m_MaterialInstance), copy);
    EXPECT_EQ(standIns.NativeOf(tint->m_Renderer)->material, copy) << "assigned to the renderer";

    struct Expected
    {
        const char* property;
        Color color;
    };
    // The twelve colour components all differ, so a colour set under the wrong property is
    // noticed.
    for (const Expected& e : {Expected{kPaletteMainColorProperty, palette->m_MainColor},
                              Expected{kPaletteLightColorProperty, palette->m_LightColor},
                              Expected{kPaletteDarkColorProperty, palette->m_DarkColor},
                              Expected{kPaletteBaseColorProperty, world->m_BaseColor}})
    {
        Color set{};
        ASSERT_TRUE(standIns.MaterialColor(tint->m_MaterialInstance, e.property, set)) << e.property;
        EXPECT_EQ(set.r, e.color.r) << e.property;
        EXPECT_EQ(set.g, e.color.g) << e.property;
        EXPECT_EQ(set.b, e.color.b) << e.property;
    }
    // MaterialColor returns false for a property that was never set, which is how the shared
    // material shows that it was not written to.
    Color unchanged{};
    EXPECT_FALSE(standIns.MaterialColor(shared, kPaletteMainColorProperty, unchanged))
        << "the shared one is untouched";
    // The second Setup must reuse m_MaterialInstance. A copy on each refresh would let materials
    // pile up.
    tint->Setup(block);
    EXPECT_EQ(standIns.CreatedMaterials().size(), 1u) << "one copy per view";
}

// Row passes no level, so there is no world palette. The other colours are still set, and the base
// property keeps whatever the material came with.
TEST_F(BlockViewsTest, WithoutAWorldPaletteTheBaseColourIsLeft)
{
    Board* board = Row("1");
    ASSERT_NE(board, nullptr);
    // The plain tint does the copying that PaletteMaterialTint adds its colours to. Here it shows
    // the first step alone: an instance exists but has no colour set.
    BlockMaterialTint* plain = NewView<BlockMaterialTint>("Plain");
    PaletteMaterialTint* tint = NewView<PaletteMaterialTint>("Tint");
    tint->m_Renderer = standIns.NewRenderer(standIns.NewMaterial());
    plain->m_Renderer = standIns.NewRenderer(standIns.NewMaterial());
    tint->Setup(BlockAt(board, 0, 0));
    plain->Setup(BlockAt(board, 0, 0));
    Color color{};
    EXPECT_TRUE(standIns.MaterialColor(tint->m_MaterialInstance, kPaletteMainColorProperty, color));
    EXPECT_FALSE(standIns.MaterialColor(tint->m_MaterialInstance, kPaletteBaseColorProperty, color));
    EXPECT_TRUE(plain->HasInstance());
    EXPECT_FALSE(standIns.MaterialColor(plain->m_MaterialInstance, kPaletteMainColorProperty, color))
        << "the plain tint only copies";

    LogCapture capture;
    BlockMaterialTint* bare = NewView<BlockMaterialTint>("Bare");
    // A renderer without a material is a separate case from no renderer at all: there is nothing
    // to copy, so HasInstance stays false and the message is a different one.
    bare->m_Renderer = standIns.NewRenderer(nullptr);
    bare->Setup(BlockAt(board, 0, 0));
    bare->Setup(BlockAt(board, 0, 0));
    EXPECT_FALSE(bare->HasInstance());
    EXPECT_EQ(capture.Count("BlockMaterialTint on 'Bare' has no material"), 1u);
}

// ---- Sprite choice ----

TEST_F(BlockViewsTest, RandomBlockSpritesTakeTheAlternatesFacingEastOrSouth)
{
    Board* board = Row("1");
    ASSERT_NE(board, nullptr);
    BoardBlock* block = BlockAt(board, 0, 0);
    RandomBlockSprite* view = NewSpriteView<RandomBlockSprite>("Random");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->m_RandomFlipX) << "the default";
    EXPECT_TRUE(view->m_RandomFlipY) << "the default";
    RazezAraruz::Sprite* plain = standIns.NewSprite();
    RazezAraruz::Sprite* alternate = standIns.NewSprite();
    view->m_Sprites = scripting::List<RazezAraruz::Sprite*>::New();
    view->m_Sprites->Add(plain);
    view->m_AltSprites = scripting::List<RazezAraruz::Sprite*>::New();
    view->m_AltSprites->Add(alternate);
    StandInNative& drawn = Drawn(view->m_SpriteRenderer);
    for (bool useAlternates : {true, false})
    {
        view->m_UseAltSprites = useAlternates;
        for (std::int32_t facing = 0; facing < 4; ++facing)
        {
            SetBlock(block, 0, 0, facing);
            view->Setup(block);
            // The alternates need both the flag and a facing of East or South. West and North take
            // the plain list even with the flag on.
            const bool expectAlternate = useAlternates && (facing == kEast || facing == kSouth);
            EXPECT_EQ(drawn.sprite, standIns.NativeOf(expectAlternate ? alternate : plain))
                << "facing " << facing << (useAlternates ? " with" : " without") << " alternates";
        }
    }
}

// Flips are written apart from the sprite, so they happen even when there is no sprite list to
// pick from.
TEST_F(BlockViewsTest, RandomBlockSpritesFlipOnlyWhenEnabled)
{
    Board* board = Row("1");
    ASSERT_NE(board, nullptr);
    RandomBlockSprite* view = NewSpriteView<RandomBlockSprite>("Random");
    StandInNative& drawn = Drawn(view->m_SpriteRenderer);
    view->Setup(BlockAt(board, 0, 0));
    EXPECT_EQ(drawn.spriteWrites, 0) << "no list, no sprite";
    // One write for x and one for y, made in a Setup whether or not the value changes.
    EXPECT_EQ(drawn.flipWrites, 2);
    int flippedX = 0;
    // If the flip is an even chance, 64 equal results in a row come about once in 2 to the power
    // 63 runs, so both bounds hold in practice without a fixed seed.
    constexpr int kTrials = 64;
    for (int i = 0; i < kTrials; ++i)
    {
        view->Setup(BlockAt(board, 0, 0));
        flippedX += drawn.flipX ? 1 : 0;
    }
    EXPECT_GT(flippedX, 0) << "a random flip";
    EXPECT_LT(flippedX, kTrials) << "a random flip";
    view->m_RandomFlipX = false;
    view->m_RandomFlipY = false;
    // Compared with an earlier count, since disabled flips must leave the sprite's flags untouched
    // and not reset them to false.
    const std::int32_t before = drawn.flipWrites;
    view->Setup(BlockAt(board, 0, 0));
    EXPECT_EQ(drawn.flipWrites, before);
}

// RecordFor gives the record for facings 0 to 3, and Setup copies its sprite and both flips. Four
// different sprites and uneven flips make a mixed-up record visible.
TEST_F(BlockViewsTest, AFacingSpriteTakesTheRecordOfItsFacing)
{
    Board* board = Row("1");
    ASSERT_NE(board, nullptr);
    BoardBlock* block = BlockAt(board, 0, 0);
    FacingSprite* view = NewSpriteView<FacingSprite>("Facing");
    RazezAraruz::Sprite* sprites[4] = {standIns.NewSprite(), standIns.NewSprite(), standIns.NewSprite(),
                                       standIns.NewSprite()};
    for (std::int32_t facing = 0; facing < 4; ++facing)
        *view->RecordFor(facing) = BlockSpriteData{sprites[facing], facing == kNorth, facing >= kEast};
    StandInNative& drawn = Drawn(view->m_SpriteRenderer);
    // m_Enabled is off by default, and until it is set the records have no effect.
    view->Setup(block);
    EXPECT_EQ(drawn.spriteWrites, 0) << "disabled";
    view->m_Enabled = true;
    for (std::int32_t facing = 0; facing < 4; ++facing)
    {
        SetBlock(block, 0, 0, facing);
        view->Setup(block);
        EXPECT_EQ(drawn.sprite, standIns.NativeOf(sprites[facing])) << facing;
        EXPECT_EQ(drawn.flipX, facing == kNorth) << facing;
        EXPECT_EQ(drawn.flipY, facing >= kEast) << facing;
    }
    LogCapture capture;
    // A facing outside 0 to 3 has no record. The loop ended with South, so that sprite must still
    // be in place afterwards.
    SetBlock(block, 0, 0, 9);
    view->Setup(block);
    EXPECT_EQ(drawn.sprite, standIns.NativeOf(sprites[kSouth]))
        << "a facing without a record draws nothing new";
    EXPECT_EQ(capture.Count("has no record for its block's facing"), 1u);
}

// ---- Props ----

class PropScatterTest : public BlockViewsTest
{
protected:
    void SetUp() override
    {
        BlockViewsTest::SetUp();
        // An ASSERT in the base SetUp leaves only that function, so the failure has to be asked
        // for here before the fixture is used.
        if (HasFatalFailure())
            return;
        // The scatter draws from the global random state, which starts from the clock: a fixed seed
        // gives every run the same draws (an unlucky seed could place no prop at all).
        RandomSeed(*GetGlobalRandom(), 7);
        board = Row("1");
        ASSERT_NE(board, nullptr);
        prefab = NewView<RandomSpriteView>("Prop");
        scatter = NewView<PropScatter>("Props");
        ASSERT_NE(prefab, nullptr);
        ASSERT_NE(scatter, nullptr);
        scatter->m_PropPrefab = prefab;
    }

    // Local positions, which for props placed under the scatter are measured from the scatter
    // itself. The vector is a snapshot and does not follow later changes.
    std::vector<Vector3> PropPositions()
    {
        std::vector<Vector3> positions;
        for (std::int32_t i = 0; i < scatter->m_Props->GetCount(); ++i)
            positions.push_back(scatter->m_Props->GetItem(i)->get_transform()->get_localPosition());
        return positions;
    }

    // Filled by SetUp. Test bodies use these without a null check, because gtest skips the body
    // after a fatal failure in SetUp.
    Board* board = nullptr;
    RandomSpriteView* prefab = nullptr;
    PropScatter* scatter = nullptr;
};

// Raises the maximum well above the default of 4, so that the area gets crowded and the distance
// rule really has to reject candidates.
TEST_F(PropScatterTest, PropsKeepTheirDistanceInsideTheBlock)
{
    EXPECT_EQ(scatter->m_MaxProps, 4) << "the default";
    scatter->m_MaxProps = 24;
    for (int round = 0; round < 4; ++round)
        scatter->Scatter(BlockAt(board, 0, 0));
    EXPECT_EQ(scatter->m_Block, BlockAt(board, 0, 0));
    const std::vector<Vector3> positions = PropPositions();
    ASSERT_GT(positions.size(), 3u) << "dozens of candidates place a few props";
    for (std::size_t i = 0; i < positions.size(); ++i)
    {
        EXPECT_LE(std::fabs(positions[i].x), kPropAreaHalfSize);
        EXPECT_LE(std::fabs(positions[i].z), kPropAreaHalfSize);
        EXPECT_EQ(positions[i].y, 0.0f) << "flat block";
        // Starting at i + 1 checks each pair once and never compares a prop with itself, whose
        // distance would be 0.
        for (std::size_t j = i + 1; j < positions.size(); ++j)
            EXPECT_GE(Vector3::Distance(positions[i], positions[j]), kPropMinDistance) << i << " and " << j;
    }
    RandomSpriteView* first = scatter->m_Props->GetItem(0);
    EXPECT_EQ(first->get_transform()->get_parent(), scatter->get_transform()) << "placed under the scatter";
    EXPECT_NE(first, prefab);
}

// Calls PlaceProp directly on a full area. It gives up after five candidates and returns false, so
// a crowded block cannot keep it looping.
TEST_F(PropScatterTest, FiveRejectedCandidatesPlaceNone)
{
    // A grid every 0.2 over the area: any candidate lies within 0.15 of a prop.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
        {
            RandomSpriteView* prop = NewView<RandomSpriteView>("Placed");
            prop->get_transform()->SetParent(scatter->get_transform(), false);
            // Five steps of 0.2 from -0.4 to 0.4 in each direction give 25 props. The worst spot
            // is the middle of four, 0.1 away in x and in z, which is about 0.141 from the nearest
            // prop.
            prop->get_transform()->set_localPosition(Vector3{-0.4f + 0.2f * i, 0.0f, -0.4f + 0.2f * j});
            scatter->m_Props->Add(prop);
        }
    // Scatter would normally store the block. PlaceProp is called without it here, so the test has
    // to.
    scatter->m_Block = BlockAt(board, 0, 0);
    for (int attempt = 0; attempt < 8; ++attempt)
        EXPECT_FALSE(scatter->PlaceProp());
    EXPECT_EQ(scatter->m_Props->GetCount(), 25);
    // The child count shows that a candidate is judged before the prefab is copied. A copy made
    // first and dropped later would appear as a 26th child.
    EXPECT_EQ(scatter->get_transform()->get_childCount(), 25) << "no copy was made";
}

// The ramp faces West, its high end. Props sit at 0 there and sink by half a unit per unit of x:
// at x -0.4 the height is 0, at x 0 it is -0.2 and at x 0.4 it is -0.4.
TEST_F(PropScatterTest, OnARampPropsFollowTheSlope)
{
    SetBlock(BlockAt(board, 0, 0), 0, 0, kWest, true);
    scatter->m_MaxProps = 24;
    scatter->Scatter(BlockAt(board, 0, 0));
    scatter->Scatter(BlockAt(board, 0, 0));
    ASSERT_GT(scatter->m_Props->GetCount(), 0);
    // A small tolerance, because the expected height is computed anew from the stored x and can
    // round differently.
    for (const Vector3& p : PropPositions())
        EXPECT_NEAR(p.y, -0.5f * (p.x + 0.4f), 1e-5f) << "x " << p.x;
}

// The maximum is an exclusive bound: with 2 a Scatter places none or one, and with 0 it must place
// none. Clear empties the list between rounds, so each count belongs to one Scatter.
TEST_F(PropScatterTest, ScatterPlacesFewerThanTheMaximum)
{
    scatter->m_MaxProps = 2;
    for (int round = 0; round < 16; ++round)
    {
        scatter->Scatter(BlockAt(board, 0, 0));
        EXPECT_LE(scatter->m_Props->GetCount(), 1);
        scatter->Clear();
        EXPECT_EQ(scatter->m_Props->GetCount(), 0);
    }
    scatter->m_MaxProps = 0;
    scatter->Scatter(BlockAt(board, 0, 0));
    EXPECT_EQ(scatter->m_Props->GetCount(), 0);
}

// Clear empties the list at once, while the objects themselves go when the frame ends.
TEST_F(PropScatterTest, ClearDestroysThePropsAtTheEndOfTheFrame)
{
    scatter->m_MaxProps = 24;
    // A Scatter may draw a count of 0, so it is repeated until there is something to clear, with a
    // limit so that a failure ends the test and does not hang it.
    for (int round = 0; round < 32 && scatter->m_Props->GetCount() == 0; ++round)
        scatter->Scatter(BlockAt(board, 0, 0));
    ASSERT_GT(scatter->m_Props->GetCount(), 0);
    // Ids are taken before Clear, since the list no longer gives access to the props afterwards. A
    // plain number can still be asked about once its object is gone.
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < scatter->m_Props->GetCount(); ++i)
        ids.push_back(scatter->m_Props->GetItem(i)->get_gameObject()->GetInstanceID());
    scatter->Clear();
    EXPECT_EQ(scatter->m_Props->GetCount(), 0);
    RunFrame();
    for (std::int32_t id : ids)
        EXPECT_FALSE(IsAlive(id)) << id;
    EXPECT_TRUE(RazezAraruz::Object::op_Implicit(prefab)) << "the prefab stays";
}

// Covers both ways in, Scatter and PlaceProp itself. The three calls share one message, and
// PlaceProp reports the failure by returning false.
TEST_F(PropScatterTest, WithoutAPrefabNothingIsPlacedAndItIsLoggedOnce)
{
    LogCapture capture;
    scatter->m_PropPrefab = nullptr;
    scatter->m_MaxProps = 24;
    scatter->Scatter(BlockAt(board, 0, 0));
    scatter->Scatter(BlockAt(board, 0, 0));
    EXPECT_FALSE(scatter->PlaceProp());
    EXPECT_EQ(scatter->m_Props->GetCount(), 0);
    EXPECT_EQ(capture.Count("PropScatter on 'Props' has no prop prefab"), 1u);
}

// RandomSpriteView handles sprite and colour separately, so a prop with no sprites to choose from
// still takes the palette's main colour.
TEST_F(PropScatterTest, APropTakesARandomSpriteAndThePaletteColour)
{
    BoardBlock* block = BlockAt(board, 0, 0);
    block->m_DefaultPalette->m_MainColor = Color{0.3f, 0.6f, 0.9f, 1.0f};
    RandomSpriteView* view = NewView<RandomSpriteView>("Look");
    view->m_SpriteRenderer = standIns.NewSpriteRenderer();
    StandInNative& drawn = Drawn(view->m_SpriteRenderer);
    view->Setup(block);
    EXPECT_EQ(drawn.spriteWrites, 0) << "an empty list sets no sprite";
    EXPECT_FLOAT_EQ(drawn.color.g, 0.6f) << "but the colour";
    RazezAraruz::Sprite* a = standIns.NewSprite();
    RazezAraruz::Sprite* b = standIns.NewSprite();
    view->m_Sprites = scripting::List<RazezAraruz::Sprite*>::New();
    view->m_Sprites->Add(a);
    view->m_Sprites->Add(b);
    // Collected over 64 draws, because a single draw could show only one of the two sprites. The
    // fixture's seed makes the result the same in every run.
    bool sawA = false;
    bool sawB = false;
    for (int i = 0; i < 64; ++i)
    {
        view->Setup(block);
        sawA = sawA || drawn.sprite == standIns.NativeOf(a);
        sawB = sawB || drawn.sprite == standIns.NativeOf(b);
    }
    EXPECT_TRUE(sawA);
    EXPECT_TRUE(sawB);
}

// ---- Sprite groups ----

TEST_F(BlockViewsTest, ASpriteGroupRecordsWhereItsMembersRest)
{
    SpriteGroup* group = NewView<SpriteGroup>("Group");
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->m_Members, nullptr);
    GroupedSprite* left = NewView<GroupedSprite>("Left");
    GroupedSprite* right = NewView<GroupedSprite>("Right");
    left->get_transform()->set_localPosition(Vector3{-1.0f, 0.5f, 0.0f});
    right->get_transform()->set_localPosition(Vector3{2.0f, 0.0f, 3.0f});
    group->m_Members->Add(left);
    // An empty slot in the middle must be skipped, and the member after it still recorded.
    group->m_Members->Add(nullptr);
    group->m_Members->Add(right);
    // A managed string serves as the target, as the test only compares the stored reference and
    // needs nothing else from it.
    scripting::Object* target = scripting::StringNew("target");
    group->SetTarget(target);
    EXPECT_EQ(group->m_Target, target);
    EXPECT_EQ(left->m_RestPosition.x, -1.0f);
    EXPECT_EQ(left->m_RestPosition.y, 0.5f);
    EXPECT_EQ(right->m_RestPosition.z, 3.0f);
    right->get_transform()->set_localPosition(Vector3{5.0f, 0.0f, 0.0f});
    // Still 2 after the move to 5: the rest position is a copied value and not a view of the
    // transform. A new one takes another SetTarget.
    EXPECT_EQ(right->m_RestPosition.x, 2.0f) << "recorded at SetTarget only";
}
} // namespace
} // namespace gametests
