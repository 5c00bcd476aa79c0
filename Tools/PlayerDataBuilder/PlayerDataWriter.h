#pragma once
// Builds the files of a player data folder in memory from a checked description: boot.config, the
// global managers file (the manager of context slot i at local identifier i + 1, one for every slot
// whose class this build registers), its companion assets file (the preload data at path ID 1), the
// first scene "level0" (game objects with their transforms and components), "sharedassets0.assets"
// (the scene's preload data at path ID 1), "resources.assets" (the prefabs, then the scriptable-object
// assets, all named by path in the resource manager's table) and, when asked, the player data archive
// "data.durez3d" holding the serialized files.
//
// Every object is a real engine object, made through its class's factory and reset, and stored by
// its own streamed write through the serialized-file writer, with references stored as (file ID,
// path ID) pairs; a file's references into other files become its external references, named by
// the other file's name in the data folder. The same description always gives the same bytes.
//
// Script behaviours (the description's "scripts"): the scripting manager loads its assemblies, one
// MonoScript per script class goes into the global managers' assets file (path IDs from 2, listed in
// its preload data and the manager's m_Scripts), and each behaviour is bound to its script and given
// the described field values (PlayerDataScripts.h) before its own write stores them; each script
// class gets its own type in the file, naming the script in the file's script table. The
// description's "assets" are script behaviours without a game object, made with their
// ScriptableObject classes' scripts and given their field values the same way. The file's
// objects are persistent, so activating their game objects awakes nothing: no script runs here.
// "typeTrees": false leaves the type trees out of every serialized file; the object bytes are the
// same either way.
//
// With scripts whose manager lists the GUI's assembly, the default resources carry the built-in GUI
// skin (PlayerDataGUISkin.h); otherwise a note says it was left out.
//
// PlayerDataEngine brings up what the objects need (runtime statics, the engine class list, the
// persistent manager, and on request the managed runtime with the immediate-mode GUI module, whose
// style class the skin's styles are stored through) and takes it down again; one at a time per
// process, main thread only. Classes
// the engine class list does not hold (tests' own component classes) are registered by the optional
// callback, after the type registry exists and before the classes are initialised.

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

enum class PlayerDataArchiveMode
{
    kNone,   // loose files only
    kStored, // "data.durez3d" with stored blocks
    kLz4,
    kLzma,
};

// "none", "stored", "lz4", "lzma"; false for anything else.
bool ParsePlayerDataArchiveMode(const std::string& text, PlayerDataArchiveMode& mode);

inline constexpr char kPlayerDataBootConfigName[] = "boot.config";
inline constexpr char kPlayerDataGlobalManagersName[] = "globalgamemanagers";
inline constexpr char kPlayerDataGlobalAssetsName[] = "globalgamemanagers.assets";
inline constexpr char kPlayerDataFirstLevelName[] = "level0";
inline constexpr char kPlayerDataSharedAssetsName[] = "sharedassets0.assets";
// The files of scene i of the build: "level<i>" and "sharedassets<i>.assets".
std::string PlayerDataLevelName(std::size_t index);
std::string PlayerDataSharedAssetsName(std::size_t index);
inline constexpr char kPlayerDataResourcesName[] = "resources.assets";
inline constexpr char kPlayerDataArchiveFileName[] = "data.durez3d";

struct PlayerDataFile
{
    std::string name;
    std::vector<uint8_t> bytes;
    bool serialized = false; // a serialized file (archive member flag)
};

struct PlayerDataBuild
{
    // In writing order: boot.config, the serialized files, then the archive when one was asked for.
    std::vector<PlayerDataFile> files;
    // Things the build left out and why (a class this build does not register, the GUI skin).
    std::vector<std::string> notes;
    // The built-in GUI skin's stored form alone, as the default resources store it (the skin and its
    // script asset, their references to the backgrounds kept); empty when the build made no skin.
    // The serialized-file fuzz target's seed.
    std::vector<uint8_t> builtinSkin;
};

// Whether the engine brings up the managed runtime too (needed for descriptions with scripts; the
// runtime then stays up for the rest of the process, and the program must keep AddressSanitizer's
// fake stacks off, as every program that links the runtime does).
enum class PlayerDataScripting
{
    kNone,
    kStartRuntime,
};

class PlayerDataEngine
{
public:
    explicit PlayerDataEngine(bool (*registerExtraClasses)() = nullptr,
                              PlayerDataScripting scripting = PlayerDataScripting::kNone);
    ~PlayerDataEngine();
    PlayerDataEngine(const PlayerDataEngine&) = delete;
    PlayerDataEngine& operator=(const PlayerDataEngine&) = delete;

    // False when the engine classes could not all be registered (logged).
    bool IsReady() const { return m_Ready; }

private:
    bool m_Ready = false;
    bool m_ScriptingReady = false;
    bool m_CreatedObjectTables = false;
    bool m_StartedGUI = false;
};

// Builds every file. False with `error` ("<where>: <what>") when the description names a class that
// is not a component class of this build, or a file cannot be built; nothing is kept then.
bool BuildPlayerData(const PlayerDataDescription& description, PlayerDataArchiveMode archive,
                     PlayerDataBuild& out, std::string& error);
