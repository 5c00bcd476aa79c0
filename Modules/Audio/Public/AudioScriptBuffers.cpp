/*
 * Makes and frees the two managed float arrays. Recreate takes both locks and hands each buffer to
 * Remake, which points the buffer's strong GC handle at a new array; the accessors resolve that
 * handle on each call.
 */
#include "Modules/Audio/Public/AudioScriptBuffers.h"

#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

AudioScriptBuffers::~AudioScriptBuffers()
{
    ReleaseGCHandle(m_PCMReader.handle);
    ReleaseGCHandle(m_Filter.handle);
}

void AudioScriptBuffers::Recreate(size_t filterLength)
{
    std::scoped_lock both(m_PCMReader.lock, m_Filter.lock);
    Remake(m_PCMReader, kPCMReaderLength);
    Remake(m_Filter, filterLength);
}

void AudioScriptBuffers::Remake(Buffer& buffer, size_t length)
{
    ReleaseGCHandle(buffer.handle);
    // Zeroed before the early returns, so a missing float class or a failed allocation leaves
    // length 0 beside the released handle.
    buffer.length = 0;
    ScriptingClassPtr single = GetCommonScriptingClasses().systemSingle;
    if (single == nullptr)
        return;
    ScriptingArrayPtr array = NewManagedArray(single, sizeof(float), length);
    if (array == nullptr)
        return;
    AcquireStrongGCHandle(buffer.handle, reinterpret_cast<ScriptingObjectPtr>(array));
    // The length is set once the handle really resolves to the array.
    if (GetGCHandleTarget(buffer.handle) != nullptr)
        buffer.length = length;
}

ScriptingArrayPtr AudioScriptBuffers::PCMReaderArray() const
{
    return reinterpret_cast<ScriptingArrayPtr>(GetGCHandleTarget(m_PCMReader.handle));
}

ScriptingArrayPtr AudioScriptBuffers::FilterArray() const
{
    return reinterpret_cast<ScriptingArrayPtr>(GetGCHandleTarget(m_Filter.handle));
}
