/*
 * Gives the label's widget its text as accessible name and the label role, for screen readers.
 */
#include "app/link_label.h"

#include <gtk/gtk.h>

namespace pinlan {

void LabelControl::describeToAccessibility(const wxString& label) {
  if (AtkObject* accessible = gtk_widget_get_accessible(GetHandle())) {
    atk_object_set_name(accessible, label.utf8_str());
    atk_object_set_role(accessible, ATK_ROLE_LABEL);
  }
}

}  // namespace pinlan
