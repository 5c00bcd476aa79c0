#pragma once

// The JSON save kit over the class library's streams (System.IO.Stream and its subclasses, IOStreams.h):
// a kit stream that reads a managed stream or writes into one, and the writer and reader factories
// over a managed stream that managed callers use.
//
// Reading takes the managed stream's bytes from its position to its end when the kit stream is made:
// Read is called until it gives 0, so a stream that hands out a few bytes per call is read whole; a
// stream longer than one byte[] can hold is refused with kOverflow before more is taken. Writing
// collects the bytes as every kit stream does and hands them to the managed stream at Dispose (Write,
// then Flush); a kit stream dropped without Dispose writes nothing. The managed stream is held through
// a GC handle and left open: whoever made it disposes it. What the managed stream raises becomes a
// kIO error carrying its message, so no managed exception leaves the kit.
//
// Main thread (a thread attached to the managed runtime).

#include "Game/Save/Json/SaveKit3Reader.h"
#include "Game/Save/Json/SaveKit3Stream.h"
#include "Game/Save/Json/SaveKit3Writer.h"

#include "ScriptingRuntime/GCHandle.h"

#include <memory>

namespace scripting
{
struct Stream;
}

class SaveKit3ManagedStream final : public SaveKit3Stream
{
public:
    // Raises kNullReference for a null stream, kNotSupported when the stream cannot read (kRead) or
    // write (kWrite, kAppend), kOverflow and kIO as above.
    SaveKit3ManagedStream(scripting::Stream* stream, SaveKit3StreamMode mode);
    ~SaveKit3ManagedStream() override;

    scripting::Stream* Target() const;
    // Whether the stream is exactly the class library's MemoryStream (not a subclass).
    bool IsMemoryStream() const;

private:
    void OnDispose() override;
    scripting::GCHandle m_Handle = scripting::kInvalidGCHandle;
    SaveKit3StreamMode m_Mode;
};

// A writer over a managed stream: none for a null stream or when the settings' format is not JSON.
// Over exactly the class library's MemoryStream the writer works on a copy of the settings with the
// memory location, so its save merges with and commits to nothing else; the caller's settings stay as
// they were. Over any other stream the settings' target is merged and committed as given.
std::unique_ptr<SaveKit3Writer> SaveKit3CreateWriter(scripting::Stream* stream, const SaveKit3Settings& settings,
                                                     bool writeHeaderAndFooter = true, bool mergeOtherKeys = true);
// A reader over a managed stream's bytes (never decrypted): none for a null stream or when the
// settings' format is not JSON; the file's opening brace is read at once when readHeaderAndFooter is
// set. A stream that cannot be read, and a missing brace, are logged errors with none returned.
std::unique_ptr<SaveKit3Reader> SaveKit3CreateReader(scripting::Stream* stream, const SaveKit3Settings& settings,
                                                     bool readHeaderAndFooter = true);
