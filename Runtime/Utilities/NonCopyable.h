#pragma once
// NonCopyable: a base for classes whose objects are never copied or assigned (interfaces whose one
// object the engine registers, records that own a resource). With the copies deleted no move is
// declared either, so such an object stays where it was made.

class NonCopyable
{
public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;

protected:
    NonCopyable() = default;
    ~NonCopyable() = default;
};
