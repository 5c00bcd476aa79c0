#pragma once
// The view components that draw a block, the props scattered on blocks and the edge shading that
// makes neighbouring blocks read as one surface.
//
// Every view derives from BlockView (BoardBlock.h) and receives its block through Setup when the
// board is refreshed; it derives sprites, colours and materials from the block's data, palette and
// neighbours. Views never change the rules: a block is playable without any of them.
//
// Missing parts: a view whose game object has no renderer (or sprite renderer) or whose block is
// null logs one error (once per view, at its first Setup that meets it) and draws nothing; a block
// without a palette is reported the same way once, and its colour counts as white. Views never raise.
// EdgeShade treats a neighbour it cannot find (a block without a board, an empty cell) as not blended, and as
// level with the block for the black pillar.
//
// Ownership: views hold managed references in registered fields only; PropScatter owns its props'
// game objects (Clear destroys them).
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Board/BoardBlock.h"
#include "Game/Core/GameBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/CollectionTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
// The material colour properties PaletteMaterialTint sets. The palette's main colour goes into
// "_Color", the diffuse colour of the lit shaders, so a block body drawn with any of them takes its
// palette's colour; the light, dark and world colours are there for shaders that shade with them.
inline constexpr const char* kPaletteMainColorProperty = "_Color";
inline constexpr const char* kPaletteLightColorProperty = "_LightColor";
inline constexpr const char* kPaletteDarkColorProperty = "_DarkColor";
inline constexpr const char* kPaletteBaseColorProperty = "_BaseColor";

// The one error a view logs when it cannot draw: "<view class> on '<game object>' has no <part>:
// it draws nothing" (part: "renderer", "sprite renderer", "block", "palette", ...).
inline constexpr const char* kViewMissingPartFormat = "%s on '%s' has no %s: it draws nothing";

// BlockMaterialTint: gives its block its own copy of the renderer's material.
struct BlockMaterialTint : BlockView
{
    SCRIPTING_OBJECT(BlockMaterialTint, BlockView)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/BlockMaterialTint.members.inc"

    // Whether a material copy exists (after Setup found a renderer with a material).
    bool HasInstance()
    {
        return RazezAraruz::Object::op_Implicit(m_MaterialInstance);
    }
};

// PaletteMaterialTint: the block palette's three colours and the world palette's base colour on the
// material copy.
struct PaletteMaterialTint : BlockMaterialTint
{
    SCRIPTING_OBJECT(PaletteMaterialTint, BlockMaterialTint)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/PaletteMaterialTint.members.inc"
};

// BlockSpriteView: the base of the views that draw with a sprite renderer.
struct BlockSpriteView : BlockView
{
    SCRIPTING_OBJECT(BlockSpriteView, BlockView)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/BlockSpriteView.members.inc"

    // The base Setup: stores the block and fetches the sprite renderer when missing. True when the
    // view can draw (a block and a sprite renderer); otherwise the error is logged once.
    bool BeginSetup(BoardBlock* block);
    // The block's palette, or null after logging once that it is missing.
    ColorPalette* PaletteOrReport();
    // Logs kViewMissingPartFormat once per view.
    void ReportMissing(const char* part);
};

inline void BlockSpriteView::SetupBody(BoardBlock* block)
{
    BeginSetup(block);
}

// ColorIndexSprite: the sprite colour is the block's palette colour at its ColorIndex (white without
// a palette, which is reported once).
struct ColorIndexSprite : BlockSpriteView
{
    SCRIPTING_OBJECT(ColorIndexSprite, BlockSpriteView)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/ColorIndexSprite.members.inc"
};

// PaletteTintSprite: the sprite colour multiplied by the palette's main colour (again on every Setup).
struct PaletteTintSprite : BlockSpriteView
{
    SCRIPTING_OBJECT(PaletteTintSprite, BlockSpriteView)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/PaletteTintSprite.members.inc"
};

// RandomBlockSprite: a random sprite of a list (the alternate list for blocks facing East or South
// when enabled), randomly flipped.
struct RandomBlockSprite : BlockSpriteView
{
    SCRIPTING_OBJECT(RandomBlockSprite, BlockSpriteView)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/RandomBlockSprite.members.inc"

    // The list Setup draws from for a facing (may be null).
    scripting::List<RazezAraruz::Sprite*>* SpritesFor(std::int32_t facing);
};

// One facing's look for FacingSprite.
struct BlockSpriteData
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/BlockSpriteData.members.inc"
};

// FacingSprite: the sprite and flips of the record for the block's facing.
struct FacingSprite : BlockSpriteView
{
    SCRIPTING_OBJECT(FacingSprite, BlockSpriteView)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/FacingSprite.members.inc"

    // The record of a facing 0 to 3; null for any other value.
    BlockSpriteData* RecordFor(std::int32_t facing);
};

// The shade alphas of EdgeShade: a blended side and an unblended one.
struct ShadeAlphas
{
    float blended;
    float unblended;
};
inline constexpr ShadeAlphas kNormalShadeAlphas{0.1f, 1.0f};
inline constexpr ShadeAlphas kPillarShadeAlphas{0.1f, 0.6f};
// The height a hole counts as for the black pillar.
inline constexpr std::int32_t kHoleNeighbourHeight = -30;

// The inspector commands of EdgeShade (their context-menu texts).
inline constexpr const char* kVerifyNeighborBlendCommand = "Verify Neighbor Blend";
inline constexpr const char* kVerifyPillarBlendCommand = "Verify Pillar Blend";
inline constexpr const char* kVerifyBlackPillarBlendCommand = "Verify Black Pillar Blend";

// EdgeShade: a shade or side strip along one side of a block. Sides are relative to the block's
// facing (side s is direction Rotate(s, Facing)). The shade is faint where the neighbour continues
// the same surface and strong at a cliff; a black pillar shows only where both watched neighbours
// are lower, as tall as half the difference to the higher one.
struct EdgeShade : BlockSpriteView
{
    SCRIPTING_OBJECT(EdgeShade, BlockSpriteView)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/EdgeShade.members.inc"

    // The neighbour in the side's direction, or null (no owner, no board, an empty cell).
    BoardBlock* NeighbourOnSide(std::int32_t side);
    std::int32_t SideDirection(std::int32_t side);
};

inline bool EdgeShade::VerifyNeighborBlend()
{
    return Blends(m_Side);
}
inline bool EdgeShade::VerifyPillarBlend()
{
    return Blends(m_PillarSide);
}
inline void EdgeShade::VerifyBlackPillarBlend()
{
    UpdateBlackPillar();
}

// RandomSpriteView: a prop's look, a random sprite tinted with the block palette's main colour.
struct RandomSpriteView : GameBehaviour
{
    SCRIPTING_OBJECT(RandomSpriteView, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/RandomSpriteView.members.inc"
};

// The spacing PropScatter keeps between props, its placement area and its attempts per prop.
inline constexpr float kPropMinDistance = 0.2f;
inline constexpr float kPropAreaHalfSize = 0.4f;
inline constexpr float kPropRampDrop = -0.4f;
inline constexpr std::int32_t kPropAttempts = 5;

// PropScatter: places a few random props on its block, apart from one another.
struct PropScatter : GameBehaviour
{
    SCRIPTING_OBJECT(PropScatter, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/PropScatter.members.inc"

    // One prop, up to kPropAttempts candidates; true when one was placed.
    bool PlaceProp();
    // Whether a local position keeps kPropMinDistance from every prop.
    bool IsClear(RazezAraruz::Vector3 position);
};

// GroupedSprite: a member of a SpriteGroup, remembering where it rests.
struct GroupedSprite : GameBehaviour
{
    SCRIPTING_OBJECT(GroupedSprite, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/GroupedSprite.members.inc"
};

// SpriteGroup: sprites that follow one target together.
struct SpriteGroup : GameBehaviour
{
    SCRIPTING_OBJECT(SpriteGroup, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/SpriteGroup.members.inc"
};
} // namespace Game

SCRIPTING_DECLARE_VALUE_TYPE(Game::BlockSpriteData)
