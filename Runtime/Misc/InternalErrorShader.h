#pragma once
// The built-in error shader: what a material without a usable shader draws with. It is found once
// in the built-in resources ("Internal-ErrorShader.shader", class Shader) and then cached; the
// engine graphics sequences load it at start-up and release it at clean-up.
//
// The cache holds the instance ID, not the object, so an error shader unloaded meanwhile (with the
// built-in resources) is looked up again rather than handed out dangling.
//
// Threads: main thread.

class Object;

inline constexpr const char kInternalErrorShaderName[] = "Internal-ErrorShader.shader";

// The error shader, or null (the built-in resources log why) when it cannot be had.
Object* LoadInternalErrorShader();
// Forgets the cached shader; the next load looks it up again.
void ReleaseInternalErrorShader();
