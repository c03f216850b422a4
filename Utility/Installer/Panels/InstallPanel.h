// InstallPanel: the base of the wizard panels.
//
// A panel is a plain data cell, the only child of the Installer; it draws nothing itself.
// Its one tag "Panel" (a plain Cell) is the rebuild trigger: dirty at construction, cleared by
// the ordinary refresh. A concrete panel's Refresh, when the trigger is dirty, empties the
// window's UiRoot, builds the common frame (CreateDefaultPanelLayoutSL) and fills its content
// box; then it runs HCell::Refresh. Controls live under the UiRoot, not under the panel.
//
// Wizard buttons are wired by SetButtonAction: one script item (class key and exported payload
// of an action cell) and a link to the target. Main thread only.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"
#include "k_Shared_Class/system/WndGx/Ui/UiBox.h"

class Installer;
class UiButton;

class InstallPanel : public HCell {
  CELL_CLASS_KEYS(InstallPanel, HCell)

public:
  static constexpr s32 kTagPanel = 0;
  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = HCell::kTagsEnd, kTagCount = 1, kTagsEnd = kTagsBegin + kTagCount;

  // Width of the banner column and height of the banner, in pixels.
  static constexpr float kBannerWidth = 96;
  static constexpr float kBannerHeight = 480;
  // Least width of the content box: each of a bottom row's two buttons keeps 152 px, more
  // than its title needs, however narrow the window is made. With the banner column the
  // window is at least 400 px wide.
  static constexpr float kMinContentWidth = 304;
  // Chunk size of the payload block of a button's script item.
  static constexpr u64 kPayloadChunk = 1024;

  // An ordinary HCell, then the "Panel" tag, marked dirty.
  InstallPanel();
  ~InstallPanel() override;

  void AllocTags() override;
  void DefaultTags() override;

  // The parent as the Installer; null without a parent.
  Installer* InstallerM();
  const Installer* InstallerC() const;
  // A shared reference to the Installer; empty without a parent.
  SSlave<HCell> InstallerSL();
  // Deletes every child of the Installer's UiRoot; nothing without one.
  void ResetUiPanel();
  // Builds the common frame under the UiRoot (banner column left, content box right) and
  // returns the content box; empty without a UiRoot.
  SSlave<UiBox> CreateDefaultPanelLayoutSL();
  // Whether the rebuild trigger is dirty.
  bool IsPanelDirty() const;
  // Marks the rebuild trigger dirty (the panel rebuilds at its next Refresh).
  void DirtyPanel();

  // Appends to the button's "ButtonUp_Script" one item (the class key of `action` and its
  // exported payload) and links the tag to `target` (after dropping dead links). `action` is
  // only read. False when the button has no such tag or the payload cannot be exported.
  static bool SetButtonAction(UiButton& button, const Cell& action, const SSlave<HCell>& target);

  // The banner path for an application bundle at `bundle`: the bundle's folder without
  // trailing "/" (one character always stays), then "/InstallerData/vorna_banner.png"; empty
  // for an empty bundle path.
  static void BannerPathFor(const wchar_t* bundle, Path<wchar_t>& out);
  // BannerPathFor the running program's bundle; empty when it cannot be found.
  static void BannerPath(Path<wchar_t>& out);
};
