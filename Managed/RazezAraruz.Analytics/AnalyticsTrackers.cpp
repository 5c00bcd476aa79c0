// The analytics event trackers (see AnalyticsTrackers.h).

#include "Managed/RazezAraruz.Analytics/AnalyticsTrackers.h"

#include <cctype>
#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.DurezAnalyticsModule/CustomEvents.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Decimal.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/NumberFormat.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/StringFormat.h"

namespace RazezAraruz::Analytics
{
namespace
{
// Both TrackedMember::Read and the text comparisons work on UTF-8 std::string copies, so equality
// there is a byte-by-byte comparison of the encoded text.
std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// Narrows the range [begin, end) from both sides and copies what is left: "  a b " gives "a b",
// since inner blanks stay. Text made only of blanks ends with begin equal to end and gives "".
std::string Trimmed(const std::string& text)
{
    std::size_t begin = 0, end = text.size();
    // The cast to unsigned char is needed because std::isspace is undefined for negative values,
    // which the bytes of non-ASCII UTF-8 text can be where char is signed.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Takes its argument by value and changes that copy in place. It works byte by byte, so it is
// meant for ASCII case differences, not for full Unicode case folding.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Null and zero-length texts count the same here; text of blanks only does not count as empty,
// which is why EventPayload::Send also trims before it tests the name.
bool IsEmpty(scripting::String* text)
{
    return text == nullptr || scripting::StringLength(text) == 0;
}

// Gives "Namespace.Name", or just "Name" when the class has no namespace. TrackerRule::Evaluate
// compares this text with a rule's declared type name, so a change of format here would stop those
// names from matching.
std::string ClassText(scripting::ClassRecord* klass)
{
    const char* nameSpace = scripting::ClassGetNamespace(klass);
    std::string text = nameSpace != nullptr && *nameSpace != '\0' ? std::string(nameSpace) + "." : "";
    const char* name = scripting::ClassGetName(klass);
    return text + (name != nullptr ? name : "");
}

// Each '.'-separated name of the path in turn (empty names included, which match nothing).
template <class Step>
scripting::Object* WalkPath(scripting::Object* start, const std::string& path, Step step)
{
    // For the path "a.b.c" the loop calls step with "a" on start, then "b" on that result, then
    // "c" on the next, and returns what the last call gave. The step decides whether names mean
    // fields or properties.
    scripting::Object* current = start;
    std::size_t from = 0;
    for (;;)
    {
        // A null met before the path is finished ends the walk quietly, so a half-filled object
        // chain reads as "no value" rather than raising.
        if (current == nullptr)
            return nullptr;
        const std::size_t dot = path.find('.', from);
        const std::string name = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        bool found = false;
        current = step(current, name, found);
        // A name that was not found gives null, and so does a last member that was found but holds
        // null; callers of WalkPath cannot tell the two apart.
        if (!found)
            return nullptr;
        if (dot == std::string::npos)
            return current;
        // With a trailing dot, from becomes path.size(), which substr still accepts; the next name
        // is then "" and the step rejects it.
        from = dot + 1;
    }
}

// The public instance property of that name of the value's run-time class, read; `found` false when
// the class has none (or its getter raised).
scripting::Object* ReadProperty(scripting::Object* current, const std::string& name, bool& found)
{
    found = false;
    if (name.empty())
        return nullptr;
    bool ambiguous = false;
    // Properties are found through their accessor method: the name "health" looks for a public
    // instance method "get_health" without arguments. Going by the run-time class lets a path
    // reach members that the declared type of the previous step does not have.
    scripting::MethodRecord* getter = scripting::ReflectionFindMethod(
        scripting::ObjectGetClass(current), ("get_" + name).c_str(),
        scripting::kBindingPublic | scripting::kBindingInstance, nullptr, 0, &ambiguous);
    if (getter == nullptr)
        return nullptr;
    scripting::Exception* raised = nullptr;
    scripting::Object* value = scripting::RuntimeInvoke(getter, current, nullptr, 0, &raised);
    // The exception is dropped on purpose of the found contract: a getter that raises is reported
    // as not found, so one failing property ends the walk with null instead of passing an
    // exception to the sender.
    if (raised != nullptr)
        return nullptr;
    found = true;
    return value;
}

// The instance field of that name of the value's class (or a base), boxed when it holds a value.
scripting::Object* ReadField(scripting::Object* current, const std::string& name, bool& found)
{
    found = false;
    if (name.empty())
        return nullptr;
    scripting::FieldRecord* field =
        scripting::ClassGetFieldFromName(scripting::ObjectGetClass(current), name.c_str());
    // A static field has no place inside the instance, so adding its offset to the object's
    // address below would read unrelated memory.
    if (field == nullptr || (scripting::FieldGetFlags(field) & scripting::kFieldStatic) != 0)
        return nullptr;
    scripting::ClassRecord* type = scripting::TypeGetClass(scripting::FieldGetType(field));
    if (type == nullptr)
        return nullptr;
    // The field offset is counted from the start of the object itself, so it is added to the
    // object pointer without any header adjustment.
    const char* at = reinterpret_cast<const char*>(current) + scripting::FieldGetOffset(field);
    found = true;
    // A value type lies inline at that address and has to be boxed to travel as an Object*. For a
    // reference type the address holds a pointer, which is loaded and may be null while found
    // stays true.
    if (scripting::ClassIsValueType(type))
        return scripting::ValueBox(type, at);
    return *reinterpret_cast<scripting::Object* const*>(at);
}

scripting::String* TextOf(scripting::Object* value)
{
    return value != nullptr ? scripting::ObjectToString(value) : nullptr;
}

// Raises the base Exception class, not a more exact one; EventPayload::Send uses it for all its
// own validation failures.
[[noreturn]] void RaiseGeneral(const char* message)
{
    scripting::Raise(scripting::ExceptionNew(scripting::Exception::ManagedClass(), message));
}

// The value as a double the way a conversion to double reads it: numbers by value, booleans as 0 or
// 1, texts parsed (FormatException for text that is no number).
double ToDouble(scripting::Object* value)
{
    // The value must not be null, because its class is read at once; Evaluate checks this before
    // calling. The exact class then selects the width and signedness with which the boxed data is
    // read.
    scripting::ClassRecord* klass = scripting::ObjectGetClass(value);
    const void* data = scripting::ObjectUnbox(value);
    if (klass == scripting::DoubleClass())
        return *static_cast<const double*>(data);
    if (klass == scripting::SingleClass())
        return *static_cast<const float*>(data);
    if (klass == scripting::Int32Class())
        return *static_cast<const std::int32_t*>(data);
    // A double holds whole numbers exactly only up to 2^53, so larger 64-bit values, here and in
    // the UInt64 case, may be rounded before they are compared.
    if (klass == scripting::Int64Class())
        return double(*static_cast<const std::int64_t*>(data));
    if (klass == scripting::Int16Class())
        return *static_cast<const std::int16_t*>(data);
    if (klass == scripting::UInt32Class())
        return *static_cast<const std::uint32_t*>(data);
    if (klass == scripting::UInt16Class())
        return *static_cast<const std::uint16_t*>(data);
    if (klass == scripting::UInt64Class())
        return double(*static_cast<const std::uint64_t*>(data));
    if (klass == scripting::ByteClass())
        return *static_cast<const std::uint8_t*>(data);
    if (klass == scripting::SByteClass())
        return *static_cast<const std::int8_t*>(data);
    if (klass == scripting::BooleanClass())
        return *static_cast<const std::uint8_t*>(data) != 0 ? 1.0 : 0.0;
    if (klass == scripting::ManagedClassOf<scripting::Decimal>::Get())
        return scripting::DecimalToDouble(*static_cast<const scripting::Decimal*>(data));
    // Whatever is none of the classes above is turned into text and parsed, so a string "2.5"
    // gives 2.5.
    return scripting::DoubleParse(scripting::ObjectToString(value));
}

// Accepts "true" and "false" in any case and with blanks around them, so " TRUE " is true. Other
// text, such as "1" or "", raises FormatException, which Evaluate does not catch.
bool ParseBool(scripting::String* text)
{
    const std::string lower = Lower(Trimmed(Utf8(text)));
    if (lower == "true")
        return true;
    if (lower == "false")
        return false;
    scripting::Raise(scripting::ExceptionNew(scripting::FormatException::ManagedClass(),
                                             "String was not recognized as a valid Boolean."));
}

// The tolerance is absolute, not scaled to the operands, and a difference of exactly kRuleEpsilon
// is already unequal. A NaN on either side makes the comparison false, so it equals nothing.
bool NearlyEqual(double a, double b)
{
    return std::fabs(a - b) < kRuleEpsilon;
}

// The argument order matters: b is the value read from the target, a is the rule's value and d its
// second value, used only by the two between operators.
bool CompareNumbers(std::int32_t op, double b, double a, double d)
{
    switch (op)
    {
        case kRuleEqual:
            return NearlyEqual(b, a);
        case kRuleNotEqual:
            return !NearlyEqual(b, a);
        // The strict operators ignore the tolerance, so a value a hair above a is both "greater"
        // and "equal". Only the "or equal" forms combine the two tests.
        case kRuleGreater:
            return b > a;
        case kRuleGreaterOrEqual:
            return b > a || NearlyEqual(b, a);
        case kRuleLess:
            return b < a;
        case kRuleLessOrEqual:
            return b < a || NearlyEqual(b, a);
        case kRuleBetween:
            // Both ends are excluded: with a = 1 and d = 5, 3 passes while 1 and 5 do not. The
            // bounds are not sorted, so a = 5 and d = 1 can never pass.
            return a < b && b < d;
        case kRuleBetweenOrEqual:
            // With a = 1 and d = 5, the ends 1 and 5 pass through NearlyEqual and 3 through the
            // open range. With the bounds swapped only values near either end pass.
            return NearlyEqual(b, a) || NearlyEqual(b, d) || (a < b && b < d);
        default:
            return false;
    }
}

// Types without an order support just equal and not equal. An ordering operator such as
// kRuleGreater on text, a boolean or an enum gives false whatever the values are.
bool EqualityOperator(std::int32_t op, bool equal)
{
    return op == kRuleEqual ? equal : op == kRuleNotEqual ? !equal : false;
}

// Allocates the managed object and then runs Construct, which fills in the defaults, lists and
// nested objects that the other methods build on. An allocation that gives null becomes
// OutOfMemoryException, so callers use the result without a check.
template <class T>
T* NewOf()
{
    auto* object = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    if (object == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    object->Construct();
    return object;
}

// Kept apart from NewOf because this Construct takes the number of seconds as an argument.
RazezAraruz::WaitForSeconds* NewWait(float seconds)
{
    auto* wait = static_cast<RazezAraruz::WaitForSeconds*>(
        scripting::ObjectNew(scripting::ManagedClassOf<RazezAraruz::WaitForSeconds>::Get()));
    if (wait == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    wait->Construct(seconds);
    return wait;
}
} // namespace

// ---- TrackedMember ----

void TrackedMember::Construct()
{
    // Starts with an empty array rather than null; New replaces it with one of the right length.
    validTypeNames = scripting::ArrayNew(scripting::StringClass(), 0, nullptr);
}

// Stores the accepted types as names in ClassText form, in the order given. They are a record
// only: Read does not compare the value it finds with them.
TrackedMember* TrackedMember::New(RazezAraruz::Object* target, const char* path,
                                  std::initializer_list<scripting::ClassRecord*> validTypes)
{
    TrackedMember* member = NewOf<TrackedMember>();
    member->target = target;
    member->path = scripting::StringNew(path);
    member->validTypeNames =
        scripting::ArrayNew(scripting::StringClass(), static_cast<std::intptr_t>(validTypes.size()), nullptr);
    std::size_t i = 0;
    for (scripting::ClassRecord* klass : validTypes)
        scripting::ArraySetReference(member->validTypeNames, i++,
                                     scripting::StringNew(ClassText(klass).c_str()));
    return member;
}

// Walks public properties only, unlike TrackedMemberEntry::Read, which tries fields first. A
// destroyed target or an empty path gives null, which rules report as a missing target value and
// parameters treat as invalid.
scripting::Object* TrackedMember::Read()
{
    if (!RazezAraruz::Object::IsAlive(target) || IsEmpty(path))
        return nullptr;
    return WalkPath(target, Utf8(path), ReadProperty);
}

// ---- RuleValue ----

void RuleValue::Construct()
{
    // A new value is a fixed empty text with no type name. The target is made even though the
    // fixed kind does not read it, so that switching propertyType to kRead finds an object there.
    expandedInEditor = false;
    propertyType = kFixed;
    valueTypeName = scripting::StringNew("");
    fixedValue = scripting::StringNew("");
    target = NewOf<TrackedMember>();
}

// A null value is kept as null and not turned into "": get_text then answers null, which Evaluate
// reports as a missing value, while "" is passed on as real, empty text.
RuleValue* RuleValue::NewFixed(const char* type, const char* value)
{
    RuleValue* rule = NewOf<RuleValue>();
    rule->valueTypeName = scripting::StringNew(type);
    rule->fixedValue = value != nullptr ? scripting::StringNew(value) : nullptr;
    return rule;
}

// The member is stored as passed and replaces the one Construct made; a null member makes IsValid
// answer false.
RuleValue* RuleValue::NewRead(const char* type, TrackedMember* member)
{
    RuleValue* rule = NewOf<RuleValue>();
    rule->propertyType = kRead;
    rule->valueTypeName = scripting::StringNew(type);
    rule->target = member;
    return rule;
}

// Gives the value as trimmed text, or null when there is none. The member is read again on each
// call, so two calls can differ if the target changed in between. A kRead value without a target
// falls through to fixedValue.
scripting::String* RuleValue::get_text()
{
    if (propertyType == kRead && target != nullptr)
    {
        scripting::Object* read = target->Read();
        return read != nullptr ? scripting::StringNew(Trimmed(Utf8(TextOf(read))).c_str()) : nullptr;
    }
    return fixedValue != nullptr ? scripting::StringNew(Trimmed(Utf8(fixedValue)).c_str()) : nullptr;
}

bool RuleValue::IsValid()
{
    // For a tracked value, being valid means that reading it now gives something other than null,
    // so this check runs the property getters along the path.
    if (propertyType == kRead)
        return target != nullptr && target->Read() != nullptr;
    if (propertyType != kFixed)
        return false;
    if (!IsEmpty(fixedValue))
        return true;
    // An empty fixed value is a value for every declared type but text.
    const std::string typeName = Utf8(valueTypeName);
    // The type name is looked up first as "Type, Assembly" in the tracker assembly and then on its
    // own. A name that neither lookup resolves leaves declared null, which differs from the string
    // class and so counts as valid.
    scripting::ClassRecord* declared =
        scripting::ReflectionFindType((typeName + ", " + kTrackerAssemblyName).c_str(), nullptr);
    if (declared == nullptr)
        declared = scripting::ReflectionFindType(typeName.c_str(), nullptr);
    return declared != scripting::StringClass();
}

// ---- TrackerRule ----

void TrackerRule::Construct()
{
    target = NewOf<TrackedMember>();
    m_Operator = kRuleEqual;
    value = NewOf<RuleValue>();
    value2 = NewOf<RuleValue>();
}

// Compares the tracked member with the rule's value. A missing operand is reported through
// outcome.error with a message, whereas text that fails to parse raises and leaves through Test to
// the component's caller.
RuleOutcome TrackerRule::Evaluate()
{
    RuleOutcome outcome;
    scripting::Object* read = target != nullptr ? target->Read() : nullptr;
    if (read == nullptr)
    {
        outcome.error = true;
        outcome.message = scripting::StringNew(kRuleNoTargetValueMessage);
        return outcome;
    }
    // A null value object and a value whose text is null are handled alike. Past this check value
    // is known to be non-null, which the lines below depend on.
    scripting::String* text = value != nullptr ? value->get_text() : nullptr;
    if (text == nullptr)
    {
        outcome.error = true;
        outcome.message = scripting::StringNew(kRuleNoValueMessage);
        return outcome;
    }
    // The type declared on the rule's value chooses the comparison, not the class of the object
    // that was read. Text is compared exactly with its case, while the enum branch compares names
    // without regard to case.
    const std::string type = Utf8(value->valueTypeName);
    if (type == ClassText(scripting::StringClass()))
        outcome.pass = EqualityOperator(m_Operator, Utf8(TextOf(read)) == Utf8(text));
    else if (type == ClassText(scripting::BooleanClass()))
    {
        const bool wanted = ParseBool(text);
        // The read side counts as true for any non-zero number, so an integer 3 equals the wanted
        // value "true".
        outcome.pass = EqualityOperator(m_Operator, (ToDouble(read) != 0.0) == wanted);
    }
    else if (type == ClassText(scripting::SingleClass()) || type == ClassText(scripting::DoubleClass()) ||
             type == ClassText(scripting::ManagedClassOf<scripting::Decimal>::Get()) ||
             type == ClassText(scripting::Int32Class()) || type == ClassText(scripting::Int16Class()) ||
             type == ClassText(scripting::Int64Class()))
    {
        // Six declared type names lead here, and both sides are compared as doubles. An integer 3
        // that was read therefore equals a rule value of "3.0".
        const double a = scripting::DoubleParse(text);
        const double b = ToDouble(read);
        double d = 0.0;
        // The second value is parsed just for the two between operators, so an empty value2 does
        // no harm to the others.
        if (m_Operator == kRuleBetween || m_Operator == kRuleBetweenOrEqual)
            d = scripting::DoubleParse(value2 != nullptr ? value2->get_text() : nullptr);
        outcome.pass = CompareNumbers(m_Operator, b, a, d);
    }
    else if (type == kEnumTypeMarker)
        outcome.pass = EqualityOperator(m_Operator, Lower(Utf8(TextOf(read))) == Lower(Utf8(text)));
    else
        outcome.pass = EqualityOperator(m_Operator, scripting::collections::ObjectsEqual(read, text));
    return outcome;
}

// ---- RuleList ----

void RuleList::Construct()
{
    // The list sits inside this small holder class; TrackerTrigger::Rules is the way in that also
    // copes with a missing holder or list.
    m_List = Rules::New();
}

RuleList* RuleList::New()
{
    return NewOf<RuleList>();
}

// ---- TrackerTrigger ----

void TrackerTrigger::Construct()
{
    // By default the trigger reacts to a lifecycle moment and applies no rules. The delay and
    // interval are in seconds and matter to the timer kind, and a repetitions value of 0 means no
    // limit.
    expandedInEditor = true;
    triggerType = kTriggerLifecycle;
    lifecycleEvent = 0;
    applyRules = false;
    rules = RuleList::New();
    ruleMatch = kMatchAll;
    initialDelay = 5.0f;
    repeatInterval = 5.0f;
    repetitions = 0;
    repetitionCount = 0;
}

TrackerTrigger* TrackerTrigger::New()
{
    return NewOf<TrackerTrigger>();
}

// Recreates the holder or its list when either is null, so callers get a list they can use without
// a check. The return type is spelled RuleList::Rules because plain Rules names this method here.
RuleList::Rules* TrackerTrigger::Rules()
{
    if (rules == nullptr)
        rules = RuleList::New();
    if (rules->m_List == nullptr)
        rules->m_List = RuleList::Rules::New();
    return rules->m_List;
}

// Appends a rule with default contents: the equal operator, no target object and an empty fixed
// value. Until a target is set, evaluating it gives the "no target value" error.
void TrackerTrigger::AddRule()
{
    Rules()->Add(NewOf<TrackerRule>());
}

// The index counts from zero, unlike the positions in the warnings of Test, which start at one. It
// goes to RemoveAt without a range check here.
void TrackerTrigger::RemoveRule(std::int32_t index)
{
    Rules()->RemoveAt(index);
}

// Decides whether the event may fire now. This is not a pure query: a passing result uses up one
// repetition when a limit is set, so it must be called once per attempt.
bool TrackerTrigger::Test(RazezAraruz::GameObject* gameObject)
{
    // Without rules the answer comes before the limit is looked at, and repetitionCount is left as
    // it is.
    if (!applyRules)
        return true;
    // With repetitions = 2, two passing calls bring the count to 2 and the third call stops here,
    // without reading any target or logging a warning.
    if (repetitions > 0 && repetitionCount >= repetitions)
        return false;
    RuleList::Rules* list = Rules();
    std::int32_t tested = 0, passed = 0;
    // The loop does not stop early once the result is settled, so each rule with an error gets its
    // own warning. An exception from a rule's parsing does end it.
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
    {
        TrackerRule* rule = list->GetItem(i);
        ++tested;
        RuleOutcome outcome;
        if (rule != nullptr)
            outcome = rule->Evaluate();
        else
        {
            // An empty slot in the list is treated as a rule without a target value; it still
            // counts as tested.
            outcome.error = true;
            outcome.message = scripting::StringNew(kRuleNoTargetValueMessage);
        }
        if (outcome.pass)
            ++passed;
        if (outcome.error)
        {
            // The object's name is added to the warning only while the object is alive; otherwise
            // that part of the message stays empty.
            scripting::String* where = scripting::StringNew("");
            if (RazezAraruz::Object::IsAlive(gameObject))
                where = scripting::StringFormat(scripting::StringNew(kRuleObjectFormat),
                                                {gameObject->get_name()});
            // The position is shown counting from one, so the rule at index 0 is reported as rule
            // 1. It needs a variable of its own because ValueBox takes an address.
            std::int32_t position = i + 1;
            scripting::Object* boxed = scripting::ValueBox(scripting::Int32Class(), &position);
            RazezAraruz::Debug::LogWarning(scripting::StringFormat(scripting::StringNew(kRuleFailedFormat),
                                                                   {boxed, outcome.message, where}));
        }
    }
    bool result = false;
    switch (ruleMatch)
    {
        case kMatchAll:
            // An empty list passes here, as 0 == 0, and it passes kMatchNone too, but it fails
            // kMatchAny, which needs at least one pass.
            result = passed == tested;
            break;
        case kMatchAny:
            result = passed > 0;
            break;
        case kMatchNone:
            result = passed == 0;
            break;
        default:
            result = false;
            break;
    }
    // Only passing calls are counted, so rounds in which the rules fail do not shorten the
    // remaining repetitions. Without a limit the counter stays still and cannot overflow.
    if (result && repetitions > 0)
        ++repetitionCount;
    return result;
}

// ---- PayloadParameter, ParameterList ----

void PayloadParameter::Construct()
{
    // A requirement of 1 marks the parameter as required; EventPayload::Send treats any other
    // number as optional. An empty groupID means that the parameter stands on its own.
    requirement = 0;
    groupID = scripting::StringNew("");
    tooltip = scripting::StringNew("");
    name = scripting::StringNew("");
    value = NewOf<RuleValue>();
}

// Null name and group texts become "", and the name is trimmed. An empty name is accepted at this
// point and is refused by Send if the parameter turns out to hold a valid value.
PayloadParameter* PayloadParameter::New(const char* parameterName, RuleValue* parameterValue,
                                        std::int32_t required, const char* group)
{
    PayloadParameter* parameter = NewOf<PayloadParameter>();
    parameter->name = scripting::StringNew(Trimmed(parameterName != nullptr ? parameterName : "").c_str());
    parameter->value = parameterValue;
    parameter->requirement = required;
    parameter->groupID = scripting::StringNew(group != nullptr ? group : "");
    return parameter;
}

void ParameterList::Construct()
{
    m_List = Parameters::New();
}

ParameterList* ParameterList::New()
{
    return NewOf<ParameterList>();
}

// ---- EventPayload ----

void EventPayload::Construct()
{
    expandedInEditor = true;
    standardEventType = scripting::StringNew(kDefaultStandardEventType);
    standardEventClass = nullptr;
    parameters = ParameterList::New();
    // The empty name makes a fresh payload unsendable: Send raises until a name has been set.
    name = scripting::StringNew("");
}

EventPayload* EventPayload::New()
{
    return NewOf<EventPayload>();
}

// Mirrors TrackerTrigger::Rules: a null holder or list is replaced on the way, so Send and
// BuildSendParameters can loop without checks.
ParameterList::Parameters* EventPayload::Parameters()
{
    if (parameters == nullptr)
        parameters = ParameterList::New();
    if (parameters->m_List == nullptr)
        parameters->m_List = ParameterList::Parameters::New();
    return parameters->m_List;
}

// One dictionary, made on first use, serves all payloads through the class's static storage. Its
// contents hold only until the next build, so it should not be kept.
EventData* EventPayload::SendParameters()
{
    EventPayloadStatics* statics = scripting::StaticsOf<EventPayload, EventPayloadStatics>();
    if (statics->sendParameters == nullptr)
        statics->sendParameters = EventData::New();
    return statics->sendParameters;
}

EventData* EventPayload::BuildSendParameters()
{
    EventData* data = SendParameters();
    // Clearing first is what keeps the parameters of the previously sent payload, possibly another
    // object's, out of this event.
    data->Clear();
    ParameterList::Parameters* list = Parameters();
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
    {
        PayloadParameter* parameter = list->GetItem(i);
        // Invalid parameters are left out silently; deciding whether a missing one is an error is
        // the work of Send, which runs its checks beforehand.
        if (parameter != nullptr && parameter->value != nullptr && parameter->value->IsValid())
            data->Add(parameter->name, parameter->value->get_text());
    }
    return data;
}

// Checks everything first and fills the shared dictionary last, so a payload that fails validation
// raises before anything is built or sent. A tracked parameter is read three times per send: by
// the check here, by the check in BuildSendParameters and for its text.
AnalyticsResult EventPayload::Send()
{
    if (IsEmpty(name) || Trimmed(Utf8(name)).empty())
        RaiseGeneral(kPayloadNoNameMessage);
    ParameterList::Parameters* list = Parameters();
    // The required groups: whether each holds a valid value; the ungrouped ones each need theirs.
    using Groups = scripting::Dictionary<scripting::String*, bool>;
    // Maps each group name to whether one of its required members has been found valid. One valid
    // member is enough for a group, whereas each required parameter without a group must be valid
    // itself.
    Groups* groups = Groups::New();
    scripting::String* defaultKey = scripting::StringNew(kDefaultGroupKey);
    bool ungroupedMissing = false;
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
    {
        PayloadParameter* parameter = list->GetItem(i);
        if (parameter == nullptr)
            continue;
        const bool valid = parameter->value != nullptr && parameter->value->IsValid();
        // This applies to optional parameters as well, because a valid value would be added to the
        // event and needs a key.
        if (valid && IsEmpty(parameter->name))
            RaiseGeneral(kPayloadUnnamedParameterMessage);
        if (parameter->requirement != 1)
            continue;
        if (IsEmpty(parameter->groupID))
        {
            // The flag only ever turns on: once a required ungrouped parameter is invalid, a later
            // valid one cannot make up for it.
            ungroupedMissing = ungroupedMissing || !valid;
            groups->Set(defaultKey, !ungroupedMissing);
            continue;
        }
        // A group seen for the first time starts as not held. For members that are invalid, valid,
        // invalid the stored value goes false, true, true, so the order does not matter.
        bool held = false;
        groups->TryGetValue(parameter->groupID, held);
        groups->Set(parameter->groupID, held || valid);
    }
    if (ungroupedMissing)
        RaiseGeneral(kPayloadRequiredMessage);
    Groups::Enumerator entries = groups->GetEnumerator();
    // A group is judged only after the whole list was seen, since its valid member may be the last
    // one.
    while (entries.MoveNext())
        if (!entries.m_Value)
            RaiseGeneral(kPayloadRequiredMessage);
    return StandardEventSender::SendWithLogging(scripting::StringNew(Trimmed(Utf8(name)).c_str()),
                                                 BuildSendParameters());
}

// ---- AnalyticsEventTracker ----

namespace
{
// Waits for the initial delay, then fires and waits in turn until the limit is reached. The
// trigger is fetched once: replacing the component's trigger later leaves this loop on the old
// one's timing, while FireIfAllowed uses the new one.
scripting::CoroutineBody TimerRoutine(AnalyticsEventTracker* self)
{
    TrackerTrigger* trigger = self->trigger;
    if (trigger == nullptr)
        co_return;
    if (trigger->initialDelay > 0.0f)
        co_yield NewWait(trigger->initialDelay);
    for (;;)
    {
        self->FireIfAllowed();
        // The limit is tested right after firing, so the routine ends without one more wait. The
        // count moves only in Test, when the rules pass, so failing rounds make the routine run
        // longer.
        if (trigger->repetitions > 0 && trigger->repetitionCount >= trigger->repetitions)
            co_return;
        // The routine must give up control in both branches; without the yield of null, an
        // interval of zero or less would spin here for ever when there is no limit.
        if (trigger->repeatInterval > 0.0f)
            co_yield NewWait(trigger->repeatInterval);
        else
            co_yield nullptr;
    }
}
} // namespace

void AnalyticsEventTracker::Construct()
{
    trigger = TrackerTrigger::New();
    payload = EventPayload::New();
}

// The order of the tests matters: Test comes last because it may use up a repetition, which must
// not happen when there is no payload to send. The repetition stays used even if Send then raises.
void AnalyticsEventTracker::FireIfAllowed()
{
    if (trigger != nullptr && payload != nullptr && trigger->Test(get_gameObject()))
        payload->Send();
}

// The engine messages all come through here, and only the one moment chosen in the trigger fires.
// A timer trigger ignores them all, even when its lifecycleEvent happens to match.
void AnalyticsEventTracker::OnLifecycle(std::int32_t moment)
{
    if (trigger != nullptr && trigger->triggerType == kTriggerLifecycle && trigger->lifecycleEvent == moment)
        FireIfAllowed();
}

void AnalyticsEventTracker::Awake()
{
    OnLifecycle(kLifecycleAwake);
}

void AnalyticsEventTracker::Start()
{
    OnLifecycle(kLifecycleStart);
    // The routine is started here and not in OnEnable, so enabling the component again does not
    // start a second timer beside the first.
    if (trigger != nullptr && trigger->triggerType == kTriggerTimer)
        StartCoroutine(TimedTrigger());
}

void AnalyticsEventTracker::OnEnable()
{
    OnLifecycle(kLifecycleEnable);
}

void AnalyticsEventTracker::OnDisable()
{
    OnLifecycle(kLifecycleDisable);
}

void AnalyticsEventTracker::OnApplicationPause(bool paused)
{
    // One engine message stands for two separate moments, so a trigger can react to pausing or to
    // resuming, but not to both.
    OnLifecycle(paused ? kLifecyclePaused : kLifecycleResumed);
}

void AnalyticsEventTracker::OnDestroy()
{
    OnLifecycle(kLifecycleDestroy);
}

// Lets script code fire the event by hand. The trigger type is not looked at, but the rules and
// the repetition limit still apply.
void AnalyticsEventTracker::TriggerEvent()
{
    FireIfAllowed();
}

EventPayload* AnalyticsEventTracker::get_payload()
{
    return payload;
}

// Wraps the native coroutine as a managed enumerator, which is the form StartCoroutine takes.
scripting::IEnumerator* AnalyticsEventTracker::TimedTrigger()
{
    return scripting::CoroutineEnumerator::Start(TimerRoutine(this));
}

// ---- TrackedMemberEntry, TrackedMemberList ----

void TrackedMemberEntry::Construct()
{
    paramName = scripting::StringNew("");
    target = nullptr;
    memberPath = scripting::StringNew("");
    typeName = scripting::StringNew("");
    useStaticValue = false;
    staticValue = scripting::StringNew("");
}

TrackedMemberEntry* TrackedMemberEntry::New(const char* name, RazezAraruz::Object* object, const char* path)
{
    TrackedMemberEntry* entry = NewOf<TrackedMemberEntry>();
    entry->paramName = scripting::StringNew(name);
    entry->target = object;
    entry->memberPath = scripting::StringNew(path);
    return entry;
}

// Leaves target null; Read and AnalyticsTracker::BuildParameters both test useStaticValue before
// the target, so a static entry works without one.
TrackedMemberEntry* TrackedMemberEntry::NewStatic(const char* name, const char* text)
{
    TrackedMemberEntry* entry = NewOf<TrackedMemberEntry>();
    entry->paramName = scripting::StringNew(name);
    entry->useStaticValue = true;
    entry->staticValue = scripting::StringNew(text);
    return entry;
}

// Writes a plain getter and setter pair for one field. The setters check nothing and do not tell
// the tracker, which notices changed names by their hash at its next build.
#define TRACKED_ENTRY_ACCESSORS(Field, Type)                                                                 \
    Type TrackedMemberEntry::get_##Field()                                                                   \
    {                                                                                                        \
        return Field;                                                                                        \
    }                                                                                                        \
    void TrackedMemberEntry::set_##Field(Type value)                                                         \
    {                                                                                                        \
        Field = value;                                                                                       \
    }
TRACKED_ENTRY_ACCESSORS(paramName, scripting::String*)
TRACKED_ENTRY_ACCESSORS(target, RazezAraruz::Object*)
TRACKED_ENTRY_ACCESSORS(memberPath, scripting::String*)
TRACKED_ENTRY_ACCESSORS(typeName, scripting::String*)
TRACKED_ENTRY_ACCESSORS(useStaticValue, bool)
TRACKED_ENTRY_ACCESSORS(staticValue, scripting::String*)
#undef TRACKED_ENTRY_ACCESSORS

scripting::Object* TrackedMemberEntry::Read()
{
    // The static text is returned as it is, and the target and path are not looked at.
    if (useStaticValue)
        return staticValue;
    if (!RazezAraruz::Object::IsAlive(target))
        return nullptr;
    return WalkPath(target, Utf8(memberPath),
                    [](scripting::Object* current, const std::string& name, bool& found)
                    {
                        // Each step tries a field first and falls back to the property only when
                        // no such field exists, so a field hides a property of the same name.
                        // ReadProperty resets found itself, so the failed field lookup leaves no
                        // trace.
                        scripting::Object* value = ReadField(current, name, found);
                        return found ? value : ReadProperty(current, name, found);
                    });
}

void TrackedMemberList::Construct()
{
    entries = Entries::New();
}

TrackedMemberList* TrackedMemberList::New()
{
    return NewOf<TrackedMemberList>();
}

// Hashes the parameter names in list order, so renaming, reordering, adding or removing entries
// normally changes the result; targets, paths and static texts have no part in it. An empty list
// gives 17, and one entry without a name gives 17 * 23 + 0 = 391.
std::int32_t TrackedMemberList::GetHashCode()
{
    // Unsigned arithmetic is used because it wraps round on overflow, where signed overflow would
    // be undefined.
    std::uint32_t hash = 17;
    if (entries != nullptr)
        for (std::int32_t i = 0; i < entries->GetCount(); ++i)
        {
            TrackedMemberEntry* entry = entries->GetItem(i);
            scripting::String* name = entry != nullptr ? entry->paramName : nullptr;
            const std::int32_t nameHash = name != nullptr ? scripting::collections::HashString(name) : 0;
            hash = hash * 23u + static_cast<std::uint32_t>(nameHash);
        }
    return static_cast<std::int32_t>(hash);
}

// ---- AnalyticsTracker ----

void AnalyticsTracker::Construct()
{
    eventName = scripting::StringNew("");
    parameters = EventData::New();
    // An empty list already hashes to 17, so starting from 0 makes the first build take the
    // "changed" path.
    parameterHash = 0;
    trackedProperty = TrackedMemberList::New();
    sendOn = kSendOnRequest;
}

// Refreshes the dictionary that this tracker keeps between sends. It is cleared only when the set
// of names has changed; otherwise the values are written over the old ones.
void AnalyticsTracker::BuildParameters()
{
    if (parameters == nullptr)
        parameters = EventData::New();
    if (trackedProperty == nullptr)
        return;
    const std::int32_t hash = trackedProperty->GetHashCode();
    if (hash != parameterHash)
    {
        // Without this, the keys of renamed or removed entries would go on being sent.
        parameters->Clear();
        parameterHash = hash;
    }
    TrackedMemberList::Entries* list = trackedProperty->entries;
    if (list == nullptr)
        return;
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
    {
        TrackedMemberEntry* entry = list->GetItem(i);
        if (entry == nullptr || entry->paramName == nullptr)
            continue;
        if (!entry->useStaticValue && !RazezAraruz::Object::IsAlive(entry->target))
            continue;
        scripting::Object* read = entry->Read();
        // Set replaces the value from the last build, which is needed because the keys normally
        // exist already. A null read writes nothing, so a value from an earlier build stays in
        // place.
        if (read != nullptr)
            parameters->Set(entry->paramName, TextOf(read));
    }
}

// Sends what the last BuildParameters left, without reading the targets again. The cast relies on
// the gateway's integers using the same numbering as AnalyticsResult.
AnalyticsResult AnalyticsTracker::SendOnly()
{
    if (parameters == nullptr)
        parameters = EventData::New();
    return static_cast<AnalyticsResult>(AnalyticsGateway::SendWithParameters(eventName, parameters));
}

// The build has to come first, or the event would carry the values of the previous send. The
// result of the send is dropped.
void AnalyticsTracker::TriggerEvent()
{
    BuildParameters();
    SendOnly();
}

// Each engine message passes its own moment and only the chosen one sends. With kSendOnRequest,
// the default, nothing is sent until script code calls TriggerEvent.
void AnalyticsTracker::SendOn(std::int32_t moment)
{
    if (sendOn == moment)
        TriggerEvent();
}

void AnalyticsTracker::Awake()
{
    SendOn(kSendAwake);
}
void AnalyticsTracker::Start()
{
    SendOn(kSendStart);
}
void AnalyticsTracker::OnEnable()
{
    SendOn(kSendEnable);
}
void AnalyticsTracker::OnDisable()
{
    SendOn(kSendDisable);
}
// The argument is ignored: pausing and resuming both count as a change, so a full pause cycle
// sends twice.
void AnalyticsTracker::OnApplicationPause(bool)
{
    SendOn(kSendPauseChange);
}
void AnalyticsTracker::OnDestroy()
{
    SendOn(kSendDestroy);
}

// Each define names the class whose member list the next include expands into definitions. The
// same lists are included again below for registration, so a member is added in one place, the
// .inc file, and the define must directly precede its include.
#define SCRIPTING_MEMBERS_DEFINE TrackedMember
#include "Managed/RazezAraruz.Analytics/TrackedMember.members.inc"
#define SCRIPTING_MEMBERS_DEFINE RuleValue
#include "Managed/RazezAraruz.Analytics/RuleValue.members.inc"
#define SCRIPTING_MEMBERS_DEFINE TrackerRule
#include "Managed/RazezAraruz.Analytics/TrackerRule.members.inc"
#define SCRIPTING_MEMBERS_DEFINE RuleList
#include "Managed/RazezAraruz.Analytics/RuleList.members.inc"
#define SCRIPTING_MEMBERS_DEFINE TrackerTrigger
#include "Managed/RazezAraruz.Analytics/TrackerTrigger.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PayloadParameter
#include "Managed/RazezAraruz.Analytics/PayloadParameter.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ParameterList
#include "Managed/RazezAraruz.Analytics/ParameterList.members.inc"
#define SCRIPTING_MEMBERS_DEFINE EventPayload
#include "Managed/RazezAraruz.Analytics/EventPayload.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AnalyticsEventTracker
#include "Managed/RazezAraruz.Analytics/AnalyticsEventTracker.members.inc"
#define SCRIPTING_MEMBERS_DEFINE TrackedMemberEntry
#include "Managed/RazezAraruz.Analytics/TrackedMemberEntry.members.inc"
#define SCRIPTING_MEMBERS_DEFINE TrackedMemberList
#include "Managed/RazezAraruz.Analytics/TrackedMemberList.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AnalyticsTracker
#include "Managed/RazezAraruz.Analytics/AnalyticsTracker.members.inc"
} // namespace RazezAraruz::Analytics

using namespace RazezAraruz::Analytics;

// The registrations stand outside the namespace, which is why the using directive above is needed
// for the class names.
SCRIPTING_CLASS(TrackedMember, kAnalyticsNamespace, "TrackedMember", kAnalyticsFileName)
{
    // The serializable flag is set on the plain data classes, whose objects are held as fields of
    // the components; the two components themselves are registered as public only.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Analytics/TrackedMember.members.inc"
}
SCRIPTING_CLASS(RuleValue, kAnalyticsNamespace, "RuleValue", kAnalyticsFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Analytics/RuleValue.members.inc"
}
SCRIPTING_CLASS(TrackerRule, kAnalyticsNamespace, "TrackerRule", kAnalyticsFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Analytics/TrackerRule.members.inc"
}
SCRIPTING_CLASS(RuleList, kAnalyticsNamespace, "RuleList", kAnalyticsFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Analytics/RuleList.members.inc"
}
SCRIPTING_CLASS(TrackerTrigger, kAnalyticsNamespace, "TrackerTrigger", kAnalyticsFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Analytics/TrackerTrigger.members.inc"
}
SCRIPTING_CLASS(PayloadParameter, kAnalyticsNamespace, "PayloadParameter", kAnalyticsFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Analytics/PayloadParameter.members.inc"
}
SCRIPTING_CLASS(ParameterList, kAnalyticsNamespace, "ParameterList", kAnalyticsFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Analytics/ParameterList.members.inc"
}
SCRIPTING_CLASS(EventPayload, kAnalyticsNamespace, "EventPayload", kAnalyticsFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Analytics/EventPayload.members.inc"
}
SCRIPTING_CLASS(AnalyticsEventTracker, kAnalyticsNamespace, "AnalyticsEventTracker", kAnalyticsFileName)
{
    builder.Flags(scripting::kTypePublic);
    // The attribute text is the entry's path in the component menu, with the slash separating the
    // submenu from the item.
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("Analytics/Analytics Event Tracker");
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Analytics/AnalyticsEventTracker.members.inc"
}
SCRIPTING_CLASS(TrackedMemberEntry, kAnalyticsNamespace, "TrackedMemberEntry", kAnalyticsFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Analytics/TrackedMemberEntry.members.inc"
}
SCRIPTING_CLASS(TrackedMemberList, kAnalyticsNamespace, "TrackedMemberList", kAnalyticsFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Analytics/TrackedMemberList.members.inc"
}
SCRIPTING_CLASS(AnalyticsTracker, kAnalyticsNamespace, "AnalyticsTracker", kAnalyticsFileName)
{
    builder.Flags(scripting::kTypePublic);
    // This path puts the entry in the same "Analytics" submenu as the event tracker's.
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("Analytics/AnalyticsTracker");
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Analytics/AnalyticsTracker.members.inc"
}
