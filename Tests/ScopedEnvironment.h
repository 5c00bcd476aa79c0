#pragma once
// Keeps the named environment variables as they were when the object was made and puts them back
// (set, or unset when they were) when it goes: a test that changes the user folders' variables or
// HOME leaves the next test of its process the folders the test main chose.

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

class ScopedEnvironment
{
public:
    explicit ScopedEnvironment(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
        {
            const char* value = std::getenv(name);
            m_Saved.push_back(Saved{name, value != nullptr, value != nullptr ? value : ""});
        }
    }
    ~ScopedEnvironment()
    {
        for (const Saved& saved : m_Saved)
        {
            if (saved.set)
                ::setenv(saved.name.c_str(), saved.value.c_str(), 1);
            else
                ::unsetenv(saved.name.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    struct Saved
    {
        std::string name;
        bool set = false;
        std::string value;
    };
    std::vector<Saved> m_Saved;
};
