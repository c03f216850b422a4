// Ownership references.
//
//   SObject<T>   sole owner of one object, optionally created on first use.
//   SMaster<T>   owning reference to an object shared through a counted control block.
//   SSlave<T>    watching reference through the same block; reads null once the object is gone.
//
// A class family shares one block type: a class that names `using SRefRootType = Base;`
// shares blocks with every other class of that root, so an SSlave<Cell> and an
// SSlave<HCell> can watch the same object. Objects that embed their own master
// ("self-mastered", see IsThisSM) are never deleted by a master; their owner deletes them
// and the embedded master detaches the block. Counts are plain integers: one thread at a time.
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
  virtual ~SObject() { delete object; }

  // The object, made with its default constructor on first use.
  T* ObjDefer() {
    if (!object) object = new T();
    return object;
  }
  // Creates a fresh object; the holder must be empty.
  T* Alloc() {
    object = new T();
    return object;
  }
  // Deletes the held object, if any, and takes `o`.
  void Reset(T* o = nullptr) {
    if (object != o) delete object;
    object = o;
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
    if (other.block != block) {
      SRefCounter<R>* b = other.block;
      if (b) ++b->refs;  // keep it alive across Release
      Release();
      block = b;
    }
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

  void Share(SRefCounter<R>* b) {
    if (b == block) return;
    if (b) ++b->refs;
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
  template <class U>
    requires std::is_same_v<SRefRootOf<U>, Root>
  SSlave(const SSlave<U>& other) {
    this->Share(other.block);
  }
  SSlave(const T* object) { Assign(object); }
  SSlave& operator=(const SSlave&) = default;
  template <class U>
    requires std::is_same_v<SRefRootOf<U>, Root>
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
  // New block with one reference holding `object` (also for a self-mastered object).
  explicit SMaster(T* object) {
    this->block = new SRefCounter<Root>();
    this->block->refs = 1;
    this->block->holder.object = object;
  }
  SMaster(const SMaster&) = delete;
  SMaster& operator=(const SMaster&) = delete;

  ~SMaster() override {
    SRefCounter<Root>* b = this->block;
    if (b && b->holder.object) {
      Root* o = b->holder.object;
      bool detach = false;
      if (SRefIsSelfMastered(o)) {
        const SRef<Root>* own = o->ThisSLC();
        detach = own && own->block && own->block->holder.object == o;
      }
      b->holder.object = nullptr;  // every watcher reads null from here on
      if (!detach) delete o;
    }
    // SRef's destructor releases the block.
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
