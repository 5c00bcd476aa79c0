#pragma once
// NSLog: the application layer's system log. On this host a line goes to syslog(3) under the
// identity "vantorel" (facility user, level notice); the journal or syslog daemon keeps it, and
// nothing is written to standard output or standard error. A trailing newline is dropped (syslog
// ends each entry itself). Any thread.

#include <cstdarg>

void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NSLogv(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Tests watch the system log through one observer, called with every formatted line (after the
// trailing newlines are dropped) on the logging thread; null removes it.
using NSLogObserver = void (*)(const char* line, void* user);
void NSLogSetObserver(NSLogObserver observer, void* user);
