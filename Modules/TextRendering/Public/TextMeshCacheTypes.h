#pragma once
// The records of the text mesh cache (Modules/TextRendering/TextMeshCache.h): what a caller asks for
// (TextMeshRequest) and what it gets back (CachedTextMesh). Plain values; the cache owns every entry
// and its mesh. Main thread only, like the cache.

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/DynamicArray.h"

class Font;
class Mesh;

// Any anchor: a request with it matches an entry of every anchor and alignment.
inline constexpr int32_t kTextMeshAnyAnchor = 9;
// The anchor's own column as the alignment (upper left, middle left, lower left: left, ...).
inline constexpr int32_t kTextMeshAnchorAlignment = 3;
// The position, colour and first texture coordinate: the channels of every cached text mesh.
inline constexpr uint32_t kTextMeshChannelMask = 25;
// 4 vertices per character and the line end, within 16-bit indices.
inline constexpr uint32_t kMaxTextMeshVertices = 65532;

// One request. The text is borrowed for the call (UTF-16 units); the font null means the built-in
// default font.
struct TextMeshRequest
{
    const char16_t* text = nullptr;
    size_t length = 0;
    Font* font = nullptr;
    int32_t anchor = 0;     // 0 upper left .. 8 lower right, or kTextMeshAnyAnchor
    int32_t alignment = 0;  // 0 left, 1 centre, 2 right, or kTextMeshAnchorAlignment
    float wrapWidth = 0.0f; // 0: no wrapping
    float tabSize = 4.0f;   // in spaces, truncated for the layout
    float lineSpacing = 1.0f;
    bool richText = true;
    bool pixelCorrect = true;
    ColorRGBA32 color{255, 255, 255, 255};
    float pixelScale = 1.0f;
    int32_t fontSize = 0; // 0: the font's own size
    int32_t fontStyle = 0;
    // How many rendered frames the entry survives unused; not part of the key.
    int32_t framesToKeep = 0;
};

// One entry: its key (everything but the mesh, bounds, cursor positions and frames) never changes.
// The mesh lays the text out in the generator's coordinates: x right, y down, every line aligned
// around x = 0.
struct CachedTextMesh
{
    // The text's geometry (one sub-mesh per material), a hidden run-time mesh owned by the entry.
    PPtr<Mesh> mesh;
    int32_t font = 0; // the font's instance ID
    Rectf bounds;     // the layout's bounds
    int32_t anchor = 0;
    bool pixelCorrect = false;
    float wrapWidth = 0.0f;
    int32_t alignment = 0;
    float lineSpacing = 1.0f;
    float tabSize = 4.0f;
    bool richText = true;
    int32_t fontSize = 0;
    float pixelScale = 1.0f;
    int32_t fontStyle = 0;
    ColorRGBA32 color{255, 255, 255, 255};
    dynamic_array<char16_t> text{kMemUTF16String};
    // One per laid-out character plus the end position: the top of its line at its left edge.
    dynamic_array<Vector2f> cursorPositions{kMemDynamicArray};
    // The rendered-frame count when a request last returned the entry.
    int32_t lastUsedFrame = 0;
    int32_t framesToKeep = 0;
};
