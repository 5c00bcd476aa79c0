#pragma once
// ScriptMapper: the project-wide manager (context slot 4) that finds shaders by name. It owns the
// shader name registry the player build stores and, for a name nobody registered, falls back to a
// fixed table of legacy shader names ("Diffuse" is now "Legacy Shaders/Diffuse" ...).
//
// Lookup: among the registered shaders of the name, in registry order, the last one that resolves
// wins, except that a hidden one (hide flags holding all of 61) never replaces one already found.
//
// Stored form (after the game-manager base): "m_Shaders" (NameToObjectMap), left out when the
// transfer runs with kTransferSkipUnpreloadedShaders and m_PreloadShaders is false (the value held
// when the transfer starts), then "m_PreloadShaders" (bool, one byte, no pad).
//
// Threads: main thread.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"

class Shader;

inline constexpr int32_t kScriptMapperClassID = 94;
// The transfer option that leaves the registry out unless the shaders are preloaded.
inline constexpr uint32_t kTransferSkipUnpreloadedShaders = 0x02000000u;
// Hide flags of a shader the lookup does not let replace a visible one.
inline constexpr uint32_t kScriptMapperHiddenFlags = 61;

class ScriptMapper : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(ScriptMapper)
public:
    ScriptMapper(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    ~ScriptMapper() override;

    static bool RegisterScriptMapperClass(const char* moduleName = "Core");

    ShaderNameRegistry& GetShaders() { return m_Shaders; }
    const ShaderNameRegistry& GetShaders() const { return m_Shaders; }
    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }

private:
    bool m_PreloadShaders = false;
    ShaderNameRegistry m_Shaders;
};

// The manager of context slot 4, or null.
ScriptMapper* GetScriptMapper();
// The shader of the name (registry, then the legacy name's registry entries), or null. A null
// manager answers null.
Shader* ScriptMapperFindShader(const ScriptMapper* mapper, const core::string& name);
// The current name of a legacy shader name (exact, case-sensitive), or null.
const char* ShaderLegacyNameLookup(const char* name);
