#pragma once
// How the description reader's messages show text taken from the description: control bytes, DEL
// and NUL as \xNN, so every refusal stays one line whole and no terminal escape reaches the log.

#include <string>
#include <string_view>

inline std::string PrintableDescriptionText(std::string_view text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
    {
        if (c < 0x20 || c == 0x7F)
        {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}
