#pragma once
// Stand-ins for the rendering objects the board's views and the level builder reach (renderers,
// sprite renderers, materials, shaders, sprites) while the engine has no rendering subsystem behind
// their internal calls. Each stand-in is a managed wrapper of the real class whose m_CachedPtr points
// at a StandInNative owned by the live RenderStandIns, so the wrapper exists (op_Implicit is true),
// and natives registered under the members' signature texts read and write that record.
//
// A member's slot resolves once per process and keeps what it found, and the torture run takes every
// test of Board_tests in one process: so the natives are one set of functions, registered the same
// way by every fixture that makes a RenderStandIns, and all state lives in the records of the
// current RenderStandIns (none outside one: getters answer defaults, setters do nothing).
//
// Collector rules: a record refers to its own wrapper through a strong GC handle, never a pointer;
// records refer to each other by native pointer. When the RenderStandIns goes, every wrapper it made
// is unbound (m_CachedPtr null), so a wrapper that outlives it reads as destroyed.
//
// Threads: main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "ScriptingRuntime/GCHandle.h"

namespace gametests
{
enum class StandInKind
{
    kRenderer,
    kSpriteRenderer,
    kMaterial,
    kShader,
    kSprite,
};

struct StandInNative
{
    // Zero bytes in front, where an engine object keeps its header and instance ID: an instance-ID
    // read through the wrapper answers 0.
    unsigned char engineHeader[256] = {};
    StandInKind kind = StandInKind::kSprite;
    std::int32_t serial = 0; // order of creation, from 1
    scripting::GCHandle wrapper = scripting::kInvalidGCHandle;

    // Sprite renderers.
    RazezAraruz::Color color{1.0f, 1.0f, 1.0f, 1.0f};
    RazezAraruz::Vector2 size{1.0f, 1.0f};
    bool flipX = false;
    bool flipY = false;
    const StandInNative* sprite = nullptr;
    std::int32_t spriteWrites = 0;
    std::int32_t colorWrites = 0;
    std::int32_t flipWrites = 0;
    std::int32_t sizeWrites = 0;
    // Renderers (both kinds).
    const StandInNative* sharedMaterial = nullptr;
    const StandInNative* material = nullptr;
    std::int32_t materialWrites = 0;
    // Materials: made from a material or a shader; colours by property identifier.
    const StandInNative* source = nullptr;
    const StandInNative* shader = nullptr;
    std::map<std::int32_t, RazezAraruz::Color> colors;
    // Shaders.
    std::string name;
};

class RenderStandIns
{
public:
    // Installs the natives (the same functions every time) and becomes the current set.
    RenderStandIns();
    // Unbinds every wrapper made, frees the handles; the previous set (if any) is current again.
    ~RenderStandIns();
    RenderStandIns(const RenderStandIns&) = delete;
    RenderStandIns& operator=(const RenderStandIns&) = delete;

    RazezAraruz::SpriteRenderer* NewSpriteRenderer();
    // A mesh renderer whose shared material is `shared` (may be null).
    RazezAraruz::Renderer* NewRenderer(RazezAraruz::Material* shared);
    RazezAraruz::Material* NewMaterial();
    RazezAraruz::Sprite* NewSprite();
    // Shader.Find finds a shader of this name from now on.
    void AddShader(const char* name);

    // The record behind a wrapper of this set; null for null, unbound or foreign wrappers.
    StandInNative* NativeOf(const RazezAraruz::Object* wrapper) const;
    // Materials created through Material's constructors while this set is current, in order.
    std::vector<const StandInNative*> CreatedMaterials() const;
    // The colour a material stand-in holds for a property name (through Shader.PropertyToID);
    // false when it holds none.
    bool MaterialColor(const RazezAraruz::Material* material, const char* property,
                       RazezAraruz::Color& out) const;

    static RenderStandIns* Current();

    // Used by the natives.
    StandInNative* NewNative(StandInKind kind);
    StandInNative* Find(const void* native) const;
    void Bind(RazezAraruz::Object* wrapper, StandInNative* native);
    RazezAraruz::Object* WrapperOf(const StandInNative* native) const;
    StandInNative* ShaderNamed(const std::string& name) const;

private:
    template <class T>
    T* NewWrapper(StandInKind kind);

    std::vector<std::unique_ptr<StandInNative>> m_Natives;
    std::set<const void*> m_Known;
    std::vector<const StandInNative*> m_CreatedMaterials;
    RenderStandIns* m_Previous = nullptr;
};
} // namespace gametests
