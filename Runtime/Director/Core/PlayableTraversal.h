#pragma once
// The walk of a playable graph from an output's source towards the inputs. It carries the frame record
// down, combining weights, speeds, delays and play states, and calls a node callback per node: the
// prepare callback (time, delays, play states, the script's frame callbacks) or a process pass's own.
// A node reached twice in one pass is processed once (its last visited frame), except that passthrough
// nodes still forward to their selected input. The first levels recurse (their parent values stay in
// the recursion's frames); deeper ones continue on an explicit stack (kInPlaceWalkDepth levels in place,
// deeper ones in the temporary allocator), so a deep chain does not exhaust the thread's stack; the order
// and the results are those of the plain recursive walk.
//
// Threads: the thread of the pass (a worker only for worker-eligible graphs).

#include "Runtime/Director/Core/PlayableTypes.h"

class Playable;

inline constexpr size_t kInPlaceWalkDepth = 256;

struct PlayableVisitor
{
    PlayableVisitCallback callback;
    // Stays true while every node met can run on a worker.
    bool workerFlag = true;
};

// Walks from visit.node (the root: its frame values are set from the node first).
void VisitPlayables(PlayableVisitor& visitor, PlayableVisit& root);

// The effective play state of a child under a parent state.
PlayState DerivePlayState(PlayState parent, const Playable& child);
// The node callback of prepare passes.
bool PrepareVisitCallback(PlayableVisit& visit);
// Graph-start notification (start and explicit passes), the effective play-state change with its
// script callback, graph-stop notification (stop passes).
void PlayStateUpdate(Playable& node, PlayableVisit& visit);
