// Install batches and file transfers: the choice cells, the installation sources, placeholder
// replacement, the folder transfers with their report lines and errors, the conflict
// detection and the order of a LightWave batch's steps.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <unistd.h>

#include "k_Shared_Class/_KTL_/Data_Structures/MemBlock.h"
#include "tests/engine/engine_fixtures.h"
#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Batches/LwInstallBatch.h"
#include "Utility/Installer/Batches/InstallBatchProcessor.h"
#include "Utility/Installer/Batches/InstallSources.h"

using namespace engine_test;

namespace {

// A transfer whose source is the absolute folder `source`.
FileTransfer* Transfer(e_FileTransferType type, const std::string& source, const std::string& destination,
                       bool removeFolder) {
  // The constructor resolves its source argument against the installation data folder, as the
  // InstallSources tests show, so the absolute temporary folder is assigned afterwards. The caller
  // must hand the returned object to a batch's transfers with Move, since nothing here deletes it.
  FileTransfer* t = new FileTransfer(type, L"", W(destination).c_str(), removeFolder);
  t->source = W(source).c_str();
  return t;
}

std::vector<std::string> Lines(const Container<DynamicString<wchar_t>>& list) { return Texts(list); }

// A plug-in source: two files, one in a sub-folder.
void MakePlugin(const TempDir& t, const std::string& rel) {
  // Making the sub-folder makes its parent as well, so both files have a folder to go into. The
  // contents start with "new", so a test can tell them from files that were installed before.
  t.Dir(rel + "/sub");
  t.File(rel + "/a.txt", "new a");
  t.File(rel + "/sub/b.txt", "new b");
}

// Gives each test a temporary folder, a list of batches and one processor that collects the
// report, the errors and the closeHosts flag. The processor is built from the list, so the list
// must be declared before it. Report and errors add up over several runs; a test that needs a
// clean result for a second run makes another processor.
class BatchTest : public ::testing::Test {
protected:
  TempDir t;
  Container<InstallBatch> batches;
  InstallBatchProcessor processor{batches};

  // The list receives the pointer itself, so the returned reference is still the batch inside it
  // and transfers can be added afterwards. The choice is written straight into the cell, over the
  // default of choice_Keep.
  C4dInstallBatch& AddBatch(s32 choice) {
    C4dInstallBatch* b = new C4dInstallBatch(L"CINEMA 4D R19");
    b->filesInstall.value = choice;
    batches.Move(b);
    return *b;
  }
};

}  // namespace

// ---- choice cells ----

TEST(InstallChoiceCells, RegistryCellsHoldNoChoiceAndStoreFourBytes) {
  // CreateFromKey below finds a class by its key, so the classes must be registered first, each
  // base ahead of the classes derived from it. ASSERT ends the test here because the later steps
  // make no sense with a class unregistered.
  ASSERT_TRUE(Cell::RegisterClass<Cell>());
  ASSERT_TRUE(Cell::RegisterClass<EnumICell>());
  ASSERT_TRUE(Cell::RegisterClass<ec_FilesInstall>());
  ASSERT_TRUE(Cell::RegisterClass<ec_MenuInstall>());
  for (u64 key : {ec_FilesInstall::kShortKey, ec_MenuInstall::kShortKey}) {
    // The second key names the base class that the created cell must have. That is what makes the
    // static_cast to EnumICell valid. A fresh cell reads -1, which lies outside its three choices,
    // so "nothing chosen yet" differs from choice_Keep.
    Cell* c = Cell::CreateFromKey(key, EnumICell::kShortKey);
    ASSERT_NE(c, nullptr);
    EnumICell* e = static_cast<EnumICell*>(c);
    EXPECT_EQ(e->Int(), -1);
    EXPECT_EQ(e->Count(), 3);
    EXPECT_EQ(c->BaseShortKey(), EnumICell::kShortKey);
    delete c;
  }
  // Ties each key to the text of its class name. Renaming a class without its key changing along
  // with it would fail here.
  EXPECT_EQ(ec_FilesInstall::kShortKey, CellClassKey("ec_FilesInstall"));
  EXPECT_EQ(ec_MenuInstall::kShortKey, CellClassKey("ec_MenuInstall"));

  // Round trip through a memory block: the first cell writes its choice as four bytes, and the
  // second, which starts without a choice, must hold choice_Remove after reading them. A value
  // left over from construction could not pass for the result.
  ec_MenuInstall stored(choice_Remove), back;
  MemBlock block;
  MemBlockWriter writer(block);
  ASSERT_TRUE(stored.Export(writer, false));
  EXPECT_EQ(block.Size(), 4u);
  MemBlockReader reader(block);
  ASSERT_TRUE(back.Import(reader, 5.5, nullptr));
  EXPECT_EQ(back.value, choice_Remove);

  ec_FilesInstall other(choice_Install);
  back.Copy(other);  // another class: no change
  EXPECT_EQ(back.value, choice_Remove);
  ec_MenuInstall same(choice_Keep);
  back.Copy(same);
  EXPECT_EQ(back.value, choice_Keep);
}

// Checks what a new batch is set to. The two host programs' batches start with choice_Keep and so
// leave an installation alone, while the presets batch starts with choice_Install and counts as a
// modification without any input.
TEST(InstallBatchKinds, DefaultsTypesAndModification) {
  LwInstallBatch lw(L"LightWave 2018.0");
  C4dInstallBatch c4d(L"CINEMA 4D R19");
  PresetsInstallBatch presets(L"Presets");
  EXPECT_EQ(lw.filesInstall.value, choice_Keep);
  EXPECT_EQ(lw.menuInstall.value, choice_Keep);
  EXPECT_EQ(c4d.filesInstall.value, choice_Keep);
  EXPECT_EQ(presets.filesInstall.value, choice_Install);
  EXPECT_EQ(lw.Type(), batch_LightWave);
  EXPECT_EQ(c4d.Type(), batch_Cinema4D);
  EXPECT_EQ(presets.Type(), batch_Presets);
  EXPECT_FALSE(lw.filesPresent || lw.menuPresent || c4d.filesPresent);
  EXPECT_EQ(lw.version, 0.0f);
  EXPECT_TRUE(presets.IsModifySomething());

  // A LightWave batch modifies something when either of its two choices differs from choice_Keep;
  // the other kinds look at the files choice alone. The pair choice_Keep and choice_Install
  // therefore gives true for LightWave and false for the other two.
  struct Case {
    s32 files, menu;
    bool lw, other;
  } cases[] = {
      {choice_Keep, choice_Keep, false, false},   {choice_Keep, choice_Install, true, false},
      {choice_Keep, choice_Remove, true, false},  {choice_Install, choice_Keep, true, true},
      {choice_Remove, choice_Keep, true, true},   {choice_Install, choice_Install, true, true},
  };
  for (const Case& c : cases) {
    lw.filesInstall.value = c.files;
    lw.menuInstall.value = c.menu;
    c4d.filesInstall.value = c.files;
    presets.filesInstall.value = c.files;
    EXPECT_EQ(lw.IsModifySomething(), c.lw) << c.files << " " << c.menu;
    EXPECT_EQ(c4d.IsModifySomething(), c.other) << c.files;
    EXPECT_EQ(presets.IsModifySomething(), c.other) << c.files;
  }
}

// ---- installation sources ----

TEST(InstallSources, DataFolderIsTheFolderHoldingTheBundle) {
  BundleRun run;
  // The parent process has nothing to check and leaves here. The folders below are made, and the
  // expectations tested, in the other process, whose data folder is run.dist.
  if (run.parent) return;
  MakeDirs(run.dist + "/Presets");
  MakeDirs(run.dist + "/LightWave/Plugin/macUB");
  WriteFile(run.dist + "/license.txt", "agreement");

  Path<wchar_t> folder;
  ASSERT_TRUE(InstallDataDir(folder));
  EXPECT_EQ(U(folder.data), run.dist + "/");
  // A leading slash makes no difference, and a path must lead to a folder to count: license.txt
  // exists but is a file, so it is not found. The bundle is found because it is itself a folder
  // inside the data folder.
  struct Case {
    const wchar_t* relative;
    bool found;
  } cases[] = {
      {L"Presets", true},          {L"/Presets", true},    {L"LightWave/Plugin/macUB", true},
      {L"Cinema4D/Plugin/macUB", false}, {L"license.txt", false}, {L"VORNA Installer.app", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsInstallSrcDir(c.relative), c.found) << U(c.relative);

  // The relative source becomes an absolute path at construction, without a slash at its end,
  // while the destination keeps its placeholder. The placeholder can be filled in later because
  // the paths belong to the batch, not to the transfer.
  FileTransfer t(transfer_HostFiles, L"LightWave/Plugin/macUB", L"%CONFIG_PATH%/plugins/Korvimo/Vorna5", true);
  EXPECT_EQ(U(t.source.data), run.dist + "/LightWave/Plugin/macUB");
  EXPECT_EQ(U(t.destination.data), "%CONFIG_PATH%/plugins/Korvimo/Vorna5");
  EXPECT_EQ(t.auxPath.Length(), 0);
  EXPECT_TRUE(t.removeFolder);
  EXPECT_EQ(t.type, transfer_HostFiles);
}

TEST(InstallSources, OutsideABundleTheRelativePathIsTested) {
  TempDir t;
  t.Dir("Presets");
  Path<wchar_t> folder;
  EXPECT_FALSE(InstallDataDir(folder));
  // With a null buffer getcwd allocates the string, so it is freed at the end. The working
  // directory belongs to the whole process and must be put back for the tests that follow. The
  // checks between the two chdir calls are EXPECTs, which do not leave the test early.
  char* old = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(t.path.c_str()), 0);
  EXPECT_TRUE(IsInstallSrcDir(L"Presets"));
  EXPECT_FALSE(IsInstallSrcDir(L"LightWave/Plugin/macUB"));
  // With no bundle around the program there is no data folder to put in front, so the source stays
  // relative and depends on the working directory at the time it is used.
  FileTransfer transfer(transfer_Files, L"Presets", L"%PATH%", false);
  EXPECT_EQ(U(transfer.source.data), "Presets");
  ASSERT_EQ(chdir(old), 0);
  free(old);
}

// ---- placeholders ----

TEST(InstallBatchPaths, ReplacePathVariablesTable) {
  // Slashes at the end of the inserted path are dropped, so "plugins/" followed by "/Vorna5" gives
  // one slash, and "Presets//" loses both. A slash at its start is kept: "%PATH%/%CONFIG_PATH%"
  // with "/p" and "/c" gives "/p//c". An empty value removes the placeholder, which turns
  // "%PATH%/x" into "/x". Text without a placeholder passes unchanged.
  struct Case {
    const wchar_t *path, *installPath, *configPath, *expected;
  } cases[] = {
      {L"%PATH%/Vorna5", L"/u/MAXON/R19/plugins/", L"", L"/u/MAXON/R19/plugins/Vorna5"},
      {L"%PATH%", L"/u/Korvimo/Presets", L"", L"/u/Korvimo/Presets"},
      {L"%PATH%", L"/u/Korvimo/Presets//", L"", L"/u/Korvimo/Presets"},
      {L"%CONFIG_PATH%/Extensions 11", L"", L"/u/LightWave/11.6/", L"/u/LightWave/11.6/Extensions 11"},
      {L"%PATH%/a/%PATH%", L"/p", L"", L"/p/a/%PATH%"},  // the first occurrence only
      {L"%PATH%/%CONFIG_PATH%", L"/p", L"/c", L"/p//c"},
      {L"/fixed/path", L"/p", L"/c", L"/fixed/path"},
      {L"%PATH%/x", L"", L"", L"/x"},
  };
  for (const Case& c : cases) {
    C4dInstallBatch b(L"b");
    b.installPath = c.installPath;
    b.configPath = c.configPath;
    Path<wchar_t> p(c.path);
    b.ReplacePathVariables(p);
    EXPECT_EQ(U(p.data), U(c.expected)) << U(c.path);
  }
}

// ---- folder transfers ----

TEST_F(BatchTest, InstallIntoAMissingFolderReportsTheFolderAndEveryCopy) {
  MakePlugin(t, "src");
  const std::string d = t / "home/MAXON/R19/plugins/Vorna5";
  C4dInstallBatch& b = AddBatch(choice_Install);
  b.installPath = W(t / "home/MAXON/R19/plugins/").c_str();
  b.transfers.Move(Transfer(transfer_Files, t / "src", "%PATH%/Vorna5", true));
  ASSERT_TRUE(b.Install(processor));

  EXPECT_EQ(ReadFile(d + "/a.txt"), "new a");
  EXPECT_EQ(ReadFile(d + "/sub/b.txt"), "new b");
  // Four lines are expected: the destination folder, a.txt, sub and sub/b.txt. The missing folders
  // above the destination are made too but get no line. The destination must come first; the order
  // of the others is not fixed, so they are compared in groups by folder.
  const std::vector<std::string> lines = Lines(processor.report);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Creating: " + d);
  EXPECT_EQ(GroupByFolder(lines), (ReportSet{{t / "home/MAXON/R19/plugins", {"Creating: " + d}},
                                             {d, {"Creating: " + d + "/a.txt", "Creating: " + d + "/sub"}},
                                             {d + "/sub", {"Creating: " + d + "/sub/b.txt"}}}));
  EXPECT_EQ(processor.errors.count, 0);
  // A transfer that succeeds with transfer_Files gives no reason to close the host programs.
  EXPECT_FALSE(processor.closeHosts);
}

// With removeFolder false the source's file list decides what is deleted. a.txt exists on both
// sides and gets a deletion and a creation, sub/b.txt is new and gets a creation, and mine.txt is
// unknown to the source and gets no line at all.
TEST_F(BatchTest, InstallOverAnExistingFolderReportsOverwrittenFilesButNotTheFolder) {
  MakePlugin(t, "src");
  t.Dir("dst/sub");
  t.File("dst/a.txt", "old a");
  t.File("dst/mine.txt", "user's");
  C4dInstallBatch& b = AddBatch(choice_Install);
  b.transfers.Move(Transfer(transfer_Files, t / "src", t / "dst", false));
  ASSERT_TRUE(b.Install(processor));

  const std::string d = t / "dst";
  // The old a.txt is deleted by source, then copied again; the folder sub stays.
  EXPECT_EQ(GroupByFolder(Lines(processor.report)),
            (ReportSet{{d, {"Deleting: " + d + "/a.txt", "Creating: " + d + "/a.txt"}},
                       {d + "/sub", {"Creating: " + d + "/sub/b.txt"}}}));
  EXPECT_EQ(ReadFile(d + "/a.txt"), "new a");
  EXPECT_EQ(ReadFile(d + "/mine.txt"), "user's");
}

// With removeFolder true the destination's own content decides, so files that the source does not
// know are deleted and reported as well. The groups hold six lines: three for the entries of dst,
// two for those of dst/sub and one for dst itself.
TEST_F(BatchTest, RemovalOfTheWholeFolderReportsEveryEntryAndTheFolderOnce) {
  MakePlugin(t, "src");
  t.Dir("dst/sub");
  t.File("dst/a.txt", "a");
  t.File("dst/sub/b.txt", "b");
  t.File("dst/foreign.txt", "not ours");
  t.File("dst/sub/foreign2.txt", "not ours");
  C4dInstallBatch& b = AddBatch(choice_Remove);
  b.transfers.Move(Transfer(transfer_HostFiles, t / "src", t / "dst", true));
  ASSERT_TRUE(b.Install(processor));

  const std::string d = t / "dst";
  EXPECT_FALSE(Exists(d));
  const std::vector<std::string> lines = Lines(processor.report);
  EXPECT_EQ(GroupByFolder(lines),
            (ReportSet{{t.path, {"Deleting: " + d}},
                       {d, {"Deleting: " + d + "/a.txt", "Deleting: " + d + "/foreign.txt", "Deleting: " + d + "/sub"}},
                       {d + "/sub", {"Deleting: " + d + "/sub/b.txt", "Deleting: " + d + "/sub/foreign2.txt"}}}));
  // A folder can be deleted once it is empty, so its own line must follow those of its content.
  EXPECT_EQ(lines.back(), "Deleting: " + d);
  EXPECT_EQ(processor.errors.count, 0);
}

TEST_F(BatchTest, RemovalWithoutRemoveFolderDeletesOnlyTheSourcesFiles) {
  MakePlugin(t, "src");
  t.Dir("dst/sub");
  t.File("dst/a.txt", "a");
  t.File("dst/sub/b.txt", "b");
  t.File("dst/mine.txt", "user's");
  C4dInstallBatch& b = AddBatch(choice_Remove);
  b.transfers.Move(Transfer(transfer_Files, t / "src", t / "dst", false));
  ASSERT_TRUE(b.Install(processor));
  const std::string d = t / "dst";
  EXPECT_EQ(GroupByFolder(Lines(processor.report)),
            (ReportSet{{d, {"Deleting: " + d + "/a.txt"}}, {d + "/sub", {"Deleting: " + d + "/sub/b.txt"}}}));
  EXPECT_EQ(ReadFile(d + "/mine.txt"), "user's");
  // The folder sub stays although removing b.txt has emptied it. Without removeFolder, removal
  // works on files and leaves folders in place.
  EXPECT_TRUE(Exists(d + "/sub"));
}

// Covers two ways of having nothing to do: a batch with a transfer but choice_Keep, and a batch
// that is set to install but has no transfers. Both must return true, because doing nothing is not
// a failure, and must leave no folder and no line behind.
TEST_F(BatchTest, KeepChoiceAndEmptyBatchDoNothing) {
  MakePlugin(t, "src");
  C4dInstallBatch& keep = AddBatch(choice_Keep);
  keep.transfers.Move(Transfer(transfer_Files, t / "src", t / "dst", true));
  LwInstallBatch empty(L"LightWave 9.6");
  empty.filesInstall.value = choice_Install;
  empty.menuInstall.value = choice_Install;
  EXPECT_TRUE(keep.Install(processor));
  EXPECT_TRUE(empty.Install(processor));
  EXPECT_FALSE(Exists(t / "dst"));
  EXPECT_EQ(processor.report.count, 0);
  EXPECT_EQ(processor.errors.count, 0);
}

// The old folder holds old/stale.txt, old and a.txt, which with the folder itself makes four
// deletions. The new one brings the folder, a.txt, sub and sub/b.txt, which makes four creations.
TEST_F(BatchTest, ReinstallReplacesTheWholeFolder) {
  MakePlugin(t, "src");
  t.Dir("dst/old");
  t.File("dst/old/stale.txt", "stale");
  t.File("dst/a.txt", "old a");
  C4dInstallBatch& b = AddBatch(choice_Install);
  b.transfers.Move(Transfer(transfer_Files, t / "src", t / "dst", true));
  ASSERT_TRUE(b.Install(processor));
  const std::string d = t / "dst";
  EXPECT_FALSE(Exists(d + "/old"));
  EXPECT_EQ(ReadFile(d + "/a.txt"), "new a");
  const std::vector<std::string> lines = Lines(processor.report);
  // Each deletion comes before the folder is made again.
  const auto made = std::find(lines.begin(), lines.end(), "Creating: " + d);
  ASSERT_NE(made, lines.end());
  // The range ends at the line that creates the folder, so a count of 1 proves both that the
  // folder's deletion is reported and that it comes earlier.
  EXPECT_EQ(std::count(lines.begin(), made, "Deleting: " + d), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Deleting: " + d + "/old/stale.txt"), 1);
  EXPECT_EQ(lines.size(), 8u);  // 4 deletions, 4 creations
}

// Each type of transfer meets two obstacles. A file called "blocked" stands where a parent folder
// is needed, so the destination cannot be made; a folder called a.txt stands where a file must go,
// so the copy fails. The error text depends on the obstacle, and closeHosts depends on the type.
TEST_F(BatchTest, FolderFailuresAreErrorsAndOnlyHostFilesCloseHosts) {
  struct Case {
    e_FileTransferType type;
    bool closeHosts;
  } cases[] = {{transfer_Files, false}, {transfer_HostFiles, true}};
  MakePlugin(t, "src");
  t.File("blocked", "a file where the folder goes");
  t.Dir("clash");
  t.Dir("clash/a.txt");  // a folder where a file goes
  for (const Case& c : cases) {
    // Each row gets its own list and processor, because closeHosts and the errors of one row would
    // otherwise still be set in the next.
    Container<InstallBatch> list;
    InstallBatchProcessor p(list);
    C4dInstallBatch& b = *new C4dInstallBatch(L"b");
    list.Move(&b);
    b.filesInstall.value = choice_Install;
    b.transfers.Move(Transfer(c.type, t / "src", t / "blocked/Vorna5", false));
    EXPECT_FALSE(b.Install(p));
    // In these expressions the slash binds tighter than the plus, so the full path below the
    // temporary folder is built first and then appended to the message.
    EXPECT_EQ(Lines(p.errors), std::vector<std::string>{"Cannot create directory: " + t / "blocked/Vorna5"});
    EXPECT_EQ(p.closeHosts, c.closeHosts);

    // A second processor starts without errors and with closeHosts false. The batch is used again,
    // so its first transfer is dropped before the second is added; otherwise the blocked folder
    // would fail once more.
    InstallBatchProcessor q(list);
    b.transfers.Reset();
    b.transfers.Move(Transfer(c.type, t / "src", t / "clash", false));
    EXPECT_FALSE(b.Install(q));
    EXPECT_EQ(Lines(q.errors), std::vector<std::string>{"Cannot copy files into: " + t / "clash"});
    EXPECT_EQ(q.closeHosts, c.closeHosts);
  }
}

TEST_F(BatchTest, AFullDestinationIsACopyError) {
  t.Dir("src");
  t.File("src/big.bin", std::string(256 * 1024, 'x'));
  C4dInstallBatch& b = AddBatch(choice_Install);
  b.transfers.Move(Transfer(transfer_HostFiles, t / "src", t / "dst", false));
  bool ok;
  {
    // The limit stops the 256 KiB file after 64 KiB, which stands in for a full disk. The block
    // ends the limit before the checks run, so it does not affect anything they write, and the
    // result has to be declared outside the block.
    FileSizeLimit full(64 * 1024);
    ok = b.Install(processor);
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(Lines(processor.errors), std::vector<std::string>{"Cannot copy files into: " + t / "dst"});
  EXPECT_TRUE(processor.closeHosts);
  // Nothing was put in place: no line, no folder, no staging folder left.
  EXPECT_EQ(processor.report.count, 0);
  EXPECT_EQ(sysio_test::List(t.path), std::vector<std::string>{"src"});
}

TEST_F(BatchTest, AMissingSourceFailsTheBatchBeforeAnythingIsRemoved) {
  MakePlugin(t, "src");
  t.File("notafolder", "x");
  t.Dir("dst/sub");
  t.File("dst/a.txt", "installed a");
  t.File("dst/sub/b.txt", "installed b");
  for (const std::string& missing : {t / "gone", t / "notafolder"}) {
    Container<InstallBatch> list;
    InstallBatchProcessor p(list);
    LwInstallBatch& b = *new LwInstallBatch(L"LightWave 2018.0");
    list.Move(&b);
    b.filesInstall.value = choice_Install;
    b.transfers.Move(Transfer(transfer_HostFiles, t / "src", t / "dst", true));
    // The first transfer is sound and would delete the whole of dst if the transfers were simply
    // run in turn. As the files in dst survive, the sources of the whole batch must be examined
    // before the first deletion. The loop tries a path that does not exist and one that leads to a
    // file.
    b.transfers.Move(Transfer(transfer_HostFiles, missing, t / "dst", false));
    EXPECT_FALSE(b.Install(p));
    EXPECT_EQ(Lines(p.errors), std::vector<std::string>{"Cannot read: " + missing});
    EXPECT_EQ(p.report.count, 0);
    EXPECT_EQ(ReadFile(t / "dst/a.txt"), "installed a");
    EXPECT_EQ(ReadFile(t / "dst/sub/b.txt"), "installed b");
  }
  // Removal needs no source.
  C4dInstallBatch& b = AddBatch(choice_Remove);
  // With removeFolder true the destination's content says what to delete, so the missing source is
  // not consulted.
  b.transfers.Move(Transfer(transfer_Files, t / "gone", t / "dst", true));
  EXPECT_TRUE(b.Install(processor));
  EXPECT_FALSE(Exists(t / "dst"));
}

TEST_F(BatchTest, AnUnreadableSourceFailsTheBatchBeforeAnythingIsRemoved) {
  // The unprivileged process must be able to pass through the temporary folder to reach anything
  // below it.
  chmod(t.path.c_str(), 0755);
  MakePlugin(t, "src");
  t.Dir("src/locked");
  t.File("src/locked/c.txt", "c");
  // Mode 0 stops an ordinary user from listing the folder, but not root. This is why the batch
  // runs through AsUnprivileged: as root the copy would succeed and the test would show nothing.
  chmod((t / "src/locked").c_str(), 0);
  t.Dir("dst");
  t.File("dst/a.txt", "installed a");
  // The destination is open to everyone, so the unprivileged process could delete a.txt. If the
  // file is still there afterwards, the order of the steps has kept it, not the permissions.
  chmod((t / "dst").c_str(), 0777);
  chmod((t / "dst/a.txt").c_str(), 0666);
  // The result is a bit mask, with 0 when all is as expected: 1 means the batch succeeded, 2 that
  // the error differs and 4 that something was reported. The error must name the source folder of
  // the transfer, not the locked folder inside it.
  const int failed = AsUnprivileged([&] {
    int mask = 0;
    Container<InstallBatch> list;
    InstallBatchProcessor p(list);
    C4dInstallBatch& b = *new C4dInstallBatch(L"b");
    list.Move(&b);
    b.filesInstall.value = choice_Install;
    b.transfers.Move(Transfer(transfer_Files, t / "src", t / "dst", true));
    if (b.Install(p)) mask |= 1;
    if (Lines(p.errors) != std::vector<std::string>{"Cannot read: " + t / "src"}) mask |= 2;
    if (p.report.count != 0) mask |= 4;
    return mask;
  });
  // The folder is opened again so that the temporary tree can be listed and deleted whatever user
  // runs the test.
  chmod((t / "src/locked").c_str(), 0755);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(ReadFile(t / "dst/a.txt"), "installed a");
}

TEST_F(BatchTest, ReadOnlyDestinationIsACreateError) {
  chmod(t.path.c_str(), 0755);
  MakePlugin(t, "src");
  t.Dir("ro");
  // Without write permission on this folder no entry can be made in it, so creating Vorna5 fails
  // although the source is in order. In the mask below, bit 4 stands for closeHosts not being set,
  // which a failed transfer of host files must do.
  chmod((t / "ro").c_str(), 0555);
  const int failed = AsUnprivileged([&] {
    Container<InstallBatch> list;
    InstallBatchProcessor p(list);
    C4dInstallBatch& b = *new C4dInstallBatch(L"b");
    list.Move(&b);
    b.filesInstall.value = choice_Install;
    b.transfers.Move(Transfer(transfer_HostFiles, t / "src", t / "ro/Vorna5", true));
    int mask = b.Install(p) ? 1 : 0;
    if (Lines(p.errors) != std::vector<std::string>{"Cannot create directory: " + t / "ro/Vorna5"}) mask |= 2;
    if (!p.closeHosts) mask |= 4;
    return mask;
  });
  EXPECT_EQ(failed, 0);
}

TEST_F(BatchTest, LinksAndOddNamesAreCopiedAndRemovedAsThemselves) {
  t.Dir("outside");
  t.File("outside/precious.txt", "user data");
  t.Dir("src/odd dir");
  // The first name with an escape is split in two because a hexadecimal escape takes in all
  // hexadecimal digits that follow, and the "be" of "ber" would count as such. The name with
  // %PATH% in it checks that placeholders are replaced in the batch's paths and not in names found
  // in the source.
  const std::vector<std::string> names = {"a b.txt", "\xC3\xBC" "ber.txt", "-dash", "x%PATH%y", "odd dir/n\xE2\x82\xAC.txt"};
  // Each file contains its own name, so a file copied under another name would show up when it is
  // read back.
  for (const std::string& n : names) t.File("src/" + n, n);
  // One link leads to a folder outside the source and the other names its target relative to
  // itself. Both must arrive as links. If the copy or the removal went through the first one,
  // precious.txt would be copied or deleted.
  t.Link("src/to_outside", t / "outside");
  t.Link("src/file_link", "a b.txt");

  C4dInstallBatch& b = AddBatch(choice_Install);
  b.transfers.Move(Transfer(transfer_Files, t / "src", t / "dst", true));
  ASSERT_TRUE(b.Install(processor));
  const std::string d = t / "dst";
  for (const std::string& n : names) EXPECT_EQ(ReadFile(d + "/" + n), n);
  EXPECT_TRUE(sysio_test::IsLink(d + "/to_outside"));
  EXPECT_TRUE(sysio_test::IsLink(d + "/file_link"));
  // A multiset keeps equal lines apart, so an entry reported twice raises both the count and the
  // size. A set would hide it.
  std::multiset<std::string> created;
  for (const std::string& line : Lines(processor.report)) created.insert(line);
  EXPECT_EQ(created.count("Creating: " + d + "/x%PATH%y"), 1u);
  EXPECT_EQ(created.count("Creating: " + d + "/to_outside"), 1u);
  EXPECT_EQ(created.size(), names.size() + 4);  // the folder, "odd dir" and both links

  b.filesInstall.value = choice_Remove;
  ASSERT_TRUE(b.Install(processor));
  EXPECT_FALSE(Exists(d));
  EXPECT_EQ(ReadFile(t / "outside/precious.txt"), "user data");
}

// ---- conflicts ----

TEST(InstallBatchConflicts, FilesPresentWhenAnySourceFileExistsAtItsDestination) {
  TempDir t;
  MakePlugin(t, "src");
  struct Case {
    std::vector<std::string> existing;  // relative to dst; a trailing "/" makes a folder
    bool present;
  } cases[] = {
      {{}, false},
      {{"sub/b.txt"}, true},
      {{"a.txt"}, true},
      {{"a.txt/"}, false},   // a folder of that name is no file
      {{"b.txt"}, false},    // the right name in the wrong folder
      {{"other.txt"}, false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(t / "dst");
    t.Dir("dst/sub");
    for (const std::string& e : c.existing) {
      if (e.back() == '/')
        t.Dir("dst/" + e);
      else
        t.File("dst/" + e, "x");
    }
    C4dInstallBatch b(L"b");
    b.installPath = t.Wide("dst/").c_str();
    // The first transfer has no source folder. It must count as no conflict, and it must not end
    // the search before the second transfer is examined.
    b.transfers.Move(Transfer(transfer_Files, t / "nothing", "%PATH%", false));
    b.transfers.Move(Transfer(transfer_Files, t / "src", "%PATH%", false));
    // The flag starts as the opposite of what is expected. A refresh that leaves it untouched, or
    // that can set it but not clear it, then fails in one of the rows.
    b.filesPresent = !c.present;
    b.RefreshFileConflict();
    EXPECT_EQ(b.filesPresent, c.present) << (c.existing.empty() ? "" : c.existing[0]);
  }
}

TEST(InstallBatchConflicts, MenuPresentFromTheMenuFilesMarkers) {
  TempDir t;
  t.Dir("cfg");
  t.Dir("branches");
  struct Case {
    const char* menu;  // null: no menu file
    bool present;
  } cases[] = {
      {"MenuEntry 2 \"MENU_VORNA5_Start\"\r\n", true},
      {"MenuEntry 1 \"Varo5 Tools\"\r\n", true},
      {"MenuEntry 1 \"Varo5\"\r\n", false},  // the branch marker has a blank after it
      {"MenuEntry 65537\r\n", false},
      {nullptr, false},
  };
  for (const Case& c : cases) {
    // The rows share one folder, so the previous row's menu file has to go. Without this the row
    // with no menu file would still find one.
    std::filesystem::remove(t / "cfg/Modeler 11");
    if (c.menu) t.File("cfg/Modeler 11", c.menu);
    LwInstallBatch b(L"LightWave 11.6");
    b.configPath = t.Wide("cfg").c_str();
    FileTransfer* menu = Transfer(transfer_LwMenu, t / "branches", "%CONFIG_PATH%/Modeler 11", false);
    b.transfers.Move(menu);
    b.menuPresent = !c.present;
    // The batch holds a menu transfer and no file transfer, so a refresh must clear this flag even
    // while it sets menuPresent. A menu found in the host program does not count as plug-in files.
    b.filesPresent = true;
    b.RefreshFileConflict();
    EXPECT_EQ(b.menuPresent, c.present) << (c.menu ? c.menu : "no file");
    EXPECT_FALSE(b.filesPresent);
  }
}

// ---- a LightWave batch's order ----

TEST_F(BatchTest, ConfigurationFailureLeavesThePluginFolderUntouched) {
  MakePlugin(t, "src");
  t.Dir("cfg/plugins/Korvimo/Vorna5");
  t.File("cfg/plugins/Korvimo/Vorna5/a.txt", "installed a");
  t.File("template.CFG", "{ %VORNA% }\n");
  LwInstallBatch& b = *new LwInstallBatch(L"LightWave 2018.0");
  batches.Move(&b);
  b.filesInstall.value = choice_Install;
  b.configPath = t.Wide("cfg").c_str();
  const std::string plugins = t / "cfg/plugins/Korvimo/Vorna5";
  b.transfers.Move(Transfer(transfer_HostFiles, t / "src", plugins, true));
  FileTransfer* ext = Transfer(transfer_LwExtensions, t / "template.CFG", "%CONFIG_PATH%/Extensions 2018.0", false);
  // The extension transfer gets the plug-in folder as a second path, because its source is the
  // template and its destination the host program's configuration file.
  ext->auxPath = W(plugins).c_str();
  b.transfers.Move(ext);
  EXPECT_FALSE(b.Install(processor));  // the extension file does not exist
  EXPECT_EQ(Lines(processor.errors), std::vector<std::string>{"Cannot read: " + t / "cfg/Extensions 2018.0"});
  EXPECT_TRUE(processor.closeHosts);
  EXPECT_EQ(processor.report.count, 0);
  EXPECT_EQ(ReadFile(plugins + "/a.txt"), "installed a");

  // An empty extension file is enough for the configuration step to succeed; it has to exist. The
  // second run takes a new processor, as the first still holds its error and has closeHosts set.
  WriteFile(t / "cfg/Extensions 2018.0", "");
  InstallBatchProcessor again(batches);
  ASSERT_TRUE(b.Install(again));
  const std::vector<std::string> lines = Lines(again.report);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Modifying: " + t / "cfg/Extensions 2018.0");  // before any file
  EXPECT_EQ(ReadFile(plugins + "/a.txt"), "new a");
}

// ---- faults during a folder transfer ----

namespace {

// Every entry below `root` (links not followed): its relative path and its bytes, "<dir>" or
// "-> target".
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  // The error code keeps the walk from throwing: a root that cannot be opened gives an empty map,
  // and an error on the way ends the walk with what has been collected.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != std::filesystem::end(it);
       it.increment(ec)) {
    const std::string path = it->path().string();
    const std::string rel = path.substr(root.size());
    // Links must be tested first, because is_directory looks at a link's target and would list a
    // link to a folder as a folder.
    if (it->is_symlink())
      out[rel] = "-> " + std::filesystem::read_symlink(it->path()).string();
    else if (it->is_directory())
      out[rel] = "<dir>";
    else
      out[rel] = ReadFile(path);
  }
  return out;
}

// Runs one folder transfer of a new batch with `choice` on a processor of its own.
struct TransferRun {
  std::vector<std::string> errors, report;
  bool ok = false, closeHosts = false;
};
// The results are copied into plain strings because the list, the batch and the processor end with
// this function. The install path matters when the destination contains %PATH%; the other callers
// leave it out and give a full path.
TransferRun RunTransfer(e_FileTransferType type, const std::string& source, const std::string& destination,
                        bool removeFolder, s32 choice, const std::string& installPath = "") {
  Container<InstallBatch> list;
  InstallBatchProcessor p(list);
  C4dInstallBatch& b = *new C4dInstallBatch(L"b");
  list.Move(&b);
  b.filesInstall.value = choice;
  b.installPath = W(installPath).c_str();
  b.transfers.Move(Transfer(type, source, destination, removeFolder));
  TransferRun run;
  run.ok = b.Install(p);
  run.errors = Lines(p.errors);
  run.report = Lines(p.report);
  run.closeHosts = p.closeHosts;
  return run;
}

// A check in a child process, where no test macro reaches the parent: a failure sets `bit`
// in `mask` and is told on stderr.
void Check(int& mask, int bit, bool good, const std::string& what) {
  // Each check needs a bit of its own, a power of two, so that the parent can tell from one number
  // what went wrong: a mask of 10 means that checks 2 and 8 failed. A check does not end the run,
  // so the later ones are still made.
  if (good) return;
  mask |= bit;
  std::fprintf(stderr, "check %d failed: %s\n", bit, what.c_str());
}

// Whether a folder holds no hidden entry (a staging folder left behind).
bool NoHiddenEntry(const std::string& folder) {
  for (const std::string& name : sysio_test::List(folder))
    if (name[0] == '.') return false;
  return true;
}

}  // namespace

// Deleting a file takes write permission on its folder, not on the file, so a folder with mode
// 0555 protects its content. In each row one file cannot be deleted; the transfer must then fail,
// name that file and copy nothing, whether it was removing or installing.
TEST(FolderTransferFaults, AFailedRemovalIsAnErrorAndNothingIsCopied) {
  enum Setup { ReadOnlySubWithOurFile, ReadOnlySubWithForeignFile, StickyFolderOfAnotherUser };
  struct Case {
    const char* name;
    Setup setup;
    s32 choice;
    bool removeFolder;
    e_FileTransferType type;
    const char* left;  // what could not be deleted, below the destination
  } cases[] = {
      {"remove: plug-in file in a read-only folder", ReadOnlySubWithOurFile, choice_Remove, false, transfer_Files,
       "/sub/b.txt"},
      {"install: plug-in file in a read-only folder", ReadOnlySubWithOurFile, choice_Install, false, transfer_HostFiles,
       "/sub/b.txt"},
      {"reinstall: foreign file in a read-only folder", ReadOnlySubWithForeignFile, choice_Install, true,
       transfer_HostFiles, "/sub/foreign.txt"},
      {"remove all: foreign file in a read-only folder", ReadOnlySubWithForeignFile, choice_Remove, true,
       transfer_Files, "/sub/foreign.txt"},
      {"install: file of another user in a sticky folder", StickyFolderOfAnotherUser, choice_Install, false,
       transfer_Files, "/a.txt"},
  };
  test_support::TableRows rows(std::size(cases));
  for (const Case& c : cases) {
    // Only a file of another user stays in a sticky folder.
    if (c.setup == StickyFolderOfAnotherUser && test_support::SkipRowWithoutOtherUser(rows, c.name)) continue;
    TempDir t;
    // The unprivileged process may write here, so it could make a staging folder beside dst.
    // Finding none afterwards shows that it was cleared away or not made, not that it was
    // impossible.
    chmod(t.path.c_str(), 0777);
    MakePlugin(t, "src");
    t.Dir("dst/sub");
    t.File("dst/a.txt", "old a");
    if (c.setup == ReadOnlySubWithOurFile) t.File("dst/sub/b.txt", "old b");
    if (c.setup == ReadOnlySubWithForeignFile) t.File("dst/sub/foreign.txt", "not ours");
    // The leading 1 in 01777 is the sticky bit: everyone may add files, but a file can be deleted
    // by its owner, the folder's owner or root. This makes a.txt undeletable although the folder
    // is open for writing.
    chmod((t / "dst").c_str(), c.setup == StickyFolderOfAnotherUser ? 01777 : 0777);
    chmod((t / "dst/sub").c_str(), c.setup == StickyFolderOfAnotherUser ? 0777 : 0555);
    const std::string d = t / "dst";
    const int failed = AsUnprivileged([&] {
      int mask = 0;
      const TransferRun run = RunTransfer(c.type, t / "src", d, c.removeFolder, c.choice);
      Check(mask, 1, !run.ok, "the transfer failed");
      Check(mask, 2, run.errors == std::vector<std::string>{"Cannot delete: " + d + c.left},
            run.errors.empty() ? "no error" : run.errors[0]);
      Check(mask, 4, run.closeHosts == (c.type == transfer_HostFiles), "closeHosts");
      std::string wrong;
      // The message is passed by reference, so it is read after the call beside it has filled it
      // in. The report is tested for truth and not for being empty, because other files may have
      // been deleted before the one that failed.
      Check(mask, 8, ReportTellsTheTruth(run.report, wrong), wrong);
      for (const std::string& line : run.report) Check(mask, 16, line.rfind("Creating: ", 0) != 0, line);
      Check(mask, 32, ReadFile(t / "dst/sub/b.txt") != "new b", "a new file was copied");
      Check(mask, 64, sysio_test::List(t.path) == (std::vector<std::string>{"dst", "src"}) && NoHiddenEntry(d),
            "a staging folder is left");
      Check(mask, 128, Exists(d + c.left), "what could not be deleted is still there");
      return mask;
    });
    chmod((t / "dst/sub").c_str(), 0755);
    EXPECT_EQ(failed, 0) << c.name;
  }
}

// In the rows with a fault the old plug-in must come through unchanged and nothing may be
// reported, which is possible if the new files are complete before the first old one is deleted.
// The two rows without a fault check the finished installation and the order of its report.
TEST(FolderTransferFaults, TheOldPluginStaysUntilTheNewOneIsCopied) {
  enum Fault { None, UnreadableFile, FullDisk, FolderWhereAFileGoes };
  struct Case {
    const char* name;
    Fault fault;
    bool removeFolder;
    const char* error;  // after the text, the destination ("") or the unreadable source file
  } cases[] = {
      {"reinstall", None, true, nullptr},
      {"install over", None, false, nullptr},
      {"unreadable source file, whole folder", UnreadableFile, true, "Cannot read: "},
      {"unreadable source file, kept folder", UnreadableFile, false, "Cannot read: "},
      {"disk full, whole folder", FullDisk, true, "Cannot copy files into: "},
      {"disk full, kept folder", FullDisk, false, "Cannot copy files into: "},
      {"a folder where a new file goes", FolderWhereAFileGoes, false, "Cannot copy files into: "},
  };
  for (const Case& c : cases) {
    TempDir t;
    chmod(t.path.c_str(), 0755);
    MakePlugin(t, "src");
    // At 200 KiB this file is larger than the 64 KiB allowed in the rows with a full disk, while
    // the two small files fit. The fault thus strikes in the middle of the copy, not at its start.
    t.File("src/big.bin", std::string(200 * 1024, 'n'));
    if (c.fault == UnreadableFile) chmod((t / "src/sub/b.txt").c_str(), 0);
    t.Dir("plugins/Vorna5/sub");
    t.Dir("plugins/Vorna5/old");
    t.File("plugins/Vorna5/a.txt", "old a");
    t.File("plugins/Vorna5/sub/b.txt", "old b");
    t.File("plugins/Vorna5/old/stale.txt", "stale");
    if (c.fault == FolderWhereAFileGoes) t.Dir("plugins/Vorna5/big.bin");
    // With every folder open for writing, the unprivileged process could delete the old files. An
    // unchanged snapshot then proves that it did not try.
    for (const char* f : {"plugins", "plugins/Vorna5", "plugins/Vorna5/sub", "plugins/Vorna5/old"})
      chmod((t / f).c_str(), 0777);
    const std::string d = t / "plugins/Vorna5";
    const std::map<std::string, std::string> before = Snapshot(d);
    const int failed = AsUnprivileged([&] {
      int mask = 0;
      TransferRun run;
      {
        // The limit applies to the transfer alone, so the run is declared outside the block and
        // the checks follow after it. RLIM_INFINITY leaves the other rows without a limit.
        FileSizeLimit limit(c.fault == FullDisk ? 64 * 1024 : RLIM_INFINITY);
        run = RunTransfer(transfer_HostFiles, t / "src", d, c.removeFolder, choice_Install);
      }
      std::string wrong;
      Check(mask, 1, ReportTellsTheTruth(run.report, wrong), wrong);
      Check(mask, 2, sysio_test::List(t / "plugins") == std::vector<std::string>{"Vorna5"} && NoHiddenEntry(d),
            "staging folder left");
      if (!c.error) {
        Check(mask, 4, run.ok && run.errors.empty(), run.errors.empty() ? "failed" : run.errors[0]);
        Check(mask, 8, ReadFile(d + "/big.bin") == std::string(200 * 1024, 'n') && ReadFile(d + "/sub/b.txt") == "new b",
              "new files in place");
        // The old content that the source does not know goes when the whole folder is replaced and
        // stays when the folder is kept.
        Check(mask, 16, Exists(d + "/old/stale.txt") == !c.removeFolder, "old folder content");
        // Every removal is told before anything is put in place.
        bool creating = false;
        // After the first creation line a deletion line sets bit 32. Lines within either group may
        // come in any order.
        for (const std::string& line : run.report) {
          if (line.rfind("Creating: ", 0) == 0) creating = true;
          Check(mask, 32, !creating || line.rfind("Deleting: ", 0) != 0, "late " + line);
        }
        Check(mask, 64, std::count(run.report.begin(), run.report.end(), "Creating: " + d + "/sub/b.txt") == 1,
              "b.txt reported once");
        return mask;
      }
      // An unreadable file is named itself, so the user can find it; the other faults name the
      // destination folder, as the error for a failed copy does.
      const std::string path = c.fault == UnreadableFile ? t / "src/sub/b.txt" : d;
      Check(mask, 4, !run.ok && run.errors == std::vector<std::string>{c.error + path},
            run.errors.empty() ? "no error" : run.errors[0]);
      Check(mask, 8, run.closeHosts, "closeHosts");
      Check(mask, 16, run.report.empty(), run.report.empty() ? "" : run.report[0]);
      Check(mask, 32, Snapshot(d) == before, "the old plug-in changed");
      return mask;
    });
    chmod((t / "src/sub/b.txt").c_str(), 0644);
    EXPECT_EQ(failed, 0) << c.name;
  }
}

// The two rows differ in where the failure strikes. Without a Presets folder, making it in the
// read-only Korvimo folder fails. With one, the folder is there but takes no files, so the copy
// fails. Neither may leave a creation line, since nothing was created.
TEST(FolderTransferFaults, CreatingIsReportedOnlyForWhatWasCreated) {
  // The presets transfer into a Korvimo folder that the user may not write.
  struct Case {
    const char* name;
    bool presetsExist;
    const char* error;
  } cases[] = {
      {"read-only Korvimo folder, no Presets yet", false, "Cannot create directory: "},
      {"read-only Korvimo folder, read-only Presets", true, "Cannot copy files into: "},
  };
  for (const Case& c : cases) {
    TempDir t;
    chmod(t.path.c_str(), 0755);
    MakePlugin(t, "src");
    t.Dir("Korvimo");
    if (c.presetsExist) {
      t.Dir("Korvimo/Presets");
      chmod((t / "Korvimo/Presets").c_str(), 0555);
    }
    chmod((t / "Korvimo").c_str(), 0555);
    const std::string presets = t / "Korvimo/Presets";
    const int failed = AsUnprivileged([&] {
      int mask = 0;
      // The destination is the bare placeholder, so the install path itself becomes the
      // destination folder and its name must appear in the error.
      const TransferRun run = RunTransfer(transfer_Files, t / "src", "%PATH%", false, choice_Install, presets);
      Check(mask, 1, !run.ok && run.errors == std::vector<std::string>{c.error + presets},
            run.errors.empty() ? "no error" : run.errors[0]);
      Check(mask, 2, run.report.empty(), run.report.empty() ? "" : run.report[0]);
      Check(mask, 4, Exists(presets) == c.presetsExist, "Presets");
      return mask;
    });
    chmod((t / "Korvimo").c_str(), 0755);
    EXPECT_EQ(failed, 0) << c.name;
  }
}

// With removeFolder true the destination is given up as a whole. If it is a link, the link is
// deleted and what it points to is left alone. The folder outside holds files with the plug-in's
// own names, so working through the link would change the snapshot.
TEST(FolderTransferFaults, ALinkedDestinationIsRemovedAsALink) {
  struct Case {
    const char* name;
    e_FileTransferType type;
    bool removeFolder;
    s32 choice;
  } cases[] = {
      {"plug-in folder, install", transfer_HostFiles, true, choice_Install},
      {"plug-in folder, remove", transfer_HostFiles, true, choice_Remove},
      {"Cinema 4D plug-in folder, install", transfer_Files, true, choice_Install},
      {"Cinema 4D plug-in folder, remove", transfer_Files, true, choice_Remove},
  };
  for (const Case& c : cases) {
    TempDir t;
    MakePlugin(t, "src");
    t.Dir("elsewhere/sub");
    t.File("elsewhere/a.txt", "user's a");
    t.File("elsewhere/sub/b.txt", "user's b");
    t.Dir("cfg");
    t.Link("cfg/dest", t / "elsewhere");
    const std::map<std::string, std::string> outside = Snapshot(t / "elsewhere");
    const std::string d = t / "cfg/dest";
    const TransferRun run = RunTransfer(c.type, t / "src", d, c.removeFolder, c.choice);
    EXPECT_TRUE(run.ok) << c.name;
    EXPECT_TRUE(run.errors.empty()) << c.name;
    EXPECT_EQ(Snapshot(t / "elsewhere"), outside) << c.name;
    EXPECT_FALSE(sysio_test::IsLink(d)) << c.name;
    // The lines are read by index below, so an empty report must end the test first.
    ASSERT_FALSE(run.report.empty()) << c.name;
    EXPECT_EQ(run.report[0], "Deleting: " + d) << c.name;
    if (c.choice == choice_Remove) {
      // One line for the link is the whole report. Entries found through it would add more.
      EXPECT_EQ(run.report.size(), 1u) << c.name;
      EXPECT_FALSE(Exists(d)) << c.name;
    } else {
      // Once the link is gone the destination is missing, so a real folder is made in its place
      // and reported as new.
      EXPECT_EQ(run.report[1], "Creating: " + d) << c.name;
      EXPECT_EQ(ReadFile(d + "/sub/b.txt"), "new b") << c.name;
      EXPECT_EQ(sysio_test::List(t / "cfg"), std::vector<std::string>{"dest"}) << c.name;
    }
  }

  // A folder above the destination that is a link is followed.
  TempDir t;
  MakePlugin(t, "src");
  t.Dir("disk/plugins");
  t.Link("plugins", t / "disk/plugins");
  // The link is now the parent folder, which is not part of the transfer. It must survive, the
  // files must land in its target, and the report must use the path as it was given, through the
  // link.
  const TransferRun run = RunTransfer(transfer_HostFiles, t / "src", t / "plugins/Vorna5", true, choice_Install);
  EXPECT_TRUE(run.ok);
  EXPECT_TRUE(sysio_test::IsLink(t / "plugins"));
  EXPECT_EQ(ReadFile(t / "disk/plugins/Vorna5/sub/b.txt"), "new b");
  EXPECT_EQ(run.report[0], "Creating: " + t / "plugins/Vorna5");
}

// With removeFolder false the destination belongs to the user as well, so a link there is kept and
// its target is treated as the folder. Each row goes through installing, reinstalling over
// leftovers, removing and a clean-up without installing, all on the same target.
TEST(FolderTransferFaults, AKeptFolderThatIsALinkIsWorkedOnThroughIt) {
  struct Case {
    const char* name;
    e_FileTransferType type;
    bool relative;  // the link names its target relative to its folder
  } cases[] = {
      {"presets folder", transfer_Files, false},
      {"languages folder", transfer_HostFiles, false},
      {"languages folder, relative link", transfer_HostFiles, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    MakePlugin(t, "src");
    t.Dir("shared/sub");
    t.File("shared/mine.txt", "the user's");
    t.File("shared/sub/theirs.txt", "the user's too");
    t.Dir("cfg");
    // A relative target counts from the folder that holds the link, so "../shared" starts at cfg.
    // The test reads the link's text back later, so a link made anew with an absolute path would
    // be noticed.
    const std::string target = c.relative ? "../shared" : t / "shared";
    t.Link("cfg/dest", target);
    const std::string d = t / "cfg/dest";
    const std::map<std::string, std::string> users = Snapshot(t / "shared");
    // Run after each transfer: the link still exists with the same target text, nothing was left
    // beside it, and no hidden staging folder remains inside the target.
    const auto linkStays = [&] {
      EXPECT_TRUE(sysio_test::IsLink(d));
      EXPECT_EQ(std::filesystem::read_symlink(d).string(), target);
      EXPECT_EQ(sysio_test::List(t / "cfg"), std::vector<std::string>{"dest"});
      EXPECT_TRUE(NoHiddenEntry(t / "shared"));
    };
    // There is no line for sub, because the shared folder has one already.
    const std::multiset<std::string> created{"Creating: " + d + "/a.txt", "Creating: " + d + "/sub/b.txt"};

    // Installing puts the files into the link's target, beside the user's, and names them
    // below the link; the folder itself is not created.
    TransferRun run = RunTransfer(c.type, t / "src", d, false, choice_Install);
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.errors, std::vector<std::string>{});
    EXPECT_EQ(std::multiset<std::string>(run.report.begin(), run.report.end()), created);
    linkStays();
    EXPECT_EQ(ReadFile(t / "shared/a.txt"), "new a");
    EXPECT_EQ(ReadFile(t / "shared/sub/b.txt"), "new b");
    EXPECT_EQ(ReadFile(t / "shared/mine.txt"), "the user's");
    EXPECT_EQ(ReadFile(t / "shared/sub/theirs.txt"), "the user's too");

    // What a killed run left inside the target goes, as inside a folder; reinstalling replaces
    // the plug-in's files there.
    t.Dir("shared/.vorna-staging");
    t.File("shared/.vorna-staging/half", "half a copy");
    run = RunTransfer(c.type, t / "src", d, false, choice_Install);
    EXPECT_TRUE(run.ok);
    std::multiset<std::string> replaced = created;
    // The staging folder that goes in this run gets no line: the four expected lines are the
    // deletion and the creation of each of the two plug-in files.
    replaced.insert({"Deleting: " + d + "/a.txt", "Deleting: " + d + "/sub/b.txt"});
    EXPECT_EQ(std::multiset<std::string>(run.report.begin(), run.report.end()), replaced);
    linkStays();
    EXPECT_EQ(ReadFile(t / "shared/a.txt"), "new a");

    // Removing takes the plug-in's files out of the target and leaves the user's and the link.
    run = RunTransfer(c.type, t / "src", d, false, choice_Remove);
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.errors, std::vector<std::string>{});
    EXPECT_EQ(std::multiset<std::string>(run.report.begin(), run.report.end()),
              (std::multiset<std::string>{"Deleting: " + d + "/a.txt", "Deleting: " + d + "/sub/b.txt"}));
    linkStays();
    // Removal must bring the target back to exactly what it held before the first run, with the
    // user's file in sub and without any trace of the plug-in.
    EXPECT_EQ(Snapshot(t / "shared"), users);

    // A killed run's leftovers in the target go before a run that changes nothing, too.
    t.Dir("shared/.vorna-staging");
    Container<InstallBatch> list;
    InstallBatchProcessor p(list);
    // The batch keeps its default of choice_Keep, so installing would do nothing. RemoveLeftovers
    // is called by itself and must still find the staging folder through the link.
    C4dInstallBatch& keep = *new C4dInstallBatch(L"b");
    list.Move(&keep);
    keep.transfers.Move(Transfer(c.type, t / "src", d, false));
    EXPECT_TRUE(keep.RemoveLeftovers(p));
    EXPECT_FALSE(Exists(t / "shared/.vorna-staging"));
  }

  // A kept folder that is a link leading nowhere is an error, and nothing changes.
  for (const s32 choice : {choice_Install, choice_Remove}) {
    SCOPED_TRACE(choice);
    TempDir t;
    MakePlugin(t, "src");
    t.Dir("cfg");
    t.Link("cfg/dest", t / "gone");
    const std::string d = t / "cfg/dest";
    // The link exists but its target does not. Installing must not create the target, and removing
    // must not report success for a folder it could not look into. The text of the error follows
    // the choice, and the path in it is that of the link.
    const TransferRun run = RunTransfer(transfer_Files, t / "src", d, false, choice);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.errors,
              std::vector<std::string>{(choice == choice_Install ? "Cannot copy files into: " : "Cannot delete: ") + d});
    EXPECT_EQ(run.report, std::vector<std::string>{});
    EXPECT_TRUE(sysio_test::IsLink(d));
    EXPECT_EQ(sysio_test::List(t / "cfg"), std::vector<std::string>{"dest"});
    EXPECT_FALSE(Exists(t / "gone"));
  }
}
