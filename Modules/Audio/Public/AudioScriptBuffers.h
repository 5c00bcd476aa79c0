#pragma once
// AudioScriptBuffers: the two managed float arrays that audio code lends to scripts, made once and
// reused so no kit thread allocates managed memory per call: the PCM-reader array (4096 floats),
// which clips' PCM read callbacks fill, and the filter array, which script audio filters process
// (the DSP buffer length times the wider of the output and input channel counts). Each array is
// kept by a strong GC handle and has its own lock; a user holds the lock for as long as managed
// code works on the array. The audio manager owns the buffers and remakes them when a script domain
// is ready.
//
// Threads: Recreate and the destructor on the main thread; the arrays, under their locks, on any
// thread attached to the runtime.

#include <cstddef>
#include <mutex>

#include "Runtime/Scripting/ScriptingTypes.h"

class AudioScriptBuffers
{
public:
    static constexpr size_t kPCMReaderLength = 4096;

    AudioScriptBuffers() = default;
    AudioScriptBuffers(const AudioScriptBuffers&) = delete;
    AudioScriptBuffers& operator=(const AudioScriptBuffers&) = delete;
    ~AudioScriptBuffers();

    // Remakes both arrays, holding both locks (taken together): the PCM-reader array at
    // kPCMReaderLength floats and the filter array at filterLength floats. Without a loaded domain
    // (no float class) the arrays are left empty.
    void Recreate(size_t filterLength);

    std::mutex& PCMReaderLock() { return m_PCMReader.lock; }
    std::mutex& FilterLock() { return m_Filter.lock; }
    // The arrays (null until made); read them under their locks.
    ScriptingArrayPtr PCMReaderArray() const;
    ScriptingArrayPtr FilterArray() const;
    // The lengths the arrays were made with (0 while there is none).
    size_t PCMReaderLength() const { return m_PCMReader.length; }
    size_t FilterLength() const { return m_Filter.length; }

private:
    struct Buffer
    {
        std::mutex lock;
        ScriptingGCHandle handle;
        size_t length = 0;
    };
    // Replaces the buffer's array by a new one of `length` floats (its lock held by the caller).
    static void Remake(Buffer& buffer, size_t length);

    Buffer m_PCMReader;
    Buffer m_Filter;
};
