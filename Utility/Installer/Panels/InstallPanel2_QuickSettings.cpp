/*
 * Turns the Installer's batch list into buttons. Refresh rebuilds a dirty panel through Build,
 * which first counts hosts and installed plug-ins, then uses the counts to choose the heading and
 * the buttons for all hosts, and last adds one or two buttons for each batch that has transfers. A
 * batch button carries the batch's index in the list, so the list must keep its order for as long
 * as these buttons can be pressed.
 */
#include "Utility/Installer/Panels/InstallPanel2_QuickSettings.h"

#include "k_Shared_Class/system/WndGx/Ui/Controls/UiScrollView.h"
#include "Utility/Installer/Installer.h"
#include "Utility/Installer/Panels/PanelControls.h"

namespace {
// Decides what enters the two counts. The loop that makes the batch rows does not ask it; it goes
// by the kind number and the transfers.
bool IsHostKind(int kind) { return kind == batch_LightWave || kind == batch_Cinema4D; }

// Installation sources that make a host supported, with the host's name.
struct SupportedHost {
  const wchar_t* source;
  const wchar_t* name;
};
constexpr SupportedHost kSupportedHosts[] = {
    {L"LightWave/Plugin/macUB", L"LightWave"},
    {L"Cinema4D/Plugin/macUB", L"Cinema 4D"},
    {L"3DSMax/Plugin", L"3ds Max"},
};
}  // namespace

Cell* InstallPanel2_QuickSettings::Create() { return new InstallPanel2_QuickSettings(); }

bool InstallPanel2_QuickSettings::IsInstalledHere(const InstallBatch& batch) { return batch.HoldsPlugin(); }

s32 InstallPanel2_QuickSettings::CountHosts(const Container<InstallBatch>& batches) {
  s32 n = 0;
  for (s32 i = 0; i < batches.count; ++i)
    if (batches.items[i] && IsHostKind(batches.items[i]->Type())) ++n;
  return n;
}

s32 InstallPanel2_QuickSettings::CountInstalled(const Container<InstallBatch>& batches) {
  s32 n = 0;
  for (s32 i = 0; i < batches.count; ++i) {
    const InstallBatch* b = batches.items[i];
    if (b && IsHostKind(b->Type()) && IsInstalledHere(*b)) ++n;
  }
  return n;
}

DynamicString<wchar_t> InstallPanel2_QuickSettings::SupportedText() const {
  DynamicString<wchar_t> text(L"Installer supports: ");
  const Installer* installer = InstallerC();
  // Cleared only once a name has been written, so a skipped host leaves no stray comma. With the
  // LightWave source absent and the other two there, the text is "Installer supports: Cinema 4D,
  // 3ds Max".
  bool first = true;
  for (const SupportedHost& host : kSupportedHosts) {
    if (!installer || !installer->IsInstallSrcDir(host.source)) continue;
    if (!first) text.AddString(L", ");
    text.AddString(host.name);
    first = false;
  }
  return text;
}

void InstallPanel2_QuickSettings::Refresh() {
  if (IsPanelDirty()) {
    ResetUiPanel();
    SSlave<UiBox> content = CreateDefaultPanelLayoutSL();
    if (content.Get()) Build(*content.Get());
  }
  HCell::Refresh();
}

void InstallPanel2_QuickSettings::Build(UiBox& content) {
  const Installer* installer = InstallerC();
  if (!installer) return;
  const Container<InstallBatch>& batches = installer->batches;
  const SSlave<HCell> target = InstallerSL();
  const e_UiBoxSize flexible(e_UiBoxSize::Flexible);
  const e_UiBoxSize doubleLine(e_UiBoxSize::DoubleLine);
  // These counts take in batches without transfers, which get no row below, so a count can be
  // higher than the number of rows.
  const s32 hosts = CountHosts(batches);
  const s32 installed = CountInstalled(batches);

  if (hosts >= 1)
    PanelText(&content, L"Quick install settings:", e_UiBoxSize(e_UiBoxSize::Line), kPanelAlignLeft, true);
  if (hosts == 0) {
    PanelSpacer(&content, -1, flexible);
    PanelText(&content, L"None of supported platforms were found!", doubleLine, kPanelAlignCentre, true);
    const DynamicString<wchar_t> supported = SupportedText();
    PanelText(&content, supported.data, doubleLine, kPanelAlignCentre, true);
  }
  // The buttons for all hosts need two or more to act on; with one host its own row does the same
  // work.
  if (hosts >= 2)
    if (UiButton* b = PanelButton(&content, L"Install into all", doubleLine))
      SetButtonAction(*b, Installer_Fnc(Installer::fnc_QuickInstallToAll), target);
  if (installed >= 2)
    if (UiButton* b = PanelButton(&content, L"Remove from all", doubleLine))
      SetButtonAction(*b, Installer_Fnc(Installer::fnc_QuickRemoveFromAll), target);
  // The spacers are empty boxes, not leaves: their given sizes stand (a leaf is at least a unit).
  if (hosts >= 2) PanelSpacer(&content, 1, e_UiBoxSize(e_UiBoxSize::HalfLine));

  // The whole list is measured, including null entries and batches that get no row: 5 entries go
  // straight into the panel, 6 into a scroll view.
  const bool direct = batches.count < kScrollFrom;
  UiBox* rows = &content;
  if (!direct) {
    rows = new UiBox(ec_LayHV(1), flexible);
    UiScrollView::CreateWithControls(flexible, &content, rows);
    // If the view did not take the box, rows becomes null. The loop below may still run, because
    // the Panel functions accept a null parent and return null, and the bottom row with "Back" is
    // still added.
    if (!rows->ParentHCell()) {
      delete rows;
      rows = nullptr;
    }
  }
  // One pass for each kind groups the rows by kind and keeps the list order inside a group. A gap
  // comes before kinds 1 and 2 even when a group is empty.
  for (int kind = 0; kind <= 2; ++kind) {
    if (kind > 0) PanelSpacer(rows, 1, e_UiBoxSize::Fixed(4));
    for (s32 i = 0; i < batches.count; ++i) {
      const InstallBatch* batch = batches.items[i];
      if (!batch || batch->Type() != kind || batch->transfers.count == 0) continue;
      const bool here = IsInstalledHere(*batch);
      DynamicString<wchar_t> title(here ? L"Reinstall in " : L"Install into ");
      title.AddString(batch->name);
      // The parameter is i, the place in the batch list, not the number of the row. If entry 0 is
      // skipped, the first button still sends 1 for entry 1.
      if (UiButton* b = PanelButton(rows, title.data, doubleLine))
        SetButtonAction(*b, Installer_Param_Fnc(Installer::fnc_QuickInstallTo, i), target);
      if (here) {
        DynamicString<wchar_t> remove(L"Remove from ");
        remove.AddString(batch->name);
        if (UiButton* b = PanelButton(rows, remove.data, doubleLine))
          SetButtonAction(*b, Installer_Param_Fnc(Installer::fnc_QuickRemoveFrom, i), target);
      }
    }
  }
  // Takes the spare height when there is no scroll view, which is itself flexible, so that the
  // bottom row stays at the bottom.
  if (direct) PanelSpacer(&content, -1, flexible);

  UiBox* row = PanelRow(&content);
  if (UiButton* back = PanelButton(row, L"Back", flexible))
    SetButtonAction(*back, Installer_Fnc(Installer::fnc_Welcome), target);
  PanelSpacer(row, -1, flexible);
}
