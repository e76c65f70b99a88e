#include "app/program_start.h"

#include <csignal>

#include <glib-unix.h>

namespace pinlan {

void reachStarterConsole() {}

namespace {

gboolean onEndRequest(gpointer close) {
  (*static_cast<std::function<void()>*>(close))();
  return G_SOURCE_CONTINUE;
}

}  // namespace

void closeOnEndRequest(std::function<void()> close) {
  // The loop's signal sources run the handler on the UI thread, where closing a window is
  // allowed, unlike in a signal handler. They stay for the whole run, and so does the call.
  auto* kept = new std::function<void()>(std::move(close));
  for (const int signal : {SIGTERM, SIGINT}) g_unix_signal_add(signal, &onEndRequest, kept);
}

}  // namespace pinlan
