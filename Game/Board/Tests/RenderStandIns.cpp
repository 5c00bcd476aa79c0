/*
 * Answers the engine's internal calls for sprites, renderers, materials and shaders out of plain
 * records, so the board code runs unchanged with nothing drawn. A call arrives with a managed
 * wrapper, NativeFor turns it into a record of the current set, and the native reads or writes
 * that record, counting most renderer writes for the tests to check. Results that are objects go
 * back the other way, from record to wrapper through its GC handle. All of this hangs on
 * g_Current, which a set takes in its constructor and hands back in its destructor, so nested sets
 * must be destroyed in reverse order of creation.
 */
#include "Game/Board/Tests/RenderStandIns.h"

#include <cstdint>
#include <string>

#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace gametests
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Material;
using RazezAraruz::Renderer;
using RazezAraruz::Shader;
using RazezAraruz::Sprite;
using RazezAraruz::SpriteRenderer;
using RazezAraruz::Vector2;

// Not owned: it points at the innermost live set, and the sets chain through m_Previous. It is a
// global because natives are plain functions with no other way to reach the set.
RenderStandIns* g_Current = nullptr;

std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// Null covers several cases at once: no live set, a null wrapper, an unbound one, or one whose
// pointer is not a record of the current set. The natives below therefore need one check only.
StandInNative* NativeFor(const RazezAraruz::Object* wrapper)
{
    return g_Current != nullptr ? g_Current->NativeOf(wrapper) : nullptr;
}

// The cast is unchecked, so the caller must ask for the type that fits the record's kind. A null
// record gives a null wrapper, which is how an unset sprite or material reads.
template <class T>
T* WrapperFor(const StandInNative* native)
{
    if (g_Current == nullptr || native == nullptr)
        return nullptr;
    return static_cast<T*>(g_Current->WrapperOf(native));
}

// ---- Sprite renderers ----

Sprite* SpriteGet(SpriteRenderer* self)
{
    StandInNative* native = NativeFor(self);
    return native != nullptr ? WrapperFor<Sprite>(native->sprite) : nullptr;
}
void SpriteSet(SpriteRenderer* self, Sprite* sprite)
{
    if (StandInNative* native = NativeFor(self))
    {
        // A null sprite clears the field and still counts as a write: the counters tell how often
        // the setter ran, not how often the value changed.
        native->sprite = NativeFor(sprite);
        ++native->spriteWrites;
    }
}
bool FlipXGet(SpriteRenderer* self)
{
    StandInNative* native = NativeFor(self);
    return native != nullptr && native->flipX;
}
void FlipXSet(SpriteRenderer* self, bool value)
{
    if (StandInNative* native = NativeFor(self))
    {
        native->flipX = value;
        // Both axes share this counter, so one set of X and one of Y leave it at 2.
        ++native->flipWrites;
    }
}
bool FlipYGet(SpriteRenderer* self)
{
    StandInNative* native = NativeFor(self);
    return native != nullptr && native->flipY;
}
void FlipYSet(SpriteRenderer* self, bool value)
{
    if (StandInNative* native = NativeFor(self))
    {
        native->flipY = value;
        ++native->flipWrites;
    }
}
void SizeGet(SpriteRenderer* self, Vector2* out)
{
    // Without a record the caller's value stays as it was, so the caller's own initial value is
    // the answer. ColorGet does the same.
    if (StandInNative* native = NativeFor(self))
        *out = native->size;
}
void SizeSet(SpriteRenderer* self, Vector2* value)
{
    if (StandInNative* native = NativeFor(self))
    {
        native->size = *value;
        ++native->sizeWrites;
    }
}
void ColorGet(SpriteRenderer* self, Color* out)
{
    if (StandInNative* native = NativeFor(self))
        *out = native->color;
}
void ColorSet(SpriteRenderer* self, Color* value)
{
    if (StandInNative* native = NativeFor(self))
    {
        native->color = *value;
        ++native->colorWrites;
    }
}

// ---- Renderers ----

Material* RendererSharedMaterial(Renderer* self)
{
    StandInNative* native = NativeFor(self);
    return native != nullptr ? WrapperFor<Material>(native->sharedMaterial) : nullptr;
}
Material* RendererMaterial(Renderer* self)
{
    StandInNative* native = NativeFor(self);
    if (native == nullptr)
        return nullptr;
    // No copy is made on reading: until a material is assigned, the caller gets the shared
    // material's own wrapper, and CreatedMaterials does not grow. Assigning null brings the shared
    // one back.
    return WrapperFor<Material>(native->material != nullptr ? native->material : native->sharedMaterial);
}
void RendererSetMaterial(Renderer* self, Material* material)
{
    if (StandInNative* native = NativeFor(self))
    {
        native->material = NativeFor(material);
        ++native->materialWrites;
    }
}

// ---- Materials and shaders ----

StandInNative* NewBoundMaterial(Material* self)
{
    // Bind writes through the wrapper, so null has to stop here. The record comes straight from
    // NewNative and thus stays in the list of created materials, unlike those made by NewWrapper.
    if (g_Current == nullptr || self == nullptr)
        return nullptr;
    StandInNative* native = g_Current->NewNative(StandInKind::kMaterial);
    g_Current->Bind(self, native);
    return native;
}
void MaterialFromMaterial(Material* self, Material* source)
{
    if (StandInNative* native = NewBoundMaterial(self))
    {
        native->source = NativeFor(source);
        if (native->source != nullptr)
        {
            // The colours are copied as they stand now, so a later change to the source does not
            // reach the copy, nor the reverse. The shader is shared by pointer. With a null or
            // unknown source the new material stays bound but empty.
            native->colors = native->source->colors;
            native->shader = native->source->shader;
        }
    }
}
void MaterialFromShader(Material* self, Shader* shader)
{
    if (StandInNative* native = NewBoundMaterial(self))
        native->shader = NativeFor(shader);
}
void MaterialSetColor(Material* self, std::int32_t id, Color* value)
{
    if (StandInNative* native = NativeFor(self))
        native->colors[id] = *value;
}
void MaterialGetColor(Material* self, std::int32_t id, Color* out)
{
    StandInNative* native = NativeFor(self);
    if (native == nullptr)
        return;
    // A lookup with find, because indexing would insert a default colour and MaterialColor would
    // then report a colour nobody set.
    auto found = native->colors.find(id);
    if (found != native->colors.end())
        *out = found->second;
}
Shader* ShaderFind(scripting::String* name)
{
    if (g_Current == nullptr)
        return nullptr;
    return WrapperFor<Shader>(g_Current->ShaderNamed(Utf8(name)));
}
// A stable identifier per name (FNV-1a), so no table is kept.
std::int32_t PropertyToID(scripting::String* name)
{
    std::uint32_t hash = 2166136261u;
    for (char c : Utf8(name))
    {
        // char may be signed; without the cast a byte of 0x80 or more would be sign-extended and
        // flip the upper 24 bits of the hash as well.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    // Clearing the top bit keeps the identifier non-negative: a hash of 0x80000001 becomes 1.
    return static_cast<std::int32_t>(hash & 0x7fffffffu);
}

// The signature text is the key under which a call finds its function, so it must match the
// member's exactly, parameter types included. The _Injected members pass structs by reference,
// which is why their functions take Vector2 and Color pointers.
void InstallNatives()
{
    using scripting::InternalCallRegisterFunction;
    InternalCallRegisterFunction("RazezAraruz.SpriteRenderer::get_sprite()", &SpriteGet);
    InternalCallRegisterFunction("RazezAraruz.SpriteRenderer::set_sprite(RazezAraruz.Sprite)", &SpriteSet);
    InternalCallRegisterFunction("RazezAraruz.SpriteRenderer::get_flipX()", &FlipXGet);
    InternalCallRegisterFunction("RazezAraruz.SpriteRenderer::set_flipX(System.Boolean)", &FlipXSet);
    InternalCallRegisterFunction("RazezAraruz.SpriteRenderer::get_flipY()", &FlipYGet);
    InternalCallRegisterFunction("RazezAraruz.SpriteRenderer::set_flipY(System.Boolean)", &FlipYSet);
    InternalCallRegisterFunction("RazezAraruz.SpriteRenderer::get_size_Injected(RazezAraruz.Vector2&)",
                                 &SizeGet);
    InternalCallRegisterFunction("RazezAraruz.SpriteRenderer::set_size_Injected(RazezAraruz.Vector2&)",
                                 &SizeSet);
    InternalCallRegisterFunction("RazezAraruz.SpriteRenderer::get_color_Injected(RazezAraruz.Color&)",
                                 &ColorGet);
    InternalCallRegisterFunction("RazezAraruz.SpriteRenderer::set_color_Injected(RazezAraruz.Color&)",
                                 &ColorSet);
    InternalCallRegisterFunction("RazezAraruz.Renderer::GetSharedMaterial()", &RendererSharedMaterial);
    InternalCallRegisterFunction("RazezAraruz.Renderer::GetMaterial()", &RendererMaterial);
    InternalCallRegisterFunction("RazezAraruz.Renderer::SetMaterial(RazezAraruz.Material)",
                                 &RendererSetMaterial);
    InternalCallRegisterFunction(
        "RazezAraruz.Material::CreateWithMaterial(RazezAraruz.Material,RazezAraruz.Material)",
        &MaterialFromMaterial);
    InternalCallRegisterFunction(
        "RazezAraruz.Material::CreateWithShader(RazezAraruz.Material,RazezAraruz.Shader)",
        &MaterialFromShader);
    InternalCallRegisterFunction(
        "RazezAraruz.Material::SetColorImpl_Injected(System.Int32,RazezAraruz.Color&)", &MaterialSetColor);
    InternalCallRegisterFunction(
        "RazezAraruz.Material::GetColorImpl_Injected(System.Int32,RazezAraruz.Color&)", &MaterialGetColor);
    InternalCallRegisterFunction("RazezAraruz.Shader::Find(System.String)", &ShaderFind);
    InternalCallRegisterFunction("RazezAraruz.Shader::PropertyToID(System.String)", &PropertyToID);
}
} // namespace

// m_Previous is read in the initialiser list, before the body overwrites g_Current; the other way
// round the set would name itself as its predecessor.
RenderStandIns::RenderStandIns() : m_Previous(g_Current)
{
    InstallNatives();
    g_Current = this;
}

RenderStandIns::~RenderStandIns()
{
    // Each wrapper is unbound before its handle is freed, since the handle is the only way from
    // record to wrapper. The records themselves go after this body, when m_Natives is destroyed,
    // and by then no wrapper points at them.
    for (const std::unique_ptr<StandInNative>& native : m_Natives)
    {
        if (auto* wrapper = static_cast<RazezAraruz::Object*>(scripting::GCHandleGetTarget(native->wrapper)))
            wrapper->m_CachedPtr = nullptr;
        if (native->wrapper != scripting::kInvalidGCHandle)
            scripting::GCHandleFree(native->wrapper);
    }
    g_Current = m_Previous;
}

RenderStandIns* RenderStandIns::Current()
{
    return g_Current;
}

StandInNative* RenderStandIns::NewNative(StandInKind kind)
{
    // Records are held by unique_ptr so that their addresses survive growth of the vector:
    // wrappers, m_Known and other records all keep raw pointers to them.
    m_Natives.push_back(std::make_unique<StandInNative>());
    StandInNative* native = m_Natives.back().get();
    native->kind = kind;
    // Taken after the push, so the first record gets 1.
    native->serial = static_cast<std::int32_t>(m_Natives.size());
    m_Known.insert(native);
    if (kind == StandInKind::kMaterial)
        m_CreatedMaterials.push_back(native);
    return native;
}

StandInNative* RenderStandIns::Find(const void* native) const
{
    if (native == nullptr || m_Known.count(native) == 0)
        return nullptr;
    return static_cast<StandInNative*>(const_cast<void*>(native));
}

// Expects a wrapper that is not null and a record not yet bound, because the record's handle is
// overwritten without being freed.
void RenderStandIns::Bind(RazezAraruz::Object* wrapper, StandInNative* native)
{
    wrapper->m_CachedPtr = native;
    native->wrapper = scripting::GCHandleNew(wrapper, false);
}

RazezAraruz::Object* RenderStandIns::WrapperOf(const StandInNative* native) const
{
    if (Find(native) == nullptr)
        return nullptr;
    return static_cast<RazezAraruz::Object*>(scripting::GCHandleGetTarget(native->wrapper));
}

StandInNative* RenderStandIns::NativeOf(const RazezAraruz::Object* wrapper) const
{
    return wrapper != nullptr ? Find(wrapper->m_CachedPtr) : nullptr;
}

// Exact match in order of creation, so of two shaders with one name the earlier is found.
StandInNative* RenderStandIns::ShaderNamed(const std::string& name) const
{
    for (const std::unique_ptr<StandInNative>& native : m_Natives)
        if (native->kind == StandInKind::kShader && native->name == name)
            return native.get();
    return nullptr;
}

template <class T>
T* RenderStandIns::NewWrapper(StandInKind kind)
{
    auto* wrapper = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    // Materials made here are not "created" by the code under test: leave them out of that list.
    StandInNative* native = NewNative(kind);
    // NewNative has just appended this record, so the last entry is the one to drop.
    if (kind == StandInKind::kMaterial)
        m_CreatedMaterials.pop_back();
    Bind(wrapper, native);
    return wrapper;
}

RazezAraruz::SpriteRenderer* RenderStandIns::NewSpriteRenderer()
{
    return NewWrapper<SpriteRenderer>(StandInKind::kSpriteRenderer);
}

RazezAraruz::Renderer* RenderStandIns::NewRenderer(RazezAraruz::Material* shared)
{
    auto* renderer = NewWrapper<RazezAraruz::MeshRenderer>(StandInKind::kRenderer);
    // A null shared material passes through NativeOf as null, and the renderer then has none.
    NativeOf(renderer)->sharedMaterial = NativeOf(shared);
    return renderer;
}

RazezAraruz::Material* RenderStandIns::NewMaterial()
{
    return NewWrapper<Material>(StandInKind::kMaterial);
}

RazezAraruz::Sprite* RenderStandIns::NewSprite()
{
    return NewWrapper<Sprite>(StandInKind::kSprite);
}

void RenderStandIns::AddShader(const char* name)
{
    StandInNative* native = NewNative(StandInKind::kShader);
    native->name = name;
    // The handle is made first and the wrapper read back through it, so the object is already held
    // when it is bound. The name must not be null, as it is assigned to a std::string.
    native->wrapper = scripting::GCHandleNew(scripting::ObjectNew(Shader::ManagedClass()), false);
    static_cast<RazezAraruz::Object*>(scripting::GCHandleGetTarget(native->wrapper))->m_CachedPtr = native;
}

std::vector<const StandInNative*> RenderStandIns::CreatedMaterials() const
{
    // A copy of the list, but its pointers are good only while this set lives.
    return m_CreatedMaterials;
}

bool RenderStandIns::MaterialColor(const RazezAraruz::Material* material, const char* property,
                                   RazezAraruz::Color& out) const
{
    StandInNative* native = NativeOf(material);
    if (native == nullptr)
        return false;
    // Uses the same hashing as the code under test, so both sides meet at the same key. On false,
    // the output is left untouched.
    const std::int32_t id = Shader::PropertyToID(scripting::StringNew(property));
    auto found = native->colors.find(id);
    if (found == native->colors.end())
        return false;
    out = found->second;
    return true;
}
} // namespace gametests
