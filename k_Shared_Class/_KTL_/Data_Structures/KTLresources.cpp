// The library's shared state that has no class file of its own.
#include "k_Shared_Class/_KTL_/Data_Structures/Rand.h"

u64 Rand::m_lcr_value = 0;
