#pragma once
// Why a serialized file was turned down, in one line: the words every reporter uses (the player's
// loader, the serialized-file dump), so a damaged file reads the same wherever it is met.
//
// The reader keeps what the line needs when its header and metadata do not pass: the result, the
// header bytes it found, the bytes the stream holds and the first reason the parse logged. The line
// names the file as the caller gives it, then the cause:
//   'level0' is not a serialized file: it holds 10 bytes, less than the 20-byte header
//   'level0' is not a valid serialized file: object 2 at 130 (24 bytes) lies outside ...
//   'level0': the format version 99 is newer than 17, the newest this reader reads
//
// Threads: any; the functions read only what they are given.

#include <cstddef>
#include <cstdint>

#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Utilities/CoreString.h"

class SerializedFileReader;

// What a failed parse found, kept by the reader for its reporters.
struct SerializedFileRejection
{
    // kSerializedFileOK (0) while nothing was turned down.
    int result = 0;
    // The bytes of the stream from the file's start to its end.
    size_t size = 0;
    // The first kSerializedFileHeaderSize bytes, when the stream holds that many.
    bool hasHeader = false;
    uint8_t header[kSerializedFileHeaderSize] = {};
    // The first error the parse logged ("The serialized file \"PATH\" is invalid: ..." and the others),
    // empty when the header checks turned the file down silently.
    core::string firstError;
    // In a quiet parse, every error found, to be logged when the file is accepted after all.
    core::string heldErrors;
};

// While it lives, the current thread's parses do not log their errors as they find them: a file they
// turn down keeps its first reason in its rejection (for a caller that logs the whole line itself),
// and one they accept logs them at the end of its parse, as it would have.
class SerializedFileQuietParseScope
{
public:
    SerializedFileQuietParseScope();
    ~SerializedFileQuietParseScope();
    SerializedFileQuietParseScope(const SerializedFileQuietParseScope&) = delete;
    SerializedFileQuietParseScope& operator=(const SerializedFileQuietParseScope&) = delete;

private:
    bool m_Previous;
};

// The reader's own record of its last failed initialisation (result 0 after a successful one).
const SerializedFileRejection& SerializedFileGetRejection(const SerializedFileReader& reader);

// The line for a rejected file, naming it as `path` (quoted). The reader's lead-in naming the stream
// (`streamPath`) is dropped from a logged reason, its line breaks become spaces and a final full stop
// goes.
core::string SerializedFileRejectionLine(const SerializedFileRejection& rejection, const char* path,
                                         const char* streamPath);

// One line from a message the reader logged about the stream `streamPath`: its lead-in dropped, line
// breaks as spaces, no final full stop.
core::string SerializedFileReasonFromMessage(const char* message, const char* streamPath);
