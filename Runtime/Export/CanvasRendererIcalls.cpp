// Internal calls of RazezAraruz.CanvasRenderer: the renderer's colour, clipping, materials, textures,
// mesh and culling (UI::CanvasRenderer keeps the change bits and tells the canvas manager), and the
// three static vertex-stream helpers over the managed generic lists.
//
// The stream helpers take their lists as objects: each must be a List<T> whose element size is the
// native record's (UIVertex 76 bytes, Vector3 12, Color32 4, Vector2 8, Vector4 16, int 4), else
// ArgumentException. They grow a list's item array when it is too small, then set its count and
// advance its version. "CreateUIVertexStreamInternal" checks every index against every parallel
// list before it writes anything: an index outside them raises IndexOutOfRangeException and the
// vertex list is left as it was.

#include <algorithm>
#include <cstring>

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Export/ManagedListFields.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
// The managed UIVertex, field for field.
struct UIVertexRecord
{
    // Offsets are 0, 12, 24, 40 and 44, so the sizes add up with no padding: 12 + 12 + 16 + 4 + 4
    // * 8 = 76.
    Vector3f position;
    Vector3f normal;
    Vector4f tangent;
    ColorRGBA32 color;
    Vector2f uv[4];
};
// Only the total is checked. Swapping two members of equal size, such as position and normal,
// would still compile and would silently exchange the two streams.
static_assert(sizeof(UIVertexRecord) == 76, "UIVertex is 76 bytes in managed memory");

// Yields a reference or raises, so the members below use the renderer without a null test of their
// own.
UI::CanvasRenderer& Self(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<UI::CanvasRenderer>(self);
}

// The eight parallel lists of one call after their element sizes have been checked. It holds plain
// pointers to the lists' fields and owns nothing, so it must not outlive the call that filled it.
struct Streams
{
    ListFields* positions;
    ListFields* colors;
    ListFields* uv[4];
    ListFields* normals;
    ListFields* tangents;
};

// The lists are checked in the order below, so when several are wrong the first of them is the one
// reported. Nothing is resized here; callers finish all these checks before they touch a list,
// which keeps a refusal free of side effects.
Streams StreamsOrThrow(ScriptingObjectPtr positions, ScriptingObjectPtr colors, ScriptingObjectPtr uv0,
                       ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3,
                       ScriptingObjectPtr normals, ScriptingObjectPtr tangents)
{
    Streams s;
    s.positions = &ListOrThrow(positions, sizeof(Vector3f), "positions");
    s.colors = &ListOrThrow(colors, sizeof(ColorRGBA32), "colors");
    s.uv[0] = &ListOrThrow(uv0, sizeof(Vector2f), "uv0S");
    s.uv[1] = &ListOrThrow(uv1, sizeof(Vector2f), "uv1S");
    s.uv[2] = &ListOrThrow(uv2, sizeof(Vector2f), "uv2S");
    s.uv[3] = &ListOrThrow(uv3, sizeof(Vector2f), "uv3S");
    s.normals = &ListOrThrow(normals, sizeof(Vector3f), "normals");
    s.tangents = &ListOrThrow(tangents, sizeof(Vector4f), "tangents");
    return s;
}

// ---- Members ----

void CanvasRenderer_SetColor_Injected(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    Self(self).SetColor(*color);
}
void CanvasRenderer_GetColor_Injected(ScriptingObjectPtr self, ColorRGBAf* out)
{
    *out = Self(self).GetColor();
}
void CanvasRenderer_EnableRectClipping_Injected(ScriptingObjectPtr self, const Rectf* rect)
{
    // The vector carries origin and size, not two corners: a rect at (10, 20) that is 100 wide and
    // 50 high is passed as (10, 20, 100, 50).
    Self(self).EnableRectClipping(Vector4f(rect->x, rect->y, rect->width, rect->height));
}
void CanvasRenderer_DisableRectClipping(ScriptingObjectPtr self)
{
    Self(self).DisableRectClipping();
}
void CanvasRenderer_set_hasPopInstruction(ScriptingObjectPtr self, bool value)
{
    Self(self).SetHasPopInstruction(value);
}
int32_t CanvasRenderer_get_materialCount(ScriptingObjectPtr self)
{
    return Self(self).GetMaterialCount();
}
void CanvasRenderer_set_materialCount(ScriptingObjectPtr self, int32_t value)
{
    Self(self).SetMaterialCount(value);
}
void CanvasRenderer_set_popMaterialCount(ScriptingObjectPtr self, int32_t value)
{
    Self(self).SetPopMaterialCount(value);
}
int32_t CanvasRenderer_get_absoluteDepth(ScriptingObjectPtr self)
{
    return Self(self).GetAbsoluteDepth();
}
bool CanvasRenderer_get_hasMoved(ScriptingObjectPtr self)
{
    return Self(self).GetHasMoved();
}
bool CanvasRenderer_get_cull(ScriptingObjectPtr self)
{
    return Self(self).GetCull();
}
void CanvasRenderer_set_cull(ScriptingObjectPtr self, bool value)
{
    Self(self).SetCull(value);
}
void CanvasRenderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    // Resolved in a statement of its own, so a bad receiver raises before the material argument is
    // looked at. The other setters that take an object do the same.
    UI::CanvasRenderer& renderer = Self(self);
    // A null or destroyed material is not an error here; the renderer is given a null pointer for
    // that index.
    renderer.SetMaterial(ObjectArgumentOfClass<Material>(material), index);
}
void CanvasRenderer_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    UI::CanvasRenderer& renderer = Self(self);
    renderer.SetPopMaterial(ObjectArgumentOfClass<Material>(material), index);
}
ScriptingObjectPtr CanvasRenderer_GetMaterial(ScriptingObjectPtr self, int32_t index)
{
    // The renderer answers with an instance ID instead of a pointer, and 0 means there is no
    // material, so the lookup is skipped for it.
    const int32_t id = Self(self).GetMaterialID(index);
    Object* object = id != 0 ? ObjectFromInstanceID(id) : nullptr;
    // The lookup returns a plain Object, so its class is tested before it is handed to the script.
    // An ID that no longer resolves, or resolves to another class, gives null and no exception.
    return object != nullptr && object->Is<Material>() ? ManagedObjectForNative(object) : nullptr;
}
void CanvasRenderer_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    UI::CanvasRenderer& renderer = Self(self);
    renderer.SetTexture(ObjectArgumentOfClass<Texture>(texture));
}
void CanvasRenderer_SetAlphaTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    UI::CanvasRenderer& renderer = Self(self);
    renderer.SetAlphaTexture(ObjectArgumentOfClass<Texture>(texture));
}
void CanvasRenderer_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    UI::CanvasRenderer& renderer = Self(self);
    renderer.SetMesh(ObjectArgumentOfClass<Mesh>(mesh));
}
void CanvasRenderer_Clear(ScriptingObjectPtr self)
{
    Self(self).Clear();
}

// Takes interleaved vertices apart into eight parallel lists: all checks first, then all resizes,
// then one copying pass. Each output list ends with exactly as many elements as there are
// vertices, whatever it held before; an empty vertex list empties them all.
void CanvasRenderer_SplitUIVertexStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions,
                                                 ScriptingObjectPtr colors, ScriptingObjectPtr uv0,
                                                 ScriptingObjectPtr uv1, ScriptingObjectPtr uv2,
                                                 ScriptingObjectPtr uv3, ScriptingObjectPtr normals,
                                                 ScriptingObjectPtr tangents)
{
    ListFields& source = ListOrThrow(vertices, sizeof(UIVertexRecord), "verts");
    const Streams s = StreamsOrThrow(positions, colors, uv0, uv1, uv2, uv3, normals, tangents);
    const int32_t count = source.size;
    // The item pointer has to be the one ResizeList returns, since growing a list replaces its
    // item array and an earlier pointer would still address the old one.
    Vector3f* p = ResizeList<Vector3f>(positions, *s.positions, count);
    ColorRGBA32* c = ResizeList<ColorRGBA32>(colors, *s.colors, count);
    Vector2f* uv[4];
    // ResizeList needs the list object as well as its fields, and Streams keeps only the fields,
    // so the four objects are lined up here under the same index k.
    ScriptingObjectPtr uvLists[4] = {uv0, uv1, uv2, uv3};
    for (int k = 0; k < 4; ++k)
        uv[k] = ResizeList<Vector2f>(uvLists[k], *s.uv[k], count);
    Vector3f* n = ResizeList<Vector3f>(normals, *s.normals, count);
    Vector4f* t = ResizeList<Vector4f>(tangents, *s.tangents, count);
    // Fetched after the last resize, so no source pointer is held while the output lists may be
    // allocating.
    const UIVertexRecord* in = ItemsOf<UIVertexRecord>(source);
    for (int32_t i = 0; i < count; ++i)
    {
        p[i] = in[i].position;
        c[i] = in[i].color;
        for (int k = 0; k < 4; ++k)
            uv[k][i] = in[i].uv[k];
        n[i] = in[i].normal;
        t[i] = in[i].tangent;
    }
}

// The vertex list supplies only its count; no vertex is read.
void CanvasRenderer_SplitIndicesStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr indices)
{
    ListFields& source = ListOrThrow(vertices, sizeof(UIVertexRecord), "verts");
    ListFields& out = ListOrThrow(indices, sizeof(int32_t), "indices");
    const int32_t count = source.size;
    int32_t* values = ResizeList<int32_t>(indices, out, count);
    // Writes the identity order, so three vertices give 0, 1, 2. Fed to
    // CreateUIVertexStreamInternal with the split streams, that order rebuilds the same vertices
    // in the same places.
    for (int32_t i = 0; i < count; ++i)
        values[i] = i;
}

// Rebuilds interleaved vertices by looking up each index in all the streams, so the index list
// alone sets the output length. Indices 0, 1, 2, 2, 3, 0 over four stream entries give six
// vertices, with entries 0 and 2 written twice.
void CanvasRenderer_CreateUIVertexStreamInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions,
                                                 ScriptingObjectPtr colors, ScriptingObjectPtr uv0,
                                                 ScriptingObjectPtr uv1, ScriptingObjectPtr uv2,
                                                 ScriptingObjectPtr uv3, ScriptingObjectPtr normals,
                                                 ScriptingObjectPtr tangents, ScriptingObjectPtr indices)
{
    ListFields& target = ListOrThrow(vertices, sizeof(UIVertexRecord), "verts");
    const Streams s = StreamsOrThrow(positions, colors, uv0, uv1, uv2, uv3, normals, tangents);
    ListFields& order = ListOrThrow(indices, sizeof(int32_t), "indices");
    // Every parallel list must hold every index the index list names.
    int32_t available = s.positions->size;
    // The streams may differ in length and the shortest one sets the limit: with ten positions but
    // four colours, available is 4 and only indices 0 to 3 pass.
    for (const ListFields* list : {s.colors, s.uv[0], s.uv[1], s.uv[2], s.uv[3], s.normals, s.tangents})
        available = std::min(available, list->size);
    const int32_t count = order.size;
    const int32_t* index = ItemsOf<int32_t>(order);
    // Indices are signed, so the lower bound needs its own test. This stays a separate pass
    // because the resize below already changes the vertex list; testing inside the copy loop would
    // leave a partly written list behind.
    for (int32_t i = 0; i < count; ++i)
        if (index[i] < 0 || index[i] >= available)
            ThrowIndexOutOfRange("Index %d (at %d) is outside the vertex streams (%d vertices).", index[i], i,
                                 available);
    // An empty index list passes the check above and so empties the vertex list, even when the
    // streams hold entries.
    UIVertexRecord* out = ResizeList<UIVertexRecord>(vertices, target, count);
    const Vector3f* p = ItemsOf<Vector3f>(*s.positions);
    const ColorRGBA32* c = ItemsOf<ColorRGBA32>(*s.colors);
    const Vector3f* n = ItemsOf<Vector3f>(*s.normals);
    const Vector4f* t = ItemsOf<Vector4f>(*s.tangents);
    // Re-read: growing the vertex list may have run the collector, which never moves objects.
    index = ItemsOf<int32_t>(order);
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t v = index[i];
        // Reading every stream at v is in bounds because v was tested against the shortest of
        // them.
        out[i].position = p[v];
        out[i].color = c[v];
        for (int k = 0; k < 4; ++k)
            out[i].uv[k] = ItemsOf<Vector2f>(*s.uv[k])[v];
        out[i].normal = n[v];
        out[i].tangent = t[v];
    }
}
} // namespace

// The functions above have internal linkage, so only code in this translation unit can refer to
// them; the member list is therefore included here, after their definitions.
#define SCRIPTING_MEMBERS_ENTRIES CanvasRenderer
#include "Managed/RazezAraruz.UIModule/CanvasRenderer.members.inc"
