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

}  // namespace pinlan
