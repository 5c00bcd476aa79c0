// Temporary dispatcher until the log system lands: prints the message.
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Logging/LogAssert.h"

#include <cstdio>

void DispatchLogEntry(const LogEntry& entry)
{
    fprintf(stdout, "%s\n", entry.message);
    fflush(stdout);
}

void PrintConsoleV(const char* format, va_list args)
{
    vfprintf(stdout, format, args);
    fflush(stdout);
}

void PrintConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintConsoleV(format, args);
    va_end(args);
}

void PrintConsoleLines(const char* text, int)
{
    PrintConsole("%s\n", text);
}

void LogStringWithMode(uint32_t mode, int line, int instanceId, const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    LogEntry entry;
    entry.message = buffer;
    entry.line = line;
    entry.mode = mode;
    entry.instanceId = instanceId;
    DispatchLogEntry(entry);
}
