// The process-wide search state and the session that carries it to every job.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "api/endpoints.h"
#include "api/item_record.h"
#include "api/jobs.h"
#include "api/main_controls.h"
#include "api/text.h"

namespace pinlan {

struct SearchState {
  int pageNumber = 0;            // the page the next fetch asks for
  bool newCategoryFlag = false;  // a category was clicked and its sub-categories are due
  bool searchInProgress = false;
  Text affiliateNick = "hollowfern";
  Bytes lastAnswer;              // the newest converted answer, for inspection only: each job
                                 // parses the answer it fetched itself
  std::vector<Bytes> pageStore;  // converted answers of the current search sequence; [n-1] = page n
  std::vector<Text> topCategoryIds;  // parallel to the items of the category list
  std::vector<Text> subCategoryIds;  // [k] belongs to item k+1 of the sub-category box
  std::uint64_t searchSerial = 0;    // number of the newest search; older ones are stale
  std::uint64_t subCategoryRun = 0;  // number of the newest sub-category load

  std::vector<ItemRecord> items;     // the shown page's items, in answer order
  std::uint64_t itemsSerial = 0;     // the search the items came from
  std::vector<Text> badges;          // credit icon addresses; [k] belongs to items[k]

  bool pageFaultShown = false;       // the status label says the result page cannot be written
  Text labelBeforePageFault;         // what the status label said before that,
  bool labelShownBeforePageFault = false;  // and whether it was shown
};

// A value shared between threads, reachable only under its lock.
template <typename T>
class Guarded {
 public:
  template <typename F>
  auto with(F&& f) {
    std::lock_guard lock(mutex_);
    return f(value_);
  }
  template <typename F>
  auto with(F&& f) const {
    std::lock_guard lock(mutex_);
    return f(value_);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

struct Session;

// The steps that follow a fetch, replaceable so each can be observed on its own. A default-made
// Session leaves them empty; `installDefaultSteps` (in the reading library) fills them.
struct SearchSteps {
  // Reads one converted items answer fetched by search number `serial`.
  std::function<void(Session&, const Bytes& answer, std::uint64_t serial)> parseItems;
  // Loads the categories under `parentCid` (0 = top level); `run` numbers sub-category loads.
  std::function<void(Session&, long parentCid, std::uint64_t run)> loadCategories;
  // Looks up the credit of the sellers of the items parsed for search `serial`.
  std::function<void(Session&, std::uint64_t serial)> lookupCredit;
  // Writes and shows the result page for search `serial` from the items and badges held.
  std::function<void(Session&, std::uint64_t serial)> buildPage;
};

// Everything a job needs: the window's controls, the addresses, the shared state, the job threads.
struct Session {
  Session(MainControls& c, Endpoints e) : controls(c), endpoints(std::move(e)) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  MainControls& controls;
  Endpoints endpoints;
  // Inactivity time-out of the platform requests; 0 is the usual 10 seconds. Shortened only by
  // tests that need a stalled answer cut quickly.
  int requestTimeoutSeconds = 0;
  // Set when the program closes: platform requests still under way are abandoned at once
  // instead of holding the exit for up to their time-out.
  std::atomic<bool> cancelRequests{false};
  Guarded<SearchState> state;
  SearchSteps steps;
  // The newest-search gate (see `beginSearch` and `whenNewest`). Taken before `state`'s lock,
  // never after it.
  std::mutex newestGate;
  // Held while the sub-category box is emptied or filled, so two overlapping loads never mix
  // their entries in it. Only job threads take it, never the UI thread.
  std::mutex subCategoryBoxMutex;
  Jobs jobs;  // declared last: destroyed first, so running jobs end while the rest still exists
};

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
