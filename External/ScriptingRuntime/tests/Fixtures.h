#pragma once

// A small managed class hierarchy in image "Fixture.dll", namespace "Zoo", used across the tests:
// Animal <- Dog (nested Dog/Collar), an interface, attributes, a value type and an enum.

#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Registration.h"

#include <cstdint>

namespace fixture
{
using scripting::Array;
using scripting::Object;
using scripting::String;

inline constexpr const char* kImage = "Fixture.dll";
inline constexpr const char* kNamespace = "Zoo";

struct Vector2
{
    float x;
    float y;
    float Sum() const { return x + y; }
};

enum class Mode : std::int32_t
{
    kWalk = 1,
    kRun = 7,
};

struct Label
{
    String* text; // a value type holding a reference
    std::int32_t size;
};

struct TagAttribute : Object
{
    SCRIPTING_OBJECT(TagAttribute, Object)
};

struct SpecialTagAttribute : TagAttribute
{
    SCRIPTING_OBJECT(SpecialTagAttribute, TagAttribute)
};

struct IShape : Object
{
    SCRIPTING_OBJECT(IShape, Object)
};

struct Animal : Object
{
    SCRIPTING_OBJECT(Animal, Object)
    std::int32_t m_Legs;
    String* m_Name;
    Vector2 m_Position;
    Animal* m_Friend;
    Label m_Label;

    void Construct() { m_Legs = 4; }
    std::int32_t GetLegs() { return m_Legs; }
    String* Speak();
    void Feed() {}
    void FeedAmount(std::int32_t) {}
    void FeedMixed(std::int32_t, float) {}
    static Animal* Create();
};

struct Dog : Animal
{
    SCRIPTING_OBJECT(Dog, Animal)
    double m_Weight;
    bool m_Good;

    void Construct();
    String* Speak();
    float Area() { return 2.0f; }
    void Bark(std::int32_t) {}
};

struct Collar : Object
{
    SCRIPTING_OBJECT(Collar, Object)
    std::int32_t m_Size;
};

// An open generic definition "Cage`1" with a nested type, and its instantiation for Dog.
struct Cage : Object
{
    SCRIPTING_OBJECT(Cage, Object)
};
struct CageLock : Object
{
    SCRIPTING_OBJECT(CageLock, Object)
};
struct DogCage : Object
{
    SCRIPTING_GENERIC_INSTANCE(DogCage, Object, Cage)
    Dog* m_Occupant;
};

// A class whose constructor raises.
struct Grumpy : Object
{
    SCRIPTING_OBJECT(Grumpy, Object)
    void Construct();
};
} // namespace fixture

SCRIPTING_DECLARE_VALUE_TYPE(fixture::Vector2)
SCRIPTING_DECLARE_VALUE_TYPE(fixture::Mode)
SCRIPTING_DECLARE_VALUE_TYPE(fixture::Label)
