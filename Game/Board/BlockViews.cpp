// The block views, props and edge shading. Everything here reads the block's data and neighbours and
// writes renderer state only; a missing renderer, block or palette is reported once per view.
#include "Game/Board/BlockViews.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Game/Board/Board.h"
#include "Game/Board/LevelAssets.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScriptAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Game
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Object;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

// Tests an engine reference through the engine's own conversion instead of comparing the pointer
// with null. The views treat a false answer as a missing part, so new code here should ask Exists
// before using a renderer, material, palette or prop.
bool Exists(RazezAraruz::Object* object)
{
    return Object::op_Implicit(object);
}

// The name of the game object a behaviour sits on, for messages ("?" when it has none).
std::string OwnerName(RazezAraruz::Component* component)
{
    std::string name = "?";
    if (!Exists(component))
        return name;
    // A null name leaves "?" in place, so the message still has an owner to print.
    if (scripting::String* text = component->get_name())
        scripting::StringToUtf8(text, name);
    return name;
}

// Logs kViewMissingPartFormat for the behaviour once: `reported` is its run-time flag.
void ReportOnce(RazezAraruz::Component* component, bool& reported, const char* part)
{
    // One flag covers all the parts of a view. A view that has already logged a missing palette
    // stays silent if its renderer is missing at a later Setup, so the log names the first gap met
    // and not the full list.
    if (reported)
        return;
    reported = true;
    const std::string owner = OwnerName(component);
    const char* className = scripting::ClassGetName(scripting::ObjectGetClass(component));
    char message[512];
    // snprintf cuts the text at 511 characters plus the terminator, so a very long object name
    // shortens the message and cannot overrun the buffer.
    std::snprintf(message, sizeof(message), kViewMissingPartFormat, className, owner.c_str(), part);
    RazezAraruz::Debug::LogError(scripting::StringNew(message));
}

// The component of type T on the behaviour's game object; null when there is none or when the
// behaviour is not bound to a game object (GetComponent would raise there).
template <class T>
T* FetchComponent(RazezAraruz::Component* self)
{
    if (!Exists(self))
        return nullptr;
    return self->GetComponent<T>();
}

// The block's palette when it has a live one, else null.
ColorPalette* LivePalette(BoardBlock* block)
{
    // The block is tested as a plain pointer and the palette through Exists. A non-null result
    // therefore also proves that the block is non-null, which callers rely on when they go on to
    // use the block.
    if (block == nullptr)
        return nullptr;
    ColorPalette* palette = block->GetPalette();
    return Exists(palette) ? palette : nullptr;
}

// A random sprite of the list, or null for a null or empty list.
RazezAraruz::Sprite* RandomEntry(scripting::List<RazezAraruz::Sprite*>* sprites)
{
    if (sprites == nullptr || sprites->GetCount() <= 0)
        return nullptr;
    const std::int32_t count = sprites->GetCount();
    std::int32_t index = RazezAraruz::Random::RangeInt(0, count);
    // The count is at least 1 here, so the clamp bounds are in order. With three sprites the index
    // stays within 0 to 2, and GetItem gets a valid index whatever RangeInt does at its upper end.
    index = std::clamp(index, 0, count - 1);
    return sprites->GetItem(index);
}

// Strictly greater than 0.5, so a value of exactly 0.5 gives false.
bool RandomHalf()
{
    return RazezAraruz::Random::get_value() > 0.5f;
}
} // namespace

// ---- BlockMaterialTint ----

void BlockMaterialTint::Awake()
{
    // A renderer that is already assigned wins; the lookup on the game object only fills a gap.
    // SetupBody repeats the lookup, so a view whose Awake has not run, or found nothing, can still
    // draw.
    if (!Exists(m_Renderer))
        m_Renderer = FetchComponent<RazezAraruz::Renderer>(this);
}

// Leaves the view in one of two states that PaletteMaterialTint tells apart with HasInstance: a
// material copy exists, or the missing part has gone through ReportOnce.
void BlockMaterialTint::SetupBody(BoardBlock* block)
{
    BlockView::SetupBody(block);
    if (!Exists(m_Renderer))
        m_Renderer = FetchComponent<RazezAraruz::Renderer>(this);
    if (!Exists(m_Renderer))
    {
        ReportOnce(this, m_ReportedMissing, "renderer");
        return;
    }
    // Setup runs again at board refreshes. Without this return each one would make another copy of
    // the material and drop the colours already set on the current one.
    if (HasInstance())
        return;
    RazezAraruz::Material* shared = m_Renderer->get_sharedMaterial();
    if (!Exists(shared))
    {
        ReportOnce(this, m_ReportedMissing, "material");
        return;
    }
    // The copy is made from the shared material and assigned to this renderer alone, so colours
    // set on it later do not reach other blocks that use the same material.
    m_MaterialInstance = RazezAraruz::Material::New(shared);
    m_Renderer->set_material(m_MaterialInstance);
}

// ---- PaletteMaterialTint ----

void PaletteMaterialTint::SetupBody(BoardBlock* block)
{
    BlockMaterialTint::SetupBody(block);
    // No report is needed here, because the base call above has already gone through ReportOnce
    // for the missing renderer or material.
    if (!HasInstance())
        return;
    ColorPalette* palette = LivePalette(block);
    if (palette == nullptr)
    {
        // LivePalette returns null both for a null block and for a block without a palette, so the
        // two cases are separated again for the message.
        ReportOnce(this, m_ReportedMissing, block == nullptr ? "block" : "palette");
        return;
    }
    m_MaterialInstance->SetColor(scripting::StringNew(kPaletteMainColorProperty), palette->m_MainColor);
    m_MaterialInstance->SetColor(scripting::StringNew(kPaletteLightColorProperty), palette->m_LightColor);
    m_MaterialInstance->SetColor(scripting::StringNew(kPaletteDarkColorProperty), palette->m_DarkColor);
    Board* board = block->m_Board;
    // The world colour is optional. A block with no board, level or world palette keeps its three
    // palette colours, leaves the base colour property as it was and logs nothing.
    if (board == nullptr || !Exists(board->m_Level))
        return;
    WorldPalette* world = board->m_Level->GetWorldPalette();
    if (Exists(world))
        m_MaterialInstance->SetColor(scripting::StringNew(kPaletteBaseColorProperty), world->m_BaseColor);
}

// ---- BlockSpriteView ----

void BlockSpriteView::Awake()
{
    if (!Exists(m_SpriteRenderer))
        m_SpriteRenderer = FetchComponent<RazezAraruz::SpriteRenderer>(this);
}

// Derived views call this first and stop when it returns false. The sprite renderer is checked
// before the block, so when both are missing the message names the renderer.
bool BlockSpriteView::BeginSetup(BoardBlock* block)
{
    BlockView::SetupBody(block);
    if (!Exists(m_SpriteRenderer))
        m_SpriteRenderer = FetchComponent<RazezAraruz::SpriteRenderer>(this);
    if (!Exists(m_SpriteRenderer))
    {
        ReportMissing("sprite renderer");
        return false;
    }
    if (block == nullptr)
    {
        ReportMissing("block");
        return false;
    }
    return true;
}

// Reads the stored m_Block and takes no parameter, so it is meaningful only after BeginSetup has
// run for the current block.
ColorPalette* BlockSpriteView::PaletteOrReport()
{
    ColorPalette* palette = LivePalette(m_Block);
    if (palette == nullptr)
        ReportMissing("palette");
    return palette;
}

void BlockSpriteView::ReportMissing(const char* part)
{
    ReportOnce(this, m_ReportedMissing, part);
}

// ---- ColorIndexSprite, PaletteTintSprite ----

void ColorIndexSprite::SetupBody(BoardBlock* block)
{
    if (!BeginSetup(block))
        return;
    // Without a palette the block's colour is white (BoardBlock.GetColor); the gap is still reported.
    PaletteOrReport();
    m_SpriteRenderer->set_color(block->GetColor());
}

// The product starts from the colour the renderer has now, not from a stored original. With a main
// colour channel of 0.5, a white sprite goes to 0.5 at the first Setup and 0.25 at the second.
// Without a palette the colour is left alone.
void PaletteTintSprite::SetupBody(BoardBlock* block)
{
    if (!BeginSetup(block))
        return;
    if (ColorPalette* palette = PaletteOrReport())
        m_SpriteRenderer->set_color(Color::op_Multiply(m_SpriteRenderer->get_color(), palette->m_MainColor));
}

// ---- RandomBlockSprite ----

void RandomBlockSprite::Construct()
{
    // Both flips start enabled, so a new view mirrors at random on both axes until a field is
    // changed.
    m_RandomFlipX = true;
    m_RandomFlipY = true;
}

// Both conditions must hold for the alternate list. If that list is null or empty there is no
// fallback to m_Sprites: RandomEntry returns null and the renderer keeps its sprite.
scripting::List<RazezAraruz::Sprite*>* RandomBlockSprite::SpritesFor(std::int32_t facing)
{
    const bool alternate = m_UseAltSprites && (facing == static_cast<std::int32_t>(Direction::East) ||
                                               facing == static_cast<std::int32_t>(Direction::South));
    return alternate ? m_AltSprites : m_Sprites;
}

// The sprite and flips are drawn afresh at each Setup, so a board refresh can change how the block
// looks. The flips are applied even when no sprite was found.
void RandomBlockSprite::SetupBody(BoardBlock* block)
{
    if (!BeginSetup(block))
        return;
    if (RazezAraruz::Sprite* sprite = RandomEntry(SpritesFor(block->get_Facing())))
        m_SpriteRenderer->set_sprite(sprite);
    // A disabled flip is left as the renderer has it and is not reset to false, so a flip set by
    // hand survives.
    if (m_RandomFlipX)
        m_SpriteRenderer->set_flipX(RandomHalf());
    if (m_RandomFlipY)
        m_SpriteRenderer->set_flipY(RandomHalf());
}

// ---- FacingSprite ----

BlockSpriteData* FacingSprite::RecordFor(std::int32_t facing)
{
    // The case order fixes the numbering: 0 West, 1 North, 2 East, 3 South. The pointer returned
    // refers to a record stored inside this view, so it must not outlive the view.
    switch (facing)
    {
        case 0:
            return &m_West;
        case 1:
            return &m_North;
        case 2:
            return &m_East;
        case 3:
            return &m_South;
        default:
            return nullptr;
    }
}

void FacingSprite::SetupBody(BoardBlock* block)
{
    // BeginSetup stands first in the condition so that a disabled view still stores its block and
    // reports a missing renderer.
    if (!BeginSetup(block) || !m_Enabled)
        return;
    BlockSpriteData* record = RecordFor(block->get_Facing());
    if (record == nullptr)
    {
        ReportMissing("record for its block's facing");
        return;
    }
    // All three values are written each time, so nothing from a previous facing lingers. The
    // record's sprite is passed on unchecked, even when it is null.
    m_SpriteRenderer->set_sprite(record->Sprite);
    m_SpriteRenderer->set_flipX(record->m_FlipX);
    m_SpriteRenderer->set_flipY(record->m_FlipY);
}

// ---- EdgeShade ----
//
// Blends (side), with n the neighbour in the side's direction f:
//   - no neighbour, or one of another surface: false; in pillar mode any other neighbour: true;
//   - with ramp blending, f other than the facing: a block facing away from f (its low end toward
//     n) matches n one level lower, or a ramp rising the other way at the same level; any other
//     direction blends only with a ramp of the same facing and total height;
//   - with ramp blending, f equal to the facing (the high end): HeightMatch (n, side, 0, 0, −1);
//   - otherwise HeightMatch (n, side, 0, −1, −1).
// HeightMatch (n, side, a, b, c), d own total height, e n's: a flat n matches when d = e + a; a ramp
// n when b + e = d and it rises toward this block (its facing opposite f), or, when it faces f,
// when d = e + c. Heights are summed in 64 bits, so saturated heights cannot overflow.

std::int32_t EdgeShade::SideDirection(std::int32_t side)
{
    // Without an owner the facing counts as 0, so a side still maps to a direction and nothing is
    // dereferenced.
    const std::int32_t facing = m_Owner != nullptr ? m_Owner->get_Facing() : 0;
    return Directions::Rotate(side, facing);
}

BoardBlock* EdgeShade::NeighbourOnSide(std::int32_t side)
{
    if (m_Owner == nullptr || m_Owner->m_Board == nullptr)
        return nullptr;
    return m_Owner->m_Board->Neighbour(m_Owner, SideDirection(side));
}

// The offsets a, b and c are the level differences allowed for a flat neighbour, a ramp rising
// toward this block and a ramp rising away from it. With d = 3 and offsets (0, -1, -1), a flat
// neighbour matches at e = 3 and a ramp in either of the two directions at e = 4. A ramp facing
// sideways to f never matches.
bool EdgeShade::HeightMatch(BoardBlock* neighbour, std::int32_t side, std::int32_t a, std::int32_t b,
                            std::int32_t c)
{
    if (m_Owner == nullptr || neighbour == nullptr)
        return false;
    const std::int64_t d = m_Owner->TotalHeight();
    const std::int64_t e = neighbour->TotalHeight();
    const std::int32_t f = SideDirection(side);
    if (!neighbour->get_IsRamp())
        return d == e + a;
    if (b + e == d && neighbour->get_Facing() == Directions::Opposite(f))
        return true;
    if (neighbour->get_Facing() == f)
        return d == e + c;
    return false;
}

bool EdgeShade::Blends(std::int32_t side)
{
    BoardBlock* neighbour = NeighbourOnSide(side);
    // NeighbourOnSide returns null when there is no owner, so this null test also protects the
    // uses of m_Owner below. It has to stay ahead of the surface comparison.
    if (neighbour == nullptr || neighbour->get_Surface() != m_Owner->get_Surface())
        return false;
    if (m_PillarMode)
        return true;
    const std::int32_t direction = SideDirection(side);
    const std::int32_t facing = m_Owner->get_Facing();
    // The owner's own ramp flag is not consulted: m_RampBlend alone selects the ramp rules, and
    // the facing is then read as the uphill direction.
    if (m_RampBlend && direction != facing)
    {
        // Low end toward the neighbour. With an owner height of 3, a flat neighbour matches at 2,
        // a ramp with the owner's facing matches at 2 as the next step down, and a ramp facing the
        // other way matches at 3, where the two low ends meet.
        if (facing == Directions::Opposite(direction))
            return HeightMatch(neighbour, side, 1, 1, 0);
        // The neighbour lies beside the slope. Only a ramp rising the same way from the same
        // height has an edge that lines up along its whole length.
        return neighbour->get_IsRamp() && neighbour->get_Facing() == facing &&
               neighbour->TotalHeight() == m_Owner->TotalHeight();
    }
    // High end toward the neighbour. With an owner height of 3, a flat neighbour or a ramp
    // descending beyond the edge matches at 3, and a ramp that goes on climbing matches at 4.
    if (m_RampBlend)
        return HeightMatch(neighbour, side, 0, 0, -1);
    return HeightMatch(neighbour, side, 0, -1, -1);
}

// Uses get_Height, whereas Blends compares TotalHeight, so the two answers should not be mixed. A
// missing neighbour yields the owner's own height, which fails the strict comparison in
// UpdateBlackPillar and hides the pillar.
std::int32_t EdgeShade::NeighbourHeight(std::int32_t side)
{
    if (m_Owner == nullptr)
        return 0;
    BoardBlock* neighbour = NeighbourOnSide(side);
    if (neighbour == nullptr)
    {
        ReportMissing("neighbour for its black pillar");
        return m_Owner->get_Height();
    }
    if (neighbour->IsHole())
        return kHoleNeighbourHeight;
    return neighbour->get_Height();
}

// Worked example: with an own height of 5 and neighbours at 2 and 3, both are lower, the
// difference to the higher one is 2 and the sprite becomes 1.0 tall. With neighbours at 2 and 5
// the pillar is hidden.
void EdgeShade::UpdateBlackPillar()
{
    if (m_Owner == nullptr)
        return;
    const std::int32_t a = NeighbourHeight(m_PillarSide);
    const std::int32_t b = NeighbourHeight(m_Side);
    const std::int32_t c = m_Owner->get_Height();
    const bool shown = a < c && b < c;
    // The flag is passed in both directions, so a pillar hidden earlier is switched on again once
    // both neighbours are lower.
    if (Exists(this))
        get_gameObject()->SetActive(shown);
    // Sized only while shown: a hidden pillar keeps its size rather than taking a negative height.
    if (!shown || !Exists(m_SpriteRenderer))
        return;
    // Widened to 64 bits before subtracting, because a very large height minus the negative height
    // of a hole could overflow 32 bits. With height 2 between two holes the difference is 32 and
    // the sprite 16 tall.
    const std::int64_t difference = static_cast<std::int64_t>(c) - std::max(a, b);
    const Vector2 size = m_SpriteRenderer->get_size();
    m_SpriteRenderer->set_size(Vector2{size.x, static_cast<float>(difference) * 0.5f});
}

void EdgeShade::SetupBody(BoardBlock* block)
{
    const bool drawable = BeginSetup(block);
    // The owner is kept even when nothing can be drawn, so the inspector commands still answer.
    m_Owner = block;
    if (!drawable)
        return;
    if (m_BlackPillar)
    {
        UpdateBlackPillar();
    }
    else
    {
        // Outside pillar mode only m_Side counts. In pillar mode one blended side out of the two
        // is enough to make the strip faint.
        const bool blended = Blends(m_Side) || (m_PillarMode && Blends(m_PillarSide));
        const ShadeAlphas alphas = m_PillarMode ? kPillarShadeAlphas : kNormalShadeAlphas;
        // The colour is replaced with black and only the alpha carries the result, so a tint set
        // on the renderer does not survive Setup.
        m_SpriteRenderer->set_color(Color{0.0f, 0.0f, 0.0f, blended ? alphas.blended : alphas.unblended});
    }
    // The offset applies to shades and black pillars alike, and also runs for a pillar that has
    // just been hidden.
    if (!m_Offset || !Exists(this))
        return;
    RazezAraruz::Transform* transform = get_CachedTransform();
    Vector3 position = transform->get_localPosition();
    // The z value is taken from the transform once, since later the transform may hold the negated
    // value. Reading it again would flip the sign at each refresh. With an authored z of 0.1, a
    // higher neighbour gives -0.1, and when it is no longer higher the strip returns to 0.1.
    if (!m_HasAuthoredZ)
    {
        m_AuthoredZ = position.z;
        m_HasAuthoredZ = true;
    }
    BoardBlock* neighbour = NeighbourOnSide(m_Side);
    // A missing neighbour counts as not higher, so the strip rests at its authored z at the edge
    // of the board.
    const bool higher = neighbour != nullptr && neighbour->get_Height() > block->get_Height();
    position.z = higher ? -m_AuthoredZ : m_AuthoredZ;
    transform->set_localPosition(position);
}

// ---- RandomSpriteView ----

void RandomSpriteView::Awake()
{
    // The fetched component is always stored, but it becomes the sprite renderer only when none
    // was assigned beforehand.
    m_Component = FetchComponent<RazezAraruz::SpriteRenderer>(this);
    if (!Exists(m_SpriteRenderer))
        m_SpriteRenderer = As<RazezAraruz::SpriteRenderer>(m_Component);
}

// Unlike the block views, this does not look for a renderer itself; it depends on Awake or on an
// assigned field.
void RandomSpriteView::Setup(BoardBlock* block)
{
    if (!Exists(m_SpriteRenderer))
    {
        ReportOnce(this, m_ReportedMissing, "sprite renderer");
        return;
    }
    if (RazezAraruz::Sprite* sprite = RandomEntry(m_Sprites))
        m_SpriteRenderer->set_sprite(sprite);
    ColorPalette* palette = LivePalette(block);
    if (palette == nullptr)
    {
        ReportOnce(this, m_ReportedMissing, block == nullptr ? "block" : "palette");
        return;
    }
    // The colour is assigned, not multiplied, so repeated Setups give the same tint.
    m_SpriteRenderer->set_color(palette->m_MainColor);
}

// ---- PropScatter ----

void PropScatter::Construct()
{
    m_MaxProps = 4;
    m_Props = scripting::List<RandomSpriteView*>::New();
}

// Adds to the props already in the list; a caller that wants a fresh set has to call Clear first.
// The block is stored before the early returns because PlaceProp reads it from the field.
void PropScatter::Scatter(BoardBlock* block)
{
    m_Block = block;
    if (m_MaxProps <= 0)
        return;
    if (!Exists(m_PropPrefab))
    {
        ReportOnce(this, m_ReportedMissing, "prop prefab");
        return;
    }
    // The guard above keeps m_MaxProps at 1 or more, so the upper clamp bound is never below the
    // lower one. The limit itself is not reached: with the default of 4, between 0 and 3 props are
    // tried.
    const std::int32_t count = std::clamp(RazezAraruz::Random::RangeInt(0, m_MaxProps), 0, m_MaxProps - 1);
    // The result of PlaceProp is ignored, so a crowded block simply ends up with fewer props than
    // were drawn.
    for (std::int32_t i = 0; i < count; ++i)
        PlaceProp();
}

// Compares local positions, which works because the props are children of the same transform. The
// distance includes y, so on a ramp the slope counts too. A prop exactly kPropMinDistance away is
// accepted.
bool PropScatter::IsClear(Vector3 position)
{
    if (m_Props == nullptr)
        return true;
    for (std::int32_t i = 0; i < m_Props->GetCount(); ++i)
    {
        RandomSpriteView* prop = m_Props->GetItem(i);
        // Props destroyed elsewhere stay in the list as dead entries; they take up no space and
        // are skipped.
        if (!Exists(prop))
            continue;
        if (Vector3::Distance(position, prop->get_CachedTransform()->get_localPosition()) < kPropMinDistance)
            return false;
    }
    return true;
}

bool PropScatter::PlaceProp()
{
    if (!Exists(m_PropPrefab) || !Exists(this))
        return false;
    if (m_Props == nullptr)
        m_Props = scripting::List<RandomSpriteView*>::New();
    const bool ramp = m_Block != nullptr && m_Block->get_IsRamp();
    // The fixed number of attempts guarantees an end even when no free spot is left.
    for (std::int32_t attempt = 0; attempt < kPropAttempts; ++attempt)
    {
        Vector3 candidate{RazezAraruz::Random::Range(-kPropAreaHalfSize, kPropAreaHalfSize), 0.0f,
                          RazezAraruz::Random::Range(-kPropAreaHalfSize, kPropAreaHalfSize)};
        // Puts the prop on the slope, which falls toward positive x in local space: x = -0.4 gives
        // y = 0, x = 0 gives -0.2 and x = 0.4 gives -0.4. The height must be known before IsClear
        // measures the distance.
        if (ramp)
            candidate.y = RazezAraruz::Mathf::Lerp(
                0.0f, kPropRampDrop,
                RazezAraruz::Mathf::InverseLerp(-kPropAreaHalfSize, kPropAreaHalfSize, candidate.x));
        if (!IsClear(candidate))
            continue;
        // Instantiated only after a clear spot is found, so rejected candidates leave no object
        // behind.
        RandomSpriteView* prop = Object::Instantiate<RandomSpriteView>(m_PropPrefab, get_CachedTransform());
        prop->get_CachedTransform()->set_localPosition(candidate);
        prop->Setup(m_Block);
        // Listing the prop makes the next IsClear keep its distance from it and lets Clear destroy
        // it.
        m_Props->Add(prop);
        return true;
    }
    return false;
}

void PropScatter::Clear()
{
    if (m_Props == nullptr)
        return;
    for (std::int32_t i = 0; i < m_Props->GetCount(); ++i)
    {
        RandomSpriteView* prop = m_Props->GetItem(i);
        // Destroys the whole game object and not just the component, since PlaceProp created the
        // object.
        if (Exists(prop))
            Object::Destroy(prop->get_gameObject());
    }
    // The list is emptied but kept, so the next Scatter starts with no stale entries.
    m_Props->Clear();
}

// ---- SpriteGroup ----

void GroupedSprite::RecordRestPosition()
{
    // Overwrites any earlier rest position. The value is relative to the parent, so it stays
    // meaningful when the whole group moves.
    if (Exists(this))
        m_RestPosition = get_CachedTransform()->get_localPosition();
}

void SpriteGroup::Construct()
{
    m_Members = scripting::List<GroupedSprite*>::New();
}

// The target is stored even when there is no member list. Each live member then records where it
// is at this moment, so members should be in their resting places before the call; a null target
// triggers the recording as well.
void SpriteGroup::SetTarget(scripting::Object* target)
{
    m_Target = target;
    if (m_Members == nullptr)
        return;
    for (std::int32_t i = 0; i < m_Members->GetCount(); ++i)
    {
        GroupedSprite* member = m_Members->GetItem(i);
        if (Exists(member))
            member->RecordRestPosition();
    }
}
} // namespace Game

using namespace Game;

// ---- Class records ----

namespace
{
constexpr std::uint16_t kMessageMethod = scripting::kMethodPrivate;
} // namespace

namespace Game
{
// The same members include is used in three modes: declaring in the struct, defining here and
// registering in the class record below. A member changed in the include therefore reaches all
// three. The include has to undefine the mode macro, because the next block defines it again with
// another name.
#define SCRIPTING_MEMBERS_DEFINE BlockSpriteData
#include "Game/Board/BlockSpriteData.members.inc"
} // namespace Game

// FacingSprite holds four of these records by value, so their field layout is part of that view's
// own layout.
SCRIPTING_VALUE_TYPE(Game::BlockSpriteData, Game::kGameNamespace, "BlockSpriteData", Game::kGameImageName)
{
    // Sequential layout keeps the fields in declared order, so the order in the members include
    // matters.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout |
                  scripting::kTypeSerializable);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/BlockSpriteData.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE BlockMaterialTint
#include "Game/Board/BlockMaterialTint.members.inc"
#define SCRIPTING_MEMBERS_DEFINE BlockSpriteView
#include "Game/Board/BlockSpriteView.members.inc"
#define SCRIPTING_MEMBERS_DEFINE RandomSpriteView
#include "Game/Board/RandomSpriteView.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PropScatter
#include "Game/Board/PropScatter.members.inc"
#define SCRIPTING_MEMBERS_DEFINE GroupedSprite
#include "Game/Board/GroupedSprite.members.inc"
#define SCRIPTING_MEMBERS_DEFINE SpriteGroup
#include "Game/Board/SpriteGroup.members.inc"
} // namespace Game

// The record sits at global scope with a qualified type name; the using directive in its body lets
// the members include name Game types without a prefix.
SCRIPTING_CLASS(Game::BlockMaterialTint, Game::kGameNamespace, "BlockMaterialTint", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/BlockMaterialTint.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE PaletteMaterialTint
#include "Game/Board/PaletteMaterialTint.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ColorIndexSprite
#include "Game/Board/ColorIndexSprite.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PaletteTintSprite
#include "Game/Board/PaletteTintSprite.members.inc"
} // namespace Game

// The renderer and the material copy belong to BlockMaterialTint; this class works on them through
// inheritance.
SCRIPTING_CLASS(Game::PaletteMaterialTint, Game::kGameNamespace, "PaletteMaterialTint", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/PaletteMaterialTint.members.inc"
}

SCRIPTING_CLASS(Game::BlockSpriteView, Game::kGameNamespace, "BlockSpriteView", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/BlockSpriteView.members.inc"
}

SCRIPTING_CLASS(Game::ColorIndexSprite, Game::kGameNamespace, "ColorIndexSprite", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/ColorIndexSprite.members.inc"
}

SCRIPTING_CLASS(Game::PaletteTintSprite, Game::kGameNamespace, "PaletteTintSprite", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/PaletteTintSprite.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE RandomBlockSprite
#include "Game/Board/RandomBlockSprite.members.inc"
#define SCRIPTING_MEMBERS_DEFINE FacingSprite
#include "Game/Board/FacingSprite.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::RandomBlockSprite, Game::kGameNamespace, "RandomBlockSprite", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/RandomBlockSprite.members.inc"
}

SCRIPTING_CLASS(Game::FacingSprite, Game::kGameNamespace, "FacingSprite", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/FacingSprite.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE EdgeShade
#include "Game/Board/EdgeShade.members.inc"
} // namespace Game

// The inspector commands run the same code as Setup on the stored owner. The two blend checks only
// read, while the black pillar command really shows, hides or resizes the sprite.
SCRIPTING_CLASS(Game::EdgeShade, Game::kGameNamespace, "EdgeShade", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/EdgeShade.members.inc"
}

// Derives from GameBehaviour and not from BlockView, so PropScatter hands it the block by calling
// Setup directly.
SCRIPTING_CLASS(Game::RandomSpriteView, Game::kGameNamespace, "RandomSpriteView", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/RandomSpriteView.members.inc"
}

SCRIPTING_CLASS(Game::PropScatter, Game::kGameNamespace, "PropScatter", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/PropScatter.members.inc"
}

SCRIPTING_CLASS(Game::GroupedSprite, Game::kGameNamespace, "GroupedSprite", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/GroupedSprite.members.inc"
}

SCRIPTING_CLASS(Game::SpriteGroup, Game::kGameNamespace, "SpriteGroup", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/SpriteGroup.members.inc"
}
