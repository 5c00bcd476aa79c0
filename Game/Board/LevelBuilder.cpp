// The authoring level builder: columns of layer objects laid out on a grid, shaped by SetHeight and
// read back as layout text.
#include "Game/Board/LevelBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "Game/Board/Board.h"
#include "Game/Board/BoardBlock.h"
#include "Game/Board/LevelAssets.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace Game
{
namespace
{
using RazezAraruz::Object;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

bool Exists(RazezAraruz::Object* object)
{
    return Object::op_Implicit(object);
}

// Takes UTF-8 text so that callers can assemble messages with std::string; the managed string is
// made here just before logging.
void LogError(const std::string& message)
{
    RazezAraruz::Debug::LogError(scripting::StringNew(message.c_str()));
}

// Heights are summed in 64 bits and clamped here, so a layer near the top of the int range stays
// at 2147483647 instead of wrapping to a negative height.
std::int32_t SaturatedInt(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The y rotation a facing gives a layer, or false when the facing leaves the rotation unchanged.
bool FacingRotation(std::int32_t facing, float& degrees)
{
    // Facing 0 leaves degrees untouched and answers false. Any value outside 0, 1, 2 and 4, such
    // as 3, lands in the default and answers true with 0 degrees, so the caller actively resets
    // the rotation in that case.
    switch (facing)
    {
        case 0:
            return false;
        case 1:
            degrees = 180.0f;
            return true;
        case 2:
            degrees = 270.0f;
            return true;
        case 4:
            degrees = 90.0f;
            return true;
        default:
            degrees = 0.0f;
            return true;
    }
}

// Columns along one side of a grid of `size` (x = 0, 1, ... while x < size); −1 when too many.
std::int64_t ColumnsAlong(float size)
{
    // Written as a negated comparison so that NaN also counts as no columns; it would slip past a
    // plain size <= 0 test.
    if (!(size > 0.0f))
        return 0;
    // Must come before the cast: infinity and huge sizes are turned away here, so the conversion
    // to an integer stays in range. 256 passes, 256.5 gives -1.
    if (!(size <= static_cast<float>(kMaxBuilderColumns)))
        return -1;
    // Rounds up because a partial cell still gets a column: size 2.5 gives 3, for x = 0, 1 and 2.
    return static_cast<std::int64_t>(std::ceil(size));
}
} // namespace

// ---- BuilderColumn ----

BuilderColumn* BuilderColumn::New(float x, float z, std::int32_t layerCount, std::int32_t minHeight,
                                  std::int32_t maxHeight)
{
    BuilderColumn* column = NewObject<BuilderColumn>();
    column->Construct(x, z, layerCount, minHeight, maxHeight);
    return column;
}

// The layer slots are only reserved here; Rebuild fills them in ascending height order, which
// TopHeight relies on. A negative count becomes an empty array. The position kept is the grid cell
// (x, z), not the centred local position the layer objects get.
void BuilderColumn::Construct(float x, float z, std::int32_t layerCount, std::int32_t minHeight,
                              std::int32_t maxHeight)
{
    m_Layers = scripting::ArrayNew(BuilderLayer::ManagedClass(), std::max(layerCount, 0), nullptr);
    if (m_Layers == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    m_Position = Vector2{x, z};
    m_MinHeight = minHeight;
    m_MaxHeight = maxHeight;
}

std::int32_t BuilderColumn::LayerCount()
{
    return static_cast<std::int32_t>(
        std::min<std::size_t>(scripting::ArrayLength(m_Layers), std::numeric_limits<std::int32_t>::max()));
}

// Null can mean an index outside the array or a slot without a layer, and a layer may also have
// been destroyed since, so the loops in this class test the result with Exists before using it.
BuilderLayer* BuilderColumn::LayerAt(std::int32_t index)
{
    if (index < 0 || index >= LayerCount())
        return nullptr;
    return static_cast<BuilderLayer*>(
        scripting::ArrayGetReference(m_Layers, static_cast<std::size_t>(index)));
}

// Applies type, facing, tint and icon to the layers already stored in the column, so it has to run
// after the array is filled. Heights are not touched; SetHeight does that. Missing layers,
// renderers and icon objects are skipped one by one, and the rest of the column is still set up.
void BuilderColumn::Setup(std::int32_t type, RazezAraruz::Color color, std::int32_t facing,
                          RazezAraruz::Sprite* icon)
{
    m_Type = type;
    m_Facing = facing;
    float degrees = 0.0f;
    const bool turns = FacingRotation(facing, degrees);
    const bool hasIcon = Exists(icon);
    RazezAraruz::Shader* shader = nullptr;
    bool shaderSearched = false;
    for (std::int32_t i = 0; i < LayerCount(); ++i)
    {
        BuilderLayer* layer = LayerAt(i);
        if (!Exists(layer))
            continue;
        if (Exists(layer->m_Renderer))
        {
            // The search waits for the first layer with a renderer and runs once per call, so a
            // missing shader logs one error for the column rather than one for each layer.
            if (!shaderSearched)
            {
                shaderSearched = true;
                shader = RazezAraruz::Shader::Find(scripting::StringNew(kBuilderShaderName));
                if (!Exists(shader))
                    LogError(std::string("BuilderColumn: no shader named '") + kBuilderShaderName +
                             "': the layers keep their materials");
            }
            if (Exists(shader))
            {
                // Each layer gets a material of its own, so a later change to one layer's material
                // does not recolour its neighbours.
                RazezAraruz::Material* material = RazezAraruz::Material::New(shader);
                material->set_color(color);
                layer->m_Renderer->set_material(material);
            }
        }
        if (Exists(layer->m_IconObject))
        {
            // Switches the icon object both ways: without an icon it is hidden, so a picture from
            // an earlier setup does not stay visible.
            layer->m_IconObject->SetActive(hasIcon);
            if (hasIcon)
                if (auto* sprite = layer->m_IconObject->GetComponent<RazezAraruz::SpriteRenderer>();
                    Exists(sprite))
                {
                    sprite->set_sprite(icon);
                    sprite->set_color(color);
                }
        }
        if (turns)
            layer->get_transform()->set_localEulerAngles(Vector3{0.0f, degrees, 0.0f});
        // The back reference is what lets a layer object answer for its column's type, position
        // and top height.
        layer->m_Column = this;
    }
}

// Shows the layers up to and including h and hides those above. With a range of -2 to 2 the layers
// stand at -2, -1, 0 and 1; SetHeight(0) shows the first three and hides the last. A height
// outside the range is ignored and the column keeps its current shape.
void BuilderColumn::SetHeight(std::int32_t h)
{
    if (h < m_MinHeight || h > m_MaxHeight)
        return;
    for (std::int32_t i = 0; i < LayerCount(); ++i)
        if (BuilderLayer* layer = LayerAt(i); Exists(layer))
            layer->get_gameObject()->SetActive(h >= layer->m_Height);
}

// The height is not stored anywhere; it is read back from which layers are active. The last active
// layer in array order wins, so a hidden layer below it makes no difference. With no layer active
// the answer is the first existing layer's height, and with no layers at all it is the minimum
// height.
std::int32_t BuilderColumn::TopHeight()
{
    BuilderLayer* first = nullptr;
    BuilderLayer* top = nullptr;
    for (std::int32_t i = 0; i < LayerCount(); ++i)
    {
        BuilderLayer* layer = LayerAt(i);
        if (!Exists(layer))
            continue;
        if (first == nullptr)
            first = layer;
        // Looks at the layer's own switch, not at whether it is visible in the scene, so
        // deactivating the builder or another parent does not change the height read back.
        if (layer->get_gameObject()->get_activeSelf())
            top = layer;
    }
    if (top != nullptr)
        return top->m_Height;
    return first != nullptr ? first->m_Height : m_MinHeight;
}

scripting::String* BuilderColumn::ToString()
{
    const std::int32_t height = TopHeight();
    std::string text = std::to_string(m_Type);
    // Fields are positional, so a facing forces the height out even when it is 0. Type 3 gives "3"
    // at height 0, "3,2" at height 2, and "3,0," followed by the direction name when it faces
    // somewhere at height 0.
    if (m_Facing != 0)
        text += "," + std::to_string(height) + "," + Utf8Of(Directions::Name(m_Facing));
    else if (height != 0)
        text += "," + std::to_string(height);
    return scripting::StringNew(text.c_str());
}

// ---- BuilderLayer ----

std::int32_t BuilderLayer::get_Type()
{
    // A column is a plain object rather than an engine object, so a null test is enough here. A
    // layer not attached to a column answers -1.
    return m_Column != nullptr ? m_Column->m_Type : -1;
}

Vector2 BuilderLayer::get_Position()
{
    return m_Column != nullptr ? m_Column->m_Position : Vector2{0.0f, 0.0f};
}

std::int32_t BuilderLayer::get_TopHeight()
{
    return m_Column != nullptr ? m_Column->TopHeight() : m_Height;
}

RazezAraruz::Material* BuilderLayer::get_LayerMaterial()
{
    return Exists(m_Renderer) ? m_Renderer->get_material() : nullptr;
}

// Unlike the getter, which quietly answers null, setting without a renderer logs an error because
// the requested change is lost.
void BuilderLayer::set_LayerMaterial(RazezAraruz::Material* material)
{
    if (!Exists(m_Renderer))
    {
        LogError("BuilderLayer has no renderer: its material is not set");
        return;
    }
    m_Renderer->set_material(material);
}

// ---- LevelBuilder ----

void LevelBuilder::Construct()
{
    m_Layers = scripting::List<BuilderLayer*>::New();
    m_Columns = scripting::List<BuilderColumn*>::New();
}

std::int64_t LevelBuilder::LayerCount()
{
    // Widened before subtracting, since the full int range would overflow 32 bits. The maximum
    // itself gets no layer: -2 to 2 gives 4 layers, the top one at 1.
    const std::int64_t difference = static_cast<std::int64_t>(m_MaxHeight) - m_MinHeight;
    return difference < 0 ? -difference : difference;
}

// Finds the prefab's place in the block list and rebuilds the whole grid with it, discarding the
// heights shaped so far. A result of 0 is either the first entry, now built, or no match, in which
// case the scene is left as it was.
std::int32_t LevelBuilder::SelectBlock(BoardBlock* prefab)
{
    if (!Exists(m_BlockList))
    {
        LogError("LevelBuilder has no block list: nothing to select from");
        return 0;
    }
    const std::int32_t index = m_BlockList->IndexOf(prefab);
    if (index < 0)
        return 0;
    Rebuild(index);
    return index;
}

// Works in two passes: first the layers the builder recorded, then whatever children are left
// under its transform. The second pass takes every child, so objects placed under the builder by
// hand are lost too.
void LevelBuilder::Clear()
{
    if (m_Layers != nullptr)
    {
        for (std::int32_t i = 0; i < m_Layers->GetCount(); ++i)
            if (BuilderLayer* layer = m_Layers->GetItem(i); Exists(layer))
                Object::DestroyImmediate(layer->get_gameObject());
        m_Layers->Clear();
    }
    if (m_Columns != nullptr)
        m_Columns->Clear();
    // The lists are emptied before this test, so they hold no stale layers even when the builder
    // itself is gone; the transform below needs a living builder.
    if (!Exists(this))
        return;
    // Collected first: destroying a child renumbers the ones after it.
    RazezAraruz::Transform* transform = get_transform();
    auto* children = scripting::List<RazezAraruz::Transform*>::New();
    for (std::int32_t i = 0; i < transform->get_childCount(); ++i)
        children->Add(transform->GetChild(i));
    for (std::int32_t i = 0; i < children->GetCount(); ++i)
        if (RazezAraruz::Transform* child = children->GetItem(i); Exists(child))
            Object::DestroyImmediate(child->get_gameObject());
}

// The old layers go before the inputs are checked, so a build that stops at one of the errors
// below leaves an empty grid, not the previous one. Only when all checks have passed are new
// layers created.
void LevelBuilder::Rebuild(std::int32_t type)
{
    if (!Exists(this))
        return;
    RazezAraruz::Transform* transform = get_transform();
    transform->set_position(Vector3{0.0f, 0.0f, 0.0f});
    if (m_Layers != nullptr && m_Layers->GetCount() > 0)
        Clear();
    if (m_Layers == nullptr)
        m_Layers = scripting::List<BuilderLayer*>::New();
    m_Columns = scripting::List<BuilderColumn*>::New();

    const std::int64_t columnsX = ColumnsAlong(m_SizeX);
    // A width of 0 or less ends quietly with an empty grid. A depth of 0 passes the limits below
    // and simply gives the inner loop nothing to do.
    if (columnsX == 0)
        return;
    const std::int64_t columnsZ = ColumnsAlong(m_SizeZ);
    const std::int64_t layerCount = LayerCount();
    // The product is evaluated last, when each side and the layer count are known to be at most
    // 256, so it cannot overflow. 64 x 64 columns of 16 layers make exactly 65536 objects and
    // pass; 17 layers make 69632 and are refused.
    if (columnsX < 0 || columnsZ < 0 || layerCount > kMaxBuilderLayers ||
        columnsX * columnsZ * layerCount > kMaxBuilderLayerObjects)
    {
        LogError("LevelBuilder: the grid or height range is too large to build (at most " +
                 std::to_string(kMaxBuilderColumns) + " columns a side and " +
                 std::to_string(kMaxBuilderLayers) + " layers)");
        return;
    }
    if (!Exists(m_LayerPrefab))
    {
        LogError("LevelBuilder has no layer prefab: nothing is built");
        return;
    }
    if (!Exists(m_BlockList))
    {
        LogError("LevelBuilder has no block list: nothing is built");
        return;
    }
    BoardBlock* prefab = m_BlockList->get_Item(type);
    if (!Exists(prefab))
    {
        LogError("LevelBuilder: the block list has no prefab at " + std::to_string(type) +
                 ": nothing is built");
        return;
    }
    ColorPalette* palette = prefab->GetPalette();
    if (!Exists(palette))
    {
        LogError("LevelBuilder: the block prefab at " + std::to_string(type) +
                 " has no palette: nothing is built");
        return;
    }
    const RazezAraruz::Color color = palette->m_MainColor;
    RazezAraruz::Sprite* icon = prefab->m_EditorIcon;

    const auto layers = static_cast<std::int32_t>(layerCount);
    // Columns are added with z running fastest, and ToString writes them in that order: a 2 x 2
    // grid gives (0,0), (0,1), (1,0), (1,1). Swapping the loops would transpose the text.
    for (std::int32_t x = 0; x < columnsX; ++x)
    {
        for (std::int32_t z = 0; z < columnsZ; ++z)
        {
            BuilderColumn* column = BuilderColumn::New(static_cast<float>(x), static_cast<float>(z), layers,
                                                       m_MinHeight, m_MaxHeight);
            for (std::int32_t i = 0; i < layers; ++i)
            {
                BuilderLayer* layer = Object::Instantiate<BuilderLayer>(m_LayerPrefab);
                char name[96];
                std::snprintf(name, sizeof(name), kBuilderLayerNameFormat, x, z, i);
                RazezAraruz::GameObject* gameObject = layer->get_gameObject();
                gameObject->set_name(scripting::StringNew(name));
                layer->m_Column = column;
                layer->m_Height = SaturatedInt(static_cast<std::int64_t>(m_MinHeight) + i);
                scripting::ArraySetReference(column->m_Layers, static_cast<std::size_t>(i), layer);
                RazezAraruz::Transform* layerTransform = layer->get_transform();
                layerTransform->SetParent(transform, false);
                // Centres the grid on the builder and puts each layer at a quarter of its height.
                // With size 4, x = 0 lies at -2 and x = 3 at 1; with minimum -2, layer 1 has
                // height -1 and lies at y = -0.25. The vertical scale set next equals this
                // spacing, so the two must change together.
                layerTransform->set_localPosition(
                    Vector3{static_cast<float>(x) - m_SizeX * 0.5f,
                            static_cast<float>(m_MinHeight) * 0.25f + static_cast<float>(i) * 0.25f,
                            static_cast<float>(z) - m_SizeZ * 0.5f});
                layerTransform->set_localScale(Vector3{1.0f, 0.25f, 1.0f});
                // A starting state that matters when the range leaves out 0, because SetHeight(0)
                // is then ignored: a range of 1 to 4 stays entirely hidden, one of -4 to -1
                // entirely shown.
                gameObject->SetActive(layer->m_Height < 0);
                m_Layers->Add(layer);
            }
            // Needs the column's array complete, since it walks the stored layers. Facing 0 keeps
            // the rotation the layer prefab came with.
            column->Setup(type, color, 0, icon);
            column->SetHeight(0);
            m_Columns->Add(column);
        }
    }
}

scripting::String* LevelBuilder::ToString()
{
    std::string text;
    bool first = true;
    if (m_Columns != nullptr)
        for (std::int32_t i = 0; i < m_Columns->GetCount(); ++i)
        {
            BuilderColumn* column = m_Columns->GetItem(i);
            if (column == nullptr)
                continue;
            // The separator goes in front of every cell but the first, so skipped null columns
            // leave no empty cell and the text has no trailing separator. A fresh 2 x 1 grid of
            // type 3 whose range includes 0 reads "3;3".
            if (!first)
                text += kBuilderColumnSeparator;
            first = false;
            text += Utf8Of(column->ToString());
        }
    return scripting::StringNew(text.c_str());
}
} // namespace Game

using namespace Game;

namespace Game
{
// The same member files are included in three modes: declared in the header, defined here and
// registered below. A member is therefore changed in its .inc file, and all three follow.
#define SCRIPTING_MEMBERS_DEFINE BuilderColumn
#include "Game/Board/BuilderColumn.members.inc"
#define SCRIPTING_MEMBERS_DEFINE BuilderLayer
#include "Game/Board/BuilderLayer.members.inc"
#define SCRIPTING_MEMBERS_DEFINE LevelBuilder
#include "Game/Board/LevelBuilder.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::BuilderColumn, Game::kGameNamespace, "BuilderColumn", Game::kGameImageName)
{
    // The column is a plain class held in the builder's list, not a component, so it is marked
    // serializable explicitly; the two component classes below set no flags.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/BuilderColumn.members.inc"
}

SCRIPTING_CLASS(Game::BuilderLayer, Game::kGameNamespace, "BuilderLayer", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/BuilderLayer.members.inc"
}

SCRIPTING_CLASS(Game::LevelBuilder, Game::kGameNamespace, "LevelBuilder", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/LevelBuilder.members.inc"
}
