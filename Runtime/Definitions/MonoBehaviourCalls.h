#pragma once

// The signature texts of the internal calls MonoBehaviourIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::MonoBehaviour
{
inline constexpr char IsObjectMonoBehaviour[] =
    "RazezAraruz.MonoBehaviour::IsObjectMonoBehaviour(RazezAraruz.Object)";
inline constexpr char StartCoroutineManaged2[] =
    "RazezAraruz.MonoBehaviour::StartCoroutineManaged2(System.Collections.IEnumerator)";
inline constexpr char StopCoroutineFromEnumeratorManaged[] =
    "RazezAraruz.MonoBehaviour::StopCoroutineFromEnumeratorManaged(System.Collections.IEnumerator)";
} // namespace icall::MonoBehaviour
