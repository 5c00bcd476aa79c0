/*
 * Stores a clip's fields through the serializer and turns its resource's source string into an
 * absolute file path. Transfer bounds the media type and track count as it loads them, before
 * other code can read them from the clip. GetResolvedPath works from the stored string on each
 * call and caches nothing.
 */
#include "Modules/Video/Public/VideoClip.h"

#include <unistd.h>

#include "Runtime/File/StreamingPath.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"

IMPLEMENT_OBJECT_CLASS(VideoClip, kVideoClipClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(VideoClip)

VideoClip::VideoClip(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

template <class TransferFunction>
void VideoClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_Resource, "m_Resource");
        transfer.Transfer(m_MediaType, "m_MediaType");
        transfer.Transfer(m_SplitAlpha, "m_SplitAlpha");
        transfer.Align();
        transfer.Transfer(m_AudioTrackCount, "m_AudioTrackCount");
        transfer.Align();
        // Bounds apply only on reading; writing stores the fields as they are. A stored type of 9
        // or -1 becomes 6, and a count of 100 becomes 64.
        if constexpr (TransferFunction::IsReading())
        {
            if (m_MediaType < 0 || m_MediaType > kVideoMediaTypeFromPath)
                m_MediaType = kVideoMediaTypeFromPath;
            if (m_AudioTrackCount > kVideoMaxAudioTracks)
                m_AudioTrackCount = kVideoMaxAudioTracks;
        }
    }
}

// Use path only after true: when getcwd fails, it already holds the relative result.
bool VideoClip::GetResolvedPath(core::string& path) const
{
    const core::string& source = m_Resource.m_Source;
    if (source.empty())
        return false;
    if (source[0] == '/')
    {
        // Absolute paths are taken as they stand, except ones that climb.
        if (source.find("/../") != core::string::npos)
            return false;
        path = source;
        return true;
    }
    if (!ResolveStreamingPath(source, path))
        return false;
    // The file layer opens absolute paths: a data folder given relative to the working folder is
    // joined to it.
    if (!path.empty() && path[0] != '/')
    {
        // With the working folder "/game", "Data/a.webm" becomes "/game/Data/a.webm". getcwd fails
        // if the folder and its terminator exceed the buffer.
        char folder[4096];
        if (getcwd(folder, sizeof(folder)) == nullptr)
            return false;
        core::string joined(folder, kMemString);
        joined += "/";
        joined += path;
        path = joined;
    }
    return true;
}
