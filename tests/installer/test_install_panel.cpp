// The wizard panel base on a real window (Xvfb in the test run): the trigger tag, the common
// frame laid out in an 800 x 600 window, the banner path, and buttons whose released script
// hands an action cell to the linked Installer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/BasicCells/ScriptCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiButton.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiImage.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"
#include "tests/window/window_test.h"
#include "Utility/Installer/Installer.h"
#include "Utility/Installer/Panels/InstallPanel.h"
#include "Utility/Installer/RegisterAllCells.h"

namespace {

// A concrete panel: the common frame and one button sending `action` to the Installer.
class ProbePanel : public InstallPanel {
  CELL_CLASS_KEYS(ProbePanel, InstallPanel)

public:
  int builds = 0;
  SSlave<UiBox> content;
  SSlave<HCell> button;
  Cell* action = nullptr;  // not owned

  void Refresh() override {
    if (IsPanelDirty()) {
      ++builds;
      ResetUiPanel();
      content = CreateDefaultPanelLayoutSL();
      if (UiBox* box = content.Get()) {
        UiButton* b = new UiButton(L"Go", e_UiBoxSize::Flexible, fc_UiButtMode(0), ec_LRC(2), ec_DUC(2));
        box->ConnectAdd(b);
        button = b;
        if (action) SetButtonAction(*b, *action, InstallerSL());
      }
    }
    HCell::Refresh();
  }
};
Cell* ProbePanel::Create() { return new ProbePanel(); }

class InstallPanelTest : public WindowTest<> {
protected:
  Installer* installer = nullptr;  // detached, owned here

  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    Cell::s_cell_table.ResizeAndRehash(64);
    GCell::s_gcelltable.ResizeAndRehash(64);
    RegisterAllCells();
    Cell::RegisterClass<Installer>();
    Cell::RegisterClass<Installer_Fnc>();
    Cell::RegisterClass<Installer_Param_Fnc>();
    Cell::RegisterClass<InstallPanel>();
    Cell::RegisterClass<ProbePanel>();
    setenv("HOME", folder.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(OpenWindow(L"VORNA test", Vec2<int>(0, 0), Vec2<int>(800, 600)));
    installer = new Installer(GCell::Detached{});
  }
  void TearDown() override {
    delete installer;
    WindowTest::TearDown();
  }

  ProbePanel* Show(Cell* action = nullptr) {
    ProbePanel* p = new ProbePanel();
    p->action = action;
    installer->DestroyPanel();
    EXPECT_TRUE(installer->CreateChildAdd(p).Get());
    return p;
  }
  // One frame of the Installer (the panel builds) and of the window (layout).
  void Frames(int n = 2) {
    for (int i = 0; i < n; ++i) {
      installer->Frame();
      wnd->Frame();
    }
  }
};

TEST_F(InstallPanelTest, ClassTagAndParentAccess) {
  InstallPanel* made = static_cast<InstallPanel*>(Cell::CreateFromKey(InstallPanel::kShortKey));
  EXPECT_EQ(made, nullptr);  // the base is never made by the registry
  ProbePanel orphan;
  EXPECT_STREQ(orphan.InstallPanel::FullKey(), L"InstallPanel");
  EXPECT_EQ(InstallPanel::BaseShortKeyStat(), HCell::kShortKey);
  ASSERT_EQ(orphan.tags.count, 1);
  EXPECT_STREQ(orphan.tags.items[0]->NameC(), L"Panel");
  EXPECT_EQ(orphan.TagP(0)->value->ShortKey(), Cell::kShortKey);
  EXPECT_TRUE(orphan.IsPanelDirty());
  EXPECT_TRUE(orphan.dirty);
  orphan.DefaultTags();  // the plain value takes no default call
  EXPECT_EQ(orphan.TagP(0)->value->ShortKey(), Cell::kShortKey);

  // Without a parent: no Installer, no controls.
  EXPECT_EQ(orphan.InstallerM(), nullptr);
  EXPECT_EQ(orphan.InstallerC(), nullptr);
  EXPECT_FALSE(orphan.InstallerSL().Get());
  const s32 rootChildren = wnd->UiRootM()->children.count;
  orphan.ResetUiPanel();
  EXPECT_FALSE(orphan.CreateDefaultPanelLayoutSL().Get());
  orphan.Refresh();
  EXPECT_EQ(orphan.builds, 1);
  EXPECT_FALSE(orphan.content.Get());
  EXPECT_EQ(wnd->UiRootM()->children.count, rootChildren);
  EXPECT_FALSE(orphan.IsPanelDirty());

  ProbePanel* p = Show();
  EXPECT_EQ(p->InstallerM(), installer);
  EXPECT_EQ(static_cast<const ProbePanel*>(p)->InstallerC(), installer);
  EXPECT_EQ(p->InstallerSL().Get(), installer);
}

TEST_F(InstallPanelTest, CommonFrameInTheStandardWindow) {
  ASSERT_EQ(installer->uiRoot.Get(), static_cast<UiBox*>(wnd->UiRootM()));
  ProbePanel* p = Show();
  Frames();
  EXPECT_EQ(p->builds, 1);
  UiBox* root = wnd->UiRootM();
  ASSERT_EQ(root->children.count, 1);
  UiBox* a = UiBox::AsBox(root->children.items[0]);
  ASSERT_TRUE(a && a->children.count == 1);
  EXPECT_EQ(a->ChildLayoutType(), 1);
  UiBox* b = UiBox::AsBox(a->children.items[0]);
  ASSERT_TRUE(b && b->children.count == 2);
  EXPECT_EQ(b->ChildLayoutType(), 0);
  UiBox* c = UiBox::AsBox(b->children.items[0]);
  UiBox* d = UiBox::AsBox(b->children.items[1]);
  ASSERT_TRUE(c && d);
  EXPECT_EQ(d, p->content.Get());
  EXPECT_EQ(c->ChildLayoutType(), 1);
  EXPECT_EQ(d->ChildLayoutType(), 1);
  EXPECT_FLOAT_EQ(c->Box().maxX - c->Box().minX, 96);
  EXPECT_FLOAT_EQ(d->Box().maxX - d->Box().minX, 704);
  EXPECT_FLOAT_EQ(d->Box().minX, 96);
  ASSERT_EQ(c->children.count, 1);
  ASSERT_EQ(c->children.items[0]->ShortKey(), UiImage::kShortKey);
  UiImage* banner = static_cast<UiImage*>(c->children.items[0]);
  EXPECT_FLOAT_EQ(banner->Box().maxY - banner->Box().minY, 480);
  EXPECT_FLOAT_EQ(banner->Box().maxY, 600);  // the top of the column (y points up)
  EXPECT_EQ(banner->ImagePath().Length(), 0);  // the test program lies in no bundle
}

TEST_F(InstallPanelTest, TriggerRebuildsOncePerFrame) {
  ProbePanel* p = Show();
  Frames();
  ASSERT_EQ(p->builds, 1);
  Frames();
  EXPECT_EQ(p->builds, 1);  // a clean trigger builds nothing
  p->DirtyPanel();
  p->DirtyPanel();
  Frames(1);
  EXPECT_EQ(p->builds, 2);
  p->Refresh();
  EXPECT_EQ(p->builds, 2);
  // The rebuild replaced the controls: still one frame under the root.
  EXPECT_EQ(wnd->UiRootM()->children.count, 1);
}

TEST_F(InstallPanelTest, BannerPathOfABundle) {
  struct Case {
    const wchar_t* bundle;
    const wchar_t* path;
  } cases[] = {
      {L"/Volumes/F/VORNA Installer.app", L"/Volumes/F/InstallerData/vorna_banner.png"},
      {L"/Volumes/F//VORNA Installer.app", L"/Volumes/F/InstallerData/vorna_banner.png"},
      {L"/VORNA Installer.app", L"//InstallerData/vorna_banner.png"},
      {L"", L""},
      {nullptr, L""},
  };
  for (const Case& c : cases) {
    Path<wchar_t> out;
    InstallPanel::BannerPathFor(c.bundle, out);
    EXPECT_EQ(std::wstring(out.Length() > 0 ? out.data : L""), std::wstring(c.path)) << (c.bundle ? c.bundle : L"null");
  }
}

TEST_F(InstallPanelTest, ButtonScriptReachesTheInstaller) {
  // A quick-settings row button: function 7 for row 1.
  installer->batches.Move(new PresetsInstallBatch(L"Presets"));
  installer->batches.Move(new C4dInstallBatch(L"Cinema 4D R19"));
  Installer_Param_Fnc row(Installer::fnc_QuickInstallTo, 1);
  ProbePanel* p = Show(&row);
  Frames();
  UiButton* button = static_cast<UiButton*>(p->button.Get());
  ASSERT_TRUE(button);

  // One item: the action's class key and its exported payload, in a 1024-byte-chunk block.
  const ScriptCell& script = button->Script(UiButton::kTagButtonUp);
  ASSERT_EQ(script.items.count, 1);
  EXPECT_EQ(script.items.items[0]->first.value, Installer_Param_Fnc::kShortKey);
  ASSERT_TRUE(script.items.items[0]->second);
  EXPECT_EQ(script.items.items[0]->second->chunkSize, 1024u);
  SMaster<Cell> rebuilt = script.ExeSM();
  ASSERT_TRUE(rebuilt.Get());
  EXPECT_TRUE(*rebuilt.Get() == row);
  Tag* up = button->TagP(UiButton::kTagButtonUp);
  ASSERT_TRUE(up->synapser);
  ASSERT_EQ(up->synapser->LiveLinks(), 1);
  EXPECT_EQ(up->synapser->links.items[0]->Get(), installer);

  button->PressButton(false);
  // Row 1 installs, the presets go along; the configuration check found nothing to fix, so
  // the installation started.
  EXPECT_EQ(installer->batches[1]->filesInstall.value, choice_Install);
  EXPECT_EQ(installer->batches[0]->filesInstall.value, choice_Install);
  ASSERT_TRUE(installer->processor);
  installer->processor->WaitForEnd();
}

TEST_F(InstallPanelTest, ExitButtonClosesTheWindowAndDeadTargetsAreDropped) {
  Installer_Fnc exitFnc(Installer::fnc_Exit);
  ProbePanel* p = Show(&exitFnc);
  Frames();
  UiButton* button = static_cast<UiButton*>(p->button.Get());
  ASSERT_TRUE(button);
  EXPECT_EQ(button->Script(UiButton::kTagButtonUp).items.items[0]->second->Size(), 4u);
  ASSERT_FALSE(wnd->GetNeedClose());
  button->PressButton(false);
  EXPECT_TRUE(wnd->GetNeedClose());

  // A button wired to an Installer that is gone sends to nobody; wiring again drops the dead
  // link before linking the new target.
  UiButton loose(L"x", e_UiBoxSize::Flexible, fc_UiButtMode(0), ec_LRC(2), ec_DUC(2));
  {
    Installer gone{GCell::Detached{}};
    ASSERT_TRUE(InstallPanel::SetButtonAction(loose, exitFnc, SSlave<HCell>(&gone)));
  }
  loose.PressButton(false);
  ASSERT_TRUE(InstallPanel::SetButtonAction(loose, Cell(), p->InstallerSL()));
  Tag* up = loose.TagP(UiButton::kTagButtonUp);
  EXPECT_EQ(up->synapser->links.count, 1);
  EXPECT_EQ(up->synapser->links.items[0]->Get(), installer);
  const ScriptCell& script = loose.Script(UiButton::kTagButtonUp);
  ASSERT_EQ(script.items.count, 2);
  EXPECT_EQ(script.items.items[1]->first.value, Cell::kShortKey);
  EXPECT_EQ(script.items.items[1]->second->Size(), 0u);  // a cell without data writes nothing
}

}  // namespace
