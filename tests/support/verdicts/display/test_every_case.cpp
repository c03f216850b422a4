// A display program whose cases note that they ran: check_verdicts.sh runs it under GoogleTest's
// variables, and each enabled case must run once, the disabled one never.
#include "tests/support/verdicts/note_run.h"

TEST(DisplayEveryCase, First) { NoteRun(); }
TEST(DisplayEveryCase, Second) { NoteRun(); }
TEST(DisplayEveryCase, Third) { NoteRun(); }
TEST(DisplayEveryCase, DISABLED_Fourth) { NoteRun(); }
