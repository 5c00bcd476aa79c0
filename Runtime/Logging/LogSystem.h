#pragma once
// The central log dispatcher. DispatchLogEntry classifies an entry by its mode bits, attaches a
// stack trace by the per-type setting, invokes the log-entry callbacks and writes the console.
// Callable from any thread; it never fails towards its caller.

#include <cstdarg>
#include <cstdint>

#include "Runtime/Logging/LogTypes.h"

void DispatchLogEntry(const LogEntry& entry);

// Plain text to the console (severity 5): no classification, no callbacks.
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleV(const char* format, va_list args);
// Writes a long text line by line; maxLineLength -1 means 1023.
void PrintConsoleLines(const char* text, int maxLineLength);
