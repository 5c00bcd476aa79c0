#pragma once
// ThreadedAsyncReadbackData: what the device client hands out for an asynchronous read-back while
// the real device lives on the render thread. It stands for the real device's record, which the
// render thread creates when it runs the creation command. The main thread numbers its requests and
// updates; the render thread stores the real record's status after each one it ran, then the
// number it carried, so the main thread takes a status only when it belongs to its latest request.
//
// Threads: only the render thread writes realData, completedStatus and requestsCompleted; only the
// main thread writes status and requestsIssued. The render thread frees the record when it runs the
// delete command (the main thread must not touch it after asking for the delete).

#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/GfxAsyncReadback.h"

// The status of a read-back whose request the render thread has not finished yet.
inline constexpr int32_t kGfxAsyncReadbackInFlight = 1;

struct ThreadedAsyncReadbackData : GfxAsyncReadbackData
{
    GfxAsyncReadbackData* realData = nullptr;
    int32_t requestsIssued = 0;
    std::atomic<int32_t> requestsCompleted{-1};
    std::atomic<int32_t> completedStatus{kGfxAsyncReadbackFailed};

    // Takes the finished status when it belongs to the latest request or update (main thread).
    void TakeCompletedStatus()
    {
        if (requestsCompleted.load(std::memory_order_seq_cst) == requestsIssued)
            status = completedStatus.load(std::memory_order_seq_cst);
    }
    // Stores the real record's status after the request or update numbered number (render thread).
    void StoreCompleted(int32_t number)
    {
        completedStatus.store(realData != nullptr ? realData->status : kGfxAsyncReadbackFailed,
                              std::memory_order_seq_cst);
        requestsCompleted.store(number, std::memory_order_seq_cst);
    }
};
