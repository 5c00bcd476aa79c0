#pragma once
// The input system's binary event format, shared by the module's queue, the platform backends that
// build events and the readers of the queue (tests, tools, the managed side).
//
// Every event starts with a 20-byte header, all fields little-endian and packed:
//   0 type (four-character code), 4 sizeInBytes (uint16, the whole event), 6 deviceId (uint16),
//   8 eventId (uint32, written by the queue), 12 time (float64, input-system seconds).
// State events ("STAT") follow it with a state format code at 20 and the state from 24; delta
// events ("DLTA") with the format at 20, the state offset (uint32) at 24 and the bytes from 28;
// device-removed ("DREM") and device-configuration ("DCFG") events are the header alone; a value
// event is the header and one 32-bit value at 20.
//
// A four-character code is a 32-bit value whose most significant byte is the first character,
// stored like any uint32 ("STAT" is 0x53544154, written 54 41 54 53).
//
// Plain functions over byte buffers; no state, any thread.

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr uint32_t InputFourCC(const char (&code)[5])
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

inline constexpr uint32_t kInputEventState = InputFourCC("STAT");
inline constexpr uint32_t kInputEventDelta = InputFourCC("DLTA");
inline constexpr uint32_t kInputEventDeviceRemoved = InputFourCC("DREM");
inline constexpr uint32_t kInputEventDeviceConfiguration = InputFourCC("DCFG");

inline constexpr size_t kInputEventHeaderSize = 20;
inline constexpr size_t kInputEventTypeOffset = 0;
inline constexpr size_t kInputEventSizeOffset = 4;
inline constexpr size_t kInputEventDeviceOffset = 6;
inline constexpr size_t kInputEventIdOffset = 8;
inline constexpr size_t kInputEventTimeOffset = 12;
inline constexpr size_t kInputEventFormatOffset = 20;
// Where a state event's state begins.
inline constexpr size_t kInputStateEventHeaderSize = 24;
// A delta event: format at 20, state offset at 24, the bytes from 28.
inline constexpr size_t kInputDeltaOffsetOffset = 24;
inline constexpr size_t kInputDeltaEventHeaderSize = 28;
// State events larger than this are queued as delta events of at most kInputDeltaMaxStateBytes.
inline constexpr size_t kInputMaxStateEventSize = 1024;
inline constexpr size_t kInputDeltaMaxStateBytes = kInputMaxStateEventSize - kInputDeltaEventHeaderSize;
// The smallest event a queue accepts (a header's type and size fields).
inline constexpr size_t kInputMinEventSize = 8;
// A value event: the header and one 32-bit value at 20.
inline constexpr size_t kInputValueEventSize = 24;
// The largest event the 16-bit size field can describe.
inline constexpr size_t kInputMaxEventSize = 0xFFFF;

// Little-endian stores and loads at a byte offset (the host's own order is never assumed).
inline void InputPutU16(uint8_t* bytes, size_t offset, uint16_t value)
{
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}
inline void InputPutU32(uint8_t* bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}
inline void InputPutU64(uint8_t* bytes, size_t offset, uint64_t value)
{
    for (size_t i = 0; i < 8; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}
inline void InputPutF32(uint8_t* bytes, size_t offset, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    InputPutU32(bytes, offset, bits);
}
inline void InputPutF64(uint8_t* bytes, size_t offset, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    InputPutU64(bytes, offset, bits);
}
inline uint16_t InputGetU16(const uint8_t* bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
inline uint32_t InputGetU32(const uint8_t* bytes, size_t offset)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}
inline uint64_t InputGetU64(const uint8_t* bytes, size_t offset)
{
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i)
        value |= static_cast<uint64_t>(bytes[offset + i]) << (8 * i);
    return value;
}
inline float InputGetF32(const uint8_t* bytes, size_t offset)
{
    const uint32_t bits = InputGetU32(bytes, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline double InputGetF64(const uint8_t* bytes, size_t offset)
{
    const uint64_t bits = InputGetU64(bytes, offset);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Zeroes `size` bytes of `event` and writes the header of a state event (type "STAT", the size, the
// device and the state format); the id and time stay 0. size must be at least 24.
inline void InputInitStateEvent(uint8_t* event, size_t size, uint16_t deviceId, uint32_t stateFormat)
{
    std::memset(event, 0, size);
    InputPutU32(event, kInputEventTypeOffset, kInputEventState);
    InputPutU16(event, kInputEventSizeOffset, static_cast<uint16_t>(size));
    InputPutU16(event, kInputEventDeviceOffset, deviceId);
    InputPutU32(event, kInputEventFormatOffset, stateFormat);
}

// One event of a queue's bytes, as the walk below sees it.
struct InputEventView
{
    const uint8_t* bytes = nullptr;
    uint32_t type = 0;
    uint16_t size = 0;
    uint16_t deviceId = 0;
    uint32_t eventId = 0;
    double time = 0.0;
    // State and delta events only: the format, and the state bytes (for a delta event, those after
    // its offset field) with their count.
    uint32_t stateFormat = 0;
    uint32_t stateOffset = 0;
    const uint8_t* state = nullptr;
    size_t stateSize = 0;
};

// Reads the event at `offset` of a packed sequence of `length` bytes. False, with `view` untouched,
// when fewer than a header's bytes remain, the stored size is below the header or past the end, or
// a state or delta event is too short for its own header.
inline bool ReadInputEvent(const uint8_t* bytes, size_t length, size_t offset, InputEventView& view)
{
    if (offset > length || length - offset < kInputEventHeaderSize)
        return false;
    const uint8_t* event = bytes + offset;
    const uint16_t size = InputGetU16(event, kInputEventSizeOffset);
    if (size < kInputEventHeaderSize || size > length - offset)
        return false;
    const uint32_t type = InputGetU32(event, kInputEventTypeOffset);
    InputEventView out;
    out.bytes = event;
    out.type = type;
    out.size = size;
    out.deviceId = InputGetU16(event, kInputEventDeviceOffset);
    out.eventId = InputGetU32(event, kInputEventIdOffset);
    out.time = InputGetF64(event, kInputEventTimeOffset);
    if (type == kInputEventState)
    {
        if (size < kInputStateEventHeaderSize)
            return false;
        out.stateFormat = InputGetU32(event, kInputEventFormatOffset);
        out.state = event + kInputStateEventHeaderSize;
        out.stateSize = size - kInputStateEventHeaderSize;
    }
    else if (type == kInputEventDelta)
    {
        if (size < kInputDeltaEventHeaderSize)
            return false;
        out.stateFormat = InputGetU32(event, kInputEventFormatOffset);
        out.stateOffset = InputGetU32(event, kInputDeltaOffsetOffset);
        out.state = event + kInputDeltaEventHeaderSize;
        out.stateSize = size - kInputDeltaEventHeaderSize;
    }
    view = out;
    return true;
}

// In a hand-over block every event starts at a multiple of 4: where the one after an event of
// `size` bytes at `offset` starts.
inline constexpr size_t InputEventBlockNext(size_t offset, size_t size)
{
    return (offset + size + 3) & ~size_t(3);
}

// A four-character code as its text (non-printing bytes as '?'), for logs and tools.
struct InputFourCCText
{
    char text[5];
};
inline InputFourCCText InputFourCCToText(uint32_t code)
{
    InputFourCCText out{};
    for (int i = 0; i < 4; ++i)
    {
        const char c = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
        out.text[i] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    out.text[4] = '\0';
    return out;
}
