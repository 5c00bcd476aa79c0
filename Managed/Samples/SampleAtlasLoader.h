#pragma once
// Samples.AtlasLoader (a MonoBehaviour, in "Samples.dll"): a game's side of late atlas binding. The
// scene refers to a sprite that names an atlas tag and to the atlas (neither in the resource table,
// so both load with the scene); the sprite wakes without its atlas and the engine asks for the tag at
// the next early update. Requests are heard from before the scene loads: ListenForRequests (the
// data's "scripting.runOnLoad", before the first scene) keeps each request's tag and registering
// action. A loader with a `sprite` listens to atlasRegistered from Awake; a loader with an `atlas`
// answers a kept request with it, from Start or from a later Update; once the engine has bound the
// waiting sprites the loader logs the sprite's new texture and rectangle. A loader with
// `sceneToLoad` loads that scene additively from Start (its objects wake only after the first
// scene's scripts listen). Serialized fields, in stream order: sprite, atlas, sceneToLoad. OnDestroy
// stops listening.
//
// Log lines: the k...Format constants below are printf formats.
//
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Samples
{
inline constexpr const char* kAtlasLoaderClassName = "AtlasLoader";
inline constexpr const char* kAtlasLoaderFullName = "Samples.AtlasLoader";

inline constexpr const char* kAtlasLoaderListensText = "AtlasLoader listens for atlas requests";
// %d: the build index.
inline constexpr const char* kAtlasLoaderLoadsSceneFormat = "AtlasLoader loads scene %d";
// %s: the sprite's name and texture's name ("none" without one).
inline constexpr const char* kAtlasLoaderSpriteFormat = "AtlasLoader has sprite '%s' drawing from '%s'";
// %s: the tag.
inline constexpr const char* kAtlasLoaderRequestedFormat = "AtlasLoader heard atlas '%s' requested";
// %s: the atlas's name, then the tag it was asked for.
inline constexpr const char* kAtlasLoaderRegistersFormat = "AtlasLoader registers atlas '%s' for '%s'";
// %s: the atlas's name.
inline constexpr const char* kAtlasLoaderRegisteredFormat = "AtlasLoader heard atlas '%s' registered";
// %s the sprite, %s the texture, then the texture rectangle, and whether the atlas can bind it.
inline constexpr const char* kAtlasLoaderBoundFormat =
    "AtlasLoader sprite '%s' bound to '%s' at (%.0f, %.0f, %.0f, %.0f), packed %s";

struct AtlasLoader : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(AtlasLoader, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/AtlasLoader.members.inc"

    // Answers the kept request, if any, with `atlas`.
    void AnswerKeptRequest();
};

// The request ListenForRequests kept last (its tag and registering action), until answered.
struct AtlasLoaderStatics
{
    scripting::String* s_RequestedTag;
    RazezAraruz::U2D::SpriteAtlasAction* s_RegisterAtlas;
    scripting::Delegate* s_Listener;
};
} // namespace Samples
