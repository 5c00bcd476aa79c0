/*
 * Pins down how a path or URL becomes a media type number, and which paths count as URLs or lose
 * their scheme before reading.
 */
#include <gtest/gtest.h>

#include "Modules/Video/Public/VideoMediaType.h"

namespace
{
struct TypeCase
{
    const char* path;
    int type;
};

TEST(VideoMediaTypeTest, TypeOfPathOrUrl)
{
    const TypeCase cases[] = {
        {"https://example.test/clips/intro.webm?token=abc", 4},
        {"https://example.test/stream", 0},
        {"file:///data/clip.avi", 6},
        {"Movies/Trailer.MP4", 0},
        {"clip.mov", 0},
        {"a/b.dv", 0},
        {"x.m4v", 0},
        {"x.MPG", 0},
        {"x.mpeg", 0},
        {"film.ogv", 3},
        {"film.OGV", 3},
        {"raw.vp8", 4},
        {"sharedassets0.resource", 4},
        {"local.avi", 6},
        {"noextension", 6},
        {"dir.webm/file", 6},
        {"http://host/dir.webm/file", 0},
        {"file:///clips/a.webm", 4},
        // The last dot of the leaf comes after the query here: the extension is "b".
        {"https://h/x.webm?a.b?c", 0},
        {"x.webm?v=2", 4},
        {"3d://host/x", 6},
        {"", 6},
    };
    for (const TypeCase& c : cases)
        EXPECT_EQ(GetVideoMediaTypeOfPath(c.path), c.type) << c.path;
    // Null must be accepted and give the same type as an empty path.
    EXPECT_EQ(GetVideoMediaTypeOfPath(nullptr), 6);
}

TEST(VideoMediaTypeTest, ReaderPathCutsOnlyTheFileScheme)
{
    // Seven characters go, so the third slash stays and the path remains absolute.
    EXPECT_STREQ(VideoMediaReaderPath("file:///data/a.webm").c_str(), "/data/a.webm");
    EXPECT_STREQ(VideoMediaReaderPath("https://h/a.webm").c_str(), "https://h/a.webm");
    EXPECT_STREQ(VideoMediaReaderPath("clips/a.webm").c_str(), "clips/a.webm");
    EXPECT_TRUE(VideoPathHasUrlScheme("https://h"));
    // A scheme needs a name before "://", and a drive letter's colon alone does not make one.
    EXPECT_FALSE(VideoPathHasUrlScheme("://h"));
    EXPECT_FALSE(VideoPathHasUrlScheme("c:/x"));
}
} // namespace
