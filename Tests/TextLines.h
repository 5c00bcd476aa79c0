#pragma once
// The lines of a text (a child process's output, a file read whole) without their line ends; a
// last line without one counts too, an empty text has none.

#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> TextLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}
