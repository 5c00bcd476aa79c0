#pragma once
// The authoring level builder: a grid of columns, each a stack of thin layer objects, in which a
// designer shapes heights for one block type and reads the result back as layout text (cells of
// "type[,height[,facing]]", the form LevelData's layout holds). Nothing in the running game calls it;
// the authoring tool's inspector and the layer objects do.
//
// Ownership: the builder owns every layer it made (m_Layers, children of its transform) and the
// columns of the last build (m_Columns); Clear and Rebuild destroy the layers immediately.
//
// Bad input: a missing layer prefab, block list, block prefab or palette logs an error and builds
// nothing (after the clearing Rebuild always does); a type outside the block list raises
// ArgumentOutOfRangeException (the block list's indexer) before anything is built; a grid or height
// range too large for an authoring scene (more than kMaxBuilderColumns a side, kMaxBuilderLayers a
// column or kMaxBuilderLayerObjects in all) logs an error and builds nothing.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/GameAssembly.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "ScriptingRuntime/CollectionTypes.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct BlockList;
struct BoardBlock;
struct BuilderLayer;

// The shader of the layers' materials.
inline constexpr const char* kBuilderShaderName = "Builder/Layer Tint";
// The separator of LevelBuilder.ToString: the layout's cell separator.
inline constexpr const char* kBuilderColumnSeparator = ";";
// A layer object's name: "Layer <x>,<z>,<index>".
inline constexpr const char* kBuilderLayerNameFormat = "Layer %d,%d,%d";
// Limits of one build (an authoring scene; larger values are a typing error).
inline constexpr std::int64_t kMaxBuilderColumns = 256;
inline constexpr std::int64_t kMaxBuilderLayers = 256;
inline constexpr std::int64_t kMaxBuilderLayerObjects = std::int64_t{1} << 16;

// One column of layers at a grid position (a plain serializable class).
struct BuilderColumn : scripting::Object
{
    SCRIPTING_OBJECT(BuilderColumn, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/BuilderColumn.members.inc"

    // A column at (x, z) with room for layerCount layers (0 or more) and the height range.
    static BuilderColumn* New(float x, float z, std::int32_t layerCount, std::int32_t minHeight,
                              std::int32_t maxHeight);

    std::int32_t LayerCount();
    // The layer at the index, or null outside the array.
    BuilderLayer* LayerAt(std::int32_t index);
};

// One layer object: a thin slab standing for one height level of its column.
struct BuilderLayer : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(BuilderLayer, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/BuilderLayer.members.inc"
};

struct LevelBuilder : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(LevelBuilder, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/LevelBuilder.members.inc"

    // |m_MaxHeight − m_MinHeight| (in 64 bits).
    std::int64_t LayerCount();
};
} // namespace Game
