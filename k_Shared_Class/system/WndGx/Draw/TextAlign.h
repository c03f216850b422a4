// Text alignments, numbered as the alignment choices of the text controls.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"

// Horizontal: left, right or centred in the rectangle (or on the pivot).
enum e_LRC : s32 { LRC_Left = 0, LRC_Right = 1, LRC_Centre = 2 };

// Vertical, in layout terms (rows running downward from the rectangle's minimum y): at the
// top, at the bottom or centred. Drawn into a window (y up) 0 puts text at the top.
enum e_DUC : s32 { DUC_Top = 0, DUC_Bottom = 1, DUC_Centre = 2 };
