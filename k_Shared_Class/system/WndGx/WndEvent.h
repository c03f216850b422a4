// WndEvent: one input record that a window makes from the window system's callbacks and hands,
// once per frame, to the controls of its hierarchy.
//
// Positions are window pixels with the origin at the bottom left, whole numbers. A new record
// is all zero: kind 0 is none of the kinds below.
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"

// Event kinds, read as WndEvent::type.
struct e_WndEventType {
  enum : s32 {
    None = 0,
    LeftDown = 1,         // left (or any other than right and middle) button pressed, not a double click
    LeftUp = 2,           // left (or other) button released, no drag under way
    RightDown = 3,
    RightUp = 4,          // no right drag under way
    MiddleDown = 5,
    MiddleUp = 6,
    Move = 7,             // neither left nor right button held
    LeftDragStart = 8,    // first move with the left button held after LeftDown
    RightDragStart = 9,   // first move with the right button held after RightDown
    LeftDrag = 10,        // further moves with the left button held
    RightDrag = 11,       // further moves with the right button held (left not held)
    LeftDrop = 12,        // left release after a left drag
    RightDrop = 13,       // right release after a right drag
    DoubleClick = 14,     // second left press within 0.3 s and less than 2 pixels of the first
    Enter = 15,           // pointer entered the window
    Leave = 16,           // pointer left the window
    KeyDown = 17,
    KeyUp = 18,
    KeyRepeat = 19,
    Char = 20,            // character typed (`code`)
    Scroll = 21,          // scroll wheel or trackpad (`scrollX`, `scrollY`)
  };
};

class WndEvent {
public:
  s32 type = 0;         // e_WndEventType
  float x = 0;          // pointer position; 0 for key and character events
  float y = 0;
  u32 code = 0;         // Unicode code point of a Char event
  s32 key = 0;          // GLFW key code of a key event
  s32 scancode = 0;     // platform scan code of a key event
  float scrollX = 0;
  float scrollY = 0;
  bool ctrl = false;    // modifiers: button and key events only
  bool alt = false;
  bool shift = false;
  bool super = false;
  bool inside = false;  // LeftDrop and RightDrop only: released inside the window

  WndEvent() = default;
  WndEvent(const WndEvent&) = default;
  WndEvent& operator=(const WndEvent&) = default;
  virtual ~WndEvent();
};
