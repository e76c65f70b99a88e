#include "app/window_resources.h"

#include <wx/mstream.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xh_bttn.h>
#include <wx/xrc/xh_choic.h>
#include <wx/xrc/xh_dlg.h>
#include <wx/xrc/xh_listb.h>
#include <wx/xrc/xh_panel.h>
#include <wx/xrc/xh_radbt.h>
#include <wx/xrc/xh_sttxt.h>
#include <wx/xrc/xh_text.h>
#include <wx/xrc/xmlres.h>

#include "app/link_label.h"
#include "app/windows_xrc.h"

namespace pinlan {

bool loadWindowResources() {
  wxXmlResource* resources = wxXmlResource::Get();
  // The classes the layouts use, not all seventy the loader knows: every handler made at start
  // is start-up time.
  resources->AddHandler(new wxDialogXmlHandler);
  resources->AddHandler(new wxPanelXmlHandler);
  resources->AddHandler(new wxButtonXmlHandler);
  resources->AddHandler(new wxTextCtrlXmlHandler);
  resources->AddHandler(new wxChoiceXmlHandler);
  resources->AddHandler(new wxListBoxXmlHandler);
  resources->AddHandler(new wxRadioButtonXmlHandler);
  resources->AddHandler(new wxStaticTextXmlHandler);
  resources->AddHandler(new LabelControlXmlHandler);
  wxMemoryInputStream in(kWindowsXrc.data(), kWindowsXrc.size());
  auto* doc = new wxXmlDocument;
  if (!doc->Load(in, "UTF-8") || !doc->IsOk()) {
    delete doc;
    return false;
  }
  return resources->LoadDocument(doc, "windows.xrc");
}

bool loadDialogLayout(wxDialog* dialog, wxWindow* parent, const wxString& name) {
  wxXmlResource* resources = wxXmlResource::Get();
  if (!resources->LoadDialog(dialog, parent, name)) return false;
  // The loader converts the window's own size before it gives the window the layout's font, so
  // the size comes out in larger units than the controls inside. Converted again here, window
  // and controls share one unit.
  if (const wxXmlNode* node = resources->GetResourceNode(name)) {
    for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext()) {
      if (child->GetName() != "size") continue;
      long width = 0, height = 0;
      const wxString value = child->GetNodeContent();
      if (value.EndsWith("d") && value.BeforeFirst(',').ToLong(&width) &&
          value.AfterFirst(',').BeforeLast('d').ToLong(&height)) {
        dialog->SetClientSize(dialog->ConvertDialogToPixels(wxSize(width, height)));
        dialog->Centre();
      }
    }
  }
  return true;
}

}  // namespace pinlan
