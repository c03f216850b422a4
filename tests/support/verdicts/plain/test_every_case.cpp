// Cases that note that they ran: check_verdicts.sh runs them under GoogleTest's variables, and
// every one must run once.
#include "tests/support/verdicts/note_run.h"

TEST(EveryCase, First) { NoteRun(); }
TEST(EveryCase, Second) { NoteRun(); }
TEST(EveryCase, Third) { NoteRun(); }
