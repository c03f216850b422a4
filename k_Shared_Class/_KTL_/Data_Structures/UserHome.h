// UserHomeFolder: the user's home folder, for the log's fallback file and the per-user folders.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/Path.h"

// HOME when it is absolute; otherwise the home of the user's password database entry when that
// is absolute and not the root folder "/". False, with `home` emptied, when neither gives one.
bool UserHomeFolder(Path<wchar_t>& home);
