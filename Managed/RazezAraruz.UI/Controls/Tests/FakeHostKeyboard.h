#pragma once
// A host keyboard that tests and the input field's fuzzer type into: it keeps the text (UTF-8, up to
// 64 KiB, no allocation), the status and whether it shows, and counts its creations. Install it with
// SetHostKeyboardCalls(&FakeHostKeyboard::Calls()) and take it away with SetHostKeyboardCalls(nullptr).
//
// Threads: main thread only (one process-wide keyboard, as the host has).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "PlatformDependent/Linux/HostKeyboard.h"

namespace uitests
{
struct FakeHostKeyboard
{
    std::array<char, 65536> text{};
    std::size_t length = 0;
    std::int32_t status = 0;
    bool active = false;
    int created = 0;

    static FakeHostKeyboard& Get()
    {
        static FakeHostKeyboard keyboard;
        return keyboard;
    }
    static void Reset() { Get() = FakeHostKeyboard{}; }
    // The text as the user left it, cut to the buffer.
    static void SetText(const char* data, std::size_t size)
    {
        FakeHostKeyboard& keyboard = Get();
        keyboard.length = size < keyboard.text.size() ? size : keyboard.text.size();
        std::memcpy(keyboard.text.data(), data, keyboard.length);
    }
    static void SetText(const std::string& text) { SetText(text.data(), text.size()); }
    static const HostKeyboardCalls& Calls()
    {
        static const HostKeyboardCalls calls = []
        {
            HostKeyboardCalls table;
            table.create =
                [](std::int32_t, bool, bool, bool, bool, const char* text, const char*, std::int32_t)
            {
                SetText(text, std::strlen(text));
                Get().status = 0;
                Get().active = true;
                ++Get().created;
            };
            table.show = [] { Get().active = true; };
            table.hide = [] { Get().active = false; };
            table.setText = [](const char* text) { SetText(text, std::strlen(text)); };
            table.getText = [] { return std::string(Get().text.data(), Get().length); };
            table.isActive = [] { return Get().active; };
            table.getStatus = [] { return Get().status; };
            table.setCharacterLimit = [](std::int32_t) {};
            table.getSelection = [](std::int32_t& location, std::int32_t& length) { location = length = 0; };
            table.setSelection = [](std::int32_t, std::int32_t) {};
            return table;
        }();
        return calls;
    }
};
} // namespace uitests
