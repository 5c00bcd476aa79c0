/*
 * Gives the fixture classes their out-of-line method bodies and registers the fixture types with
 * the scripting runtime. Each registration block ties a C++ type to a managed namespace, name and
 * image, and passes its fields, methods, flags and attributes to a builder. The C++ types are
 * plain structs without virtual functions, so overriding, interfaces and generics exist just
 * through what is registered here. Member names and enum values are repeated by hand, so they must
 * stay in step with the header.
 */
#include "Fixtures.h"

#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

using namespace scripting;

namespace fixture
{
String* Animal::Speak()
{
    return StringNew("...");
}

Animal* Animal::Create()
{
    return static_cast<Animal*>(ObjectNew(Animal::ManagedClass()));
}

void Dog::Construct()
{
    // The base constructor has to be called explicitly; it sets m_Legs to 4, which nothing else in
    // this body does.
    Animal::Construct();
    m_Good = true;
}

String* Dog::Speak()
{
    return StringNew("Woof");
}

void Grumpy::Construct()
{
    // Raises unconditionally, so constructing this class always ends in an exception.
    Raise(ExceptionNewArgument("no thanks", "mood"));
}
} // namespace fixture

SCRIPTING_VALUE_TYPE(fixture::Vector2, "Zoo", "Vector2", fixture::kImage)
{
    builder.Field<&fixture::Vector2::x>("x");
    builder.Field<&fixture::Vector2::y>("y");
    builder.Method<&fixture::Vector2::Sum>("Sum");
}

SCRIPTING_VALUE_TYPE(fixture::Mode, "Zoo", "Mode", fixture::kImage)
{
    // The values leave a gap, 1 then 7, so a value cannot be mistaken for its position in the
    // list.
    builder.Value("Walk", 1);
    builder.Value("Run", 7);
}

SCRIPTING_VALUE_TYPE(fixture::Label, "Zoo", "Label", fixture::kImage)
{
    builder.Field<&fixture::Label::text>("text");
    builder.Field<&fixture::Label::size>("size");
}

SCRIPTING_CLASS(fixture::TagAttribute, "Zoo", "TagAttribute", fixture::kImage) {}
SCRIPTING_CLASS(fixture::SpecialTagAttribute, "Zoo", "SpecialTagAttribute", fixture::kImage) {}

SCRIPTING_INTERFACE(fixture::IShape, "Zoo", "IShape", fixture::kImage)
{
    builder.AbstractMethod<float()>("Area");
}

SCRIPTING_CLASS(fixture::Animal, "Zoo", "Animal", fixture::kImage)
{
    builder.Flags(kTypePublic | kTypeAbstract | kTypeSerializable);
    builder.Attribute<fixture::TagAttribute>();
    builder.Field<&fixture::Animal::m_Legs>("m_Legs");
    // The attribute goes on this one field, through the record that Field returns, whereas the
    // call above marks the class.
    builder.Field<&fixture::Animal::m_Name>("m_Name", kFieldPrivate)
        .m_Attributes.push_back(fixture::TagAttribute::ManagedClass());
    builder.Field<&fixture::Animal::m_Position>("m_Position", kFieldPrivate | kFieldNotSerialized);
    builder.Field<&fixture::Animal::m_Friend>("m_Friend", kFieldPublic | kFieldInitOnly);
    builder.Field<&fixture::Animal::m_Label>("m_Label");
    builder.Constructor<&fixture::Animal::Construct>();
    builder.Method<&fixture::Animal::GetLegs>("GetLegs");
    builder.Method<&fixture::Animal::Speak>("Speak", kMethodPublic | kMethodVirtual);
    // Three C++ methods share the managed name "Feed" and differ by taking zero, one or two
    // parameters.
    builder.Method<&fixture::Animal::Feed>("Feed");
    builder.Method<&fixture::Animal::FeedAmount>("Feed");
    builder.Method<&fixture::Animal::FeedMixed>("Feed");
    builder.Method<&fixture::Animal::Create>("Create");
}

SCRIPTING_CLASS(fixture::Dog, "Zoo", "Dog", fixture::kImage)
{
    builder.Attribute<fixture::SpecialTagAttribute>();
    builder.Implements<fixture::IShape>();
    builder.Field<&fixture::Dog::m_Weight>("m_Weight");
    builder.Field<&fixture::Dog::m_Good>("m_Good");
    builder.Constructor<&fixture::Dog::Construct>();
    // Same name and virtual flag as in Animal; in C++ this method merely hides the base one.
    builder.Method<&fixture::Dog::Speak>("Speak", kMethodPublic | kMethodVirtual);
    builder.Method<&fixture::Dog::Area>("Area", kMethodPublic | kMethodVirtual);
    builder.Method<&fixture::Dog::Bark>("Bark");
}

SCRIPTING_NESTED_CLASS(fixture::Collar, fixture::Dog, "Collar")
{
    builder.Field<&fixture::Collar::m_Size>("m_Size");
}

SCRIPTING_CLASS(fixture::Grumpy, "Zoo", "Grumpy", fixture::kImage)
{
    builder.Constructor<&fixture::Grumpy::Construct>();
}

SCRIPTING_CLASS(fixture::Cage, "Zoo", "Cage`1", fixture::kImage)
{
    builder.GenericDefinition();
}
SCRIPTING_NESTED_CLASS(fixture::CageLock, fixture::Cage, "Lock") {}
// Shares its name with the open definition above; the generic arguments mark it as the instance
// closed over Dog.
SCRIPTING_CLASS(fixture::DogCage, "Zoo", "Cage`1", fixture::kImage)
{
    builder.GenericArguments({fixture::Dog::ManagedClass()});
    builder.Field<&fixture::DogCage::m_Occupant>("m_Occupant");
}
