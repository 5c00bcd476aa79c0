#pragma once
// The sanitizer settings of a tool that runs the managed scripting runtime (the data builder,
// level-run). Include it in exactly one source file of the tool: it defines the sanitizers' hooks.
//
// - Fake stacks would move locals off the thread stack, where the runtime's collector does not look
//   for references (the runtime kit's rule for every program that links it).
// - A curve's keys are engine memory owned by its managed AnimationCurve and released by the
//   holder's finaliser. Script instances that hold curves (the ball's squash curve, made by its
//   class's constructor) live until the process ends, where no finaliser runs, and the leak check,
//   which does not scan the collector's heap, would report them.
// - The tools' standard error is their report; the leak check's list of suppressions used stays
//   out of it.

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:AnimationCurve_Internal_Create\nleak:AnimationCurveNativeToWrapper\n";
}

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
#endif
