#include "app/native_box.h"

#include <gtk/gtk.h>

namespace pinlan {

bool endNativeBox(wxMessageDialog& box) {
  // The toolkit's box is the native one, run by gtk_dialog_run(), which only a response ends;
  // EndModal() knows nothing of that loop.
  GtkWidget* native = box.GetHandle();
  if (!native || !GTK_IS_DIALOG(native)) return false;
  gtk_dialog_response(GTK_DIALOG(native), GTK_RESPONSE_DELETE_EVENT);
  return true;
}

void keepClosableUnderBoxes(wxWindow* window) {
  // A box holds a grab over its window group while it waits, and the toolkit drops a close
  // request for any other window of that group: the window gets a group of its own.
  GtkWidget* native = window ? window->GetHandle() : nullptr;
  if (!native || !GTK_IS_WINDOW(native)) return;
  GtkWindowGroup* group = gtk_window_group_new();
  gtk_window_group_add_window(group, GTK_WINDOW(native));
  g_object_unref(group);  // the window holds it from here on
}

}  // namespace pinlan
