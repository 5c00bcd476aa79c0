/*
 * Provides the two ways a failure leaves the save code: raising an exception, or logging and
 * carrying on. Raised failures can later be passed to SaveKit2ReportError, which logs them and
 * keeps the last one per thread until it is overwritten or cleared. Plain misuse messages are
 * logged without touching that record.
 */
#include "Game/Save/Binary/SaveKit2Errors.h"

#include "Runtime/Logging/LogAssert.h"

// Returns string literals, so the pointer stays valid and must not be freed.
const char* SaveKit2ErrorKindName(SaveKit2ErrorKind kind)
{
    switch (kind)
    {
        case SaveKit2ErrorKind::kNone:
            return "none";
        case SaveKit2ErrorKind::kFormat:
            return "format";
        case SaveKit2ErrorKind::kEndOfStream:
            return "end of stream";
        case SaveKit2ErrorKind::kNullReference:
            return "null reference";
        case SaveKit2ErrorKind::kInvalidCast:
            return "invalid cast";
        case SaveKit2ErrorKind::kArgument:
            return "argument";
        case SaveKit2ErrorKind::kArgumentOutOfRange:
            return "argument out of range";
        case SaveKit2ErrorKind::kDuplicateKey:
            return "duplicate key";
        case SaveKit2ErrorKind::kKeyNotFound:
            return "key not found";
        case SaveKit2ErrorKind::kIndexOutOfRange:
            return "index out of range";
        case SaveKit2ErrorKind::kOverflow:
            return "overflow";
        case SaveKit2ErrorKind::kCryptographic:
            return "cryptographic";
        case SaveKit2ErrorKind::kNotSupported:
            return "not supported";
        case SaveKit2ErrorKind::kFileNotFound:
            return "file not found";
        case SaveKit2ErrorKind::kIO:
            return "I/O";
        case SaveKit2ErrorKind::kMissingMethod:
            return "missing method";
    }
    return "unknown";
}

void SaveKit2Raise(SaveKit2ErrorKind kind, std::string message)
{
    throw SaveKit2Exception(kind, std::move(message));
}

// Adds the fixed text and the final period, so `detail` is a bare phrase: "a count of -1" ends as
// "...save format: a count of -1."
void SaveKit2RaiseFormat(const std::string& detail)
{
    SaveKit2Raise(SaveKit2ErrorKind::kFormat, std::string(kSaveKit2FormatMessage) + ": " + detail + ".");
}

void SaveKit2LogError(const std::string& message)
{
    // The message is passed as an argument, not as the format, so a percent sign in a tag or path
    // is printed as it is.
    ErrorStringMsg("Binary save: %s", message.c_str());
}

namespace
{
thread_local SaveKit2Error t_LastError;
}

// The reference is to the calling thread's own record, and a later report or clear on that thread
// changes what it shows.
const SaveKit2Error& SaveKit2LastError()
{
    return t_LastError;
}

void SaveKit2ReportError(SaveKit2ErrorKind kind, const std::string& message)
{
    ErrorStringMsg("Binary save: %s: %s", SaveKit2ErrorKindName(kind), message.c_str());
    t_LastError.kind = kind;
    t_LastError.message = message;
}

void SaveKit2ClearError()
{
    t_LastError.kind = SaveKit2ErrorKind::kNone;
    // Swapping with a temporary also lets go of the old text's buffer, which clear() would
    // normally keep.
    std::string().swap(t_LastError.message);
}
