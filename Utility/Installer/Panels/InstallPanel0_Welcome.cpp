/*
 * Builds the agreement panel. When the panel is dirty, its old controls are dropped, the path of
 * the running bundle decides where the licence text is looked for, and a wrapped text in a scroll
 * view is set above a row of two buttons. The buttons only carry function numbers to the Installer
 * cell, so the next step is taken there.
 */
#include "Utility/Installer/Panels/InstallPanel0_Welcome.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"
#include "k_Shared_Class/system/SysIO.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiScrollView.h"
#include "Utility/Installer/Installer.h"
#include "Utility/Installer/Panels/PanelControls.h"

Cell* InstallPanel0_Welcome::Create() { return new InstallPanel0_Welcome(); }

DynamicString<wchar_t> InstallPanel0_Welcome::ReadLicense(const wchar_t* bundle) {
  Path<wchar_t> file;
  if (bundle) {
    // Stays -1 when there is no slash, so that slash + 1 is 0 and the file name stands alone. For
    // "/Apps/Setup.app" the last slash is at 5, and the first 6 characters, "/Apps/", are kept.
    s32 slash = -1;
    for (s32 i = 0; bundle[i]; ++i)
      if (bundle[i] == L'/') slash = i;
    file.SetString(bundle, slash + 1);
  }
  file.AddString(L"license.txt");
  DynamicString<wchar_t> text;
  if (SysIO::ReadTextUTF8FileToDASTR(file.data, text) != 0) return DynamicString<wchar_t>(kLicenseError);
  return text;
}

void InstallPanel0_Welcome::Refresh() {
  if (IsPanelDirty()) {
    ResetUiPanel();
    Path<wchar_t> bundle;
    const bool found = SysIO::PathToCurrentExe(bundle) && bundle.Length() > 0;
    const DynamicString<wchar_t> license = ReadLicense(found ? bundle.data : nullptr);
    SSlave<UiBox> contentRef = CreateDefaultPanelLayoutSL();
    if (UiBox* content = contentRef.Get()) {
      UiText* text = new UiText(license.TextOrEmpty(), e_UiBoxSize(e_UiBoxSize::Flexible),
                                ec_LRC(kPanelAlignLeft), ec_DUC(kPanelAlignCentre), false);
      text->WordWrapEnabled() = 1;
      UiScrollView::CreateWithControls(e_UiBoxSize(e_UiBoxSize::Flexible), content, text);
      // Without a parent cell the text was not taken into the tree, and nothing else would free
      // it.
      if (!text->ParentHCell()) delete text;

      const SSlave<HCell> installer = InstallerSL();
      UiBox* row = PanelRow(content);
      if (UiButton* exit = PanelButton(row, L"Exit", e_UiBoxSize(e_UiBoxSize::Flexible)))
        SetButtonAction(*exit, Installer_Fnc(Installer::fnc_Exit), installer);
      if (UiButton* agree = PanelButton(row, L"I Agree", e_UiBoxSize(e_UiBoxSize::Flexible)))
        SetButtonAction(*agree, Installer_Fnc(Installer::fnc_SearchingPlatforms), installer);
    }
  }
  HCell::Refresh();
}
