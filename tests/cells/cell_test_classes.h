// Small cell classes that the cell tests build hierarchies from, and the registry set-up.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "k_Shared_Class/_KTL_/Data_Structures/Cell/HCell.h"
#include "k_Shared_Class/_KTL_/Data_Structures/Cell/CellClassList.h"

namespace celltest {

// Records of events, in the order they happened.
inline std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

// A value cell with one int32, counting its refreshes.
class NumberCell : public Cell {
  CELL_CLASS_KEYS(NumberCell, Cell)

public:
  s32 value = 0;
  int refreshes = 0;

  NumberCell() = default;
  explicit NumberCell(s32 v) : value(v) {}
  void Ini(s32 v) { value = v; }
  void Copy(const Cell& other) override {
    if (other.ShortKey() == kShortKey) value = static_cast<const NumberCell&>(other).value;
  }
  void Refresh() override { ++refreshes; }
  bool operator==(const Cell& other) const override {
    return other.ShortKey() == kShortKey && static_cast<const NumberCell&>(other).value == value;
  }
};
inline Cell* NumberCell::Create() { return new NumberCell(); }

// A value cell that keeps the root's equality: equal to every cell of its class.
class PlainCell : public Cell {
  CELL_CLASS_KEYS(PlainCell, Cell)
};
inline Cell* PlainCell::Create() { return new PlainCell(); }

// A hierarchical cell that counts its Dirty() calls and answers actions with a set result.
class Probe : public HCell {
  CELL_CLASS_KEYS(Probe, HCell)

public:
  int dirtyCalls = 0;
  int actions = 0;
  SSlave<Cell> answer;  // what Processing returns
  std::string name;  // logged on destruction when not empty

  Probe() = default;
  explicit Probe(std::string n) : name(std::move(n)) {}
  ~Probe() override {
    if (!name.empty()) Events().push_back("~" + name);
  }
  void Dirty() override {
    ++dirtyCalls;
    HCell::Dirty();
  }
  SSlave<Cell> Processing(const Cell& /*action*/) override {
    ++actions;
    return answer;
  }
};
inline Cell* Probe::Create() { return new Probe(); }

// Accepts only children of its own class.
class Box : public HCell {
  CELL_CLASS_KEYS(Box, HCell)

public:
  bool IsConnectable(u64 key) const override { return IsInherited(key, Box::kShortKey); }
};
inline Cell* Box::Create() { return new Box(); }

// Registered under a key whose factory makes nothing.
class Abstract : public HCell {
  CELL_CLASS_KEYS(Abstract, HCell)
};
inline Cell* Abstract::Create() { return nullptr; }

// Never registered.
class Unlisted : public HCell {
  CELL_CLASS_KEYS(Unlisted, HCell)
};
inline Cell* Unlisted::Create() { return new Unlisted(); }

// Declared tags: five on the base level, eight on the derived one.
inline void LogDefault(const char* what) { Events().push_back(what); }

class Base5 : public HCell {
  CELL_CLASS_KEYS(Base5, HCell)

public:
  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = HCell::kTagsEnd, kTagCount = 5, kTagsEnd = kTagsBegin + kTagCount;

  Base5() { AllocTags(); }
  void AllocTags() override {
    HCell::AllocTags();
    AllocTagLevel(kTagsBegin, kTags, kTagCount);
  }
  void DefaultTags() override {
    DefaultTagLevel(kTagsBegin, kTags, kTagCount);
    HCell::DefaultTags();
  }
  void Refresh() override {
    DirtSynapLevel(kTagsBegin, kTags, kTagCount);
    HCell::Refresh();
  }
};
inline Cell* Base5::Create() { return new Base5(); }

// A hierarchical tag value that logs its DefaultTags.
class Leaf : public HCell {
  CELL_CLASS_KEYS(Leaf, HCell)

public:
  void DefaultTags() override { LogDefault("Leaf.DefaultTags"); }
};
inline Cell* Leaf::Create() { return new Leaf(); }

inline const s_TagDecl Base5::kTags[] = {
    DeclareTag<NumberCell>(L"Count", [](Cell& v) { LogDefault("Count"); static_cast<NumberCell&>(v).Ini(7); }),
    DeclareTag<NumberCell>(L"Plain"),
    DeclareTag<NumberCell>(L"Name", [](Cell& v) { LogDefault("Name"); static_cast<NumberCell&>(v).Ini(1); }, true),
    DeclareTag<Leaf>(L"Child"),
    DeclareExTag(L"Out"),
};

class Derived8 : public Base5 {
  CELL_CLASS_KEYS(Derived8, Base5)

public:
  static const s_TagDecl kTags[];
  static constexpr s32 kTagsBegin = Base5::kTagsEnd, kTagCount = 8, kTagsEnd = kTagsBegin + kTagCount;

  Derived8() { AllocTags(); }
  void AllocTags() override {
    Base5::AllocTags();
    AllocTagLevel(kTagsBegin, kTags, kTagCount);
  }
  void DefaultTags() override {
    DefaultTagLevel(kTagsBegin, kTags, kTagCount);
    Base5::DefaultTags();
  }
};
inline Cell* Derived8::Create() { return new Derived8(); }

inline const s_TagDecl Derived8::kTags[] = {
    DeclareTag<NumberCell>(L"D0", &IniTagValue<NumberCell, 10>),
    DeclareTag<NumberCell>(L"D1", [](Cell& v) { LogDefault("D1"); static_cast<NumberCell&>(v).Ini(11); }),
    DeclareTag<NumberCell>(L"D2"),
    DeclareTag<NumberCell>(L"D3"),
    DeclareTag<NumberCell>(L"D4"),
    DeclareTag<NumberCell>(L"D5"),
    DeclareExTag(L"D6"),
    DeclareTag<NumberCell>(L"D7", [](Cell& v) { LogDefault("D7"); static_cast<NumberCell&>(v).Ini(17); }),
};

// The registry with the system's classes and the test classes above (not Unlisted).
inline void RegisterTestCells() {
  RegisterCellClasses({&AddCellsClasses});
  Cell::RegisterClass<NumberCell>();
  Cell::RegisterClass<PlainCell>();
  Cell::RegisterClass<Probe>();
  Cell::RegisterClass<Box>();
  Cell::RegisterClass<Abstract>();
  Cell::RegisterClass<Leaf>();
  Cell::RegisterClass<Base5>();
  Cell::RegisterClass<Derived8>();
}

class RegistryEnvironment : public ::testing::Environment {
public:
  void SetUp() override { RegisterTestCells(); }
};

// Adds a tag holding `value` to `owner` and returns it.
inline Tag* AddTag(HCell& owner, const wchar_t* name, Cell* value) {
  Tag* tag = new Tag(owner, value, name);
  owner.tags.Move(tag, 1);
  return tag;
}

// Adds a tag holding the hierarchical cell `value`, which then names the tag as its parent.
inline Tag* AddCellTag(HCell& owner, const wchar_t* name, HCell* value) {
  Tag* tag = AddTag(owner, name, value);
  value->ConnectTagParent(*tag);
  return tag;
}

}  // namespace celltest

// Each test program that includes this header gets the registry before its first test.
inline ::testing::Environment* const g_cell_registry_environment =
    ::testing::AddGlobalTestEnvironment(new celltest::RegistryEnvironment);
