// TableRows: the rows of a table of cases, some of which cannot run everywhere. A skipped row
// is told, with its reason, in the test's output, and the test passes or fails by the rows
// that ran; when no row of the table ran, the test ends skipped (unless something failed).
//
//   test_support::TableRows rows(std::size(cases));
//   for (const Case& c : cases) {
//     if (c.needsRoot && geteuid() != 0 && rows.Skip(c.name, "needs root")) continue;
//     ...
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace test_support {

class TableRows {
public:
  explicit TableRows(size_t rows) : rows_(rows) {}
  ~TableRows() {
    if (rows_ > 0 && skipped_ >= rows_) SkipTest(reasons_);
  }
  TableRows(const TableRows&) = delete;
  TableRows& operator=(const TableRows&) = delete;

  // Skips `row` for `reason`, told on stdout; always true, for "if (... && rows.Skip(...)) continue;".
  bool Skip(const char* row, const char* reason) {
    std::printf("row \"%s\" skipped: %s\n", row, reason);
    std::fflush(stdout);
    ++skipped_;
    if (("; " + reasons_ + "; ").find("; " + std::string(reason) + "; ") == std::string::npos)
      reasons_ += (reasons_.empty() ? "" : "; ") + std::string(reason);
    return true;
  }

  size_t skipped() const { return skipped_; }

private:
  static void SkipTest(const std::string& why) { GTEST_SKIP() << "every row of the table was skipped: " << why; }

  size_t rows_, skipped_ = 0;
  std::string reasons_;  // each once, in the order first met
};

}  // namespace test_support
