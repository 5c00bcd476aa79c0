#pragma once

// The user types of binary saves: handlers the registration adds after the 43 built-in ones, for
// the canvas renderer, the line renderer, the rect transform, the UI text, the audio clip and the
// game object. Engine objects travel
// as pointers to their managed wrappers (`RazezAraruz::LineRenderer*`, ...).
//
// Component records (SaveKit2ComponentType) hold the component's own values in a fixed order; a
// read makes a new game object named kSaveKit2LoadedObjectName, takes its component of the served
// class (added when missing) and fills it. A game object's record is the count of its components
// whose class has a component record, then each one's handler hash and record; a null game object
// is the count -1 (so a reference to none, as the line renderer's proxy-volume override usually is,
// stays none). Reading checks the count against the bytes left, and a hash no component record has
// is the format error naming it.
//
// The audio clip's record is a field count byte (5), the name, samples, channels, frequency and the
// samples × channels floats as one counted array. Fields are read by position while below the
// count; with fewer than 5 no clip is made and the result is none. The size is checked (positive,
// at most kMaxAudioClipSampleValues values, the array's count equal to it) before a clip exists.
//
// Main thread only (engine objects).

#include "Game/Save/Binary/SaveKit2Type.h"

#include <string>
#include <typeindex>

namespace scripting
{
struct ClassRecord;
struct Object;
} // namespace scripting

namespace RazezAraruz
{
struct Component;
struct GameObject;
} // namespace RazezAraruz

inline constexpr const char* kSaveKit2LoadedObjectName = "SaveKit2 Loaded Object";

// A handler of one component class: Write and Fill check the value's class; Read makes the
// component on a new game object.
class SaveKit2ComponentType : public SaveKit2Type
{
public:
    scripting::ClassRecord* ComponentClass() const { return m_Class; }

    void Write(const std::any& value, SaveKit2Writer& writer) const override;
    std::any Read(SaveKit2Reader& reader) const override;
    void Fill(SaveKit2Reader& reader, std::any& target) const override;

    // The component's values, and their read into an existing component of the served class.
    virtual void WriteComponent(RazezAraruz::Component& component, SaveKit2Writer& writer) const = 0;
    virtual void ReadComponent(SaveKit2Reader& reader, RazezAraruz::Component& component) const = 0;

    // The component of the served class on the object, added when it has none.
    RazezAraruz::Component& ComponentOn(RazezAraruz::GameObject& object) const;

protected:
    SaveKit2ComponentType(std::type_index type, const char* text, scripting::ClassRecord* klass)
        : SaveKit2Type(type, text), m_Class(klass)
    {
    }

protected:
    // The component a value of the served type holds (true; it may be null), or false for a value
    // of another type.
    virtual bool Held(const std::any& value, RazezAraruz::Component*& component) const = 0;
    // The component as a value of the served type.
    virtual std::any Boxed(RazezAraruz::Component& component) const = 0;

private:
    // The component a value holds; kNullReference for none, kInvalidCast for another type.
    RazezAraruz::Component& ComponentOf(const std::any& value) const;

    scripting::ClassRecord* m_Class;
};

// The component record of the object's exact class in the handler table, or null.
const SaveKit2ComponentType* SaveKit2ComponentRecordOf(scripting::Object* component);

// The reader's component read: the entry at the reader's position (or under the tag) read into the
// object's component of the stored type, added when missing; the component, or null when the
// object is missing, the tag is missing or the stored type has no component record (logged).
RazezAraruz::Component* SaveKit2ReadComponent(SaveKit2Reader& reader, RazezAraruz::GameObject* object);
RazezAraruz::Component* SaveKit2ReadComponent(SaveKit2Reader& reader, const std::string& tag,
                                              RazezAraruz::GameObject* object);

// Registers the user types in their order (canvas renderer, line renderer, rect transform, UI text,
// audio clip, game object). The canvas renderer and the rect transform store their hide flags; the
// UI text its alignment, horizontal and vertical overflow and font style (enumerations), then its
// hide flags.
void SaveKit2RegisterUserTypes();
inline constexpr std::size_t kSaveKit2UserTypeCount = 6;
