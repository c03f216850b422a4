/*
 * Checks how owning holders, masters and watchers agree on when an object dies, using a small
 * class family whose root counts its live instances. A value object has no master of its own,
 * while a self-mastered one embeds a master whose block other references share. The tests delete
 * objects through different owners and then read the surviving watchers and the block's reference
 * count. Each fixture test starts the live count at zero and must end there, so a leak and a
 * double deletion both show up.
 */
#include "k_Shared_Class/_KTL_/Data_Structures/SmartRef.h"

#include <gtest/gtest.h>

#include "k_Shared_Class/_KTL_/Data_Structures/Container.h"

namespace {

// Root of a small family, shaped like the cell root: not self-mastered itself.
class Node {
public:
  using SRefRootType = Node;
  // Both constructors raise this and the destructor lowers it, so copies are counted too and a
  // second deletion would push it below zero.
  static inline int live = 0;

  Node() { ++live; }
  Node(const Node&) { ++live; }
  virtual ~Node() { --live; }

  // These defaults mark a value object: with no master to hand out, a watcher assigned from a
  // plain Node ends up without a block.
  virtual bool IsThisSM() const { return false; }
  virtual const SRef<Node>* ThisSMC() const { return nullptr; }
  virtual const SRef<Node>* ThisSLC() const { return nullptr; }
  virtual SRef<Node>* ThisSM() { return nullptr; }
  virtual SRef<Node>* ThisSL() { return nullptr; }
};

// Self-mastered member of the family, shaped like a hierarchical cell: it embeds its own
// master and owns its children.
class TreeNode : public Node {
public:
  // Declared before children, so it is destroyed after them: a dying parent deletes its children
  // while its own master still exists.
  SMaster<TreeNode> master{this};
  Container<TreeNode> children;

  // The container owns the new child; the returned pointer is only a borrowed one and is dead once
  // children.Delete removes the entry.
  TreeNode* AddChild() {
    TreeNode* c = new TreeNode();
    children.Move(c);
    return c;
  }

  bool IsThisSM() const override { return true; }
  const SRef<Node>* ThisSMC() const override { return &master; }
  const SRef<Node>* ThisSLC() const override { return &master; }
  SRef<Node>* ThisSM() override { return &master; }
  SRef<Node>* ThisSL() override { return &master; }
};

// Masters and watchers count alike; a reference without a block gives 0.
s32 Refs(const SRef<Node>& r) { return r.block ? r.block->refs : 0; }

class SmartRefTest : public ::testing::Test {
protected:
  void SetUp() override { Node::live = 0; }
  // Runs after the test body's locals are gone, so objects on the stack have already been
  // subtracted.
  void TearDown() override { EXPECT_EQ(Node::live, 0) << "objects leaked or deleted twice"; }
};

TEST_F(SmartRefTest, SObjectOwnsAndCreatesOnDemand) {
  {
    SObject<Node> holder;
    EXPECT_EQ(holder.object, nullptr);
    Node* first = holder.ObjDefer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(holder.ObjDefer(), first);
    EXPECT_EQ(Node::live, 1);

    holder.Alloc();  // replaces the object without leaking it
    EXPECT_EQ(Node::live, 1);

    SObject<Node> moved(std::move(holder));
    EXPECT_EQ(holder.object, nullptr);
    EXPECT_NE(moved.object, nullptr);
    EXPECT_EQ(Node::live, 1);
  }
  EXPECT_EQ(Node::live, 0);

  SObject<const TreeNode> constKey(new TreeNode());  // a const object is owned the same way
  EXPECT_EQ(Node::live, 1);
  constKey.Reset();
  EXPECT_EQ(Node::live, 0);
}

TEST_F(SmartRefTest, WatcherOfChildReadsNullAfterParentDeletesIt) {
  TreeNode parent;
  TreeNode* child = parent.AddChild();
  SSlave<TreeNode> watcher = child;
  ASSERT_EQ(watcher.Get(), child);
  EXPECT_EQ(Refs(watcher), 2);  // embedded master + watcher

  // The child's destructor takes its embedded master with it, which empties the shared block and
  // drops the count from 2 to 1.
  parent.children.Delete(0);
  EXPECT_EQ(watcher.Get(), nullptr);
  EXPECT_FALSE(watcher);
  EXPECT_EQ(Refs(watcher), 1);  // the block outlives the child; the watcher frees it
}

TEST_F(SmartRefTest, DestroyingMaster) {
  enum class Make { ValueObject, SecondMasterOnSelfMastered, TakeOverSelfMastered };
  struct Case {
    const char* name;
    Make make;
    bool objectSurvives;
  };
  const Case cases[] = {
      {"value object is deleted", Make::ValueObject, false},
      {"master made on a self-mastered object leaves it alive", Make::SecondMasterOnSelfMastered, true},
      {"master that took over a self-mastered object deletes it", Make::TakeOverSelfMastered, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node::live = 0;
    Node* object = c.make == Make::ValueObject ? new Node() : new TreeNode();
    // Declared outside the inner scope so that it outlives m and can report what m's end did to
    // the object.
    SSlave<Node> watcher;
    {
      SMaster<Node> m;
      switch (c.make) {
        case Make::ValueObject:
        case Make::SecondMasterOnSelfMastered: m = SMaster<Node>(object); break;
        case Make::TakeOverSelfMastered: m = SMaster<Node>::TakeOver(object); break;
      }
      watcher = m;
      ASSERT_EQ(watcher.Get(), object);
    }
    EXPECT_EQ(Node::live, c.objectSurvives ? 1 : 0);
    EXPECT_EQ(watcher.Get(), c.objectSurvives ? object : nullptr);
    // Only the surviving row may delete here, since in the others m already did. That row goes
    // from live 1 to 0, and the embedded master's end is what finally makes the watcher read null.
    if (c.objectSurvives) delete object;
    EXPECT_EQ(watcher.Get(), nullptr);
  }
}

TEST_F(SmartRefTest, SecondMasterOnSelfMasteredObjectNeverDangles) {
  TreeNode parent;
  TreeNode* child = parent.AddChild();
  SMaster<TreeNode> second(child);
  EXPECT_EQ(second.block, child->master.block);  // shares the object's own block
  SSlave<TreeNode> watcher = second;
  EXPECT_EQ(watcher.Get(), child);

  // second still holds the block when it goes out of scope, but finds no object there; another
  // deletion would leave the live count at -1.
  parent.children.Delete(0);  // the structural owner deletes the child first
  EXPECT_EQ(second.Get(), nullptr);
  EXPECT_EQ(watcher.Get(), nullptr);
}

TEST_F(SmartRefTest, TakeOverEmptiesTheEmbeddedMaster) {
  TreeNode* node = new TreeNode();
  // Taken before the takeover, so it shows that the existing block passes to the new owner: a
  // fresh block would leave this watcher behind.
  SSlave<TreeNode> before = node;
  SMaster<Node> owner = SMaster<Node>::TakeOver(node);
  EXPECT_EQ(node->master.block, nullptr);
  EXPECT_EQ(owner.Get(), node);
  EXPECT_EQ(before.Get(), node);

  SMaster<Node> moved(std::move(owner));
  EXPECT_EQ(owner.block, nullptr);
  moved = SMaster<Node>();  // ends the master: the node goes
  EXPECT_EQ(Node::live, 0);
  EXPECT_EQ(before.Get(), nullptr);
}

TEST_F(SmartRefTest, AssigningObjectsToWatcher) {
  TreeNode a;
  TreeNode b;
  SSlave<TreeNode> w;

  w = &a;
  EXPECT_EQ(Refs(a.master), 2);
  w = &a;  // the same object again
  EXPECT_EQ(Refs(a.master), 2);
  EXPECT_EQ(w.Get(), &a);

  w = &b;
  EXPECT_EQ(Refs(a.master), 1);
  EXPECT_EQ(Refs(b.master), 2);
  EXPECT_EQ(w.Get(), &b);

  // The cast gives the null a pointer type, so this goes through the same assignment from an
  // object pointer as the lines above.
  w = static_cast<const TreeNode*>(nullptr);
  EXPECT_EQ(w.block, nullptr);
  EXPECT_EQ(Refs(b.master), 1);

  // Bound as an SSlave reference so that the next line uses the watcher's assignment on the master
  // itself; releasing first would drop the only reference, as the count is 1.
  SSlave<TreeNode>& own = a.master;
  own = &a;  // an object assigned to its own master: nothing happens
  EXPECT_EQ(Refs(a.master), 1);
  EXPECT_EQ(a.master.Get(), &a);

  Node plain;  // a value object has no master to share
  SSlave<Node> p = &plain;
  EXPECT_EQ(p.block, nullptr);
}

TEST_F(SmartRefTest, FamilyMembersShareOneBlock) {
  TreeNode node;
  SSlave<Node> asRoot = &node;
  SSlave<TreeNode> asTree = &node;
  EXPECT_EQ(asRoot.block, asTree.block);
  EXPECT_EQ(Refs(node.master), 3);

  SSlave<Node> up = asTree;  // towards the base: implicit
  EXPECT_EQ(up.Get(), &node);
  SSlave<TreeNode> down(asRoot);  // towards a derived class: explicit
  EXPECT_EQ(down.Get(), &node);
  static_assert(std::is_convertible_v<SSlave<TreeNode>, SSlave<Node>>);
  static_assert(!std::is_convertible_v<SSlave<Node>, SSlave<TreeNode>>);
  static_assert(std::is_same_v<SMaster<TreeNode>::Root, Node>);

  SSlave<Node> copy = up;
  const SSlave<Node>& alias = copy;
  copy = alias;  // self-assignment keeps the count
  // The six are the embedded master, asRoot, asTree, up, down and copy; alias is a plain C++
  // reference and adds nothing.
  EXPECT_EQ(Refs(node.master), 6);
}

TEST_F(SmartRefTest, LastReferenceReleasesBlock) {
  struct Case {
    const char* name;
    bool selfMastered;
  };
  const Case cases[] = {{"a value object still held is deleted", false},
                        {"a self-mastered object is left alone", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node::live = 0;
    // A block whose masters are gone while it still holds an object.
    TreeNode* self = c.selfMastered ? new TreeNode() : nullptr;
    Node* object = self ? static_cast<Node*>(self) : new Node();
    auto* block = new SRefCounter<Node>();
    // Set by hand because storing the block straight into last.block bypasses counting; last's
    // destructor then takes 1 to 0 and releases the block.
    block->refs = 1;
    block->holder.object = object;
    {
      SSlave<Node> last;
      last.block = block;
    }
    EXPECT_EQ(Node::live, c.selfMastered ? 1 : 0);
    // Does nothing in the value row, where self is null and the block has already deleted the
    // object.
    delete self;
  }
}

TEST_F(SmartRefTest, IndexIsSelfMastered) {
  Index* index = new Index(7);
  EXPECT_TRUE(index->IsThisSM());
  EXPECT_EQ(index->ThisSLC(), &index->master);
  EXPECT_EQ(index->master.Get(), index);

  SSlave<Index> w = index;
  EXPECT_EQ(w->value, 7);

  // Sharing the original's block would make copy's master read null once index is deleted.
  Index copy(*index);  // a copy has a master of its own
  EXPECT_EQ(copy.value, 7);
  EXPECT_NE(copy.master.block, index->master.block);
  EXPECT_EQ(copy.master.Get(), &copy);

  delete index;
  EXPECT_EQ(w.Get(), nullptr);
}

}  // namespace
