#pragma once
// The class registry the platform's run-time look-ups ask (NSClassFromString and
// respondsToSelector:): optional SDK integrations linked into an application register their class
// here under its name with the class methods it answers; the engine finds them by name and sends
// them messages only when both the class and the selector exist. Empty by default.
//
// Messages take and answer boxed values: nil, a bool (NSNumber) or a pointer (NSValue).
//
// Threads: registration at start-up or in tests; look-ups on the main thread.

#include <string>

struct NSBoxedValue
{
    enum class Kind
    {
        kNil,
        kBool,
        kPointer,
    };
    Kind kind = Kind::kNil;
    bool boolean = false;
    const void* pointer = nullptr;

    static NSBoxedValue Bool(bool value) { return NSBoxedValue{Kind::kBool, value, nullptr}; }
    static NSBoxedValue Pointer(const void* value) { return NSBoxedValue{Kind::kPointer, false, value}; }
    // boolValue: a bool's value, a pointer's non-null, false for nil.
    bool BoolValue() const
    {
        return kind == Kind::kBool ? boolean : kind == Kind::kPointer && pointer != nullptr;
    }
};

class NSRegisteredClass
{
public:
    virtual ~NSRegisteredClass() = default;
    virtual bool RespondsToSelector(const std::string& selector) const = 0;
    // performSelector:withObject:(withObject:); `count` is 1 or 2.
    virtual NSBoxedValue Perform(const std::string& selector, const NSBoxedValue* arguments, int count) = 0;
};

// Registers (or with null removes) the class under its name; the class outlives its registration.
void NSRegisterClass(const char* name, NSRegisteredClass* klass);
// Null when no class of that name is registered.
NSRegisteredClass* NSClassFromString(const char* name);
