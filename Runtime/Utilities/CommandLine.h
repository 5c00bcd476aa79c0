#pragma once
// The process arguments as the player received them, and the questions the
// engine asks about them: is an option present, which values follow it.
// StoreCommandLine also derives the run-mode flags and the log's stack-trace
// settings from well-known options.
//
// An option is "-" followed by its name; option names match without regard to
// ASCII letter case and only an option's first occurrence counts. A value is a
// non-empty argument that does not start with
// "-", or starts with "-" followed by a decimal digit or nothing ("-5" and "-"
// are values).
//
// Ownership: the argument vector is borrowed, not copied; the caller (main)
// keeps it alive for the life of the process. Threads: StoreCommandLine and
// SetBatchMode run during single-threaded start-up; the queries may then be
// called from any thread.

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// Stores argc and argv (argument 0 is the program path) and applies the
// start-up options: the batch, test and automated run modes,
// "stackTraceLogType" and "forceFullStacktrace". A negative count or a null
// vector stores no arguments; null entries never match and are no values.
void StoreCommandLine(int argc, const char* const* argv);

// Applies "stackTraceLogType" of the stored arguments again (nothing without it), for a caller
// that has just set the stack-trace defaults from stored settings: the option wins over them.
void ApplyCommandLineStackTraceLogType();

bool HasCommandLineArgument(const char* name);
// The values that follow the first occurrence of "-" + name, in order, up to
// the next non-value.
dynamic_array<core::string> GetCommandLineArgumentValues(const char* name);
// The first such value, or an empty string when there is none.
core::string GetFirstCommandLineArgumentValue(const char* name);

bool IsBatchMode();
void SetBatchMode(bool batchMode);
bool IsRunningTests();
bool IsAutomated();
// True when none of batch mode, running tests and automated is set.
bool IsInteractiveRun();

// True when the argument counts as an option value (see above).
bool IsCommandLineValue(const char* argument);
