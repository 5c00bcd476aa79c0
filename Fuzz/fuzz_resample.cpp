// Feeds arbitrary bytes to the image resampler. The first bytes pick every argument, including
// values outside their ranges; the rest fills the input. The call must leave the guard bytes around
// the output untouched, free everything it allocated, and leave the output untouched when it fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Formats/ImageResampler.h"

namespace
{
// The whole output buffer is filled with this value, not just its margins, so the same byte serves
// both the guard check and the check that a failed call wrote nothing.
constexpr uint8_t kGuard = 0xC3;
constexpr size_t kGuardBytes = 64;

struct CountingAllocator
{
    int live = 0;
};

void* Allocate(size_t size, void* user)
{
    ++static_cast<CountingAllocator*>(user)->live;
    return std::malloc(size);
}

void Free(void* pointer, void* user)
{
    // Freeing null is legal and does nothing, so it must not lower the count.
    if (pointer != nullptr)
        --static_cast<CountingAllocator*>(user)->live;
    std::free(pointer);
}

int ElementBytes(int type)
{
    return type == kResampleUInt8 ? 1 : type == kResampleUInt16 ? 2 : 4;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 14)
        return 0;
    // Each side runs from -1 to 30: a byte of 0 gives -1, 1 gives an empty side, 31 gives 30.
    const int inputWidth = int(data[0] & 31) - 1, inputHeight = int(data[1] & 31) - 1;
    const int outputWidth = int(data[2] & 31) - 1, outputHeight = int(data[3] & 31) - 1;
    // Bytes from 250 up give clearly negative types: 250 becomes 0 - 10 = -10 and 254 becomes 4 -
    // 10 = -6.
    const int type = int(data[4] % 5) - (data[4] >= 250 ? 10 : 0);
    const int channels = int(data[5] % 6) - (data[5] >= 250 ? 70 : 0);
    const int alpha = int(data[6] % 7) - 2;
    const uint32_t flags = data[7] & 3;
    const int edgeH = int(data[8] % 6), edgeV = int(data[9] % 6);
    const int filterH = int(data[10] % 9) - 1, filterV = int(data[11] % 9) - 1;
    const int colorSpace = data[12] & 1;
    const int padding = int(data[13] % 5) - 1;  // -1: a stride one byte short
    data += 14;
    size -= 14;

    const int element = ElementBytes(type > 0 ? type : 0);
    // A zero or negative channel count is sized as one element, so row sizes never go negative.
    const int pixel = channels > 0 ? channels * element : element;
    const int inRow = (inputWidth > 0 ? inputWidth : 0) * pixel;
    const int outRow = (outputWidth > 0 ? outputWidth : 0) * pixel;
    // Padding counts elements. With 3 pixels of 2 channels at 2 bytes each, a row is 12 bytes and
    // padding -1 gives a stride of 10. Only the input gets a short stride; the output's is held at
    // a full row or more.
    const int inStride = inRow + padding * element;
    const int outStride = outRow + (padding > 0 ? padding * element : 0);
    // An empty row with padding -1 has a negative stride, which would turn into a huge size_t; the
    // row size replaces it.
    const size_t inBytes = size_t(inStride > 0 ? inStride : inRow) * size_t(inputHeight > 0 ? inputHeight : 0);
    const size_t outBytes = size_t(outStride) * size_t(outputHeight > 0 ? outputHeight : 0);

    std::vector<uint8_t> input(inBytes + 16, 0);
    // Short data repeats to fill the input. Testing size first also avoids a modulo by zero,
    // leaving the input all zeros.
    for (size_t i = 0; i < inBytes && size > 0; ++i)
        input[i] = data[i % size];
    if (type == kResampleFloat)
        for (size_t i = 0; i + 4 <= inBytes; i += 4)
        {
            // Keep floats finite so that the output is comparable; the sign and magnitude stay fuzzed.
            float value;
            std::memcpy(&value, &input[i], 4);
            // NaN is the one value unequal to itself; the two range tests catch the infinities.
            if (!(value == value) || value > 1e6f || value < -1e6f)
                value = 0.5f;
            std::memcpy(&input[i], &value, 4);
        }
    std::vector<uint8_t> output(outBytes + 2 * kGuardBytes, kGuard);

    CountingAllocator counter;
    const ResampleAllocator allocator = {&Allocate, &Free, &counter};
    const bool ok = ResampleImage(input.data(), inputWidth, inputHeight, inStride, output.data() + kGuardBytes,
                                  outputWidth, outputHeight, outStride, ResampleDataType(type), channels, alpha, flags,
                                  ResampleEdge(edgeH), ResampleEdge(edgeV), ResampleFilter(filterH),
                                  ResampleFilter(filterV), ResampleColorSpace(colorSpace), &allocator);
    // Checked whether or not the call succeeded, so failure paths must release their memory too.
    if (counter.live != 0)
        std::abort();
    for (size_t i = 0; i < kGuardBytes; ++i)
        if (output[i] != kGuard || output[output.size() - 1 - i] != kGuard)
            std::abort();
    // The scan covers row padding as well as pixels.
    if (!ok)
        for (size_t i = 0; i < outBytes; ++i)
            if (output[kGuardBytes + i] != kGuard)
                std::abort();
    return 0;
}
