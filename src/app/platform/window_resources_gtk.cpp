#include "app/window_resources.h"

#include <gtk/gtk.h>

namespace pinlan {

void applyCompactLook() {
  static const char css[] =
      "button, entry, combobox button, radiobutton, listbox row {"
      "  min-height: 0; padding-top: 1px; padding-bottom: 1px; }"
      "button, combobox button { padding-left: 4px; padding-right: 4px; }"
      "entry { padding-left: 3px; padding-right: 3px; }"
      "treeview.view { padding-top: 0; padding-bottom: 0; }"
      // The picture radios get the window's white background, as every control of the main
      // window does; the theme draws a checked radio as a white dot on a coloured disc, so on
      // white the dot vanished and both radios looked unchecked. The dot is drawn dark instead.
      "radiobutton radio:checked { color: #1a5fb4; }";
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  if (GdkScreen* screen = gdk_screen_get_default())
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

}  // namespace pinlan
