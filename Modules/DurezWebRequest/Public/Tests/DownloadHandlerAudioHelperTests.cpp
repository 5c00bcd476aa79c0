// The audio system's view of a download: the helper answers from its handler (length reserved
// until done, then the data's), hands out the bytes only once done, is named after itself and the
// URL, and holds the handler until its last reference goes, from whichever thread.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "Modules/DurezWebRequest/Public/DownloadHandlerAudioHelper.h"
#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"

namespace
{
TEST(DownloadHandlerAudioHelperTest, TheStreamAnswersFromItsHandler)
{
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    DownloadHandlerAudioHelper* stream =
        DownloadHandlerAudioHelper::Create(*handler, "https://127.0.0.1/clip.ogg");
    char expectedName[128];
    std::snprintf(expectedName, sizeof expectedName, "0x%p: %s", static_cast<void*>(stream),
                  "https://127.0.0.1/clip.ogg");
    EXPECT_STREQ(stream->GetName(), expectedName);

    HeaderHelper headers;
    SetHeader(headers, "Content-Length", "8", true);
    handler->OnReceiveHeaders(headers);
    handler->ReceiveContentLength(8);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    ASSERT_TRUE(handler->ReceiveData(bytes, sizeof bytes));
    EXPECT_FALSE(stream->IsDone());
    EXPECT_EQ(stream->GetLength(), handler->GetReservedLength()) << "the room reserved until done";
    EXPECT_GE(stream->GetLength(), 8u);
    EXPECT_EQ(stream->GetData(), nullptr) << "no bytes before done: the array may still move";
    EXPECT_EQ(stream->GetDataLength(), 4u);
    EXPECT_EQ(stream->GetProgress(), handler->GetProgress());
    EXPECT_TRUE(stream->HasKnownLength());
    EXPECT_EQ(stream->GetKnownLength(), 8u);
    EXPECT_GT(stream->GetEstimatedTimeRemaining(), 0.0);

    ASSERT_TRUE(handler->ReceiveData(bytes, sizeof bytes));
    handler->CompleteContent();
    EXPECT_TRUE(stream->IsDone());
    EXPECT_EQ(stream->GetLength(), 8u);
    ASSERT_NE(stream->GetData(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->GetData()), 8),
              std::string("\1\2\3\4\1\2\3\4"));
    EXPECT_EQ(stream->GetProgress(), 1.0f);
    EXPECT_EQ(stream->GetKnownLength(), 8u);

    // The helper keeps the handler: the handler's creator lets go first, the audio side later,
    // from another thread.
    handler->Release();
    stream->AddRef();
    stream->Release();
    EXPECT_EQ(stream->GetDataLength(), 8u) << "still held by the stream";
    std::thread([stream] { stream->Release(); }).join();
}
} // namespace
