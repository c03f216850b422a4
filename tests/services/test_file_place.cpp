// FilePlace: where a text written at a path lands, through links (also ones that lead to no
// file yet), linked folders and bind mounts; hard links are two names.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>

#include "k_Shared_Class/system/FilePlace.h"
#include "sysio_test_util.h"
#include "tests/support/table_rows.h"

using namespace sysio_test;

TEST(FilePlace, NamesThatLeadToOneFileAreOnePlace) {
  TempDir t;
  t.Dir("cfg");
  t.Dir("bound");
  t.File("cfg/Modeler", "x");
  t.Link("cfg/linked", "Modeler");
  t.Link("cfglink", "cfg");
  t.Link("through", "cfglink/Modeler");
  t.Link("cfg/to_missing", "missing");
  t.Link("chain", "cfg/to_missing");
  ASSERT_EQ(link((t / "cfg/Modeler").c_str(), (t / "hard").c_str()), 0);
  const struct {
    const char* a;
    const char* b;
    bool same;
    bool bind = false;  // `bound` a bind mount of `cfg`
  } cases[] = {
      {"cfg/Modeler", "cfg/Modeler", true},
      {"cfg/Modeler", "cfg/linked", true},
      {"cfg/Modeler", "cfglink/Modeler", true},
      {"cfg/Modeler", "through", true},
      {"cfg/Modeler", "cfg/../cfg/./Modeler", true},
      // A file that is not there yet: its folder and name, through the links that lead there.
      {"cfg/missing", "cfg/to_missing", true},
      {"cfg/missing", "chain", true},
      {"cfg/missing", "cfglink/missing", true},
      {"cfg/missing", "cfg/Modeler", false},
      {"cfg/Modeler", "hard", false},
      {"cfg/Modeler", "cfg", false},
      {"cfg/Modeler", "bound/Modeler", true, true},
      {"cfg/missing", "bound/missing", true, true},
  };
  test_support::TableRows rows(std::size(cases));
  struct Unmount {
    std::string at;  // a bind mount made here
    ~Unmount() {
      if (!at.empty()) umount2(at.c_str(), MNT_DETACH);
    }
  } bind;
  for (const auto& c : cases) {
    const std::string row = std::string(c.a) + " ~ " + c.b;
    if (c.bind && geteuid() != 0 && rows.Skip(row.c_str(), "bind mounts need root")) continue;
    if (c.bind && bind.at.empty()) {
      ASSERT_EQ(mount((t / "cfg").c_str(), (t / "bound").c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
      bind.at = t / "bound";
    }
    FilePlace a, b;
    EXPECT_TRUE(a.Of(t.Wide(c.a).c_str())) << c.a;
    EXPECT_TRUE(b.Of(t.Wide(c.b).c_str())) << c.b;
    EXPECT_EQ(a == b, c.same) << row;
    EXPECT_EQ(b == a, c.same) << row;
  }
}

TEST(FilePlace, NoPlaceWithoutAFolderOrAName) {
  TempDir t;
  t.Dir("cfg");
  t.Link("loop_a", "loop_b");
  t.Link("loop_b", "loop_a");
  t.Link("into_nothing", "gone/Modeler");
  for (const std::string& path : {t / "gone/Modeler", t / "loop_a", t / "into_nothing", t / "cfg/..", std::string()}) {
    FilePlace place;
    EXPECT_FALSE(place.Of(W(path).c_str())) << path;
    EXPECT_TRUE(place.Empty()) << path;
    EXPECT_FALSE(place == place) << path;  // no place, not even its own
  }
  FilePlace found, failed;
  ASSERT_TRUE(found.Of(t.Wide("cfg/Modeler").c_str()));
  EXPECT_FALSE(found.Of(nullptr));
  EXPECT_TRUE(found.Empty());
  EXPECT_FALSE(found == failed);
}
