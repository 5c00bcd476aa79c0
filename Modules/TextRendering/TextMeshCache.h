#pragma once
// The text mesh cache: finished text meshes kept across frames for the code that draws the same
// labels every frame (GUIText, the immediate-mode GUI through the module interface). A request with
// the same text, font and layout settings as an earlier one gets the same entry back; entries nobody
// asked for during more than their frames to keep are destroyed by the per-frame collection.
//
// The list is a process-wide runtime static, created at start-up under the font label; entries and
// their meshes are owned by it. An entry stays valid until the next request, collection or clear:
// callers draw with it before they ask again.
//
// Threads: main thread only; the list is not locked (only its creation is guarded).

#include <cstddef>
#include <cstdint>

#include "Modules/TextRendering/Public/TextMeshCacheTypes.h"

// The built-in default font ("Arial.ttf"), looked up once and kept while it lives; null (logged by
// the look-up) when it cannot be loaded.
Font* GetCachedDefaultFont();

// The entry for the request: an existing one whose key matches (stamped with the rendered-frame
// count), else a new one, built and appended. Null only when no font can be had (the default font
// missing, logged by its lookup).
CachedTextMesh* GetCachedTextMesh(const TextMeshRequest& request);

// Where the laid-out text sits in a rectangle by the entry's anchor (rounded when pixel correct).
Vector2f GetTextMeshAnchorOffset(const CachedTextMesh& entry, const Rectf& rect);
// The cursor before character `index` (clamped to the text) with the text placed in the rectangle.
Vector2f GetCursorPosition(const CachedTextMesh& entry, const Rectf& rect, int32_t index);
// The character index nearest to the point on its line, with the text placed in the rectangle.
int32_t GetCursorIndex(const CachedTextMesh& entry, const Rectf& rect, const Vector2f& point);

// Destroys every entry (last first) with its mesh.
void ClearTextMeshCache();
// Destroys the entries unused for more than their frames to keep; once per frame.
void CollectUnusedTextMeshes();
// The channels cached meshes are drawn with (kTextMeshChannelMask).
uint32_t GetTextMeshChannels();

// The number of entries (0 before the list exists), and entry i in creation order (tests, tools).
size_t GetTextMeshCacheCount();
const CachedTextMesh* GetTextMeshCacheEntry(size_t index);
