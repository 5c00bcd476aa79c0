/*
 * Keeps laid-out texts as meshes with their cursor positions, so that an equal request gets the
 * same entry back instead of a new layout. GetCachedTextMesh resolves the request, searches the
 * list and builds an entry on a miss; the cursor functions then work from the stored positions and
 * bounds. The list owns every entry, so a returned pointer is good only until ClearTextMeshCache
 * or CollectUnusedTextMeshes removes it. Requests refresh an entry's age, and collection drops
 * those unused for longer than they asked to be kept.
 */
#include "Modules/TextRendering/TextMeshCache.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Modules/TextRendering/FontFaces.h"
#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/TextMeshGenerator.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
// The list of entries in creation order; it owns them. Beside each entry its tag (the font's
// instance ID and a hash of the text), so that a look-up scans one compact array and compares whole
// keys only where the tags agree.
struct TextMeshList
{
    // Both arrays share their indices: whatever is added to or erased from one must be added to or
    // erased from the other at the same place.
    dynamic_array<CachedTextMesh*> entries{kMemFont};
    dynamic_array<uint64_t> tags{kMemFont};
    ~TextMeshList();
};

// The font ID fills the upper half and the text hash the lower. Different texts may share a tag,
// so an equal tag is only a hint and Matches decides. With length 0 the text is not read and may
// be null.
uint64_t TagOf(int32_t fontID, const char16_t* text, size_t length)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ uint32_t(text[i])) * 16777619u;
    return uint64_t(uint32_t(fontID)) << 32 | hash;
}

RuntimeStatic<TextMeshList> s_TextMeshes(kMemFont, "TextRendering", "TextMeshCache", true, 16);
// The built-in default font, looked up once and kept while it lives.
PPtr<Font> s_DefaultFont;

// A request's font size and style only reach dynamic fonts; sizes are capped at 500.
constexpr int32_t kMaxCachedFontSize = 500;

// Frees the mesh and the entry but leaves the list alone; the caller has to remove the pointer and
// its tag.
void DestroyEntry(CachedTextMesh* entry)
{
    // The mesh may have gone already (every object is destroyed at engine clean-up), and its ID may
    // then name another object of a later engine start: only the cache's own kind of mesh goes.
    Object* object = InstanceIDMapFind(entry->mesh.GetInstanceID());
    if (object != nullptr && object->Is<Mesh>() &&
        (static_cast<Mesh*>(object)->m_DirtyFlags & kMeshSecondUsage) != 0)
        DeleteObjectInternal(object);
    delete entry;
}

TextMeshList::~TextMeshList()
{
    for (size_t i = entries.size(); i-- > 0;)
        DestroyEntry(entries[i]);
}

// Turns an anchor of 0 to 8 into a line alignment: 5 gives 2. The caller checks the range, as a
// negative anchor would give a negative remainder.
int32_t AnchorColumn(int32_t anchor)
{
    return anchor % 3;
}

// Clamped to floats that fit an int32_t, since converting anything larger is undefined; NaN and
// infinities must be caught before. The fraction is cut, so 4.9 gives 4.
int32_t TabStops(float tabSize)
{
    if (!std::isfinite(tabSize))
        return 4;
    return int32_t(std::clamp(tabSize, -2147483520.0f, 2147483520.0f));
}

// Takes the font ID, size and style as resolved by GetCachedTextMesh, not as they stand in the
// request, because the entry stores the resolved ones.
bool Matches(const CachedTextMesh& entry, const TextMeshRequest& request, int32_t fontID, int32_t size,
             int32_t style)
{
    if (entry.font != fontID)
        return false;
    // A request for any anchor accepts an entry whatever its anchor and alignment.
    if (request.anchor != kTextMeshAnyAnchor &&
        (entry.anchor != request.anchor || entry.alignment != request.alignment))
        return false;
    // Compared exactly: widths that differ by a rounding error get separate entries.
    if (entry.wrapWidth != request.wrapWidth || entry.tabSize != request.tabSize ||
        entry.lineSpacing != request.lineSpacing || entry.pixelScale != request.pixelScale)
        return false;
    if (entry.text.size() != request.length || entry.fontSize != size || entry.fontStyle != style ||
        entry.richText != request.richText || entry.pixelCorrect != request.pixelCorrect ||
        !(entry.color == request.color))
        return false;
    // The lengths are equal by now. An empty text is settled without memcmp, as its pointer may be
    // null.
    return request.length == 0 ||
           std::memcmp(entry.text.data(), request.text, request.length * sizeof(char16_t)) == 0;
}

Mesh* NewTextMesh()
{
    Object* object =
        ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
    {
        ErrorString("The text mesh cache could not make a mesh.");
        return nullptr;
    }
    Mesh* mesh = static_cast<Mesh*>(object);
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeAfterAddOrClone);
    mesh->SetHideFlags(61);
    // Marks the mesh as the cache's own. DestroyEntry deletes only meshes with this bit, so
    // without it the mesh would outlive its entry.
    mesh->m_DirtyFlags |= kMeshSecondUsage;
    return mesh;
}

// Copies position, colour and uv0 of the first count layout vertices into the mesh.
void WriteVertices(Mesh& mesh, const dynamic_array<UIVertex>& vertices, uint32_t count)
{
    if (!MeshResizeVertices(mesh, count, kTextMeshChannelMask) || count == 0)
        return;
    // The channel pointers are fetched after the resize, because they have to point into the
    // storage for the new vertex count.
    VertexData& data = mesh.GetWritableSharedData().vertexData;
    uint32_t positionStride = 0, colorStride = 0, uvStride = 0;
    uint8_t* position =
        data.GetChannelPointer(VertexChannel::kPosition, VertexFormat::kFloat, 3, positionStride);
    uint8_t* color = data.GetChannelPointer(VertexChannel::kColor, VertexFormat::kColor, 4, colorStride);
    uint8_t* uv = data.GetChannelPointer(VertexChannel::kTexCoord0, VertexFormat::kFloat, 2, uvStride);
    if (position == nullptr || color == nullptr || uv == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const UIVertex& v = vertices[i];
        // Each channel advances by its own stride, so the copy works whether the channels are
        // interleaved or apart.
        std::memcpy(position + size_t(i) * positionStride, &v.position, sizeof(float) * 3);
        std::memcpy(color + size_t(i) * colorStride, &v.color, 4);
        std::memcpy(uv + size_t(i) * uvStride, &v.uv0, sizeof(float) * 2);
    }
    MeshSetChannelsDirty(mesh, kTextMeshChannelMask, false);
}

// Lays out from the entry's own fields, so all of them must be set before the call. It fills in
// the bounds, the mesh and the cursor positions.
void BuildEntry(CachedTextMesh& entry, Font& font)
{
    // Texts past the layout's limit are cut by the generator (with its error); the vertex array
    // never grows past what the cut text needs.
    const size_t laidOut = std::min(entry.text.size(), size_t(kMaxTextMeshCharacters) + 1);
    dynamic_array<UIVertex> vertices(kMemFont);
    vertices.resize(4 * (laidOut + 1));

    TextMeshSettings settings;
    settings.color = entry.color;
    settings.fontSize = entry.fontSize;
    settings.scaleFactor = 1.0f;
    // Only the width is limited; the height is unbounded, so no line is cut for lack of room.
    settings.box = Vector2f(entry.wrapWidth, FLT_MAX);
    settings.richText = entry.richText;
    settings.fontStyle = uint32_t(entry.fontStyle);
    settings.lineSpacing = entry.lineSpacing;
    settings.alignment = TextLineAlignment(entry.alignment);
    settings.tabSize = TabStops(entry.tabSize);
    settings.pixelCorrect = entry.pixelCorrect;
    settings.pixelScale = entry.pixelScale;
    settings.sizeScale = 1.0f;
    settings.generateOutOfBounds = false;
    settings.alignByGeometry = false;
    TextMeshGenerator generator(reinterpret_cast<const uint16_t*>(entry.text.data()), int32_t(laidOut), font,
                                settings, vertices);
    generator.Begin();
    // No error bits are collected, and whether the text fitted does not matter here.
    generator.Generate(nullptr);
    entry.bounds = generator.GetBounds();

    Mesh* mesh = entry.mesh;
    // An existing mesh is emptied and reused, so anything that refers to it stays connected.
    if (mesh != nullptr)
        MeshClear(*mesh, true);
    else if ((mesh = NewTextMesh()) != nullptr)
        entry.mesh = mesh;
    if (mesh != nullptr)
    {
        // Capped because the triangles use 16-bit indices.
        const uint32_t vertexCount = uint32_t(std::min<size_t>(vertices.size(), kMaxTextMeshVertices));
        WriteVertices(*mesh, vertices, vertexCount);
        const int32_t materials = generator.GetMaterialCount();
        // Must come before the triangles are set, as each list goes into the sub-mesh with its
        // material's number. A material without indices keeps its empty sub-mesh, so the later
        // numbers do not shift.
        MeshSetSubMeshCount(*mesh, uint32_t(materials), false);
        for (int32_t m = 0; m < materials; ++m)
        {
            const dynamic_array<uint16_t>& indices = generator.GetIndices(m);
            if (!indices.empty())
                MeshSetTriangles(*mesh, indices.data(), uint32_t(indices.size()), uint32_t(m),
                                 MeshTopology::kTriangles, kMeshSetTrianglesSource16, 0);
        }
        const Rectf& b = entry.bounds;
        // Built from a centre and half sizes: x 0 and width 100 give centre 50 and half size 50.
        MeshSetBounds(*mesh, AABB(Vector3f(b.x + b.width * 0.5f, b.y + b.height * 0.5f, 0.0f),
                                  Vector3f(b.width * 0.5f, b.height * 0.5f, 0.0f)));
    }
    // Stored even when no mesh could be made, so cursor look-ups still work on such an entry.
    entry.cursorPositions = generator.GetPositions();
}

float Round(float v)
{
    return std::floor(v + 0.5f);
}
} // namespace

Font* GetCachedDefaultFont()
{
    // When the kept reference no longer leads to a font, the look-up below runs again.
    if (Font* font = s_DefaultFont)
        return font;
    Font* font = GetBuiltinDefaultFont();
    s_DefaultFont = font;
    return font;
}

// Returns null only when there is no font or no list. Everything that shapes the key is settled
// before the search, so requests that mean the same share one entry.
CachedTextMesh* GetCachedTextMesh(const TextMeshRequest& request)
{
    Font* font = request.font != nullptr ? request.font : GetCachedDefaultFont();
    TextMeshList* list = s_TextMeshes.Get();
    if (font == nullptr || list == nullptr)
        return nullptr;
    const bool dynamic = font->IsDynamic();
    // A size below 0 is no size a font can take: the font's own size (0) instead.
    const int32_t size = dynamic ? std::clamp(request.fontSize, 0, kMaxCachedFontSize) : 0;
    // For other fonts both overrides become 0, so requests that differ only in them find the same
    // entry.
    const int32_t style = dynamic ? request.fontStyle : 0;
    TextMeshRequest resolved = request;
    // The alignment is derived before the search, because the entry stores the derived value and
    // is compared by it: anchor 5 becomes alignment 2.
    if (resolved.anchor >= 0 && resolved.anchor <= 8 && resolved.alignment == kTextMeshAnchorAlignment)
        resolved.alignment = AnchorColumn(resolved.anchor);
    // Done before the tag is computed, which would otherwise read through the null pointer.
    if (resolved.text == nullptr)
        resolved.length = 0;

    const int32_t fontID = font->GetInstanceID();
    const uint64_t tag = TagOf(fontID, resolved.text, resolved.length);
    const uint64_t* tags = list->tags.data();
    for (size_t i = 0, count = list->tags.size(); i < count; ++i)
    {
        CachedTextMesh* entry = list->entries[i];
        // The cheap tag test comes first, so the whole key is compared only for likely hits.
        if (tags[i] == tag && Matches(*entry, resolved, fontID, size, style))
        {
            // A hit renews the age only; framesToKeep remains that of the request which built the
            // entry.
            entry->lastUsedFrame = CurrentRenderedFrameCount();
            return entry;
        }
    }
    const int32_t frame = CurrentRenderedFrameCount();

    // Reached only on a miss, so a text drawn again from the cache does not repeat the warning.
    if ((request.fontSize != 0 || request.fontStyle != 0) && !dynamic)
        WarningString("Font size and style overrides are only supported for dynamic fonts.");
    auto* entry = new CachedTextMesh();
    entry->font = fontID;
    // The entry needs a real anchor for GetTextMeshAnchorOffset, so "any" is stored as 0, the
    // upper left.
    entry->anchor = resolved.anchor == kTextMeshAnyAnchor ? 0 : resolved.anchor;
    entry->pixelCorrect = resolved.pixelCorrect;
    entry->wrapWidth = resolved.wrapWidth;
    entry->alignment = resolved.alignment;
    entry->lineSpacing = resolved.lineSpacing;
    entry->tabSize = resolved.tabSize;
    entry->richText = resolved.richText;
    entry->fontSize = size;
    entry->pixelScale = resolved.pixelScale;
    entry->fontStyle = style;
    entry->color = resolved.color;
    if (resolved.length != 0)
        entry->text.assign(resolved.text, resolved.text + resolved.length);
    entry->framesToKeep = resolved.framesToKeep;
    // The entry joins the list only after it is built, so a search never meets a half-filled one.
    BuildEntry(*entry, *font);
    entry->lastUsedFrame = frame;
    list->entries.push_back(entry);
    list->tags.push_back(tag);
    return entry;
}

// The y axis points down here. For a rectangle at y 10 of height 100 and a text of height 20, the
// top row gives 10, middle (10 + 110 - 20) / 2 = 50 and bottom 90. The x depends on the rectangle
// alone: its left edge, centre or right edge. An anchor outside 0 to 8 gives no offset.
Vector2f GetTextMeshAnchorOffset(const CachedTextMesh& entry, const Rectf& r)
{
    const float h = entry.bounds.height;
    const float middle = (r.y + (r.y + r.height) - h) * 0.5f;
    const float bottom = r.y + r.height - h;
    Vector2f o(0.0f, 0.0f);
    switch (entry.anchor)
    {
        case 0:
            o = Vector2f(r.x, r.y);
            break;
        case 1:
            o = Vector2f(r.x + r.width * 0.5f, r.y);
            break;
        case 2:
            o = Vector2f(r.x + r.width, r.y);
            break;
        case 3:
            o = Vector2f(r.x, middle);
            break;
        case 4:
            o = Vector2f(r.x + r.width * 0.5f, middle);
            break;
        case 5:
            o = Vector2f(r.x + r.width, middle);
            break;
        case 6:
            o = Vector2f(r.x, bottom);
            break;
        case 7:
            o = Vector2f((r.x + (r.x + r.width)) * 0.5f, bottom);
            break;
        case 8:
            o = Vector2f(r.x + r.width, bottom);
            break;
        default:
            break;
    }
    // Rounded after the anchor is applied, since halving an odd width or height gives half pixels.
    if (entry.pixelCorrect)
        o = Vector2f(Round(o.x), Round(o.y));
    return o;
}

Vector2f GetCursorPosition(const CachedTextMesh& entry, const Rectf& rect, int32_t index)
{
    const Vector2f offset = GetTextMeshAnchorOffset(entry, rect);
    // The text's length is itself a valid index: the cursor behind the last character. Negative
    // indices become 0.
    int64_t i = std::clamp<int64_t>(index, 0, int64_t(entry.text.size()));
    // Computed in 64 bits. Index 16383 is the first to reach 65536 and is replaced by the layout's
    // character limit.
    if (4 * i + 4 >= 65536)
        i = kMaxTextMeshCharacters;
    if (entry.cursorPositions.empty())
        return offset;
    // A text that was cut has fewer positions than characters, so later indices give the last
    // position.
    i = std::min<int64_t>(i, int64_t(entry.cursorPositions.size()) - 1);
    const Vector2f& p = entry.cursorPositions[size_t(i)];
    return Vector2f(offset.x + p.x, offset.y + p.y);
}

// Binary search for the cursor position nearest to a point. It relies on the positions running
// line by line downward and from left to right within a line.
int32_t GetCursorIndex(const CachedTextMesh& entry, const Rectf& rect, const Vector2f& point)
{
    const Vector2f o = GetTextMeshAnchorOffset(entry, rect);
    const Vector2f p(point.x - o.x, point.y - o.y);
    const dynamic_array<Vector2f>& positions = entry.cursorPositions;
    const int32_t n = int32_t(positions.size());
    // Stays 0 if the font is gone. The two tests on y then decide alone, and the result is the
    // last position at or above the point.
    float lh = 0.0f;
    if (Font* font = PPtr<Font>::FromInstanceID(entry.font))
    {
        lh = font->GetLineSpacing();
        // Scales the font's line spacing to the entry's size: size 40 with a font of size 20
        // doubles it.
        if (entry.fontSize != 0 && font->GetFontSize() != 0)
            lh *= float(std::min(entry.fontSize, kMaxCachedFontSize)) / float(font->GetFontSize());
        if (entry.pixelCorrect)
            lh = Round(lh);
    }
    int32_t lo = 0, hi = n - 1;
    while (lo <= hi)
    {
        const int32_t mid = lo + (hi - lo) / 2;
        const Vector2f& c = positions[size_t(mid)];
        // The line of this position ends at or above the point, so the answer comes later.
        if (c.y <= p.y - lh)
        {
            lo = mid + 1;
            continue;
        }
        if (c.y > p.y)
        {
            hi = mid - 1;
            continue;
        }
        const Vector2f& next = positions[size_t(mid + 1 < n ? mid + 1 : mid)];
        // The border between two positions lies halfway. If the next one is on another line, a far
        // x stands in for it, so the line's last position takes everything to its right.
        const float nx = mid + 1 >= n ? next.x : (next.y == c.y ? next.x : 10000.0f);
        if ((c.x + nx) * 0.5f < p.x)
        {
            lo = mid + 1;
            continue;
        }
        const Vector2f& previous = positions[size_t(mid > 0 ? mid - 1 : 0)];
        const float px = mid == 0 ? previous.x : (previous.y == c.y ? previous.x : -10000.0f);
        // With cursors at 0, 10 and 20 on one line and the point at x 13, the middle one is
        // chosen: 13 lies between the borders 5 and 15.
        if ((c.x + px) * 0.5f > p.x)
        {
            hi = mid - 1;
            continue;
        }
        return mid;
    }
    // Without a direct hit, hi is the last position before the point. It is -1 for a point ahead
    // of the first position or an empty list, hence the lower bound of 0.
    return std::max(hi, 0);
}

// Every entry pointer handed out earlier is invalid afterwards. The list itself stays and can be
// filled again, and none is created just to be cleared.
void ClearTextMeshCache()
{
    TextMeshList* list = s_TextMeshes.GetIfCreated();
    if (list == nullptr)
        return;
    for (size_t i = list->entries.size(); i-- > 0;)
        DestroyEntry(list->entries[i]);
    list->entries.clear();
    list->tags.clear();
}

void CollectUnusedTextMeshes()
{
    TextMeshList* list = s_TextMeshes.GetIfCreated();
    if (list == nullptr)
        return;
    // Held in 64 bits so that the subtraction below cannot overflow.
    const int64_t frame = CurrentRenderedFrameCount();
    // Runs backward, so erasing an element moves only those already visited.
    for (size_t i = list->entries.size(); i-- > 0;)
    {
        CachedTextMesh* entry = list->entries[i];
        // A count that went back (the time manager was reset) ages the entry from now on.
        if (frame < entry->lastUsedFrame)
            entry->lastUsedFrame = int32_t(frame);
        // An entry last used in frame 10 with 2 frames to keep survives frame 12 and goes in frame
        // 13.
        if (frame - entry->lastUsedFrame > entry->framesToKeep)
        {
            DestroyEntry(entry);
            list->entries.erase(list->entries.begin() + i);
            list->tags.erase(list->tags.begin() + i);
        }
    }
}

// The same mask that WriteVertices uses to size the meshes and mark them changed.
uint32_t GetTextMeshChannels()
{
    return kTextMeshChannelMask;
}

size_t GetTextMeshCacheCount()
{
    const TextMeshList* list = s_TextMeshes.GetIfCreated();
    return list != nullptr ? list->entries.size() : 0;
}

// Indices follow the list and shift when entries are collected, so an index should not be kept
// across a collection. Past the end the result is null.
const CachedTextMesh* GetTextMeshCacheEntry(size_t index)
{
    const TextMeshList* list = s_TextMeshes.GetIfCreated();
    return list != nullptr && index < list->entries.size() ? list->entries[index] : nullptr;
}
