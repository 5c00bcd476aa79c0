#pragma once
// Internal-call hooks: functions that want to see every internal call the
// scripting bridge registers (for instance the table of native functions
// offered to ahead-of-time compiled job code). The internal-call registrar
// calls InvokeInternalCallHooks for each call, before registering it with the
// scripting runtime; every hook then runs, in the order hooks were added, with
// the call's name and function pointer.
//
// The list is a fixed table that needs no construction, so hooks may be added
// from static initialisers. Threads: hooks are added during start-up; adding is
// serialised, and invoking may run concurrently with adding (a hook added
// meanwhile may be missed by that invocation).

#include <cstddef>

using InternalCallHook = void (*)(const char* name, const void* function);

// Most hooks the list holds.
inline constexpr size_t kMaxInternalCallHooks = 64;

// Appends the hook. Returns false (logged) for a null hook or a full list.
bool AddInternalCallHook(InternalCallHook hook);
// Calls every hook with (name, function).
void InvokeInternalCallHooks(const char* name, const void* function);
size_t GetInternalCallHookCount();
// Tests: drops the hooks added after the first `count` (no effect when the list holds no more).
// No hook may be added or invoked meanwhile.
void TruncateInternalCallHooksForTests(size_t count);
