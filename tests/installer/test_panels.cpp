// The wizard panels on a real window (Xvfb in the test run): the controls each panel builds
// under the window's root, in order, with their sizes, alignments and colours; where each
// button's action goes; the report panel's view switch; and the installer application's
// start-up and shut-down.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "k_Shared_Class/App/Derived/Installer/InstallerApp.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/GCell.h"
#include "k_Shared_Class/system/Gates/DragDropGate.h"
#include "k_Shared_Class/system/WndGx/ClipboardGate.h"
#include "k_Shared_Class/system/WndGx/OpenGL_platf/GlWndGx.h"
#include "k_Shared_Class/system/WndGx/Draw/FontGx.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiButton.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiScroll.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiScrollView.h"
#include "k_Shared_Class/system/WndGx/Ui/Controls/UiText.h"
#include "k_Shared_Class/system/WndGx/Ui/UiRoot.h"
#include "k_Shared_Class/system/WndGx/WndGx.h"
#include "Utility/Installer/Installer.h"
#include "Utility/Installer/Batches/LwInstallBatch.h"
#include "Utility/Installer/Panels/InstallPanel0_Welcome.h"
#include "Utility/Installer/Panels/InstallPanel1_SearchingPlatforms.h"
#include "Utility/Installer/Panels/InstallPanel2_QuickSettings.h"
#include "Utility/Installer/Panels/InstallPanel3_Fix.h"
#include "Utility/Installer/Panels/InstallPanel5_InstallationComplete.h"
#include "Utility/Installer/RegisterAllCells.h"
#include "tests/window/window_test.h"
#include "tests/support/scratch.h"
#include "tests/support/test_files.h"

// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Forward declaration and two accessors written out by hand with C linkage, which is how GLFW
// exports them; without extern "C" the names would be mangled and fail to link. They serve the
// resize test, which reads the window's size hints straight from the X server.
struct GLFWwindow;
extern "C" {
Display* glfwGetX11Display(void);
Window glfwGetX11Window(GLFWwindow* window);
}

namespace {

// The installer's own classes, whether or not the table of all classes has them yet.
void RegisterInstallerClasses() {
  // Runs in both set-ups: from RegisterInstallerCells for the panel tests and from RunInstallerApp
  // for the whole application. A new panel or action class that the tests create or look up by its
  // key belongs in this list too.
  Cell::RegisterClass<Installer>();
  Cell::RegisterClass<Installer_Fnc>();
  Cell::RegisterClass<Installer_Param_Fnc>();
  Cell::RegisterClass<InstallPanel>();
  Cell::RegisterClass<InstallPanel0_Welcome>();
  Cell::RegisterClass<InstallPanel1_SearchingPlatforms>();
  Cell::RegisterClass<InstallPanel2_QuickSettings>();
  Cell::RegisterClass<InstallPanel3_Fix>();
  Cell::RegisterClass<InstallPanel4_Installation>();
  Cell::RegisterClass<InstallPanel5_InstallationComplete>();
  Cell::RegisterClass<InstallPanel5_InstallationComplete_SwitchReport>();
  Cell::RegisterClass<UiScrollView>();
  Cell::RegisterClass<UiScrollView_ScrollUp_Msg>();
  Cell::RegisterClass<UiScrollView_ScrollDown_Msg>();
  Cell::RegisterClass<UiScrollView_Button_Vis_Act>();
  Cell::RegisterClass<UiScroll>();
}

// Called by every PanelTest set-up but does its work once per process, because the class tables
// are static and outlive a test. Both tables get their size before the first class is registered.
void RegisterInstallerCells() {
  static bool done = false;
  if (done) return;
  done = true;
  Cell::s_cell_table.ResizeAndRehash(64);
  GCell::s_gcelltable.ResizeAndRehash(64);
  RegisterAllCells();
  RegisterInstallerClasses();
}

// The count is checked first, so the data pointer of an empty string is never read. Other strings
// are copied up to their terminating zero.
std::wstring Str(const DynamicString<wchar_t>& s) { return s.count > 0 ? std::wstring(s.data) : std::wstring(); }

// The size a box was made with: F (flexible), H, L, D (half, one, two lines) or "<n>px".
std::wstring SizeOf(const UiBox& box) {
  // A flexible box is recognised by its mode, since its value is a ratio and no pixel size. The
  // rest are compared exactly with multiples of the unit: with a unit of 20, a value of 10 gives
  // H, 20 gives L, 40 gives D and 4 gives "4px". A fraction of a pixel is cut off in the last
  // form.
  const FltParamCell& p = box.Layout();
  if (p.mode == e_ParamCellMode::Ratio) return L"F";
  const float v = p.value, unit = UiBox::Unit();
  if (v == unit * 0.5f) return L"H";
  if (v == unit) return L"L";
  if (v == unit * 2.0f) return L"D";
  return std::to_wstring(static_cast<int>(v)) + L"px";
}

// Looks below the cell and not at the cell itself, at any depth, and skips null children. That
// lets Describe recognise a composite box by the scroll view somewhere inside it.
bool HoldsScrollView(const HCell& cell) {
  for (const HCell* c : cell.children)
    if (c && (c->ShortKey() == UiScrollView::kShortKey || HoldsScrollView(*c))) return true;
  return false;
}

// One control as text:
//   text(<size>,<l|r|c>[,title][,red]) <text>
//   button(<size>) <title>
//   spacer(<size>,<child layout>)     a box without children
//   row[<controls>, ...]              a box with children (the bottom row)
//   scroll(<size>)                    a scroll view composite
std::wstring Describe(const UiBox& box) {
  // The order of the tests matters. Texts and buttons are known by their exact class, then a box
  // with a scroll view inside is cut short as scroll(...), and only then do children decide
  // between spacer and row. With the row test earlier, a scroll view would be spelled out with its
  // bar and its whole content.
  if (box.ShortKey() == UiText::kShortKey) {
    const UiText& t = static_cast<const UiText&>(box);
    const wchar_t* align = t.TextAlignX() == 0 ? L"l" : t.TextAlignX() == 1 ? L"r" : L"c";
    std::wstring d = L"text(" + SizeOf(box) + L"," + align;
    // Vertical alignment is written just when it differs from 2, so an expected string without a
    // "y" part also checks that the text has the usual vertical alignment.
    if (t.TextAlignY() != 2) d += L",y" + std::to_wstring(t.TextAlignY());
    if (t.IsTitle()) d += L",title";
    if (t.Type() == 1) d += L",red";
    return d + L") " + Str(t.Text());
  }
  if (box.ShortKey() == UiButton::kShortKey) {
    const UiButton& b = static_cast<const UiButton&>(box);
    std::wstring d = L"button(" + SizeOf(box);
    // Flags and off-centre titles add words that no expected string in these tests has. A button
    // that gets either by accident therefore fails the comparison.
    if (b.Flags() != 0) d += L",flags";
    if (b.TitleAlignX() != 2 || b.TitleAlignY() != 2) d += L",notcentred";
    return d + L") " + Str(b.Title());
  }
  // The content of the scroll view is left out here; tests that care about it describe
  // view->Content() on its own.
  if (HoldsScrollView(box)) return L"scroll(" + SizeOf(box) + L")";
  if (box.children.count == 0) return L"spacer(" + SizeOf(box) + L"," + std::to_wstring(box.ChildLayoutType()) + L")";
  std::wstring d = L"row[";
  for (s32 i = 0; i < box.children.count; ++i) {
    if (i > 0) d += L", ";
    // Recursion gives nested rows their own brackets. Each child has to be a box, because the
    // result of AsBox is dereferenced at once.
    d += Describe(*UiBox::AsBox(box.children.items[i]));
  }
  return d + L"]";
}

// A null box gives an empty list, so when Content() does not find the frame it expects, the
// comparison fails with a readable difference instead of a crash.
std::vector<std::wstring> DescribeChildren(const UiBox* box) {
  std::vector<std::wstring> out;
  if (!box) return out;
  for (const HCell* c : box->children) out.push_back(Describe(*UiBox::AsBox(c)));
  return out;
}

// Depth-first search for a control of class C whose title or text is `text`.
template <class C>
C* FindControl(HCell* cell, const std::wstring& text) {
  // The search is pre-order and returns the first match, so of two controls with the same title
  // the earlier one in the tree wins. Null cells are allowed, which lets callers pass the root
  // without a check.
  if (!cell) return nullptr;
  // Keys are compared for equality, so a class derived from C is not found. A control of the right
  // class with another text does not end the search; its children are still visited.
  if (cell->ShortKey() == C::kShortKey) {
    C* c = static_cast<C*>(cell);
    if constexpr (std::is_same_v<C, UiButton>) {
      if (Str(c->Title()) == text) return c;
    } else if constexpr (std::is_same_v<C, UiText>) {
      if (Str(c->Text()) == text) return c;
    } else {
      // For classes other than UiButton and UiText the text is ignored and the first control of
      // the class is taken. Callers looking for a UiScrollView or a UiScroll pass an empty string.
      return c;
    }
  }
  for (HCell* child : cell->children)
    if (C* found = FindControl<C>(child, text)) return found;
  return nullptr;
}

// What a button sends when released: the action's class, function number and parameter
// (-1 without one), and whether its one link is `target`.
struct Sent {
  // The defaults mean "nothing found": an action of some other class leaves function and parameter
  // at -1 and shows only its key, which is how the report switch is checked.
  u64 key = 0;
  s32 function = -1;
  s32 parameter = -1;
  bool toTarget = false;
};

Sent WhatSends(const UiButton& button, const Cell* target) {
  Sent s;
  // Runs the script stored for the button's release and reads the action it returns, without
  // pressing the button, so the Installer does not start searching or installing. The master
  // pointer must stay in scope while the raw pointer taken from it is read.
  const SMaster<Cell> made = button.Script(UiButton::kTagButtonUp).ExeSM();
  if (const Cell* c = made.Get()) {
    s.key = c->ShortKey();
    if (s.key == Installer_Fnc::kShortKey) s.function = static_cast<const Installer_Fnc*>(c)->value.value;
    if (s.key == Installer_Param_Fnc::kShortKey) {
      s.function = static_cast<const Installer_Param_Fnc*>(c)->value.value;
      s.parameter = static_cast<const Installer_Param_Fnc*>(c)->parameter.value;
    }
  }
  const Tag* tag = button.TagP(UiButton::kTagButtonUp);
  // The link count must be exactly one. A button without a link, or with a second receiver, leaves
  // toTarget false even if one of its links is the right one.
  if (tag && tag->synapser && tag->synapser->links.count == 1)
    s.toTarget = tag->synapser->links.items[0]->Get() == target;
  return s;
}

// Fixture with a real window, one Installer and a working folder of its own. Tests put a panel in
// place with Show or let the Installer create one, then read the tree through Content, Button and
// FindControl. Controls have valid boxes after LayOut, so any check of a position needs that call
// first.
class PanelTest : public WindowTest<> {
protected:
  Installer* installer = nullptr;  // owned by the table of gated cells
  // Working folder from before the test. It stays empty when SetUp stops early, and TearDown then
  // leaves the folder alone.
  std::string oldDir;

  void SetUp() override {
    // Calls GlTest's set-up directly instead of WindowTest's, because the window is opened further
    // down with the installer's own title and size.
    GlTest::SetUp();
    // A fatal assertion ends just the function it stands in, so a failed base set-up has to be
    // noticed here before a window is opened on top of it.
    if (HasFatalFailure()) return;
    RegisterInstallerCells();
    // Points HOME at the test's folder before the Installer exists, so what is looked up through
    // that variable does not touch the user's real home.
    setenv("HOME", folder.c_str(), 1);
    // Outside an application bundle the data folder is the working folder.
    oldDir = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
    // The window has to be open before the Installer is made, since the Installer is expected to
    // hold the window's root as soon as it is constructed; the assertion below checks this. The
    // macro stops the set-up if OpenWindow fails inside.
    ASSERT_NO_FATAL_FAILURE(OpenWindow(L"VORNA installation", Vec2<int>(100, 100), Vec2<int>(800, 600)));
    installer = new Installer();
    ASSERT_TRUE(installer->uiRoot.Get());
  }

  void TearDown() override {
    // Window and panels go first, while the working folder is still the one they were built in;
    // the old folder is restored afterwards so the next test starts where this one did.
    WindowTest::TearDown();
    if (!oldDir.empty()) std::filesystem::current_path(oldDir);
  }

  // Paths are relative to the test's folder, and missing parent folders are created. This member
  // hides the helper of the same name, so the call below needs its namespace.
  void WriteFile(const std::string& relative, const std::string& text) {
    const std::filesystem::path p = std::filesystem::path(folder) / relative;
    std::filesystem::create_directories(p.parent_path());
    test_support::WriteFile(p.string(), text);
  }

  // `panel` as the Installer's only child, its controls built.
  template <class P>
  P* Show(P* panel) {
    // The old panel is destroyed first because Panel and Content expect a single child. Pointers
    // to the previous panel or its controls are dead after this call. Refresh is called directly,
    // so the controls exist on return without waiting for an Installer frame, though their boxes
    // are not laid out yet.
    installer->DestroyPanel();
    installer->CreateChildAdd(panel);
    panel->Refresh();
    return panel;
  }

  // Null unless there is exactly one child, which catches both a missing panel and an old one left
  // beside the new. The cast relies on the Installer holding nothing but panels.
  InstallPanel* Panel() const {
    return installer->children.count == 1 ? static_cast<InstallPanel*>(installer->children.items[0]) : nullptr;
  }

  // The content box of the common frame: root > A > B > D.
  UiBox* Content() const {
    // Walks down the frame and checks the child count at each step: one, one, then two, of which
    // the second is the content box. A change to the common frame makes this return null, and
    // every comparison of controls then fails.
    HCell* root = installer->uiRoot.Get();
    if (!root || root->children.count != 1) return nullptr;
    HCell* a = root->children.items[0];
    if (a->children.count != 1) return nullptr;
    HCell* b = a->children.items[0];
    return b->children.count == 2 ? UiBox::AsBox(b->children.items[1]) : nullptr;
  }

  // Window frames: input, layout and drawing of the tree.
  void LayOut(int frames = 4) {
    // Drives the window alone and not the Installer. A refresh that is still due, such as the one
    // after the report switch, needs its own installer->Frame() before the layout shows the new
    // controls.
    for (int i = 0; i < frames; ++i) wnd->Frame();
  }

  // Searches the whole tree under the root and not just the content box. The result is null for an
  // unknown title and becomes stale once the panel is rebuilt or replaced.
  UiButton* Button(const std::wstring& title) { return FindControl<UiButton>(installer->uiRoot.Get(), title); }
};

// ---- welcome ----

TEST_F(PanelTest, WelcomeReadsTheAgreementBesideTheBundle) {
  // The two bytes c3 a4 are the UTF-8 form of U+00E4, so the expected single character proves that
  // the file is decoded and not widened byte by byte. The third file lies in the working folder
  // and is the one read when there is no bundle path.
  WriteFile("F/license.txt", "Agreement \xc3\xa4");
  WriteFile("F/empty/license.txt", "");
  WriteFile("license.txt", "relative");
  const std::string f = folder + "/F";
  struct Case {
    const char* what;
    std::string bundle;  // "-": the bundle path is not found
    std::wstring want;
  } cases[] = {
      {"beside the bundle", f + "/VORNA Installer.app", L"Agreement \u00e4"},
      {"whatever the bundle is called", f + "/other.app", L"Agreement \u00e4"},
      {"empty file", f + "/empty/x.app", L""},
      {"missing file", folder + "/nowhere/x.app", L"License error."},
      {"no bundle: relative path", "-", L"relative"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Widens the path one byte at a time, which is right for plain ASCII paths and would garble
    // others.
    const std::wstring bundle(c.bundle.begin(), c.bundle.end());
    // The folder that holds the bundle decides which file is read: F/other.app and F/VORNA
    // Installer.app both lead to F/license.txt. An empty file gives an empty text, while a missing
    // one gives the error text, so the two cases stay apart.
    EXPECT_EQ(Str(InstallPanel0_Welcome::ReadLicense(c.bundle == "-" ? nullptr : bundle.c_str())), c.want);
  }
}

TEST_F(PanelTest, WelcomeIsTheFirstPanelAndShowsTheAgreementWithExitAndAgree) {
  std::string longText;
  // Eighty sentences, 4230 characters in all, without one line break. Any break found in the text
  // later must therefore come from the control's own wrapping.
  for (int i = 0; i < 80; ++i) longText += "Line " + std::to_string(i) + " of an agreement that is long enough to wrap. ";
  WriteFile("license.txt", longText);
  installer->Frame();  // no child yet: the welcome panel
  ASSERT_TRUE(Panel());
  EXPECT_EQ(Panel()->ShortKey(), InstallPanel0_Welcome::kShortKey);
  installer->Frame();  // its refresh builds the controls
  EXPECT_EQ(DescribeChildren(Content()),
            (std::vector<std::wstring>{L"scroll(F)", L"row[button(F) Exit, button(F) I Agree]"}));
  UiScrollView* view = FindControl<UiScrollView>(installer->uiRoot.Get(), L"");
  ASSERT_TRUE(view && view->Content());
  // The key is checked before the cast, because the content of a scroll view may be any box; in
  // the report panel it is a box of lines.
  ASSERT_EQ(view->Content()->ShortKey(), UiText::kShortKey);
  UiText* agreement = static_cast<UiText*>(view->Content());
  EXPECT_TRUE(agreement->WordWrapEnabled());
  EXPECT_EQ(agreement->TextAlignX(), 0);
  EXPECT_EQ(SizeOf(*agreement), L"F");

  // Wrapping and the need for a scroll button follow from the laid-out size, so both are checked
  // after window frames. Wrapping writes marker characters into the text itself, which is why
  // searching the text for kBreakAtSpace shows it.
  LayOut();
  EXPECT_TRUE(view->IsButtonVisible()) << "a long agreement scrolls";
  EXPECT_NE(Str(agreement->Text()).find(UiText::kBreakAtSpace), std::wstring::npos) << "long lines wrap";

  // The action of "I Agree" is inspected and not sent, so no search for platforms starts. "Exit"
  // is really pressed, and the flag is read before and after to show that the press is what sets
  // it.
  EXPECT_EQ(WhatSends(*Button(L"I Agree"), installer).function, Installer::fnc_SearchingPlatforms);
  EXPECT_TRUE(WhatSends(*Button(L"I Agree"), installer).toTarget);
  EXPECT_FALSE(wnd->GetNeedClose());
  Button(L"Exit")->PressButton(false);
  EXPECT_TRUE(wnd->GetNeedClose());
}

TEST_F(PanelTest, MissingAgreementShowsTheErrorText) {
  // No license.txt is written in this test, so the panel must still build, with the error text in
  // place of the agreement and both buttons present.
  Show(new InstallPanel0_Welcome());
  EXPECT_TRUE(FindControl<UiText>(installer->uiRoot.Get(), L"License error."));
  EXPECT_TRUE(Button(L"Exit") && Button(L"I Agree"));
}

// ---- searching and installing ----

TEST_F(PanelTest, BusyPanelsCentreOneMessage) {
  Show(new InstallPanel1_SearchingPlatforms());
  // The second text is empty and left-aligned, hence the blank after the bracket in its expected
  // string. The flexible spacers at both ends share the spare height and hold the message in the
  // middle.
  EXPECT_EQ(DescribeChildren(Content()),
            (std::vector<std::wstring>{L"spacer(F,-1)", L"text(L,c) Looking for installed programs ..", L"text(L,l) ",
                                       L"spacer(F,-1)"}));
  Show(new InstallPanel4_Installation());
  EXPECT_EQ(DescribeChildren(Content()), (std::vector<std::wstring>{L"spacer(F,-1)", L"text(L,c,title) Installing...",
                                                                    L"text(L,c) ", L"spacer(F,-1)"}));
  // Built once: a second refresh in the same frame leaves the same controls.
  const UiBox* before = Content();
  // Comparing the address of the content box tells a kept tree from a rebuilt one; equal
  // descriptions alone could not.
  Panel()->Refresh();
  EXPECT_EQ(Content(), before);
}

// ---- quick settings ----

InstallBatch* LwBatch(const wchar_t* name, bool files, bool menu, int transfers = 1) {
  // A host counts as installed when its files or its menu are present, so a test can set either
  // one. Passing 0 transfers makes a host that the panel counts but gives no row. The caller hands
  // the batch over to installer->batches with Move.
  LwInstallBatch* b = new LwInstallBatch(name);
  b->filesPresent = files;
  b->menuPresent = menu;
  for (int i = 0; i < transfers; ++i) b->transfers.Move(new FileTransfer(transfer_HostFiles, L"LightWave", L"/x", false));
  return b;
}

InstallBatch* C4dBatch(const wchar_t* name, bool files, float version = 19) {
  // Has no menu flag, so for these hosts the files alone decide between "Install" and "Reinstall"
  // with "Remove".
  C4dInstallBatch* b = new C4dInstallBatch(name);
  b->filesPresent = files;
  b->version = version;
  b->transfers.Move(new FileTransfer(transfer_Files, L"Cinema4D", L"/x", false));
  return b;
}

InstallBatch* PresetsBatch() {
  // The presets are no host: in the cases below they add no row and do not count towards the two
  // hosts that bring up "Install into all".
  PresetsInstallBatch* b = new PresetsInstallBatch(L"Presets");
  b->transfers.Move(new FileTransfer(transfer_Files, L"Presets", L"%PATH%", false));
  return b;
}

// The rules behind the table: "Install into all" needs two hosts and "Remove from all" two
// installed ones. LightWave rows come before Cinema 4D rows whatever the order of the batches. An
// installed host has two buttons, another has one. The two 4 px gaps stay even if one side has no
// rows.
TEST_F(PanelTest, QuickSettingsRowsFollowTheBatches) {
  const std::wstring title = L"text(L,l,title) Quick install settings:";
  const std::wstring back = L"row[button(F) Back, spacer(F,-1)]";
  const std::wstring gap = L"spacer(4px,1)";
  struct Case {
    const char* what;
    std::vector<InstallBatch*> batches;
    std::vector<std::wstring> want;
  } cases[] = {
      {"one LightWave host without the plug-in",
       {LwBatch(L"LightWave 2020", false, false), PresetsBatch()},
       {title, L"button(D) Install into LightWave 2020", gap, gap, L"spacer(F,-1)", back}},
      {"two hosts, one installed (by its menu)",
       {LwBatch(L"LightWave 2019", false, true), C4dBatch(L"Cinema 4D R19", false), PresetsBatch()},
       {title, L"button(D) Install into all", L"spacer(H,1)", L"button(D) Reinstall in LightWave 2019",
        L"button(D) Remove from LightWave 2019", gap, gap, L"button(D) Install into Cinema 4D R19", L"spacer(F,-1)",
        back}},
      {"two installed hosts, Cinema 4D first in the list",
       {C4dBatch(L"R20", true), LwBatch(L"LW", true, false), PresetsBatch()},
       {title, L"button(D) Install into all", L"button(D) Remove from all", L"spacer(H,1)",
        L"button(D) Reinstall in LW", L"button(D) Remove from LW", gap, gap, L"button(D) Reinstall in R20",
        L"button(D) Remove from R20", L"spacer(F,-1)", back}},
      {"a host without transfers counts but has no row",
       {LwBatch(L"LW empty", false, false, 0), C4dBatch(L"R21", false), PresetsBatch()},
       {title, L"button(D) Install into all", L"spacer(H,1)", gap, gap, L"button(D) Install into R21",
        L"spacer(F,-1)", back}},
      {"four hosts and the presets: no scroll view",
       {LwBatch(L"A", false, false), LwBatch(L"B", false, false), C4dBatch(L"C", false), C4dBatch(L"D", false),
        PresetsBatch()},
       {title, L"button(D) Install into all", L"spacer(H,1)", L"button(D) Install into A",
        L"button(D) Install into B", gap, gap, L"button(D) Install into C", L"button(D) Install into D",
        L"spacer(F,-1)", back}},
      {"five hosts and the presets: the rows scroll",
       {LwBatch(L"A", false, false), LwBatch(L"B", false, false), C4dBatch(L"C", false), C4dBatch(L"D", false),
        C4dBatch(L"E", false), PresetsBatch()},
       {title, L"button(D) Install into all", L"spacer(H,1)", L"scroll(F)", back}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The batches were allocated when the table was built, and each is handed over once, so a case
    // cannot be run twice. Reset drops those of the case before; otherwise its hosts would add
    // rows here.
    installer->batches.Reset();
    for (InstallBatch* b : c.batches) installer->batches.Move(b);
    Show(new InstallPanel2_QuickSettings());
    EXPECT_EQ(DescribeChildren(Content()), c.want);
  }
}

// The spacers keep the sizes the panel gives them: half a line under the buttons for all
// hosts, 4 + 4 px between the LightWave and the Cinema 4D rows (a leaf would be a unit high).
TEST_F(PanelTest, QuickSettingsRowsStandAtTheirPlaces) {
  installer->batches.Move(LwBatch(L"LW A", false, false));
  installer->batches.Move(LwBatch(L"LW B", false, false));
  installer->batches.Move(C4dBatch(L"C4D", false));
  installer->batches.Move(PresetsBatch());
  Show(new InstallPanel2_QuickSettings());
  LayOut();
  // Boxes measure y upwards, so maxY is the top edge and the distance from the top is the
  // content's maxY minus the button's. The numbers add up as 20 for the title, 20 + 40 + 10 = 70
  // for the first host, 70 + 40 = 110 for the second, and 110 + 40 + 4 + 4 = 158 for Cinema 4D.
  const float top = Content()->Box().maxY;
  struct Row {
    const wchar_t* button;
    float fromTop;  // of the button's top edge below the content's top
  } rows[] = {
      {L"Install into all", 20},       // under the one-line title
      {L"Install into LW A", 70},      // 40 px button, 10 px spacer
      {L"Install into LW B", 110},
      {L"Install into C4D", 158},      // two 4 px spacers
  };
  for (const Row& r : rows) {
    UiButton* b = Button(r.button);
    ASSERT_TRUE(b);
    // The content's top is used as the reference, so the height of the banner above it does not
    // enter into the numbers.
    EXPECT_FLOAT_EQ(top - b->Box().maxY, r.fromTop) << std::string(r.button, r.button + wcslen(r.button));
    EXPECT_FLOAT_EQ(b->Box().maxY - b->Box().minY, 40);
  }

  // The leaf minimum still holds for leaves: the scroll bar of many rows is a unit wide.
  installer->batches.Move(C4dBatch(L"C4D 2", false));
  installer->batches.Move(C4dBatch(L"C4D 3", false));
  // There are now five hosts, one more than fits without scrolling, so a scroll bar must exist.
  // The new batches stand after the presets in the list, which makes no difference to the rows.
  Show(new InstallPanel2_QuickSettings());
  LayOut();
  UiScroll* bar = FindControl<UiScroll>(installer->uiRoot.Get(), L"");
  ASSERT_TRUE(bar);
  EXPECT_FLOAT_EQ(bar->Box().maxX - bar->Box().minX, UiBox::Unit());
}

// Double-clicking "Back" on quick settings: the first click shows the welcome panel, whose
// "Exit" stands where "Back" was; the second press and its release must not quit.
TEST_F(PanelTest, DoubleClickDoesNotReachIntoTheNextPanel) {
  // With the presets alone the panel has no host rows, but "Back" is still in the bottom row. The
  // Installer creates the panel itself here, so the whole click runs through the same path as in
  // the application.
  installer->batches.Move(PresetsBatch());
  installer->CreatePanelQuickSettings();
  GlWndGx* glw = static_cast<GlWndGx*>(wnd);
  // Each pass is one turn of both frames: the window takes the input and sends the button's
  // action, then the Installer refreshes the panel that the action created. LayOut would leave out
  // the second half.
  auto pass = [&](int n) {
    for (int i = 0; i < n; ++i) {
      wnd->Frame();
      installer->Frame();
    }
  };
  pass(4);
  UiButton* back = Button(L"Back");
  ASSERT_TRUE(back);
  const FltBox2 b = back->Box();
  // Mouse input counts y from the top and boxes count it from the bottom, so the centre is flipped
  // within the window's 600 rows. A centre 20 above the bottom becomes 600 - 1 - 20 = 579.
  const double x = (b.minX + b.maxX) / 2, y = 600 - 1 - (b.minY + b.maxY) / 2;  // from the top
  // Each event carries its own time, counted from this one moment. The second press comes 0.15 s
  // after the first however slowly the frames in between run.
  const double t = WndGx::Seconds();
  glw->MouseButtonInput(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0, x, y, t);
  glw->MouseButtonInput(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0, x, y, t + 0.05);
  pass(4);
  ASSERT_TRUE(Panel());
  ASSERT_EQ(Panel()->ShortKey(), InstallPanel0_Welcome::kShortKey);
  UiButton* exit = Button(L"Exit");
  ASSERT_TRUE(exit);
  const FltBox2 e = exit->Box();
  const float ex = static_cast<float>(x), ey = static_cast<float>(600 - 1 - y);
  // Guards the meaning of the test. If "Exit" did not lie under the same point, the second click
  // would miss it and the window would stay open for the wrong reason.
  ASSERT_TRUE(e.minX <= ex && ex < e.maxX && e.minY <= ey && ey < e.maxY) << "Exit stands where Back was";
  // The second half of the double click, at the same point. It now lands on a button that was not
  // there when the first press began.
  glw->MouseButtonInput(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0, x, y, t + 0.15);
  glw->MouseButtonInput(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0, x, y, t + 0.2);
  pass(2);
  EXPECT_FALSE(wnd->GetNeedClose());
  EXPECT_EQ(Panel()->ShortKey(), InstallPanel0_Welcome::kShortKey);
  // A third, single click is the user's own: it quits.
  glw->MouseButtonInput(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0, x, y, t + 0.6);
  glw->MouseButtonInput(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0, x, y, t + 0.65);
  // The third press comes 0.45 s after the second, so it is a click of its own, and one pass is
  // enough for it to set the close flag.
  pass(1);
  EXPECT_TRUE(wnd->GetNeedClose());
}

TEST_F(PanelTest, QuickSettingsButtonsSendTheirFunctionsAndRows) {
  // The presets stand between the two hosts on purpose: the parameter is the index in the list of
  // batches and not the number of the row. LW has index 0 and R19 has 2, although R19 is the
  // second host shown.
  installer->batches.Move(LwBatch(L"LW", true, false));
  installer->batches.Move(PresetsBatch());
  installer->batches.Move(C4dBatch(L"R19", false));
  Show(new InstallPanel2_QuickSettings());
  struct Case {
    const wchar_t* button;
    u64 key;
    s32 function, parameter;
  } cases[] = {
      {L"Install into all", Installer_Fnc::kShortKey, Installer::fnc_QuickInstallToAll, -1},
      {L"Reinstall in LW", Installer_Param_Fnc::kShortKey, Installer::fnc_QuickInstallTo, 0},
      {L"Remove from LW", Installer_Param_Fnc::kShortKey, Installer::fnc_QuickRemoveFrom, 0},
      {L"Install into R19", Installer_Param_Fnc::kShortKey, Installer::fnc_QuickInstallTo, 2},
      {L"Back", Installer_Fnc::kShortKey, Installer::fnc_Welcome, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button, c.button + wcslen(c.button)));
    UiButton* b = Button(c.button);
    ASSERT_TRUE(b);
    const Sent s = WhatSends(*b, installer);
    EXPECT_EQ(s.key, c.key);
    EXPECT_EQ(s.function, c.function);
    EXPECT_EQ(s.parameter, c.parameter);
    // Actions go to the Installer and not to the panel, which is about to be replaced by most of
    // them.
    EXPECT_TRUE(s.toTarget);
  }
  EXPECT_FALSE(Button(L"Remove from all")) << "only one host is installed";
  // "Back" goes to the welcome panel.
  Button(L"Back")->PressButton(false);
  // The press replaces the panel at once, with no frame in between. Button pointers taken before
  // it must not be used from here on.
  ASSERT_TRUE(Panel());
  EXPECT_EQ(Panel()->ShortKey(), InstallPanel0_Welcome::kShortKey);
}

TEST_F(PanelTest, QuickSettingsWithoutHostsNamesTheSupportedHosts) {
  const std::wstring none = L"text(D,c,title) None of supported platforms were found!";
  // The folders are created empty under the working folder, so the mere presence of a path is what
  // puts its program on the list of supported hosts.
  const std::vector<std::string> all = {"LightWave/Plugin/macUB", "Cinema4D/Plugin/macUB", "3DSMax/Plugin"};
  struct Case {
    const char* what;
    std::vector<std::string> folders;
    std::wstring supports;
  } cases[] = {
      {"no source", {}, L"Installer supports: "},
      {"Cinema 4D only", {"Cinema4D/Plugin/macUB"}, L"Installer supports: Cinema 4D"},
      {"all three", all, L"Installer supports: LightWave, Cinema 4D, 3ds Max"},
  };
  installer->batches.Move(PresetsBatch());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All three folders are removed before a case creates its own, so that nothing from the
    // previous case shows up in the list.
    for (const std::string& f : all) std::filesystem::remove_all(std::filesystem::path(folder) / f);
    for (const std::string& f : c.folders) std::filesystem::create_directories(std::filesystem::path(folder) / f);
    Show(new InstallPanel2_QuickSettings());
    // Even without hosts the two 4 px gaps are built, and the flexible spacer comes before and
    // after the middle part. With no source folder the second text ends right after the colon and
    // its blank.
    EXPECT_EQ(DescribeChildren(Content()),
              (std::vector<std::wstring>{L"spacer(F,-1)", none, L"text(D,c,title) " + c.supports, L"spacer(4px,1)",
                                         L"spacer(4px,1)", L"spacer(F,-1)", L"row[button(F) Back, spacer(F,-1)]"}));
  }
}

// ---- configuration fix ----

TEST_F(PanelTest, FixPanelSendsBackOnlyWhenAFixIsImpossible) {
  // One impossible fix outweighs all the others: the first case also has a launched modeler and
  // still gets this text and "Back", which searches for platforms again. Without an impossible
  // code the panel offers "Continue", which runs the fix step once more.
  const std::vector<std::wstring> impossible = {
      L"spacer(F,-1)",
      L"text(L,c,title) LightWave configuration",
      L"spacer(L,-1)",
      L"text(L,c,red) LightWave config files are customized or invalid and cannot be modified by installer.",
      L"text(L,c) Please use manual installation.",
      L"spacer(F,-1)",
      L"row[spacer(F,-1), button(F) Back]"};
  const std::vector<std::wstring> launched = {
      L"spacer(F,-1)",
      L"text(L,c,title) LightWave configuration",
      L"spacer(L,-1)",
      L"text(L,c) Installer started LightWave modeler(s) to fix config files.",
      L"text(L,c) Please close all modelers and LightWave HUB and continue with installation.",
      L"spacer(F,-1)",
      L"row[spacer(F,-1), button(F) Continue]"};
  struct Case {
    std::vector<e_InstallBatchFix> codes;
    // Held by reference, so both lists above must live as long as the table does.
    const std::vector<std::wstring>& want;
    const wchar_t* button;
    s32 function;
  } cases[] = {
      {{fix_ModelerLaunched, fix_Impossible}, impossible, L"Back", Installer::fnc_SearchingPlatforms},
      {{fix_Impossible}, impossible, L"Back", Installer::fnc_SearchingPlatforms},
      {{fix_ModelerLaunched}, launched, L"Continue", Installer::fnc_Fix},
      {{fix_MenuPrepared, fix_MenuPrepared}, launched, L"Continue", Installer::fnc_Fix},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codes.size());
    // The panel takes the codes in the program's own array type, so each case is copied over
    // before the panel is made.
    DynamicArray<e_InstallBatchFix> codes;
    for (e_InstallBatchFix f : c.codes) codes.Add(f);
    Show(new InstallPanel3_Fix(codes));
    EXPECT_EQ(DescribeChildren(Content()), c.want);
    UiButton* b = Button(c.button);
    ASSERT_TRUE(b);
    EXPECT_EQ(WhatSends(*b, installer).function, c.function);
    EXPECT_TRUE(WhatSends(*b, installer).toTarget);
    EXPECT_FALSE(Button(L"Exit")) << "no way to exit from here";
  }
  // Create() has no codes to pass on, so it gives null; this panel has to be built with its
  // constructor, as in the loop.
  EXPECT_EQ(InstallPanel3_Fix::Create(), nullptr);
}

// ---- report ----

class ReportPanelTest : public PanelTest {
protected:
  // Must stay above the next member: members are initialised in the order of their declaration,
  // and the processor is built from this empty list. No batch is ever run; the tests fill in
  // messages and flags by hand.
  Container<InstallBatch> none;
  InstallBatchProcessor finished{none};

  // Every test adds its messages and sets its flags before this call, because the controls are
  // built inside it.
  InstallPanel5_InstallationComplete* ShowReport() { return Show(new InstallPanel5_InstallationComplete(finished)); }
};

// The rules behind the table: a single error turns the title into a failure, while warnings leave
// it as complete. Errors are centred and warnings left-aligned, both in red. Running hosts and a
// menu to be installed by hand each add a group of their own after a one-line spacer.
TEST_F(ReportPanelTest, SummaryShowsErrorsWarningsAndWhatIsLeftToDo) {
  const std::wstring row = L"row[button(F) Show report, button(F) Exit]";
  const std::wstring video = Installer::TutorialVideoAddress();
  struct Case {
    const char* what;
    std::vector<const wchar_t*> errors, warnings;
    bool closeHosts, menuManual;
    std::vector<std::wstring> want;
  } cases[] = {
      {"nothing to say", {}, {}, false, false,
       {L"spacer(F,0)", L"text(L,c,title) Install complete!", L"spacer(F,0)", row}},
      {"one error and running hosts", {L"Cannot copy: /a"}, {}, true, false,
       {L"spacer(F,0)", L"text(L,c,title) Installation failed!", L"spacer(L,0)", L"text(L,c,red) Cannot copy: /a",
        L"spacer(L,-1)", L"text(L,c) Please close all running LightWave modelers, layouts and hubs.", L"spacer(F,0)",
        row}},
      {"two errors, hosts not running", {L"E1", L"E2"}, {}, false, false,
       {L"spacer(F,0)", L"text(L,c,title) Installation failed!", L"spacer(L,0)", L"text(L,c,red) E1",
        L"text(L,c,red) E2", L"spacer(F,0)", row}},
      {"a warning only", {}, {L"W"}, false, false,
       {L"spacer(F,0)", L"text(L,c,title) Install complete!", L"spacer(L,0)", L"text(L,l,red) W", L"spacer(F,0)",
        row}},
      {"a warning and a menu to install by hand", {}, {L"Menu file: /m"}, false, true,
       {L"spacer(F,0)", L"text(L,c,title) Install complete!", L"spacer(L,0)", L"text(L,l,red) Menu file: /m",
        L"spacer(L,-1)", L"text(L,l,red) LightWave menu branches needs to be installed manullay.",
        L"text(L,l) Watch how to install menu branches manually:", L"button(L) " + video, L"spacer(F,0)", row}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One processor serves all the cases, so the messages of the previous case are cleared and
    // both flags are assigned each time, also when they are false.
    finished.errors.Reset();
    finished.warnings.Reset();
    for (const wchar_t* e : c.errors) finished.AddErrorMessage(DynamicString<wchar_t>(e));
    for (const wchar_t* w : c.warnings) finished.AddWarningMessage(DynamicString<wchar_t>(w));
    finished.closeHosts = c.closeHosts;
    finished.menuManual = c.menuManual;
    ShowReport();
    // The summary scrolls above the bottom row.
    EXPECT_EQ(DescribeChildren(Content()), (std::vector<std::wstring>{L"scroll(F)", row}));
    UiScrollView* view = FindControl<UiScrollView>(installer->uiRoot.Get(), L"");
    ASSERT_TRUE(view && view->Content());
    ASSERT_EQ(c.want.back(), row);
    // The expected lists end with the bottom row to show the whole panel at a glance, but that row
    // stands outside the scroll view. It is checked to be the last entry and then left out of the
    // comparison with the view's content.
    EXPECT_EQ(DescribeChildren(view->Content()), std::vector<std::wstring>(c.want.begin(), c.want.end() - 1));
  }
  // The last case's tutorial button.
  ASSERT_TRUE(Button(video));
  // Depends on the last case having menuManual set, since that is what puts the video button on
  // the panel still being shown.
  EXPECT_EQ(WhatSends(*Button(video), installer).function, Installer::fnc_TutorialVideo);
  EXPECT_TRUE(WhatSends(*Button(video), installer).toTarget);
  EXPECT_EQ(InstallPanel5_InstallationComplete::Create(), nullptr);
}

// 27 warnings do not fit beside the banner: "Exit" stays in the window and the summary
// scrolls to its last message.
TEST_F(ReportPanelTest, LongSummaryKeepsExitInTheWindow) {
  for (int i = 0; i < 27; ++i)
    finished.AddWarningMessage(DynamicString<wchar_t>((L"Cannot write: /dest/file" + std::to_wstring(i)).c_str()));
  // Adds the texts about the menu and the video button below the warnings, so the summary does not
  // end with its last warning.
  finished.menuManual = true;
  ShowReport();
  LayOut(6);
  UiButton* exit = Button(L"Exit");
  ASSERT_TRUE(exit);
  EXPECT_GE(exit->Box().minY, 0.0f);
  EXPECT_LE(exit->Box().maxY, 600.0f);
  UiScrollView* view = FindControl<UiScrollView>(installer->uiRoot.Get(), L"");
  ASSERT_TRUE(view);
  const FltBox2 seen = view->Box();
  // With y growing upwards, this says that the view ends above the buttons and does not cover
  // them.
  EXPECT_GE(seen.minY, exit->Box().maxY);
  EXPECT_LE(seen.maxY, 600.0f);
  // Every message can be reached: scrolled to the end, the last one lies inside the view.
  view->ProcessSetPos(FltParamCell::kLargest);
  // The new scroll position reaches the boxes of the content when the next frames are laid out, so
  // the limits are checked after them.
  LayOut(2);
  UiText* last = FindControl<UiText>(installer->uiRoot.Get(), L"Cannot write: /dest/file26");
  ASSERT_TRUE(last);
  EXPECT_GE(last->Box().minY, seen.minY);
  EXPECT_LE(last->Box().maxY, seen.maxY);
  UiButton* video = Button(Installer::TutorialVideoAddress());
  ASSERT_TRUE(video);
  EXPECT_GE(video->Box().minY, seen.minY);
}

TEST_F(ReportPanelTest, SwitchShowsTheReportScrolledToItsEndAndBack) {
  // Each line joins its label and path with a blank, as in "Creating: /dest/file59". Sixty of them
  // are more than the view can hold, which the check of the scroll range further down depends on.
  for (int i = 0; i < 60; ++i) finished.AddReport(L"Creating:", (L"/dest/file" + std::to_wstring(i)).c_str());
  finished.AddErrorMessage(DynamicString<wchar_t>(L"Cannot read: /src"));
  InstallPanel5_InstallationComplete* panel = ShowReport();
  // Kept as text because the switch rebuilds the controls; after switching back, the summary is
  // compared with this copy.
  const std::vector<std::wstring> summary = DescribeChildren(Content());
  ASSERT_TRUE(Button(L"Show report"));
  EXPECT_EQ(WhatSends(*Button(L"Show report"), panel).key, InstallPanel5_InstallationComplete_SwitchReport::kShortKey);
  EXPECT_TRUE(WhatSends(*Button(L"Show report"), panel).toTarget) << "the switch goes to the panel itself";
  EXPECT_TRUE(WhatSends(*Button(L"Exit"), installer).toTarget);

  // The press changes showReport at once, but the controls on screen are still those of the
  // summary until the Installer's next frame.
  Button(L"Show report")->PressButton(false);
  EXPECT_TRUE(panel->showReport);
  installer->Frame();  // the Installer's refresh rebuilds the controls once
  EXPECT_EQ(DescribeChildren(Content()),
            (std::vector<std::wstring>{L"text(L,c,title) Installation failed!", L"scroll(F)",
                                       L"row[button(F) Hide report, button(F) Exit]"}));
  UiScrollView* view = FindControl<UiScrollView>(installer->uiRoot.Get(), L"");
  ASSERT_TRUE(view && view->Content());
  // One row for each report line and none for the error message, which belongs to the summary.
  ASSERT_EQ(view->Content()->children.count, 60);
  EXPECT_EQ(Describe(*UiBox::AsBox(view->Content()->children.items[59])), L"text(L,l) Creating: /dest/file59");

  LayOut();
  const FltBox2& box = view->Box();
  ASSERT_TRUE(box.valid);
  // The greatest scroll offset is the height of the content less the height of the view: a content
  // of 1200 in a view of 400 could move by 800. Being at that offset means that the last line is
  // in sight.
  const float greatest = view->Content()->minSize.y - (box.maxY - box.minY);
  ASSERT_GT(greatest, 0) << "the report is longer than the view";
  EXPECT_FLOAT_EQ(view->ViewOffsetY(), greatest) << "opens on its last lines";

  // The button is looked up afresh, since the refresh replaced the whole bottom row along with the
  // view.
  Button(L"Hide report")->PressButton(false);
  installer->Frame();
  EXPECT_FALSE(panel->showReport);
  EXPECT_EQ(DescribeChildren(Content()), summary);

  Button(L"Exit")->PressButton(false);
  EXPECT_TRUE(wnd->GetNeedClose());
}

// Two report lines that differ only past the width of the view wrap, so that every part of
// each can be read: their rows differ, and each row fits the view.
TEST_F(ReportPanelTest, LinesDifferingPastTheWidthShowAsDifferentRows) {
  // Hides the fixture's member of the same name in this test. The path is long enough to push the
  // file names, the one part in which the two lines differ, past the right edge of the view.
  const std::wstring folder =
      L"/home/someone/Library/Application Support/NewTek/LightWave/2018.0/plugins/Korvimo/Vorna5/Vorna5/Vorna5";
  finished.AddReport(L"Creating:", (folder + L"/vorna5.txt").c_str());
  finished.AddReport(L"Creating:", (folder + L"/vorna5_res.txt").c_str());
  finished.AddErrorMessage(DynamicString<wchar_t>((L"Cannot create directory: " + folder + L"/x").c_str()));
  InstallPanel5_InstallationComplete* panel = ShowReport();
  LayOut();
  // The centred error of the summary wraps too and keeps every character.
  UiText* error = nullptr;
  // Finds the error by its type, walking the tree with a stack. A search by text would not work
  // after the layout, because the text then holds soft breaks.
  std::vector<HCell*> todo{Content()};
  while (!todo.empty() && !error) {
    HCell* c = todo.back();
    todo.pop_back();
    if (c->ShortKey() == UiText::kShortKey && static_cast<UiText*>(c)->Type() == 1) error = static_cast<UiText*>(c);
    for (HCell* child : c->children) todo.push_back(child);
  }
  ASSERT_TRUE(error);
  std::wstring shown;  // the soft breaks stand for a space (13) or for nothing (1)
  for (wchar_t ch : Str(error->Text()))
    if (ch != UiText::kBreakInWord) shown += ch == UiText::kBreakAtSpace ? L' ' : ch;
  // Taking the soft breaks out must change the text, or it was never wrapped; what remains must be
  // the full message, or wrapping lost characters.
  EXPECT_NE(Str(error->Text()), shown) << "it is wrapped";
  EXPECT_EQ(shown, L"Cannot create directory: " + folder + L"/x");
  EXPECT_GT(error->Box().maxY - error->Box().minY, 20.0f) << "it grew to its rows";

  Button(L"Show report")->PressButton(false);
  installer->Frame();
  EXPECT_TRUE(panel->showReport);
  LayOut();
  UiScrollView* view = FindControl<UiScrollView>(installer->uiRoot.Get(), L"");
  ASSERT_TRUE(view && view->Content());
  ASSERT_EQ(view->Content()->children.count, 2);
  std::vector<std::vector<std::wstring>> rows;
  // The rows are measured with the font of the root, so that the widths match what the view shows.
  const FontGx& font = *static_cast<UiRoot*>(installer->uiRoot.Get())->textFont;
  for (HCell* c : view->Content()->children) {
    const UiText& t = *static_cast<UiText*>(c);
    const std::wstring text = Str(t.Text());
    std::vector<std::wstring> r;
    size_t start = 0;
    // Runs one step past the end so that the last row is stored too, and tests for the end before
    // reading a character. A text of five characters with a break at index 2 gives the pieces (0,
    // 2) and (3, 2).
    for (size_t i = 0; i <= text.size(); ++i)
      if (i == text.size() || FontGx::IsLineBreak(text[i])) {
        r.push_back(text.substr(start, i - start));
        start = i + 1;
      }
    const float width = t.Box().maxX - t.Box().minX;
    for (const std::wstring& row : r) {
      int w = 0, h = 0;
      font.GetTextExtent(row.c_str(), &w, &h, -1);
      // Every row has to leave at least 4 px of the box free, so a row that just touches the edge
      // already fails.
      EXPECT_LE(w, static_cast<int>(width) - 4);
    }
    EXPECT_GT(r.size(), 1u);
    // The first row takes a full line height and each further one a line step, so two rows need
    // lineHeight + lineStep. A smaller box would let its text run into the next line.
    EXPECT_GE(t.Box().maxY - t.Box().minY, static_cast<float>(font.lineHeight + (r.size() - 1) * font.lineStep));
    rows.push_back(r);
  }
  EXPECT_NE(rows[0], rows[1]);
  EXPECT_NE(rows[0].back(), rows[1].back()) << "the last rows show the different file names";
}

// ---- resizing ----

// Report lines as long as real preset paths: two rows at 800 x 600, more in a smaller window.
void AddLongReportLines(InstallBatchProcessor& p, int n) {
  // The category repeats after seven lines, but the running number makes each line unique, so a
  // single line can still be told from the rest.
  for (int i = 0; i < n; ++i)
    p.AddReport(L"Creating:", (L"/home/someone/Library/Preferences/Korvimo/Presets/Vorna5/Materials and textures/"
                               L"Category " + std::to_wstring(i % 7) + L"/Preset with a long descriptive name number " +
                               std::to_wstring(i) + L".preset").c_str());
}

class ResizeTest : public ReportPanelTest {
protected:
  void Resize(int w, int h) {
    // The size is a request. The window raises it to its minimum, so a call with 300 x 200 ends at
    // a larger size, and tests that need the real one ask GetSize. The frames after it let the
    // wrapping and the boxes settle.
    wnd->SetSize(w, h);
    LayOut(8);
  }
  UiScrollView* View() { return FindControl<UiScrollView>(installer->uiRoot.Get(), L""); }
  // The texts of the report view (or of any box), in order.
  static std::vector<UiText*> Texts(UiBox* box) {
    // Takes direct children only and gives an empty list for a null box. The pointers stay good
    // while the window is resized, but not once the panel is refreshed into another view or
    // replaced.
    std::vector<UiText*> out;
    if (box)
      for (HCell* c : box->children)
        if (c->ShortKey() == UiText::kShortKey) out.push_back(static_cast<UiText*>(c));
    return out;
  }
  static std::vector<float> Heights(const std::vector<UiText*>& texts) {
    // Reads the boxes of the last layout, in the order of the texts, so two results can be
    // compared as whole lists.
    std::vector<float> out;
    for (const UiText* t : texts) out.push_back(t->Box().maxY - t->Box().minY);
    return out;
  }
  // The three steps have to come in this order: the press sets the switch, the Installer's frame
  // builds the report view, and the window's frames give it sizes.
  void ShowTheReportView() {
    ShowReport();
    Button(L"Show report")->PressButton(false);
    installer->Frame();
    LayOut(8);
  }
};

// The report opens on its last line although its lines wrap, and keeps showing it when the
// window is resized.
TEST_F(ResizeTest, ReportOfWrappedLinesOpensAtItsLastLineAlsoAfterAResize) {
  AddLongReportLines(finished, 60);
  ShowTheReportView();
  UiScrollView* view = View();
  ASSERT_TRUE(view && view->Content());
  // Taken once, before any resize. The loop goes on reading the same controls, so it covers the
  // new layout of existing lines and not a rebuilt panel.
  const std::vector<UiText*> lines = Texts(view->Content());
  ASSERT_EQ(lines.size(), 60u);
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{800, 600}, {1200, 900}, {500, 520}, {800, 600}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    Resize(w, h);
    const FltBox2& v = view->Box();
    const UiText* last = lines.back();
    // At a width of 1200 a line may fit in one row, so more than one 20 px row is demanded up to
    // 800 only.
    if (w <= 800) {
      EXPECT_GT(last->Box().maxY - last->Box().minY, 20.0f) << "the last line wraps";
    }
    // The bottom edges must agree exactly. A view that kept its old offset after a resize would be
    // off as soon as the wrapped content changed its height.
    EXPECT_FLOAT_EQ(last->Box().minY, v.minY) << "the last line ends at the bottom of the view";
    EXPECT_LE(last->Box().maxY, v.maxY);
    EXPECT_TRUE(last->textMesh->HasTriangles()) << "its glyphs are laid out";
    EXPECT_FLOAT_EQ(view->ViewOffsetY(), view->Content()->minSize.y - (v.maxY - v.minY));
  }
}

// Made small and large again, the wrapped rows of the report and of the fix panel get the
// heights they had before.
TEST_F(ResizeTest, RowsShrinkBackWhenTheWindowWidensAgain) {
  AddLongReportLines(finished, 20);
  ShowTheReportView();
  ASSERT_TRUE(View());
  const std::vector<UiText*> lines = Texts(View()->Content());
  const std::vector<float> before = Heights(lines);
  // The lines differ by a digit or so, hence first and last take the same number of rows; this
  // makes front() a fair sample of all of them below.
  EXPECT_FLOAT_EQ(before.front(), before.back());
  Resize(300, 200);
  const std::vector<float> small = Heights(lines);
  EXPECT_GT(small.front(), before.front()) << "more rows in the small window";
  Resize(800, 600);
  EXPECT_EQ(Heights(lines), before);
  // Goes beyond the starting size as well, so the heights must come back from both sides, after
  // too many rows and after too few.
  Resize(1200, 900);
  Resize(800, 600);
  EXPECT_EQ(Heights(lines), before);

  DynamicArray<e_InstallBatchFix> codes;
  codes.Add(fix_Impossible);
  // Replaces the report panel, so the texts collected above are gone from here on and new ones are
  // taken.
  Show(new InstallPanel3_Fix(codes));
  LayOut(8);
  const std::vector<UiText*> texts = Texts(Content());
  const std::vector<float> fixBefore = Heights(texts);
  Resize(300, 200);
  const std::vector<float> fixSmall = Heights(texts);
  // Some texts of this panel are short and keep one row, so the lists need only differ somewhere.
  EXPECT_NE(fixSmall, fixBefore) << "a text wraps in the small window";
  Resize(800, 600);
  EXPECT_EQ(Heights(texts), fixBefore);
}

// However small the window is made, it keeps every panel's controls inside it, with room for
// the bottom row's titles; the window system is told the same minimum.
TEST_F(ResizeTest, WindowKeepsEveryPanelsControlsInside) {
  int w = 0, h = 0;
  LayOut();
  wnd->GetSize(w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  DynamicArray<e_InstallBatchFix> impossible, launched;
  impossible.Add(fix_Impossible);
  launched.Add(fix_ModelerLaunched);
  AddLongReportLines(finished, 30);
  struct Case {
    const char* what;
    // Held as a function because each panel must be built inside the loop, after the window is
    // back at its full size. The lambdas capture by reference, so the lists of codes above have to
    // outlive the table.
    std::function<void()> show;
    std::vector<std::wstring> buttons;
  } cases[] = {
      {"welcome", [&] { Show(new InstallPanel0_Welcome()); }, {L"Exit", L"I Agree"}},
      {"quick settings with hosts",
       [&] {
         installer->batches.Reset();
         installer->batches.Move(LwBatch(L"LightWave 2020", false, false));
         installer->batches.Move(C4dBatch(L"Cinema 4D R21", true));
         installer->batches.Move(PresetsBatch());
         Show(new InstallPanel2_QuickSettings());
       },
       {L"Back", L"Install into all", L"Reinstall in Cinema 4D R21"}},
      {"fix impossible", [&] { Show(new InstallPanel3_Fix(impossible)); }, {L"Back"}},
      {"fix launched", [&] { Show(new InstallPanel3_Fix(launched)); }, {L"Continue"}},
      {"summary", [&] { ShowReport(); }, {L"Show report", L"Exit"}},
      {"report", [&] { ShowTheReportView(); }, {L"Hide report", L"Exit"}},
  };
  // Belongs to the root and not to a panel, so it can be fetched once for all the cases.
  const FontGx& font = *static_cast<UiRoot*>(installer->uiRoot.Get())->textFont;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts every case from the same size; the small window left by the previous panel would
    // otherwise be the starting point of this one.
    Resize(800, 600);
    c.show();
    LayOut(8);
    // One request is too small both ways, one only in width and one only in height, so each limit
    // is also tested without the other.
    for (const auto& [askW, askH] : std::vector<std::pair<int, int>>{{300, 200}, {100, 700}, {900, 100}}) {
      SCOPED_TRACE(std::to_string(askW) + " x " + std::to_string(askH));
      Resize(askW, askH);
      wnd->GetSize(w, h);
      // 400 x 480 is the lowest minimum allowed for any panel; a panel may ask for more, which the
      // comparison with minLimit below takes into account.
      EXPECT_GE(w, 400);
      EXPECT_GE(h, 480);
      for (const std::wstring& title : c.buttons) {
        UiButton* b = Button(title);
        ASSERT_TRUE(b) << std::string(title.begin(), title.end());
        const FltBox2& box = b->Box();
        EXPECT_TRUE(box.valid);
        EXPECT_GE(box.minX, 0.0f);
        EXPECT_GE(box.minY, 0.0f);
        EXPECT_LE(box.maxX, static_cast<float>(w));
        EXPECT_LE(box.maxY, static_cast<float>(h));
        int tw = 0, th = 0;
        font.GetTextExtent(title.c_str(), &tw, &th, -1);
        // Titles of the bottom row must fit their buttons in full. Both "Show report" and "Hide
        // report" are caught by the word "report"; the wide host buttons are checked for their
        // place only.
        const bool bottomRow = title == L"Exit" || title == L"I Agree" || title == L"Back" || title == L"Continue" ||
                               title.find(L"report") != std::wstring::npos;
        if (bottomRow) {
          EXPECT_GE(box.maxX - box.minX, static_cast<float>(tw)) << "room for the title";
        }
      }
    }
    // The window system has the same minimum.
    XSizeHints hints;
    long supplied = 0;
    // The Xlib call returns zero when the window has no such hints, and their fields would then be
    // unset, so the test stops there.
    ASSERT_NE(XGetWMNormalHints(glfwGetX11Display(), glfwGetX11Window(static_cast<GlWndGx*>(wnd)->GetHandle()), &hints,
                                &supplied),
              0);
    // Without this flag the minimum fields carry no meaning for the window manager, whatever
    // numbers they hold.
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, wnd->minLimit.x);
    EXPECT_EQ(hints.min_height, wnd->minLimit.y);
    EXPECT_GE(hints.min_width, 400);
    EXPECT_GE(hints.min_height, 480);
  }
}

// ---- the application ----

// Runs in a child process (the window layer is started and ended for real): the start-up
// order, the window, the first panel and the exit; the exit status is the number of failed
// checks.
int RunInstallerApp(const std::string& home) {
  int failed = 0;
  // Counts a failure and goes on, so one run reports all the broken checks on stderr. Google
  // Test's own assertions would not reach the parent process from here.
  auto check = [&failed](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "FAILED: %s\n", what);
      ++failed;
    }
  };
  setenv("HOME", home.c_str(), 1);
  std::filesystem::current_path(home);
  const char* argv[] = {"vorna_installer", "-drop", "-window_pos", "10", "20"};
  InstallerApp* app = new InstallerApp(new Arguments(5, argv, nullptr));
  // Has to come before Ini(), after which the table of gated cells is expected to hold an
  // Installer.
  RegisterInstallerClasses();
  check(Str(app->AppTitle()) == L"VORNA installation", "title");
  SSlave<GCell> window = app->Ini();
  WndGx* wnd = WndGx::WndM();
  check(wnd && window.Get() == wnd, "the window is registered");
  // Nothing below can run without a window. The status 100 is far above the number of checks, so
  // it cannot be taken for a count of failures.
  if (!wnd) _exit(100);
  int x = 0, y = 0, w = 0, h = 0;
  wnd->GetPos(x, y);
  wnd->GetSize(w, h);
  // The arguments ask for 10, 20, yet the window must stand at its fixed place: the installer does
  // not follow -window_pos.
  check(x == 100 && y == 100, "position (100, 100)");
  check(w == 800 && h == 600, "size 800 x 600");
  check(Str(wnd->GetTitle()) == L"VORNA installation", "window title");
  check(GCell::s_gcelltable.FindMP(ClipboardGateKey()) != nullptr, "clipboard gate cell");
  check(GCell::s_gcelltable.FindMP(DragDropGateKey()) != nullptr, "drag-and-drop gate cell");
  Installer* installer = nullptr;
  // The Installer's key in the table is not at hand here, so all slots are scanned, empty ones
  // included, and the object is recognised by its class.
  for (s32 i = 0; i < GCell::s_gcelltable.table.count; ++i) {
    GCellTable::PairType* p = GCell::s_gcelltable.table.items[i];
    if (p && p->second.object && p->second.object->ShortKey() == Installer::kShortKey)
      installer = static_cast<Installer*>(p->second.object);
  }
  check(installer && installer->uiRoot.Get() == wnd->UiRootM(), "the Installer holds the window's root");
  // Two passes are needed: the first creates the welcome panel and the second builds its controls,
  // as in the panel tests.
  App::FramePass();
  App::FramePass();
  UiButton* exit = installer ? FindControl<UiButton>(installer->uiRoot.Get(), L"Exit") : nullptr;
  check(exit != nullptr, "the welcome panel shows");
  // Pressed before the main loop starts, so that the loop finds the window already asked to close
  // and returns; without the press it would go on waiting for a user.
  if (exit) exit->PressButton(false);
  check(app->MainLoop<WndGx>(window) == 0, "exit code 0");
  // Lets go of the window before the application is deleted, so no reference from this function
  // outlives the shut-down.
  window = SSlave<GCell>();
  delete app;
  // An emptied table is accepted first, which avoids a lookup in a table that has no slots left.
  check(GCell::s_gcelltable.table.count == 0 || GCell::s_gcelltable.FindMP(DragDropGateKey()) == nullptr,
        "the gated cells are gone");
  std::fflush(stderr);
  // Leaves the folder before removing it, since it is still the working folder of this process.
  std::filesystem::current_path("/");
  std::filesystem::remove_all(home);  // the child made its own folder
  _exit(failed);  // GLFW has ended: skip the leak check of the driver's lasting allocations
}

TEST(InstallerAppTest, StartsTheWizardAndExitsWithZero) {
  // In this style the child starts the test program anew and runs this test from its beginning, so
  // it inherits no window or GL state from earlier tests. It also passes mkdtemp again and gets a
  // folder of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // mkdtemp writes the final name into the template, hence the changeable buffer and the copy
  // taken afterwards.
  std::string tmpl = test_support::TempTemplate("vorna_app_");
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << tmpl;
  const std::string home = tmpl;
  EXPECT_EXIT(RunInstallerApp(home), ::testing::ExitedWithCode(0), "");
  // Removes the folder the parent made; the child worked in a different one.
  std::filesystem::remove_all(home);
}

}  // namespace
