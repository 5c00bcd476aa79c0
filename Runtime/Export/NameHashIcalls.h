#pragma once
// The name hashes' natives that another binding unit lists: RazezAraruz.Animator.StringToHash is a row
// of the Animator's table, whose entries the animator's bindings (Animation/AnimatorIcalls.cpp) read.
// The hash is the CRC-32 of the name's UTF-8 bytes; a null or empty name gives 0.
//
// Threads: any attached thread.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

int32_t Animator_StringToHash(ScriptingStringPtr name);
