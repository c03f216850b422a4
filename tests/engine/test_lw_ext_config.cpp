// LightWave's extension configuration: removal of the plug-in's blocks, the filled template,
// and the rewrite of the file with its report lines, errors and the file's old bytes kept on
// every failure.
#include <gtest/gtest.h>

#include "tests/engine/engine_fixtures.h"
#include "Utility/Installer/Batches/InstallBatch.h"
#include "Utility/Installer/Batches/LwInstallBatch.h"
#include "Utility/Installer/Batches/InstallBatchProcessor.h"
#include "Utility/Installer/Batches/LWExtConfig.h"

using namespace engine_test;

namespace {

// Runs the removal on a copy of the text and returns what is left. The text is read through data
// only when count says there is some, so a block that was the whole file comes back as an empty
// string.
std::string Removed(const std::string& text) {
  DynamicString<char> s(text.c_str());
  LwExtRemovePluginBlocks(s);
  return s.count > 0 ? std::string(s.data) : std::string();
}

// Fills a template the way an installation does. PlaceholdersTable pins its results against
// literals, and the file tests then use it to build the text they expect, so a change in the
// filling shows up first in that table.
std::string Filled(const std::string& text, const wchar_t* folder) {
  DynamicString<char> s(text.c_str());
  LwExtFillTemplate(s, Path<wchar_t>(folder));
  return s.count > 0 ? std::string(s.data) : std::string();
}

const std::string kOther = "{ Entry\r\n  Class \"Global\"\r\n  Module \"/x/other.plugin\"\r\n}\r\n";
const std::string kOurs = "{ Entry\r\n  Class \"Global\"\r\n  Module \"/p/vorna5.plugin\"\r\n}\r\n";

}  // namespace

// A block of the plug-in goes from its opening brace through its closing brace, the line break
// characters after that, and one more closing brace if it follows directly. Thus "{ x {
// vorna5.plugin }\r\n}\r\n{ b }" loses the inner "{" through the second "}" and leaves "{ x \r\n{
// b }".
TEST(LwExtRemove, BlocksOfThePluginTable) {
  // Braces inside a quoted string are text, but a quotation mark counts only if its partner stands
  // on the same line. In the row with "{ x \"} vorna5.plugin { vorna5.plugin }\r\n\" }" the first
  // mark has none until the second block and its line break are gone. Then it pairs up, the brace
  // behind it becomes text, the first marker lies inside a block and the rest goes too.
  struct Case {
    const char* what;
    std::string text, expected;
  } cases[] = {
      {"no block of ours", kOther, kOther},
      {"empty text", "", ""},
      {"block at position 0", kOurs + kOther, kOther},
      {"block between others", kOther + kOurs + kOther, kOther + kOther},
      {"every block of ours", kOurs + kOther + kOurs + kOurs, kOther},
      {"LF line ends", "{ a\n}\n{ vorna5.plugin\n}\n{ b\n}\n", "{ a\n}\n{ b\n}\n"},
      {"no line break after the brace", "{ a }{ vorna5.plugin }{ b }", "{ a }{ b }"},
      {"a second brace after the run is taken", "{ x { vorna5.plugin }\r\n}\r\n{ b }", "{ x \r\n{ b }"},
      {"a second brace without a run", "{ vorna5.plugin }}tail", "tail"},
      {"last block without a line end", kOther + "{ vorna5.plugin }", kOther},
      {"marker at position 0", "vorna5.plugin\n" + kOurs, "vorna5.plugin\n"},
      {"marker outside any block stays, later blocks go", kOther + "vorna5.plugin\n" + kOurs + kOther,
       kOther + "vorna5.plugin\n" + kOther},
      {"marker before the first brace", "# vorna5.plugin\n" + kOurs, "# vorna5.plugin\n"},
      {"markers outside blocks between blocks of ours",
       kOurs + "vorna5.plugin " + kOther + "; vorna5.plugin\r\n" + kOurs + "vorna5.plugin",
       "vorna5.plugin " + kOther + "; vorna5.plugin\r\nvorna5.plugin"},
      {"a marker the removal joins stays outside", "vorna5{ vorna5.plugin }.plugin", "vorna5.plugin"},
      {"no closing brace", kOther + "{ vorna5.plugin", kOther + "{ vorna5.plugin"},
      {"unclosed block of ours after one removed", kOurs + "{ vorna5.plugin", "{ vorna5.plugin"},
      {"non-ASCII text in a block", "{ \xC3\xBC vorna5.plugin \xE2\x82\xAC }\r\n" + kOther, kOther},
      {"an opening brace in a quoted folder is text", "{ Entry\r\n  Module \"/a{b/vorna5.plugin\"\r\n}\r\n" + kOther,
       kOther},
      {"a closing brace in a quoted folder is text",
       "{ Entry\r\n  Module \"/a}b/x.plugin\"\r\n  Owner \"vorna5.plugin\"\r\n}\r\n" + kOther, kOther},
      {"a quotation mark without its partner on the line is text", "{ a \" }\r\n" + kOurs + "{ \"vorna5.plugin }",
       "{ a \" }\r\n"},
      {"a quotation mark that finds its partner once a block is gone",
       "{ x \"} vorna5.plugin { vorna5.plugin }\r\n\" }", ""},
      {"an escaped quotation mark does not end its string", "{ \"a\\\"}\" vorna5.plugin }\r\n" + kOther, kOther},
      {"an escaped backslash does", "{ \"a\\\\\" } vorna5.plugin }\r\n" + kOther, "{ \"a\\\\\" } vorna5.plugin }\r\n" + kOther},
      {"a folder with escapes in its block", "{ Entry\r\n  Module \"/my \\\"w}\\\\\\\"/vorna5.plugin\"\r\n}\r\n" + kOther,
       kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(Removed(c.text), c.expected) << c.what;
}

// The folder lands inside a quoted string of the file, so its backslashes and quotation marks are
// escaped, and a slash is put after it. For the folder /a\"b the result has three backslashes
// before the quotation mark: two for the old backslash, one for the mark. Escaping the marks first
// and the backslashes second would give four.
TEST(LwExtTemplate, PlaceholdersTable) {
  // The expected text of the UTF-8 row is split into two literals because a hex escape takes every
  // hex digit that follows: written in one piece, the b and e of "ber" would be read as part of
  // \xBC.
  struct Case {
    const char* what;
    std::string text;
    const wchar_t* folder;
    std::string expected;
  } cases[] = {
      {"every placeholder", "%PATH%%VORNA%|%PATH%%VORNA_CUR%|%VORNA_DIM%|%VORNA_VERSION%", L"/u/p",
       "/u/p/vorna5.plugin|/u/p/VORNA4cur.plugin|VORNA4dim.plugin|5.5"},
      {"no %VORNA_DIM%", "%PATH%%VORNA%\n%VORNA_VERSION%", L"/u/p", "/u/p/vorna5.plugin\n5.5"},
      {"backslashes doubled", "%PATH%", L"C:\\u\\p", "C:\\\\u\\\\p/"},
      {"quotation marks escaped", "\"%PATH%\"", L"/u/my \"w\"", "\"/u/my \\\"w\\\"/\""},
      {"a backslash before a quotation mark", "%PATH%", L"/a\\\"b", "/a\\\\\\\"b/"},
      {"non-ASCII folder in UTF-8", "%PATH%", L"/u/\u00fcber", "/u/\xC3\xBC" "ber/"},
      {"no placeholders", "{ plain }\r\n", L"/u/p", "{ plain }\r\n"},
      {"unknown placeholder kept", "%VORNA_X%", L"/u/p", "%VORNA_X%"},
  };
  for (const Case& c : cases) EXPECT_EQ(Filled(c.text, c.folder), c.expected) << c.what;
}

// The modules the plug-in's blocks name, as written by the template for any folder, and none
// of other blocks or of lines that only look like a module's.
TEST(LwExtModules, ThePluginsBlocksNameTheirModulesTable) {
  // Copies the names found into standard strings, so that a row compares as one vector, with order
  // and count included.
  const auto modules = [](const std::string& text) {
    Container<DynamicString<char>> found;
    LwExtPluginModules(DynamicString<char>(text.c_str()), found);
    std::vector<std::string> out;
    for (const DynamicString<char>* m : found) out.push_back(m->count > 0 ? m->data : "");
    return out;
  };
  using V = std::vector<std::string>;
  // Reading the modules undoes the escapes of the filling: a folder with quotation marks, a
  // backslash and braces comes back as it was given. Only a line whose keyword is exactly Module,
  // with a string closed on that line and inside a block holding the marker, yields a name.
  struct Case {
    const char* what;
    std::string text;
    V expected;
  } cases[] = {
      {"the template filled", Filled(kExtTemplateNew, L"/u/p") + kOther,
       V{"/u/p/vorna5.plugin", "/u/p/VORNA4cur.plugin", "/u/p/VORNA4dim.plugin"}},
      {"escapes undone", Filled(kExtTemplateOld, L"/u/my \"w\" \\x {y}"), V{"/u/my \"w\" \\x {y}/vorna5.plugin"}},
      {"other blocks name none", kOther + kOther, V{}},
      {"tabs and LF", "{ vorna5.plugin\n\tModule\t\"/a/m\"\n}\n", V{"/a/m"}},
      {"not a keyword of its own", "{ vorna5.plugin\n  Modules \"/a\"\n  ModuleX \"/b\"\n  Class \"Module\"\n}\n", V{}},
      {"a string that does not close", "{ vorna5.plugin\n  Module \"/a\n}\n", V{}},
      {"a marker outside every block", "Module \"/a/vorna5.plugin\"\n", V{}},
  };
  for (const Case& c : cases) EXPECT_EQ(modules(c.text), c.expected) << c.what;
}

namespace {

// A LightWave batch with one extension transfer on files of a temporary folder.
class ExtFileTest : public ::testing::Test {
protected:
  // Members are built in this order: processor refers to batches, so batches has to stand before
  // it.
  TempDir t;
  Container<InstallBatch> batches;
  InstallBatchProcessor processor{batches};
  // Still used by the tests after it has been moved into batches; the fixture itself does not
  // delete it.
  LwInstallBatch* batch = nullptr;
  std::string file, plugins;

  // The template lies beside the folder cfg and not in it, so a listing of cfg shows the extension
  // file alone and any temporary file left behind would stand out.
  void SetUp() override {
    t.Dir("cfg");
    t.File("LWEXT_new.CFG", kExtTemplateNew);
    file = t / "cfg/Extensions 2018.0";
    plugins = t / "cfg/plugins/Korvimo/Vorna5";
    batch = new LwInstallBatch(L"LightWave 2018.0");
    batches.Move(batch);
    batch->configPath = t.Wide("cfg").c_str();
    // The placeholder in the destination stands for the batch's configPath, which makes this the
    // same path as the member file.
    FileTransfer* ext = new FileTransfer(transfer_LwExtensions, L"", L"%CONFIG_PATH%/Extensions 2018.0", false);
    ext->source = t.Wide("LWEXT_new.CFG").c_str();
    ext->auxPath = W(plugins).c_str();
    batch->transfers.Move(ext);
  }
  // The extension file follows filesInstall. Since menuInstall says install even when a removal is
  // run, code that looked at the wrong choice would fail the removal tests.
  bool Run(s32 choice) {
    batch->filesInstall.value = choice;
    batch->menuInstall.value = choice_Install;  // plays no part here
    return batch->DoExtensionsInstall(processor, *batch->transfers[0]);
  }
  // The exact bytes an installation adds to the end of the file.
  std::string Template() const { return Filled(kExtTemplateNew, W(plugins).c_str()); }
};

}  // namespace

// An installation first takes out the blocks already there and then appends the filled template.
// That is why the second run ends with the same bytes, and why removal gets back to the start.
TEST_F(ExtFileTest, InstallTwiceThenRemoveRestoresTheOriginal) {
  const std::string original = kOther + kOther;
  WriteFile(file, original);
  ASSERT_TRUE(Run(choice_Install));
  const std::string installed = ReadFile(file);
  EXPECT_EQ(installed, original + Template());
  ASSERT_TRUE(Run(choice_Install));
  EXPECT_EQ(ReadFile(file), installed);  // byte for byte: one copy of the blocks
  ASSERT_TRUE(Run(choice_Remove));
  EXPECT_EQ(ReadFile(file), original);
  // One line for each of the three runs, including the second installation, which wrote the bytes
  // the file already had.
  EXPECT_EQ(Texts(processor.report), std::vector<std::string>(3, "Modifying: " + file));
  EXPECT_EQ(processor.errors.count, 0);
  EXPECT_FALSE(processor.closeHosts);
}

// The file starts with a UTF-8 byte order mark and ends without a line end; a rewrite has to carry
// both over.
TEST_F(ExtFileTest, RemoveWithoutBlocksRewritesUnchangedAndKeepDoesNothing) {
  const std::string original = "\xEF\xBB\xBF" + kOther + "trailing text without a line end";
  WriteFile(file, original);
  ASSERT_TRUE(Run(choice_Remove));
  EXPECT_EQ(ReadFile(file), original);
  EXPECT_EQ(Texts(processor.report), std::vector<std::string>{"Modifying: " + file});
  // With the file gone, an attempt to read it would be an error, so success here shows that the
  // keep choice returns before it.
  std::filesystem::remove(file);
  ASSERT_TRUE(Run(choice_Keep));  // not even read
  // Still the one line of the removal above.
  EXPECT_EQ(processor.report.count, 1);
  EXPECT_EQ(processor.errors.count, 0);
}

// Text handled as a zero-terminated string would end at the zero byte, and a rewrite would drop
// kOther behind it. Such a file is therefore refused as a whole, its old blocks included.
TEST_F(ExtFileTest, AnUnreadableFileIsAnErrorAndIsNeverRewritten) {
  struct Case {
    const char* what;
    bool exists;
    std::string bytes;
  } cases[] = {
      {"missing", false, ""},
      {"zero byte", true, kOurs + std::string("\0", 1) + kOther},
  };
  for (const Case& c : cases) {
    // A new processor for each row, so that errors and closeHosts start empty.
    InstallBatchProcessor p(batches);
    std::filesystem::remove(file);
    if (c.exists) WriteFile(file, c.bytes);
    batch->filesInstall.value = choice_Install;
    EXPECT_FALSE(batch->DoExtensionsInstall(p, *batch->transfers[0])) << c.what;
    EXPECT_EQ(Texts(p.errors), std::vector<std::string>{"Cannot read: " + file}) << c.what;
    EXPECT_TRUE(p.closeHosts) << c.what;
    EXPECT_EQ(p.report.count, 0) << c.what;
    // A missing extension file is not created by the failed run.
    EXPECT_EQ(Exists(file), c.exists);
    if (c.exists) {
      EXPECT_EQ(ReadFile(file), c.bytes) << c.what;
    }
  }
}

// The error names the template and not the extension file, and closeHosts stays unset, unlike for
// an unreadable extension file. The old blocks stay as well: nothing is taken out when the new
// ones cannot be put in.
TEST_F(ExtFileTest, AMissingTemplateKeepsTheFileWithoutClosingHosts) {
  const std::string original = kOurs + kOther;
  WriteFile(file, original);
  std::filesystem::remove(t / "LWEXT_new.CFG");
  EXPECT_FALSE(Run(choice_Install));
  EXPECT_EQ(Texts(processor.errors), std::vector<std::string>{"Cannot read: " + t / "LWEXT_new.CFG"});
  EXPECT_FALSE(processor.closeHosts);
  EXPECT_EQ(processor.report.count, 0);
  EXPECT_EQ(ReadFile(file), original);
  ASSERT_TRUE(Run(choice_Remove));  // removing needs no template
  EXPECT_EQ(ReadFile(file), kOther);
}

TEST_F(ExtFileTest, AFailedWriteKeepsTheOldFileByteForByte) {
  // A little over 2000 bytes, which is below the limit of 4096, while the template alone has more
  // than 8192.
  const std::string original = kOurs + std::string(2000, '#') + "\r\n" + kOther;
  WriteFile(file, original);
  t.File("LWEXT_new.CFG", std::string(8192, 'x') + kExtTemplateNew);
  // Declared outside the block so that the result is checked after the limit has ended with its
  // scope.
  bool ok;
  {
    FileSizeLimit full(4096);  // the old file fits, the new one does not
    ok = Run(choice_Install);
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(Texts(processor.errors), std::vector<std::string>{"Cannot write: " + file});
  EXPECT_TRUE(processor.closeHosts);
  EXPECT_EQ(Texts(processor.report), std::vector<std::string>{});  // "Modifying:" only once written
  EXPECT_EQ(ReadFile(file), original);
  EXPECT_EQ(sysio_test::List(t / "cfg"), std::vector<std::string>{"Extensions 2018.0"});  // no temporary left
}

// The folder has one backslash and the file shows two. The removal must still find the block and
// leave the file empty, as it was.
TEST_F(ExtFileTest, ABackslashInThePluginFolderIsDoubled) {
  WriteFile(file, "");
  batch->transfers[0]->auxPath = L"/u/odd\\name";
  ASSERT_TRUE(Run(choice_Install));
  const std::string text = ReadFile(file);
  EXPECT_NE(text.find("Module \"/u/odd\\\\name/vorna5.plugin\""), std::string::npos) << text;
  ASSERT_TRUE(Run(choice_Remove));
  EXPECT_EQ(ReadFile(file), "");
}

// The folders hold unpaired and reversed braces, and one ends in a backslash, so counting braces
// without regard to strings would end a block too early or too late. The original has quoted
// braces in a block of another plug-in, which must stay.
TEST_F(ExtFileTest, BracesInThePluginFolderComeOutAgain) {
  const std::string original = kOther + "{ Entry\r\n  Name \"{user}\"\r\n}\r\n" + kOther;
  for (const wchar_t* folder : {L"/u/a{b", L"/u/a}b", L"/u/}{a}/b{", L"/u/odd\\{na}me\\"}) {
    SCOPED_TRACE(U(folder));
    batch->transfers[0]->auxPath = folder;
    WriteFile(file, original);
    ASSERT_TRUE(Run(choice_Install));
    const std::string installed = ReadFile(file);
    // Checked before the second run, so a wrong first installation is not mistaken for a faulty
    // removal.
    EXPECT_EQ(installed, original + Filled(kExtTemplateNew, folder));
    ASSERT_TRUE(Run(choice_Install));
    EXPECT_EQ(ReadFile(file), installed);
    ASSERT_TRUE(Run(choice_Remove));
    EXPECT_EQ(ReadFile(file), original);
  }
  EXPECT_EQ(processor.errors.count, 0);
}

TEST_F(ExtFileTest, AReadOnlyConfigurationFolderIsAWriteError) {
  // The modes are set open first, so that the other user can reach the files and only the folder's
  // mode 0555 stands in the way.
  chmod(t.path.c_str(), 0755);
  chmod((t / "LWEXT_new.CFG").c_str(), 0644);
  const std::string original = kOurs + kOther;
  WriteFile(file, original);
  chmod(file.c_str(), 0666);
  chmod((t / "cfg").c_str(), 0555);  // the file could be written in place, but not replaced
  // The lambda answers with one number, so each failed check gets its own bit: 1 for a run that
  // succeeded, 2 for other errors than expected, 4 for closeHosts left unset. A result of 3 means
  // the first two.
  const int failed = AsUnprivileged([&] {
    int mask = Run(choice_Install) ? 1 : 0;
    if (Texts(processor.errors) != std::vector<std::string>{"Cannot write: " + file}) mask |= 2;
    if (!processor.closeHosts) mask |= 4;
    return mask;
  });
  // Made writable again before the checks, so the temporary folder can be emptied whatever they
  // find.
  chmod((t / "cfg").c_str(), 0755);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(ReadFile(file), original);
}

// Replacing a file needs rights on its folder only, so a rewrite by replacement would succeed here
// and override the file's own mode. The run has to respect the mode 0444 and fail.
TEST_F(ExtFileTest, AReadOnlyConfigurationFileIsAWriteError) {
  chmod(t.path.c_str(), 0755);
  chmod((t / "LWEXT_new.CFG").c_str(), 0644);
  chmod((t / "cfg").c_str(), 0777);  // the folder would allow a replacement
  const std::string original = kOurs + kOther;
  for (const s32 choice : {choice_Install, choice_Remove}) {
    SCOPED_TRACE(choice);
    if (Exists(file)) {
      EXPECT_EQ(chmod(file.c_str(), 0644), 0) << file;  // the pass before left it read-only
    }
    WriteFile(file, original);
    EXPECT_EQ(chmod(file.c_str(), 0444), 0) << file;
    const int failed = AsUnprivileged([&] {
      int mask = Run(choice) ? 1 : 0;
      // Exactly one error is expected in both passes although nothing resets the processor between
      // them, so the test relies on the first pass leaving no error behind here.
      if (Texts(processor.errors) != std::vector<std::string>{"Cannot write: " + file}) mask |= 2;
      if (!processor.closeHosts) mask |= 4;
      return mask;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(ReadFile(file), original);
    EXPECT_EQ(sysio_test::ModeOf(file), 0444u);
    EXPECT_EQ(sysio_test::List(t / "cfg"), std::vector<std::string>{"Extensions 2018.0"});
  }
}
