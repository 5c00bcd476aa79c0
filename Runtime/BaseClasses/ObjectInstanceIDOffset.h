#pragma once
// Where every native Object keeps its 32-bit instance ID: right behind the vtable pointer (8 bytes on
// this 64-bit host). Managed wrappers read the ID there without a call; BaseObject.cpp checks the
// value against Object's layout at compile time.

#include <cstddef>

inline constexpr size_t kObjectInstanceIDOffset = sizeof(void*);
