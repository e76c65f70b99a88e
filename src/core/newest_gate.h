// The one gate every effect of a search goes through.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/session.h"

namespace pinlan {

// The newest-search gate: an overtaken search changes nothing, neither state nor screen.
//
// Every search (a fetch, a page shown again from the store) is numbered by `beginSearch`, and
// every effect of a search - a state change and the screen changes that go with it - goes through
// `whenNewest`. Both hold `Session::newestGate`, so the check "is this still the newest search?"
// and the effect form one step that a new search can begin only before or after: an effect is
// either issued in full before the newer search is numbered, or not at all.
//
// The gate is held while the effect runs, on whatever thread runs it, and the UI thread takes it
// whenever it starts a search. An effect must therefore never wait for the UI thread: only
// control changes that are handed over without waiting (enable, select, setText, show, check,
// navigate, notify) belong in it; reads of controls and `messageBox` are made before it. It must
// not begin a search either (the gate is not re-entrant); starting a job is fine.

// Runs `prepare` on the state and numbers a new search in one step; returns its number. From
// here on every older search's effects are dropped.
template <typename Prepare>
std::uint64_t beginSearch(Session& session, Prepare&& prepare) {
  std::lock_guard gate(session.newestGate);
  return session.state.with([&](SearchState& s) {
    prepare(s);
    return ++s.searchSerial;
  });
}

// Runs `effect()` only when search `serial` is still the newest, and no new search can begin
// until it has returned. True when it ran. `effect` takes the state's lock itself, as it needs.
template <typename Effect>
bool whenNewest(Session& session, std::uint64_t serial, Effect&& effect) {
  std::lock_guard gate(session.newestGate);
  if (session.state.with([&](SearchState& s) { return s.searchSerial != serial; })) return false;
  effect();
  return true;
}

}  // namespace pinlan
