// The line for a serialized file the reader turned down, and the errors a quiet parse holds back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileParser.h"
#include "Runtime/Serialize/SerializedFileRejection.h"
#include "Tests/LogCapture.h"

namespace
{
void PutBigEndian32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (24 - 8 * i));
}

SerializedFileRejection WithHeader(size_t size, uint32_t fileSize, uint32_t version)
{
    SerializedFileRejection rejection;
    rejection.result = kSerializedFileInvalid;
    rejection.size = size;
    rejection.hasHeader = true;
    PutBigEndian32(rejection.header, 100);
    PutBigEndian32(rejection.header + 4, fileSize);
    PutBigEndian32(rejection.header + 8, version);
    PutBigEndian32(rejection.header + 12, 120);
    return rejection;
}

std::string Line(const SerializedFileRejection& rejection)
{
    return SerializedFileRejectionLine(rejection, "level0", "/data/level0").c_str();
}

TEST(SerializedFileRejectionLine, NamesTheFileAndTheCause)
{
    SerializedFileRejection oneByte;
    oneByte.result = kSerializedFileInvalid;
    oneByte.size = 1;
    EXPECT_EQ(Line(oneByte),
              "'level0' is not a serialized file: it holds 1 byte, less than the 20-byte header");

    SerializedFileRejection newer = WithHeader(4096, 4096, 99);
    newer.result = kSerializedFileNewerVersion;
    EXPECT_EQ(Line(newer), "'level0': the format version 99 is newer than " +
                               std::to_string(kSerializedFileNewestVersion) +
                               ", the newest this reader reads");

    EXPECT_EQ(
        Line(WithHeader(20, 4096, kSerializedFileNewestVersion)),
        "'level0' is not a valid serialized file: it is cut short (its header gives 4096 bytes, the file "
        "holds 20)");
    EXPECT_EQ(
        Line(WithHeader(4096, 4096, 1)),
        "'level0' is not a serialized file: its header does not describe it (metadata size 100, file size "
        "4096, format version 1, data offset 120, byte order 0; the file holds 4096 bytes)");

    // A reason the parse logged wins, without the reader's own lead-in naming the stream.
    SerializedFileRejection logged = WithHeader(4096, 4096, kSerializedFileNewestVersion);
    logged.firstError =
        "The serialized file \"/data/level0\" is invalid: object 3 at 2016 (44 bytes) lies\noutside.";
    EXPECT_EQ(Line(logged),
              "'level0' is not a valid serialized file: object 3 at 2016 (44 bytes) lies outside");
}

// A quiet parse keeps its errors off the log until its result is known: a file turned down has the
// first one in its rejection line only; one accepted after all logs them in order.
TEST(SerializedFileQuietParse, HoldsTheErrorsUntilTheResultIsKnown)
{
    LogCapture capture;
    SerializedFileRejection rejection;
    {
        SerializedFileQuietParseScope quiet;
        ParseRejectionScope scope(rejection);
        SerializedFileParseError(1, "first %d", 1);
        SerializedFileParseError(2, "second %s", "two");
    }
    EXPECT_EQ(capture.entries().size(), 0u);
    EXPECT_EQ(std::string(rejection.firstError.c_str()), "first 1");
    SerializedFileLogHeldParseErrors(rejection);
    ASSERT_EQ(capture.entries().size(), 2u);
    EXPECT_EQ(capture.Count("first 1"), 1u);
    EXPECT_EQ(capture.Count("second two"), 1u);
    EXPECT_NE(capture.entries()[0].message.find("first 1"), std::string::npos);
    EXPECT_NE(capture.entries()[1].message.find("second two"), std::string::npos);
    EXPECT_TRUE(rejection.heldErrors.empty());

    // Outside a quiet scope the error is logged at once, and still kept as the first.
    SerializedFileRejection loud;
    {
        ParseRejectionScope scope(loud);
        SerializedFileParseError(3, "at once");
    }
    EXPECT_EQ(capture.Count("at once"), 1u);
    EXPECT_EQ(std::string(loud.firstError.c_str()), "at once");
}
} // namespace
