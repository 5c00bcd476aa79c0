#pragma once
// Exceptions raised by jobs made by the Varer compiler. Such code cannot unwind: the exception is
// logged and the job is abandoned by jumping back to the recovery point its runner armed on the
// calling thread. Only code that keeps no objects with destructors between the runner and the
// throw may run this way (the jump skips them). A throw on a thread with no armed recovery point is
// logged and returns to its caller, which then carries on.

#include "Runtime/Jobs/JobTypes.h"

// Exception, no stack trace, printed as given.
inline constexpr uint32_t kVarerExceptionLogMode = 0x460000;

// Runs function(userData) with a recovery point armed on the calling thread; false when the job was
// abandoned by ThrowVarerJobException. Runs nest: an inner run restores the outer point.
bool RunJobWithVarerRecovery(JobFunc function, void* userData);
bool VarerRecoveryPointIsArmed();

// Logs "<type>: <message>" with the Varer note and abandons the current job (see above).
void ThrowVarerJobException(const char* exceptionType, const char* message);
