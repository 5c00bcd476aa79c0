#pragma once
// The sanitizer settings of a tool that runs the managed scripting runtime (the data builder,
// level-run). Include it in exactly one source file of the tool: it defines the sanitizers' hooks.
//
// Fake stacks would move locals off the thread stack, where the runtime's collector does not look
// for references (the runtime kit's rule for every program that links it). Native memory owned by
// managed objects (a ball's squash curve) needs no leak-check exception: the tools run every
// finalizer before they exit (RunAllManagedFinalizersAtExit).

#include "Runtime/Allocator/SanitizerFeatures.h"

#if defined(ENGINE_ADDRESS_SANITIZER)
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}
#endif
