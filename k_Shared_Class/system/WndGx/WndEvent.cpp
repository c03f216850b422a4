/*
 * Keeps the input record's virtual destructor in a single source file.
 */
#include "k_Shared_Class/system/WndGx/WndEvent.h"

WndEvent::~WndEvent() = default;
