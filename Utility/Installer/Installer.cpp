/*
 * Runs the wizard as a chain of panels, each put up through ShowPanel. Button actions enter at
 * Processing and go on to Fnc or ParamFnc, which change the panel, set choices or start a worker.
 * Frame polls the workers and moves the wizard on when one ends: from the search to the quick
 * settings, from the installation to the report. Between the two, a quick choice leads to
 * CreatePanelFix, whose check picks the fix panel, the installation, a wait or a report.
 */
#include "Utility/Installer/Installer.h"

#include <atomic>

#include "k_Shared_Class/PlatfLinux/WSysIO.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/system/Gates/HddGate.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBoxMessages.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"
#include "Utility/Installer/Batches/HostSharing.h"
#include "Utility/Installer/Batches/InstallSources.h"
#include "Utility/Installer/Panels/InstallPanel3_Fix.h"
#include "Utility/Installer/Panels/InstallPanel5_InstallationComplete.h"

// ---- action cells ----

Cell* Installer_Fnc::Create() { return new Installer_Fnc(); }

Cell* Installer_Param_Fnc::Create() { return new Installer_Param_Fnc(); }

void Installer_Param_Fnc::Copy(const Cell& other) {
  IdxCell::Copy(other);
  if (other.ShortKey() == kShortKey) parameter = static_cast<const Installer_Param_Fnc&>(other).parameter;
}

// The base comparison runs first and must already have turned away cells of another class, since
// the cast after it checks nothing.
bool Installer_Param_Fnc::operator==(const Cell& other) const {
  return IdxCell::operator==(other) && parameter.value == static_cast<const Installer_Param_Fnc&>(other).parameter.value;
}

bool Installer_Param_Fnc::Import(MemBlockReader& reader, double /*version*/, CellLinkList* /*links*/) {
  // Read into locals first: a payload of four bytes fails at the second read with the cell
  // unchanged. Eight bytes holding 7 and 2 mean "install to row 2".
  s32 function = 0, param = 0;
  if (!reader.ReadNextRaw(&function, sizeof(function))) return false;
  if (!reader.ReadNextRaw(&param, sizeof(param))) return false;
  value.value = function;
  parameter.value = param;
  return true;
}

// When the second write fails, the first number is already in the block, so the caller has to
// discard the block.
bool Installer_Param_Fnc::Export(MemBlockWriter& writer, bool /*withLinks*/) const {
  if (!writer.AddRaw(&value.value, sizeof(value.value))) return false;
  return writer.AddRaw(&parameter.value, sizeof(parameter.value));
}

// ---- Installer ----

namespace {
InstallPanel* MakeCompletePanel(InstallBatchProcessor& processor) {
  return new InstallPanel5_InstallationComplete(processor);
}
}  // namespace

InstallPanel* (*installer_test_seam::makeCompletePanel)(InstallBatchProcessor& processor) = &MakeCompletePanel;
const wchar_t* installer_test_seam::tutorialVideoAddress = Installer::kTutorialVideoAddress;

const wchar_t* Installer::TutorialVideoAddress() {
  return installer_test_seam::tutorialVideoAddress ? installer_test_seam::tutorialVideoAddress : L"";
}

Cell* Installer::Create() { return new Installer(Detached{}); }

Installer::Installer() : GCell(HddGateKey()) { TakeUiRoot(); }

Installer::Installer(Detached) : GCell(HddGateKey(), Detached{}) { TakeUiRoot(); }

Installer::~Installer() {
  // Both workers were built on `batches`, so each is told to stop, waited for and deleted before
  // the list goes.
  if (discovery && discovery->running.load(std::memory_order_acquire)) {
    discovery->stop.store(true);
    discovery->WaitForEnd();
  }
  if (processor && processor->running.load(std::memory_order_acquire)) {
    processor->stop.store(true);
    processor->WaitForEnd();
  }
  processor.Reset();
  discovery.Reset();
  batches.Reset();
  uiRoot.Release();
}

// Without a window the reference stays empty, and the panels' frame functions then return without
// building anything.
void Installer::TakeUiRoot() {
  WndGx* window = WndGx::WndM();
  UiRoot* root = window ? window->UiRootM() : nullptr;
  uiRoot = static_cast<const UiBox*>(root);
}

SSlave<Cell> Installer::Processing(const Cell& action) {
  if (const Installer_Param_Fnc* f = CellCast<Installer_Param_Fnc>(action)) {
    ParamFnc(f->value, f->parameter);
    return SSlave<Cell>();
  }
  if (const Installer_Fnc* f = CellCast<Installer_Fnc>(action)) {
    Fnc(f->value);
    return SSlave<Cell>();
  }
  return GCell::Processing(action);
}

bool Installer::IsProcess(u64 key) const { return key == UiBox_Process_TimeDelta_Act::kShortKey; }

bool Installer::IsConnectable(u64 key) const {
  if (!Cell::s_cell_table.FindP(HashKeySimple(key))) return false;
  return Cell::IsInherited(key, InstallPanel::kShortKey);
}

bool Installer::IsWorkerRunning() const {
  return (discovery && discovery->running.load(std::memory_order_acquire)) ||
         (processor && processor->running.load(std::memory_order_acquire));
}

void Installer::Frame() {
  // With no panel yet, this shows the first one. ShowPanel marks the cell dirty again, so a later
  // frame refreshes the new panel.
  if (dirty) {
    GCell::Refresh();
    if (children.count == 1 && children.items[0])
      children.items[0]->Refresh();
    else
      CreatePanelWelcome();
  }
  // Deleting the finished search makes this hand-over happen once. The sort comes before the panel
  // because a row number in a later quick choice is a position in `batches`.
  if (discovery && !discovery->running.load(std::memory_order_acquire)) {
    discovery.Reset();
    for (InstallBatch* batch : batches)
      if (batch) batch->RefreshFileConflict();
    SortInstallBatches();
    CreatePanelQuickSettings();
  }
  // Any answer but busy ends the wait, a failure too: CreatePanelFix then tries for itself and
  // shows the outcome.
  if (checkPending && !IsWorkerRunning() && checkPending->TryTake() != runLock_Busy) CreatePanelFix();
  // The processor stays after its run, so its clear flag alone would bring up the report again in
  // every frame; the test of the child's class stops that.
  if (processor && !processor->running.load(std::memory_order_acquire) && children.count == 1 && children.items[0] &&
      !Cell::IsInherited(children.items[0]->ShortKey(), kPanelCompleteKey))
    CreatePanelInstallationComplete(*processor);
}

void Installer::Fnc(const Index& function) {
  const s32 f = function.value;
  // The batches belong to a running worker: nothing may touch them until it is done.
  if (f >= fnc_SearchingPlatforms && f <= fnc_QuickRemoveFromAll && IsWorkerRunning()) return;
  switch (f) {
    case fnc_Welcome: CreatePanelWelcome(); break;
    case fnc_SearchingPlatforms: CreatePanelSearchingPlatforms(); break;
    case fnc_QuickSettings: CreatePanelQuickSettings(); break;
    case fnc_Fix: CreatePanelFix(); break;
    case fnc_Installation: CreatePanelInstallation(); break;
    case fnc_QuickInstallToAll: QuickInstallToAll(); break;
    case fnc_QuickRemoveFromAll: QuickRemoveFromAll(); break;
    case fnc_TutorialVideo: OpenTutorialVideo(); break;
    case fnc_Exit: CloseWindow(); break;
    default: break;
  }
}

void Installer::ParamFnc(const Index& function, const Index& parameter) {
  if (function.value != fnc_QuickInstallTo && function.value != fnc_QuickRemoveFrom) return;
  if (IsWorkerRunning()) return;
  if (function.value == fnc_QuickInstallTo)
    QuickInstallTo(parameter.value);
  else
    QuickRemoveFrom(parameter.value);
}

// ---- panels ----

namespace {
InstallPanel* PanelFromRegistry(u64 key) {
  return static_cast<InstallPanel*>(Cell::CreateFromKey(key, InstallPanel::kShortKey));
}
}  // namespace

InstallPanel* Installer::NewPanelWelcome() { return PanelFromRegistry(kPanelWelcomeKey); }
InstallPanel* Installer::NewPanelSearchingPlatforms() { return PanelFromRegistry(kPanelSearchingKey); }
InstallPanel* Installer::NewPanelQuickSettings() { return PanelFromRegistry(kPanelQuickSettingsKey); }
InstallPanel* Installer::NewPanelInstallation() { return PanelFromRegistry(kPanelInstallationKey); }

InstallPanel* Installer::NewPanelFix(const DynamicArray<e_InstallBatchFix>& fixes) {
  return new InstallPanel3_Fix(fixes);
}

InstallPanel* Installer::NewPanelInstallationComplete(InstallBatchProcessor& finished) {
  InstallPanel* (*const make)(InstallBatchProcessor&) = installer_test_seam::makeCompletePanel;
  return make ? make(finished) : nullptr;
}

void Installer::DestroyPanel() { children.Reset(); }

// Every change of panel cancels a waiting check, so a caller that wants to wait must set
// `checkPending` after this call. A panel that is not accepted as a child still belongs to this
// function and is deleted.
void Installer::ShowPanel(InstallPanel* panel) {
  checkPending.Reset();
  DestroyPanel();
  if (panel && !CreateChildAdd(panel)) delete panel;
  Dirty();
}

void Installer::CreatePanelWelcome() { ShowPanel(NewPanelWelcome()); }

void Installer::CreatePanelQuickSettings() { ShowPanel(NewPanelQuickSettings()); }

void Installer::CreatePanelInstallationComplete(InstallBatchProcessor& finished) {
  ShowPanel(NewPanelInstallationComplete(finished));
}

void Installer::CreatePanelSearchingPlatforms() {
  ShowPanel(NewPanelSearchingPlatforms());
  // The old search refers to the list, so it goes before the list is emptied; the new one then
  // fills the same list. Its `running` flag must be set by the time Start returns, or Frame would
  // take the search for finished.
  discovery.Reset();
  batches.Reset();
  discovery.Reset(new InstallBatchGen(batches));
  if (!discovery->Start()) discovery->StartDebug();  // no thread: the search runs here
}

void Installer::CreatePanelInstallation() {
  // Comes first because a report panel still on screen reads the lists of the old processor, which
  // the next line deletes.
  ShowPanel(NewPanelInstallation());
  processor.Reset(new InstallBatchProcessor(batches));
  if (!processor->Start()) processor->StartDebug();  // no thread: the installation runs here
}

void Installer::CreatePanelFix() {
  // A check that was waiting already shows the installing panel; its lock goes, the check
  // takes its own.
  const bool waited = static_cast<bool>(checkPending);
  checkPending.Reset();
  DynamicArray<e_InstallBatchFix> fixes;
  // Set before each check, since a new search makes new batches that do not have the pointer yet.
  // The watch belongs to the installer and outlives them.
  for (InstallBatch* b : batches)
    if (b) b->modelers = &modelers;
  SObject<InstallBatchProcessor> check(new InstallBatchProcessor(batches));  // never started
  const e_RunLock taken = check->CheckAndFix(fixes, false);
  if (taken != runLock_Taken) {
    if (!waited) ShowPanel(NewPanelInstallation());
    if (taken == runLock_Busy) {
      // Another installer is changing hosts: Frame watches the lock, and the panel stays.
      checkPending.Reset(new InstallRunLock());
    } else {
      // Nothing was checked: the report tells why ("Cannot lock: ").
      processor = std::move(check);
    }
    return;
  }
  if (fixes.count > 0)
    ShowPanel(NewPanelFix(fixes));
  else
    CreatePanelInstallation();
}

// ---- quick choices ----

void Installer::QuickInstallToAll() { QuickChooseAll(true); }

void Installer::QuickRemoveFromAll() { QuickChooseAll(false); }

void Installer::QuickInstallTo(s32 row) { QuickChooseRow(true, row); }

void Installer::QuickRemoveFrom(s32 row) { QuickChooseRow(false, row); }

void Installer::QuickChooseAll(bool install) {
  for (InstallBatch* b : batches)
    if (b) b->QuickChooseAll(install);
  // Works on the whole list, so it runs once every batch has its own choice, and before the check.
  HostSharing::ShareChoices(batches.items, batches.count);
  CreatePanelFix();
}

// Every batch is told, not just the chosen one: with three batches and row 1 they get false, true,
// false. Null entries keep their position, so the row numbers still fit. A row outside the list
// gives false to all.
void Installer::QuickChooseRow(bool install, s32 row) {
  for (s32 i = 0; i < batches.count; ++i)
    if (InstallBatch* b = batches.items[i]) b->QuickChooseRow(install, i == row);
  HostSharing::ShareChoices(batches.items, batches.count);
  CreatePanelFix();
}

// ---- other functions ----

bool Installer::IsSecureAddress(const wchar_t* address) {
  static constexpr wchar_t kScheme[] = L"https://";
  if (!address) return false;
  for (s32 i = 0; kScheme[i] != 0; ++i)
    if (address[i] != kScheme[i]) return false;
  return true;
}

void Installer::OpenTutorialVideo() {
  const wchar_t* address = TutorialVideoAddress();
  if (!IsSecureAddress(address)) return;
  sys.ObjDefer()->GetWeb().OpenWebPage(address);
}

void Installer::CloseWindow() {
  if (WndGx* window = WndGx::WndM()) window->SetNeedClose(true);
}

// A selection sort for each kind from 0 to 4 that swaps only batches of the same kind. Kinds 1, 0,
// 1, 0 with versions 9, 5, 7, 3 become versions 7, 3, 9, 5, the kinds staying where they were.
// Null entries and other kinds do not move.
void Installer::SortInstallBatches() {
  if (batches.count < 2) return;
  InstallBatch** items = batches.items;
  const s32 n = batches.count;
  for (int t = 0; t <= 4; ++t) {
    for (s32 j = 0; j < n - 1; ++j) {
      if (!items[j] || items[j]->Type() != t) continue;
      s32 k = j;
      for (s32 l = j + 1; l < n; ++l)
        if (items[l] && items[l]->Type() == t && items[l]->version < items[k]->version) k = l;
      if (k != j) {
        InstallBatch* swap = items[j];
        items[j] = items[k];
        items[k] = swap;
      }
    }
  }
}

// The leading "::" picks the free function; without it the member would call itself.
bool Installer::IsInstallSrcDir(const wchar_t* relative) const { return ::IsInstallSrcDir(relative); }
