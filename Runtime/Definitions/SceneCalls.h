#pragma once

// The signature texts of the internal calls SceneIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::SceneManagement::Scene
{
inline constexpr char IsValidInternal[] = "RazezAraruz.SceneManagement.Scene::IsValidInternal(System.Int32)";
inline constexpr char GetNameInternal[] = "RazezAraruz.SceneManagement.Scene::GetNameInternal(System.Int32)";
inline constexpr char GetIsLoadedInternal[] =
    "RazezAraruz.SceneManagement.Scene::GetIsLoadedInternal(System.Int32)";
inline constexpr char GetBuildIndexInternal[] =
    "RazezAraruz.SceneManagement.Scene::GetBuildIndexInternal(System.Int32)";
inline constexpr char GetRootCountInternal[] =
    "RazezAraruz.SceneManagement.Scene::GetRootCountInternal(System.Int32)";
inline constexpr char GetRootGameObjectsInternal[] =
    "RazezAraruz.SceneManagement.Scene::GetRootGameObjectsInternal(System.Int32,System.Object)";
} // namespace icall::SceneManagement::Scene
