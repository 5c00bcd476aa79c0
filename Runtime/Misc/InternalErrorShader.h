#pragma once
// The built-in error shader: what a material without a usable shader draws with. It is found once
// in the built-in resources ("Internal-ErrorShader.shader", class Shader) and then cached; its
// runtime form becomes the shared default form of failed shaders. The engine graphics sequences load
// it at start-up and release it at clean-up. The clear shader ("Internal-Clear.shader") is found the
// same way on first use.
//
// The cache holds the instance ID, not the object, so an error shader unloaded meanwhile (with the
// built-in resources) is looked up again rather than handed out dangling.
//
// Threads: main thread.

class Object;

inline constexpr const char kInternalErrorShaderName[] = "Internal-ErrorShader.shader";
inline constexpr const char kInternalClearShaderName[] = "Internal-Clear.shader";

// The error shader, or null (the built-in resources log why) when it cannot be had.
Object* LoadInternalErrorShader();
// Forgets the cached shaders and the shared default form; the next load looks them up again.
void ReleaseInternalErrorShader();
// The built-in clear shader, found the same way on first use and cached; null when it cannot be had.
Object* GetClearShader();
