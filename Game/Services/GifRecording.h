#pragma once
// The recorder's GIF classes as managed code sees them: GifFrame (one captured frame), GifEncoder (the
// GIF89a writer over a stream or a file) and GifWorker (a recording encoded on a thread of its own).
// They stand on the native encoder (Game/DevTools) and raise the class library's exceptions where it
// logs and answers false:
// - ArgumentNullException for a null stream, path or frame; InvalidOperationException for AddFrame or
//   Finish before Start, and for Start while started;
// - ArgumentOutOfRangeException for a repeat count, size or delay that does not fit the file's 16 bits
//   (never cut to them);
// - ArgumentException for a frame without pixels, with fewer colours than pixels or of another size
//   than the image, checked before anything of it is written;
// - IOException when the file cannot be opened or the stream's write fails (a stream's own exception
//   is raised as it is).
//
// Start(Stream) writes through the stream's Write and Flush on the calling thread; the stream stays
// the caller's and is never closed. Start(path) creates or truncates the file and closes it at
// Finish. The encoder keeps its settings in managed fields and a native encoder only while started;
// one dropped while started closes its file in its finalizer (main thread).
//
// GifWorker takes copies of the frames and of the encoder's settings when it starts, so its thread
// reads no managed object; it attaches itself to the runtime only to call the callbacks (progress
// after each frame, completion with the path, or "" when the run failed: the reason logged and a
// partly written file removed). The worker stays reachable until its completion callback has run; a
// callback that raises is logged and the run goes on.
//
// Threads: an encoder, one thread at a time; a worker is made and started on the main thread.

#include <cstdint>
#include <memory>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Stream.h"

namespace Game
{
class GifEncoder;
}

namespace Game::Recording
{
struct GifFrame : scripting::Object
{
    SCRIPTING_OBJECT(GifFrame, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/GifFrame.members.inc"
};

inline void GifFrame::Construct() {}

struct GifEncoder : scripting::Object
{
    SCRIPTING_OBJECT(GifEncoder, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/GifEncoder.members.inc"

    // A native encoder of the settings (repeat, quality, delay, size when set).
    std::unique_ptr<Game::GifEncoder> NewNative();

private:
    void CheckNotStarted();
    void Release();
};

inline bool GifEncoder::get_IsStarted()
{
    return started;
}

struct GifWorker : scripting::Object
{
    SCRIPTING_OBJECT(GifWorker, scripting::Object)
    using CompletionCallback = RazezAraruz::Events::EngineDelegate<std::int32_t, scripting::String*>;
    using ProgressCallback = RazezAraruz::Events::EngineDelegate<std::int32_t, float>;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/GifWorker.members.inc"

    // On the worker's thread.
    void ReportProgress(float fraction);
    void ReportCompletion(const char* path);
};
} // namespace Game::Recording
