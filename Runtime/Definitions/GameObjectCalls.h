#pragma once

// The signature texts of the internal calls GameObjectIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::GameObject
{
inline constexpr char CreatePrimitive[] =
    "RazezAraruz.GameObject::CreatePrimitive(RazezAraruz.PrimitiveType)";
inline constexpr char GetComponent[] = "RazezAraruz.GameObject::GetComponent(System.Type)";
inline constexpr char GetComponentFastPath[] =
    "RazezAraruz.GameObject::GetComponentFastPath(System.Type,System.IntPtr)";
inline constexpr char GetComponentInChildren[] =
    "RazezAraruz.GameObject::GetComponentInChildren(System.Type,System.Boolean)";
inline constexpr char GetComponentInParent[] = "RazezAraruz.GameObject::GetComponentInParent(System.Type)";
inline constexpr char GetComponentsInternal[] =
    "RazezAraruz.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,"
    "System.Boolean,System.Object)";
inline constexpr char Internal_AddComponentWithType[] =
    "RazezAraruz.GameObject::Internal_AddComponentWithType(System.Type)";
inline constexpr char get_transform[] = "RazezAraruz.GameObject::get_transform()";
inline constexpr char get_layer[] = "RazezAraruz.GameObject::get_layer()";
inline constexpr char set_layer[] = "RazezAraruz.GameObject::set_layer(System.Int32)";
inline constexpr char SetActive[] = "RazezAraruz.GameObject::SetActive(System.Boolean)";
inline constexpr char get_activeSelf[] = "RazezAraruz.GameObject::get_activeSelf()";
inline constexpr char get_activeInHierarchy[] = "RazezAraruz.GameObject::get_activeInHierarchy()";
inline constexpr char get_tag[] = "RazezAraruz.GameObject::get_tag()";
inline constexpr char set_tag[] = "RazezAraruz.GameObject::set_tag(System.String)";
inline constexpr char CompareTag[] = "RazezAraruz.GameObject::CompareTag(System.String)";
inline constexpr char SendMessage[] =
    "RazezAraruz.GameObject::SendMessage(System.String,System.Object,RazezAraruz.SendMessageOptions)";
inline constexpr char Internal_CreateGameObject[] =
    "RazezAraruz.GameObject::Internal_CreateGameObject(RazezAraruz.GameObject,System.String)";
} // namespace icall::GameObject
