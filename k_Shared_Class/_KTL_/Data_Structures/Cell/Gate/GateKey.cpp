/*
 * Defines the base key class's factory, which makes no object.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/Gate/GateKey.h"

Cell* GateKey::Create() { return nullptr; }
