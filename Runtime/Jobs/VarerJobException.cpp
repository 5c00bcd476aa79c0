/*
 * Logs an exception raised in a job and abandons that job with longjmp. RunJobWithVarerRecovery
 * publishes a jump buffer through a thread-local pointer, RunArmed fills it and calls the job, and
 * ThrowVarerJobException jumps to whichever buffer the pointer names on its thread.
 */
#include "Runtime/Jobs/VarerJobException.h"

#include <csetjmp>

#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Logging/DispatchLogMessage.h"
#include "Runtime/Utilities/CoreString.h"

static_assert(kVarerExceptionLogMode == (kLogModeException | kLogModeDontExtractStackTrace | kLogModeRaw),
              "the Varer exception mode is an exception without stack trace, printed as given");

namespace
{
struct RecoveryPoint
{
    std::jmp_buf buffer;
};

thread_local RecoveryPoint* t_RecoveryPoint = nullptr;

// Kept apart from the setjmp frame so that nothing but the two pointers lives across the jump.
bool RunArmed(RecoveryPoint& point, JobFunc function, void* userData)
{
    // Yields 0 on the direct call and 1 after the longjmp. The job must be called from this very
    // frame, since a buffer is dead once its setjmp frame has returned.
    if (setjmp(point.buffer) != 0)
        return false;
    function(userData);
    return true;
}
} // namespace

bool RunJobWithVarerRecovery(JobFunc function, void* userData)
{
    RecoveryPoint point;
    RecoveryPoint* const outer = t_RecoveryPoint;
    t_RecoveryPoint = &point;
    const bool completed = RunArmed(point, function, userData);
    // Runs after completion and after a jump alike, so the pointer does not keep naming the dying
    // local point.
    t_RecoveryPoint = outer;
    return completed;
}

bool VarerRecoveryPointIsArmed()
{
    return t_RecoveryPoint != nullptr;
}

void ThrowVarerJobException(const char* exceptionType, const char* message)
{
    {
        // The inner block destroys text before the longjmp, which would skip its destructor.
        core::string text(kMemString);
        text.append(exceptionType != nullptr ? exceptionType : "");
        text.append(": ");
        text.append(message != nullptr ? message : "");
        text.append("\nThis Exception was thrown from a job compiled with Varer, which has limited exception "
                    "support. Turn off varer (Jobs -> Enable Varer Compiler) to inspect full exceptions & "
                    "stacktraces.");
        DispatchLogMessage(text, 0, "", -1, kVarerExceptionLogMode, 0, 0, 0);
    }
    if (t_RecoveryPoint != nullptr)
        std::longjmp(t_RecoveryPoint->buffer, 1);
}
