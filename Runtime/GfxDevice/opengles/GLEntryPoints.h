#pragma once
// The GL entry-point table of the OpenGL ES device and the queries beside it: the context level,
// the table's loading by name (with the aliasing rules of the extension and vendor names), the
// extension query, the extension list and the device-type suffix of the start-up line. No GL
// function is called by direct linkage: every call goes through a table loaded for its context.

#include <cstddef>
#include <cstdint>

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include "Runtime/Utilities/CoreString.h"

// The GL flavour and version the device runs at.
enum GLContextLevel : int32_t
{
    kGLContextLevelNone = 0,
    kGLContextLevelES20 = 1,
    kGLContextLevelES30 = 2,
    kGLContextLevelES31 = 3,
    kGLContextLevelES31AEP = 4,
    kGLContextLevelCore32 = 5,
    kGLContextLevelCore33 = 6,
    kGLContextLevelCore40 = 7,
    kGLContextLevelCore41 = 8,
    kGLContextLevelCore42 = 9,
    kGLContextLevelCore43 = 10,
    kGLContextLevelCore44 = 11,
    kGLContextLevelCore45 = 12,
};

inline bool IsGLESLevel(int32_t level)
{
    return level >= kGLContextLevelES20 && level <= kGLContextLevelES31AEP;
}
inline bool IsGLDesktopLevel(int32_t level)
{
    return level >= kGLContextLevelCore32 && level <= kGLContextLevelCore45;
}

// One slot per entry point of GLEntryPointList.h, in its order.
enum class GLEntryPointId : uint16_t
{
#define GL_ENTRY(slot, ret, params) slot,
#define GL_ALIAS_SLOT(slot, ret, params) slot,
#include "Runtime/GfxDevice/opengles/GLEntryPointList.h"
#undef GL_ENTRY
#undef GL_ALIAS_SLOT
    Count
};
inline constexpr size_t kGLEntryPointCount = size_t(GLEntryPointId::Count);

// The table: a typed pointer per slot, null until loaded (a name that does not resolve stays null).
struct GLEntryPoints
{
#define GL_ENTRY(slot, ret, params) ret(GL_APIENTRY* slot) params = nullptr;
#define GL_ALIAS_SLOT(slot, ret, params) GL_ENTRY(slot, ret, params)
#include "Runtime/GfxDevice/opengles/GLEntryPointList.h"
#undef GL_ENTRY
#undef GL_ALIAS_SLOT
};

// A slot's type, name and member, by id.
template <GLEntryPointId Id>
struct GLEntryPointTraits;
#define GL_ENTRY(slot, ret, params)                                                                          \
    template <>                                                                                              \
    struct GLEntryPointTraits<GLEntryPointId::slot>                                                          \
    {                                                                                                        \
        using Type = ret(GL_APIENTRY*) params;                                                               \
        static constexpr const char* kName = #slot;                                                          \
        static constexpr Type GLEntryPoints::*kMember = &GLEntryPoints::slot;                                \
    };
#define GL_ALIAS_SLOT(slot, ret, params) GL_ENTRY(slot, ret, params)
#include "Runtime/GfxDevice/opengles/GLEntryPointList.h"
#undef GL_ENTRY
#undef GL_ALIAS_SLOT

// The slot's name ("glClear"); null for an id out of range.
const char* GetGLEntryPointName(GLEntryPointId id);
// The slot's pointer as an address, and stores an address into it (untyped access for loaders
// and wrappers; the address must be of the slot's type).
void* GetGLEntryPoint(const GLEntryPoints& table, GLEntryPointId id);
void SetGLEntryPoint(GLEntryPoints& table, GLEntryPointId id, void* address);

// Where names resolve: the context layer's look-up unless a test installs its own.
using GLProcResolver = void* (*)(void* userData, const char* name);

// What the entry points are loaded into and queried through: the table, the level it was loaded
// for and the resolver names go through.
struct GLEntryPointSet
{
    GLEntryPoints gl;
    GLContextLevel level = kGLContextLevelNone;
    GLProcResolver resolver = nullptr;
    void* resolverUserData = nullptr;
};

// Fills the table for `level` (also stored in the set): every GL_ENTRY name, then the aliases.
void LoadGLEntryPoints(GLEntryPointSet& api, GLContextLevel level);
// True when the current context reports the extension `name` exactly and extensions are not
// switched off ("no-extensions"). Level 1 reads the one extension string (a whole space-separated
// entry must match); other levels the indexed list.
bool HasGLExtension(const GLEntryPointSet& api, const char* name);
// Every extension of the current context: level 1's string as it is; at other levels " " before
// each indexed name.
core::string GetGLExtensionsString(const GLEntryPointSet& api);
// " <OpenGL ES 3.0>" and the like for the start-up line; "(no extensions)" with "force-clamped".
const char* GetGLDeviceTypeSuffix(int32_t level);

inline constexpr char kNoExtensionsOption[] = "no-extensions";
inline constexpr char kForceClampedOption[] = "force-clamped";
