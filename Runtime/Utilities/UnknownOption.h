#pragma once
// The answer a command gives to a "--" option it does not know: "unknown option '--write-frame'
// (did you mean '--write-frames'?)", the suggestion being the nearest option the command knows when
// it is near enough to be a slip (an edit distance of at most 2, counting a swap of two neighbouring
// letters as one, and less than half the option's length). "--name=value" is compared by its name.
// The player and its tools (frame-run, level-run) answer the same way.
//
// Threads: any; pure functions.

#include <cstddef>
#include <string>
#include <string_view>

// The option's name: the text before "=" of "--name=value", else the whole argument.
std::string_view OptionName(std::string_view argument);

// The known option nearest to `argument`'s name, or empty when none is near enough (or it is known).
std::string_view NearestOption(std::string_view argument, const char* const* known, size_t count);

// "unknown option 'ARGUMENT'", with " (did you mean 'NEAREST'?)" when one is near.
std::string UnknownOptionMessage(std::string_view argument, const char* const* known, size_t count);

template <size_t N>
std::string UnknownOptionMessage(std::string_view argument, const char* const (&known)[N])
{
    return UnknownOptionMessage(argument, known, N);
}

// True for a value that is itself an option ("--out" after "--material"): a value an option needs
// never starts with "--".
bool LooksLikeOption(const char* value);
