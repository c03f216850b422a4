// UiOptions: the theme table, fixed sizes in pixels, the fade time and the colours (words
// 0xAARRGGBB) of all controls. Filled by the constructor; nothing changes it at run time.
// Pairs (xxxBack, xxxText) are read together as (background, text).
#pragma once

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"
#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"

struct UiOptions {
  float gap = 5.0f;    // the interface gap
  float unit = 20.0f;  // the interface unit, a line
  float spare1 = 3.0f;
  float spare2 = 18.0f;
  float scrollStripWidth = 8.0f;  // the scroll bar's active strip
  float spare3 = 10.0f;
  float spare4 = 180.0f;
  float fadeTime = 0.5f;  // seconds of a colour fade

  u32 panelColour = 0xFF031622;
  u32 textColour0 = 0xFFFFFFFF;  // box titles, button symbols, text type 0
  u32 spare5 = 0xFF112233;
  u32 textColour1 = 0xFFFF0000;
  u32 spare6 = 0xFF112233;
  u32 textColour2 = 0xFF00FF00;
  u32 spare7 = 0xFF112233;
  u32 textColour3 = 0x3FFFFFFF;
  u32 gridBack = 0xFF001122;
  u32 spare9 = 0xFFFFFFFF;
  u32 faceBack = 0xFF223344;  // idle button
  u32 faceText = 0xFFBBBBBB;
  u32 face1Back = 0xFF334455;
  u32 face1Text = 0xFFEEEEEE;
  u32 downBack = 0xFF667788;  // button shown down
  u32 downText = 0xFFFFFFFF;
  u32 face3Back = 0xFF333333;
  u32 face3Text = 0xFF666666;
  u32 editBack = 0xFF000000;
  u32 editText = 0xFFAABBCC;
  u32 edit1Back = 0xFF111111;
  u32 edit1Text = 0xFFBBCCDD;
  u32 edit2Back = 0xFF001122;
  u32 edit2Text = 0xFF777777;
  u32 selectionColour = 0xFF888888;
  u32 spare10 = 0xFFFFFFFF;
  u32 spare11 = 0x11223344;
  u32 scrollColour = 0x77FFFFFF;
  u32 hoverBackAdd = 0x77222222;
  u32 hoverTextAdd = 0x77333333;
  u32 dragColour = 0xFFFF0000;
  u32 spare12 = 0xFFFFFFFF;
  u32 spare13 = 0x77000000;

  UiOptions() = default;
};

static_assert(sizeof(UiOptions) == 8 * 4 + 33 * 4);

// The theme table: empty until first use (ObjDefer) or the application's start-up (Alloc),
// kept until program exit.
extern SObject<UiOptions> ui_options;
