/*
 * Gives the wizard panels their common ground: the rebuild trigger, the way to the Installer, the
 * frame on screen and the wiring of buttons. A panel reaches the window only through its parent,
 * the Installer, and that cell's `uiRoot`, so the screen functions do nothing until the panel has
 * been added as a child. Rebuilding goes in order: ResetUiPanel, then CreateDefaultPanelLayoutSL,
 * then the panel's own controls.
 */
#include "Utility/Installer/Panels/InstallPanel.h"

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScriptCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "k_Shared_Class/system/SysIO.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiButton.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiImage.h"
#include "Utility/Installer/Installer.h"

namespace {
// The trigger's value is a plain Cell; only a hierarchical value would take the default call.
void PanelDefault(Cell& value) {
  if (HCell* h = HCell::AsHCell(&value)) h->DefaultTags();
}
}  // namespace

const s_TagDecl InstallPanel::kTags[] = {DeclareTag<Cell>(L"Panel", &PanelDefault)};

Cell* InstallPanel::Create() { return nullptr; }

InstallPanel::InstallPanel() {
  // A virtual call in a constructor stops at this class, so a derived panel with tags of its own
  // has to allocate them in its own constructor.
  AllocTags();
  if (Tag* t = TagP(kTagPanel)) t->Dirty();
}

InstallPanel::~InstallPanel() = default;

void InstallPanel::AllocTags() {
  // The base level goes first, because this level's numbers begin at HCell::kTagsEnd.
  HCell::AllocTags();
  AllocTagLevel(kTagsBegin, kTags, kTagCount);
}

void InstallPanel::DefaultTags() {
  DefaultTagLevel(kTagsBegin, kTags, kTagCount);
  HCell::DefaultTags();
}

Installer* InstallPanel::InstallerM() {
  Cell* p = parent.Get();
  return CellCast<Installer>(p);
}

const Installer* InstallPanel::InstallerC() const {
  const Cell* p = parent.Get();
  return CellCast<Installer>(p);
}

SSlave<HCell> InstallPanel::InstallerSL() {
  Installer* installer = InstallerM();
  return installer ? SSlave<HCell>(installer) : SSlave<HCell>();
}

bool InstallPanel::IsPanelDirty() const {
  const Tag* t = TagP(kTagPanel);
  return t && t->IsDirty();
}

void InstallPanel::DirtyPanel() {
  if (Tag* t = TagP(kTagPanel)) t->Dirty();
}

// Needed before a new frame is built, since the layout function appends to the root and would
// leave the old controls beside it.
void InstallPanel::ResetUiPanel() {
  Installer* installer = InstallerM();
  UiBox* root = installer ? installer->uiRoot.Get() : nullptr;
  if (!root) return;
  root->children.Reset();
  root->Dirty();
  root->DirtyBox();
}

namespace {
// Adds `box` as the last child of `parent`; the box when it was taken, else null (deleted).
template <class B>
B* AddBox(UiBox& parent, B* box) {
  if (parent.CreateChildAdd(box)) return box;
  delete box;
  return nullptr;
}
}  // namespace

SSlave<UiBox> InstallPanel::CreateDefaultPanelLayoutSL() {
  Installer* installer = InstallerM();
  UiBox* root = installer ? installer->uiRoot.Get() : nullptr;
  if (!root) return SSlave<UiBox>();
  UiBox* a = AddBox(*root, new UiBox(ec_LayHV(1), e_UiBoxSize::Flexible));
  if (!a) return SSlave<UiBox>();
  UiBox* b = AddBox(*a, new UiBox(ec_LayHV(0), e_UiBoxSize::Flexible));
  if (!b) return SSlave<UiBox>();
  UiBox* c = AddBox(*b, new UiBox(ec_LayHV(1), e_UiBoxSize::Fixed(kBannerWidth)));
  // A failed banner column does not stop the build; the content box is still made and returned.
  if (c) {
    Path<wchar_t> banner;
    BannerPath(banner);
    AddBox(*c, new UiImage(banner.Length() > 0 ? banner.data : L"", e_UiBoxSize::Fixed(kBannerHeight)));
  }
  UiBox* d = AddBox(*b, new UiBox(ec_LayHV(1), e_UiBoxSize::GreedyMin(kMinContentWidth)));
  return d ? SSlave<UiBox>(d) : SSlave<UiBox>();
}

bool InstallPanel::SetButtonAction(UiButton& button, const Cell& action, const SSlave<HCell>& target) {
  Tag* tag = button.TagP(UiButton::kTagButtonUp);
  if (!tag || !tag->value || tag->value->ShortKey() != ScriptCell::kShortKey) return false;
  MemBlock* payload = new MemBlock(kPayloadChunk);
  MemBlockWriter writer(*payload);
  // Exported before the button is touched, so a failure leaves its script and links as they were.
  if (!action.Export(writer, false)) {
    delete payload;
    return false;
  }
  // Each call adds another item, so wiring a button twice gives it two actions. With an empty
  // target the item is added without a link, and the result is still true.
  static_cast<ScriptCell&>(*tag->value).AddItem(action.ShortKey(), payload);
  Synapser& links = tag->SynapserM();
  links.DropDeadLinks();
  if (HCell* t = target.Get()) links.Link(*t);
  return true;
}

void InstallPanel::BannerPathFor(const wchar_t* bundle, Path<wchar_t>& out) {
  out.SetString(L"");
  if (!bundle || !bundle[0]) return;
  s32 n = 0;
  while (bundle[n]) ++n;
  // For "/opt/tools/Setup" the first loop goes back from 16 to 11, just after the last "/", and
  // the second to 10, which leaves "/opt/tools". The limit of 1 keeps the "/" of "/Setup".
  s32 end = n;  // characters kept: up to and with the last "/"
  while (end > 0 && bundle[end - 1] != L'/') --end;
  while (end > 1 && bundle[end - 1] == L'/') --end;
  out.SetString(bundle, end);
  out.AddString(L"/InstallerData/vorna_banner.png");
}

void InstallPanel::BannerPath(Path<wchar_t>& out) {
  Path<wchar_t> bundle;
  if (!SysIO::PathToCurrentExe(bundle) || bundle.Length() == 0) {
    out.SetString(L"");
    return;
  }
  BannerPathFor(bundle.data, out);
}
