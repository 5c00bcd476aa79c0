#pragma once
// TMP_TextInfo: the result of a text's last layout and mesh pass, owned by its text component: one
// record per laid-out character, word, link, line and page, and one mesh buffer per material. The
// pass clears the counts (Clear), resets the line records and refills what it needs; records past a
// count are left over from earlier passes and mean nothing. Hit tests, the decoration builders, the
// input field and scripts that animate characters (through the vertex copy CacheVertexData makes)
// read the records between passes.
//
// Records are plain values stored inline in managed arrays (their references are traced through the
// array). The container is a managed object; a detached one (no component) has no material, a
// component's starts with one buffer over the component's mesh.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/TextMesh/Assets/FontAsset.h"
#include "Managed/TextMesh/Assets/MeshInfo.h"
#include "Managed/TextMesh/Assets/SpriteAsset.h"
#include "Managed/TextMesh/Assets/TextElement.h"
#include "Managed/TextMesh/Utilities/TextMeshRecords.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace TextMesh
{
struct TMP_TextBase;

// Initial record counts of a new container.
inline constexpr std::int32_t kInitialCharacterRecords = 8;
inline constexpr std::int32_t kInitialDetachedWordRecords = 16;
inline constexpr std::int32_t kInitialComponentWordRecords = 4;
inline constexpr std::int32_t kInitialLineRecords = 2;
inline constexpr std::int32_t kInitialPageRecords = 4;
// A line metric not yet set.
inline constexpr float kLineResetValue = 32767.0f;

struct TMP_CornerVertex
{
    RazezAraruz::Vector3 position;
    RazezAraruz::Vector2 uv;
    RazezAraruz::Vector2 uv2; // packed coordinate and distance-field scale
    RazezAraruz::Vector2 uv4; // not written by the package
    RazezAraruz::Color32 color;
};

struct TMP_CharacterInfo
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/TMP_CharacterInfo.members.inc"
    char16_t character;
    std::int32_t index; // into the component's processed characters
    TMP_TextElementKind elementType;
    TMP_TextElement* textElement;
    TMP_FontAsset* fontAsset;
    TMP_SpriteAsset* spriteAsset;
    std::int32_t spriteIndex;
    RazezAraruz::Material* material;
    std::int32_t materialReferenceIndex; // also the mesh buffer's index
    bool usesAlternateTypeface;
    float pointSize;
    std::int32_t lineNumber;
    std::int32_t pageNumber;
    std::int32_t vertexIndex;
    TMP_CornerVertex vertexTopLeft;
    TMP_CornerVertex vertexBottomLeft;
    TMP_CornerVertex vertexTopRight;
    TMP_CornerVertex vertexBottomRight;
    RazezAraruz::Vector3 topLeft;
    RazezAraruz::Vector3 bottomLeft;
    RazezAraruz::Vector3 topRight;
    RazezAraruz::Vector3 bottomRight;
    float origin;
    float ascender;
    float baseline;
    float descender;
    float advanceX;
    float aspectRatio;
    float scale;
    RazezAraruz::Color32 color;
    RazezAraruz::Color32 underlineColor;
    RazezAraruz::Color32 strikethroughColor;
    RazezAraruz::Color32 highlightColor;
    std::int32_t style;
    bool isVisible;
};

// A character record is copied whole by its readers: it stays within this size.
inline constexpr std::size_t kMaxCharacterInfoBytes = 344;
static_assert(sizeof(TMP_CharacterInfo) <= kMaxCharacterInfoBytes);

struct TMP_WordInfo
{

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/TMP_WordInfo.members.inc"
};

struct TMP_LinkInfo
{

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/TMP_LinkInfo.members.inc"
};

struct TMP_LineInfo
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/TMP_LineInfo.members.inc"
    std::int32_t noBreakSpaceCount;
    std::int32_t characterCount;
    std::int32_t visibleCharacterCount;
    std::int32_t spaceCount;
    std::int32_t wordCount;
    std::int32_t firstCharacterIndex;
    std::int32_t firstVisibleCharacterIndex;
    std::int32_t lastCharacterIndex;
    std::int32_t lastVisibleCharacterIndex;
    float length;
    float lineHeight;
    float ascender;
    float baseline;
    float descender;
    float maxAdvance;
    float width;
    float marginLeft;
    float marginRight;
    std::int32_t alignment;
    TMP_Extents lineExtents;
};

struct TMP_PageInfo
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/TMP_PageInfo.members.inc"
    float ascender;
    float baseline;
    float descender;
};

struct TMP_TextInfo : scripting::Object
{
    SCRIPTING_OBJECT(TMP_TextInfo, scripting::Object)

    static constexpr RazezAraruz::Vector2 s_LineResetPositive{kLineResetValue, kLineResetValue};
    static constexpr RazezAraruz::Vector2 s_LineResetNegative{-kLineResetValue, -kLineResetValue};

    // The component's: 4 word records, one material whose buffer's mesh is the component's mesh.
    void ConstructWithComponent(TMP_TextBase* component);
    static TMP_TextInfo* New();
    static TMP_TextInfo* New(TMP_TextBase* component);

    // The records of each array (null while the array is missing).
    TMP_CharacterInfo* Characters();
    TMP_LineInfo* Lines();
    TMP_MeshInfo* MeshBuffers();

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/TMP_TextInfo.members.inc"
};
} // namespace TextMesh

SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_CornerVertex)
SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_CharacterInfo)
SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_WordInfo)
SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_LinkInfo)
SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_LineInfo)
SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_PageInfo)
