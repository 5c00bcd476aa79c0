#pragma once
// BuildSettings: the global game manager (context slot 10) that records what went into the player
// build: the scenes in build order (a scene's build index is its position), plug-ins to preload,
// enabled VR devices, build tags, the build GUID, a few graphics feature flags, the engine version
// the data was built with, per-class and per-script layout hashes and the graphics APIs. It also
// owns the level file names ("level0", "level1", ...) under which the scene files are stored,
// rebuilt in AwakeFromLoad, and the lookups between build indices, scene names and scene paths.
//
// The version gate: data built before 5.0.0a1 (or without a stored version, so the default 1.6.0
// stands) is refused. Both reads log "Incompatible build settings." and mark the manager with a
// load error, so the manager load of start-up fails the normal way; the process is not ended
// here.
//
// `runtimeClassHashes` are kept sorted by persistent class ID (-1 for no class first), then by the
// hash as two unsigned 64-bit halves, so the order is the same in every run; the lookup uses the
// same key. Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Hash128.h"

struct RuntimeTypeRecord;

inline constexpr int32_t kBuildSettingsClassID = 141;
inline constexpr char kBuildSettingsDefaultVersion[] = "1.6.0";
inline constexpr char kBuildSettingsOldestVersion[] = "5.0.0a1";
inline constexpr char kIncompatibleBuildSettings[] = "Incompatible build settings.";

// One entry of `runtimeClassHashes`; a null type stands for "no class" (stored as -1).
struct RuntimeClassHash
{
    const RuntimeTypeRecord* type = nullptr;
    Hash128 hash;

    // Stored as a "pair": "first" the persistent class ID (type name "Type*"), "second" the hash.
    static const char* GetTypeString();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One entry of `scriptHashes`.
struct ScriptHash
{
    Hash128 key;
    Hash128 value;

    static const char* GetTypeString();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class BuildSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(BuildSettings)
public:
    BuildSettings(MemLabelId label, ObjectCreationMode mode);
    ~BuildSettings() override = default;

    static bool RegisterBuildSettingsClass(const char* moduleName = "Core");

    // Rebuilds the level file names: exactly one "level%d" per scene.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // True after a read refused the stored version (logged there).
    bool HasLoadError() const override { return m_IncompatibleVersion; }

    // The level file name at that build index; an empty string outside 0..count-1.
    core::string GetLevelFileName(int32_t buildIndex) const;
    size_t GetLevelFileNameCount() const { return m_LevelFileNames.size(); }
    // The build index of a scene name ("Main") or path ("Sub/Main", "Assets/Sub/Main.durez"),
    // compared ASCII case-insensitively; -1 when no scene matches.
    int32_t GetSceneBuildIndex(const core::string& name) const;
    // The hash stored for that class (null: the "no class" entry); null when there is none.
    const Hash128* FindRuntimeClassHash(const RuntimeTypeRecord* type) const;

    // Serialized members, read directly by other modules.
    dynamic_array<core::string> scenes;
    dynamic_array<core::string> preloadedPlugins;
    dynamic_array<core::string> enabledVRDevices;
    dynamic_array<core::string> buildTags;
    GUID buildGUID;
    dynamic_array<RuntimeClassHash> runtimeClassHashes;
    dynamic_array<ScriptHash> scriptHashes;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool enableDynamicBatching = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasClusterRendering = false;
    core::string m_Version;
    dynamic_array<int32_t> m_GraphicsAPIs;

private:
    // The version gate, run by both reads right after m_Version.
    void CheckVersion();
    void SortRuntimeClassHashes();
    void RebuildLevelFileNames();

    dynamic_array<core::string> m_LevelFileNames;
    bool m_IncompatibleVersion = false;
};

// The manager in context slot 10, or null when the slot is empty or holds another class.
BuildSettings* GetBuildSettingsPtr();
// The same; asserts that it exists.
BuildSettings& GetBuildSettings();

// The path without its extension and without a leading "Assets/" component.
core::string GetSceneRelativeName(const core::string& path);
// The name made into a scene asset path: "Assets/" put in front unless present, ".durez" appended
// unless present.
core::string GetSceneAssetPath(const core::string& name);
// Replaces every backslash with a forward slash, in place.
void ConvertBackslashesToSlashes(core::string& path);
// True when the stored version text passes the gate (not older than 5.0.0a1).
bool IsBuildSettingsVersionCompatible(const core::string& version);
