/*
 * Runs libwebm's parser over the reader and turns its events into flat vectors of tracks,
 * clusters, block entries and cues. Clusters and entries are tied by index: a cluster holds the
 * range of its entries, and an entry holds the number of its cluster. A block is gathered in a
 * pending entry, from BeginBlock through OnFrame to EndBlock, and joins the index only when
 * complete. Build drives the parse and derives the result from the callback's flags; EntryOfCue
 * can then resolve cues against the finished vectors.
 */
#include "Modules/Video/Public/WebMIndex.h"

#include <webm/callback.h>
#include <webm/webm_parser.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "Modules/Video/Public/DurezVP8Reader.h"

namespace
{
// Times past this many nanoseconds (some 292 years) are refused rather than overflowed.
constexpr int64_t kMaxTimeNs = std::numeric_limits<int64_t>::max() / 4;
// Elements an index holds at most; a file that declares more is refused.
constexpr size_t kMaxEntries = 1u << 22;
// Bounds the number of Feed calls in Build. If it runs out, the status is still partial and the
// parse counts as ended in error.
constexpr int kMaxFeedRounds = 1 << 20;

// Multiplies in long double, where a huge product cannot overflow as it would in int64_t, and
// leaves out untouched on refusal. For example, 1500 ticks at a scale of 1000000 give 1500000000
// ns.
bool ScaledTime(int64_t ticks, uint64_t scale, int64_t& out)
{
    const long double ns = static_cast<long double>(ticks) * static_cast<long double>(scale);
    if (!(std::fabs(ns) <= static_cast<long double>(kMaxTimeNs)))
        return false;
    out = static_cast<int64_t>(ns);
    return true;
}
} // namespace

// The parser's events into the index.
class WebMIndexCallback : public webm::Callback
{
public:
    WebMIndexCallback(WebMIndex& index, uint64_t total) : m_Index(index), m_Total(total) {}

    // Build reads these four flags after the parse to choose its result.
    bool sawEbml = false;
    bool ebmlOk = false;
    bool sawSegment = false;
    bool sawCluster = false;

    webm::Status OnElementBegin(const webm::ElementMetadata& metadata, webm::Action* action) override
    {
        // An element that claims more bytes than remain is refused before anything reserves room.
        if (metadata.size != webm::kUnknownElementSize && metadata.position != webm::kUnknownElementPosition)
        {
            // The start is compared first so that m_Total - start cannot wrap. With 1000 bytes in
            // all, a start of 990 and a size of 20, the test is 20 > 10 and the element is
            // refused.
            const uint64_t start = metadata.position + metadata.header_size;
            if (start > m_Total || metadata.size > m_Total - start)
                return webm::Status(webm::Status::kInvalidElementSize);
        }
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnEbml(const webm::ElementMetadata&, const webm::Ebml& ebml) override
    {
        // Set before the checks, so a header that was found but not accepted differs from one that
        // never came. The error status returned below ends the parse.
        sawEbml = true;
        const std::string& type = ebml.doc_type.value();
        ebmlOk = (type == "webm" || type == "matroska") && ebml.ebml_read_version.value() <= 1;
        return webm::Status(ebmlOk ? webm::Status::kOkCompleted : webm::Status::kInvalidElementValue);
    }

    webm::Status OnSegmentBegin(const webm::ElementMetadata& metadata, webm::Action* action) override
    {
        // A segment needs an accepted EBML header before it, and a second segment is refused,
        // since the index holds one segment body position.
        if (!ebmlOk || sawSegment)
            return webm::Status(webm::Status::kInvalidElementId);
        sawSegment = true;
        // Cue positions count from here; EntryOfCue adds this value to get a position in the data.
        m_Index.m_SegmentBody = metadata.position + metadata.header_size;
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override
    {
        // Blocks and cues are scaled as they arrive, so those read before this element use the
        // default of 1000000, and nothing is rescaled later.
        m_Index.m_TimecodeScale = info.timecode_scale.value();
        // A scale of zero would put every block at time 0; the upper limit is one second per tick.
        if (m_Index.m_TimecodeScale == 0 || m_Index.m_TimecodeScale > 1000000000ull)
            return webm::Status(webm::Status::kInvalidElementValue);
        const long double ns = static_cast<long double>(info.duration.value()) * m_Index.m_TimecodeScale;
        // A negative, NaN or oversized duration becomes 0 and does not stop the parse. A duration
        // of 5000 at a scale of 1000000 gives 5000000000 ns.
        m_Index.m_DurationNs = ns >= 0 && ns <= kMaxTimeNs ? static_cast<int64_t>(ns) : 0;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& entry) override
    {
        if (m_Index.m_Tracks.size() >= 128)
            return webm::Status(webm::Status::kInvalidElementValue);
        WebMTrack t;
        t.number = entry.track_number.value();
        t.type = static_cast<uint64_t>(entry.track_type.value());
        t.codecId = entry.codec_id.value();
        t.codecPrivate = entry.codec_private.value();
        t.language = entry.language.value();
        t.defaultDuration = entry.default_duration.value();
        const webm::Video& v = entry.video.value();
        t.width = v.pixel_width.value();
        t.height = v.pixel_height.value();
        // Where the file gives no display size, the pixel size stands in for it.
        t.displayWidth = v.display_width.is_present() ? v.display_width.value() : t.width;
        t.displayHeight = v.display_height.is_present() ? v.display_height.value() : t.height;
        t.alphaMode = v.alpha_mode.value();
        t.frameRate = v.frame_rate.value();
        const webm::Audio& a = entry.audio.value();
        t.samplingFrequency = a.sampling_frequency.value();
        t.channels = a.channels.value();
        m_Index.m_Tracks.push_back(std::move(t));
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnClusterBegin(const webm::ElementMetadata& metadata, const webm::Cluster& cluster,
                                webm::Action* action) override
    {
        if (m_Index.m_Clusters.size() >= kMaxEntries)
            return webm::Status(webm::Status::kNotEnoughMemory);
        sawCluster = true;
        WebMCluster c;
        c.position = metadata.position;
        // The cluster's range starts at the current end of the entries and is empty at first;
        // EndBlock counts it up.
        c.firstEntry = static_cast<uint32_t>(m_Index.m_Entries.size());
        m_Index.m_Clusters.push_back(c);
        // A cluster of unknown size is taken to reach the end of the data, so OnFrame's cluster
        // test then adds nothing to its test against m_Total.
        m_ClusterEnd =
            metadata.size == webm::kUnknownElementSize || metadata.position == webm::kUnknownElementPosition
                ? m_Total
                : metadata.position + metadata.header_size + metadata.size;
        m_ClusterTimecode = cluster.timecode.value();
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& block,
                                    webm::Action* action) override
    {
        return BeginBlock(block, false, action);
    }

    webm::Status OnSimpleBlockEnd(const webm::ElementMetadata&, const webm::SimpleBlock&) override
    {
        // A simple block has no additions, so its entry is committed at once and without alpha.
        return EndBlock(nullptr);
    }

    webm::Status OnBlockGroupBegin(const webm::ElementMetadata&, webm::Action* action) override
    {
        m_InGroup = true;
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& block,
                              webm::Action* action) override
    {
        // This entry stays pending past the end of the block until OnBlockGroupEnd, because the
        // additions are taken from the finished group.
        return BeginBlock(block, true, action);
    }

    webm::Status OnBlockGroupEnd(const webm::ElementMetadata&, const webm::BlockGroup& group) override
    {
        m_InGroup = false;
        // A group that held no block has nothing to commit.
        if (!m_HavePending)
            return webm::Status(webm::Status::kOkCompleted);
        return EndBlock(&group);
    }

    webm::Status OnFrame(const webm::FrameMetadata& metadata, webm::Reader* reader,
                         std::uint64_t* bytesRemaining) override
    {
        // The order matters: once the position and then the size are known to fit in m_Total,
        // their sum cannot wrap in the comparison with m_ClusterEnd. A frame outside a pending
        // block is refused too, as is one that would take the block past 256 frames.
        if (!m_HavePending || metadata.position > m_Total || metadata.size > m_Total - metadata.position ||
            metadata.position + metadata.size > m_ClusterEnd || m_Pending.frames.size() >= 256)
            return webm::Status(webm::Status::kInvalidElementSize);
        // The parser may call again for the same frame after a partial read; comparing positions
        // records its range only once.
        if (m_FrameStarted != metadata.position)
        {
            m_FrameStarted = metadata.position;
            m_Pending.frames.push_back(WebMFrameRange{metadata.position, metadata.size});
        }
        // The bytes are skipped, not kept. The count is lowered after every skip, so a later call
        // goes on from where this one stopped.
        while (*bytesRemaining > 0)
        {
            std::uint64_t skipped = 0;
            const webm::Status status = reader->Skip(*bytesRemaining, &skipped);
            *bytesRemaining -= skipped;
            // A partial skip that made progress is tried again; one that moved nothing is
            // returned, as the loop would otherwise never end.
            if (!status.completed_ok() && (status.code != webm::Status::kOkPartial || skipped == 0))
                return status;
        }
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnCuePoint(const webm::ElementMetadata&, const webm::CuePoint& point) override
    {
        // Set even if the cue below is dropped for its time.
        m_Index.m_HasCues = true;
        int64_t time = 0;
        // The cap keeps the cast from turning a huge value negative. A capped time is still over
        // ScaledTime's limit, even at a scale of 1, so such a cue is dropped and the parse goes
        // on.
        if (!ScaledTime(static_cast<int64_t>(std::min<uint64_t>(point.time.value(), INT64_MAX / 2)),
                        m_Index.m_TimecodeScale, time))
            return webm::Status(webm::Status::kOkCompleted);
        // A cue point may name several tracks; each position becomes a cue of its own with the
        // shared time.
        for (const auto& p : point.cue_track_positions)
        {
            // Past the limit further cues are left out, without an error.
            if (m_Index.m_Cues.size() >= kMaxEntries)
                break;
            WebMCue cue;
            cue.timeNs = time;
            cue.track = p.value().track.value();
            cue.clusterPosition = p.value().cluster_position.value();
            cue.blockNumber = p.value().block_number.value();
            m_Index.m_Cues.push_back(cue);
        }
        return webm::Status(webm::Status::kOkCompleted);
    }

private:
    webm::Status BeginBlock(const webm::Block& block, bool group, webm::Action* action)
    {
        // Without a cluster, the index computed below from size() - 1 would wrap.
        if (m_Index.m_Clusters.empty() || m_Index.m_Entries.size() >= kMaxEntries)
            return webm::Status(webm::Status::kInvalidElementValue);
        m_Pending = WebMBlockEntry();
        m_Pending.track = block.track_number;
        m_Pending.blockGroup = group;
        m_Pending.cluster = static_cast<uint32_t>(m_Index.m_Clusters.size() - 1);
        // The block's timecode is signed and relative to its cluster: cluster 10000 and block -20
        // give 9980 ticks. Capping the cluster's value first keeps the addition from overflowing.
        const int64_t ticks =
            static_cast<int64_t>(std::min<uint64_t>(m_ClusterTimecode, INT64_MAX / 2)) + block.timecode;
        if (!ScaledTime(ticks, m_Index.m_TimecodeScale, m_Pending.timeNs))
            return webm::Status(webm::Status::kInvalidElementValue);
        m_HavePending = true;
        // Marks that no frame of this block has been recorded yet, so OnFrame stores the first
        // one.
        m_FrameStarted = UINT64_MAX;
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status EndBlock(const webm::BlockGroup* group)
    {
        if (!m_HavePending)
            return webm::Status(webm::Status::kOkCompleted);
        // Only the first addition is looked at, and it counts as alpha only if its identifier is
        // 1.
        if (group && group->additions.is_present() && !group->additions.value().block_mores.empty())
        {
            const webm::BlockMore& more = group->additions.value().block_mores.front().value();
            if (more.id.value() == 1)
            {
                m_Pending.alpha = more.data.value();
                m_Pending.hasAlpha = true;
            }
        }
        // The entry and its cluster's count must grow together: EntryOfCue indexes m_Entries by
        // firstEntry and entryCount without a further check.
        m_Index.m_Entries.push_back(std::move(m_Pending));
        m_Index.m_Clusters.back().entryCount++;
        m_HavePending = false;
        return webm::Status(webm::Status::kOkCompleted);
    }

    WebMIndex& m_Index;
    uint64_t m_Total;
    uint64_t m_ClusterEnd = 0;
    uint64_t m_ClusterTimecode = 0;
    // Position of the frame last recorded for the pending block.
    uint64_t m_FrameStarted = UINT64_MAX;
    bool m_InGroup = false;
    // True from a successful BeginBlock until EndBlock commits the entry.
    bool m_HavePending = false;
    WebMBlockEntry m_Pending;
};

// Assigning a new object also resets the flags and puts the timecode scale back to its default, so
// nothing carries over from an earlier Build.
void WebMIndex::Clear()
{
    *this = WebMIndex();
}

WebMIndexResult WebMIndex::Build(vpx_types::DurezVP8Reader& reader)
{
    Clear();
    reader.SetCursor(0);
    WebMIndexCallback callback(*this, reader.Size());
    webm::WebmParser parser;
    webm::Status status(webm::Status::kOkPartial);
    try
    {
        for (int round = 0; round < kMaxFeedRounds && status.code == webm::Status::kOkPartial; ++round)
        {
            // A partial status without any movement of the reader means that no more data is
            // coming. The loop stops, and the status, still partial, counts as an error below.
            const uint64_t before = reader.Position();
            status = parser.Feed(&callback, &reader);
            if (status.code == webm::Status::kOkPartial && reader.Position() == before)
                break;
        }
    }
    catch (const std::bad_alloc&)
    {
        // Running out of memory is treated like a parse error: what was indexed before it stays.
        status = webm::Status(webm::Status::kNotEnoughMemory);
    }
    m_EndedInError = !status.completed_ok();
    // The checks go from the outermost element inwards, so the first thing lacking decides the
    // result. An error after the first cluster still gives kOk, and only EndedInError tells of it.
    if (!callback.sawEbml || !callback.ebmlOk)
        return WebMIndexResult::kHeaderFailed;
    if (!callback.sawSegment)
        return WebMIndexResult::kSegmentMissing;
    if (m_EndedInError && !callback.sawCluster)
        return WebMIndexResult::kLoadFailed;
    return WebMIndexResult::kOk;
}

int64_t WebMIndex::EntryOfCue(const WebMCue& cue) const
{
    // Turns the segment-relative position into one in the data: with the body at 48, a cue
    // position of 1000 looks for a cluster at exactly 1048. The search is linear in the number of
    // clusters.
    const uint64_t position = m_SegmentBody + cue.clusterPosition;
    for (const WebMCluster& c : m_Clusters)
    {
        if (c.position != position)
            continue;
        // Block numbers start at 1 and count the blocks of all tracks: with firstEntry 10 and four
        // entries, block 3 is entry 12. Zero also falls through to the search by track.
        if (cue.blockNumber >= 1 && cue.blockNumber <= c.entryCount)
            return static_cast<int64_t>(c.firstEntry + cue.blockNumber - 1);
        // A block number past the cluster: its first block of the cue's track.
        for (uint32_t i = 0; i < c.entryCount; ++i)
            if (m_Entries[c.firstEntry + i].track == cue.track)
                return static_cast<int64_t>(c.firstEntry + i);
        return -1;
    }
    return -1;
}
