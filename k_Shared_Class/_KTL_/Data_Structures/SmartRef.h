// Ownership references.
//
//   SObject<T>   sole owner of one object, optionally created on first use.
//   SMaster<T>   owning reference to an object shared through a counted control block.
//   SSlave<T>    watching reference through the same block; reads null once the object is gone.
//
// A class family shares one block type: a class that names `using SRefRootType = Base;`
// shares blocks with every other class of that root, so an SSlave<Cell> and an
// SSlave<HCell> can watch the same object. The smart-master interface of a family
// (IsThisSM, ThisSMC, ThisSLC, ThisSM, ThisSL) hands out the embedded master as an
// SRef<Root>.
//
// Objects that embed their own master ("self-mastered", IsThisSM() true) are never deleted by
// a master: their structural owner deletes them and the embedded master, destroyed with
// the object, detaches the block so that every watcher reads null. A second master made on
// a live self-mastered object shares the object's own block and leaves the object alone.
// SMaster::TakeOver hands a self-mastered object's block to an owning reference that deletes
// the object. Counts are plain integers: one thread at a time.
#pragma once

#include <type_traits>

#include "k_Shared_Class/_KTL_/Data_Structures/BaseTypes.h"

template <class T>
class SObject {
public:
  T* object = nullptr;

  SObject() = default;
  explicit SObject(T* o) : object(o) {}
  SObject(const SObject&) = delete;
  SObject& operator=(const SObject&) = delete;
  SObject(SObject&& o) noexcept : object(o.object) { o.object = nullptr; }
  SObject& operator=(SObject&& o) noexcept {
    if (this != &o) Reset(o.Release());
    return *this;
  }
  virtual ~SObject() { delete object; }

  // The object, made with its default constructor on first use.
  T* ObjDefer() {
    if (!object) object = new T();
    return object;
  }
  // Creates a fresh object. Meant for an empty holder; an object still held is deleted.
  T* Alloc() {
    Reset(new T());
    return object;
  }
  // Deletes the held object, if any, and takes `o`.
  void Reset(T* o = nullptr) {
    T* old = object;
    object = o;
    if (old != o) delete old;
  }
  // Gives up ownership without deleting.
  T* Release() {
    T* o = object;
    object = nullptr;
    return o;
  }
  T* operator->() const { return object; }
  T& operator*() const { return *object; }
  explicit operator bool() const { return object != nullptr; }
};

namespace smartref_detail {
template <class T>
struct RootOf {
  using type = T;
};
template <class T>
  requires requires { typename T::SRefRootType; }
struct RootOf<T> {
  using type = typename T::SRefRootType;
};
}  // namespace smartref_detail

template <class T>
using SRefRootOf = typename smartref_detail::RootOf<std::remove_const_t<T>>::type;

// Control block of a shared object. `holder` is null once the object is gone.
template <class R>
struct SRefCounter {
  s32 refs = 0;
  SObject<R> holder;
};

template <class R>
inline bool SRefIsSelfMastered(const R* o) {
  if constexpr (requires { o->IsThisSM(); })
    return o && o->IsThisSM();
  else
    return false;
}

// Untyped part of SSlave/SMaster: the block pointer and the release rule.
template <class R>
class SRef {
public:
  SRefCounter<R>* block = nullptr;

  SRef() = default;
  SRef(const SRef& other) { Share(other.block); }
  SRef& operator=(const SRef& other) {
    Share(other.block);
    return *this;
  }
  virtual ~SRef() { Release(); }

  R* RootObject() const { return block ? block->holder.object : nullptr; }

  // Drops this reference to the block; the last reference deletes an object that is not
  // self-mastered and frees the block.
  void Release() {
    SRefCounter<R>* b = block;
    block = nullptr;
    if (!b) return;
    if (--b->refs > 0) return;
    if (b->holder.object && SRefIsSelfMastered(b->holder.object)) b->holder.object = nullptr;
    delete b;
  }

  // Makes this reference share `b` (nothing when it already does).
  void Share(SRefCounter<R>* b) {
    if (b == block) return;
    if (b) ++b->refs;  // before Release, which may free the block `b` came through
    Release();
    block = b;
  }
};

template <class T>
class SSlave : public SRef<SRefRootOf<T>> {
public:
  using Root = SRefRootOf<T>;
  using Base = SRef<Root>;

  SSlave() = default;
  SSlave(const SSlave&) = default;
  // From a reference of the same family: implicit towards a base class, explicit otherwise
  // (the caller vouches for the type).
  template <class U>
    requires(!std::is_same_v<U, T> && std::is_same_v<SRefRootOf<U>, Root>)
  explicit(!std::is_convertible_v<U*, T*>) SSlave(const SSlave<U>& other) {
    this->Share(other.block);
  }
  SSlave(const T* object) { Assign(object); }
  SSlave& operator=(const SSlave&) = default;
  template <class U>
    requires(!std::is_same_v<U, T> && std::is_same_v<SRefRootOf<U>, Root> &&
             std::is_convertible_v<U*, T*>)
  SSlave& operator=(const SSlave<U>& other) {
    this->Share(other.block);
    return *this;
  }
  SSlave& operator=(const T* object) {
    Assign(object);
    return *this;
  }
  ~SSlave() override = default;

  T* Get() const { return static_cast<T*>(this->RootObject()); }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

private:
  // Watches a self-mastered object through its embedded master; null empties the reference.
  void Assign(const T* object) {
    if (!object) {
      this->Release();
      return;
    }
    const Base* own = object->ThisSLC();
    if (own == this) return;
    this->Share(own ? own->block : nullptr);
  }
};

template <class T>
class SMaster : public SSlave<T> {
public:
  using Root = SRefRootOf<T>;

  SMaster() = default;
  // A new block with one reference holding `object`. A live self-mastered object already
  // has a block (made by its embedded master): that one is shared instead, so this master
  // reads null, never a dangling pointer, once the object's owner deletes it.
  explicit SMaster(T* object) {
    if (SRefCounter<Root>* own = OwnBlockOf(object)) {
      this->Share(own);
      return;
    }
    this->block = new SRefCounter<Root>();
    this->block->refs = 1;
    this->block->holder.object = object;
  }
  SMaster(const SMaster&) = delete;
  SMaster& operator=(const SMaster&) = delete;
  SMaster(SMaster&& o) noexcept {
    this->block = o.block;
    o.block = nullptr;
  }
  SMaster& operator=(SMaster&& o) noexcept {
    if (this != &o) {
      Drop();
      this->block = o.block;
      o.block = nullptr;
    }
    return *this;
  }
  ~SMaster() override { Drop(); }

  // For the embedded master of a self-mastered `object` that makes its block only when the
  // object is first watched: the block, with `refs` 1 holding `object`, made when missing.
  SMaster& OwnBlockFor(T* object) {
    if (!this->block) {
      this->block = new SRefCounter<Root>();
      this->block->refs = 1;
      this->block->holder.object = object;
    }
    return *this;
  }

  // An owning reference that deletes `object` when destroyed. For a self-mastered object the
  // block moves out of the object's embedded master (which is left empty), so that its
  // watchers read null after the deletion; other objects get a new block.
  static SMaster TakeOver(T* object) {
    SMaster m;
    if (SRefCounter<Root>* own = OwnBlockOf(object)) {
      Root* r = object;
      r->ThisSL()->block = nullptr;
      m.block = own;
      return m;
    }
    if (object) {
      m.block = new SRefCounter<Root>();
      m.block->refs = 1;
      m.block->holder.object = object;
    }
    return m;
  }

  // Ends this master: deletes the object, or detaches the block of a self-mastered object
  // that its embedded master still holds, then releases the block.
  void Drop() {
    SRefCounter<Root>* b = this->block;
    if (b && b->holder.object) {
      Root* o = b->holder.object;
      const SRef<Root>* own = OwnRefOf(o);
      if (own && own->block && own->block->holder.object == o) {
        // The object lives under its own master. Its embedded master (destroyed from
        // within the object's destructor) or a master with a block of its own detaches;
        // a master sharing the object's block just lets go.
        if (own == this || own->block != b) b->holder.object = nullptr;
      } else {
        b->holder.object = nullptr;  // every watcher reads null from here on
        delete o;
      }
    }
    this->Release();
  }

private:
  // The block of a live self-mastered object, or null.
  // The embedded master of a self-mastered object; null for every other object.
  static const SRef<Root>* OwnRefOf(const Root* o) {
    if constexpr (requires { o->ThisSLC(); })
      return SRefIsSelfMastered(o) ? o->ThisSLC() : nullptr;
    else
      return nullptr;
  }

  static SRefCounter<Root>* OwnBlockOf(T* object) {
    const Root* r = object;
    const SRef<Root>* own = OwnRefOf(r);
    if (!own || !own->block || own->block->holder.object != r) return nullptr;
    return own->block;
  }
};

// A self-mastered integer, the payload of the index cell.
class Index {
public:
  SMaster<Index> master{this};
  s32 value = 0;

  Index() = default;
  explicit Index(s32 v) : value(v) {}
  Index(const Index& o) : value(o.value) {}
  Index& operator=(const Index& o) {
    value = o.value;
    return *this;
  }
  virtual ~Index() = default;

  virtual bool IsThisSM() const { return true; }
  virtual const SMaster<Index>* ThisSMC() const { return &master; }
  virtual const SRef<Index>* ThisSLC() const { return &master; }
  virtual SMaster<Index>* ThisSM() { return &master; }
  virtual SRef<Index>* ThisSL() { return &master; }
};
