#pragma once

// The input kit's action map: named actions, each a button or an axis, read from JSON text:
//
//     { "actions": [ { "name": "Confirm", "kind": "button" }, { "name": "MoveX", "kind": "axis" } ] }
//
// Names are unique and non-empty; a map that repeats a name, names an unknown kind, lacks a field or
// does not parse is refused (with the line of the fault in the error text) and nothing of it is kept.
// DefaultActionMap is the built-in map the game's sixteen actions come from when no map is given.

#include <cstdint>
#include <string>
#include <vector>

namespace inputkit
{
enum class ActionKind : std::uint8_t
{
    kButton,
    kAxis,
};

struct Action
{
    std::string name;
    ActionKind kind = ActionKind::kButton;
};

struct ActionMap
{
    std::vector<Action> actions;
    const Action* Find(const std::string& name) const;
};

// The map parsed from the text into `out`; false with the reason (naming its line) in `error`, `out`
// then untouched.
bool ParseActionMap(const std::string& json, ActionMap& out, std::string& error);
const ActionMap& DefaultActionMap();
} // namespace inputkit
