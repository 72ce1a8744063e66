#pragma once

#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <utility>

namespace tavix {

namespace detail {
void submitToPool(std::function<void()> job);  // platform/async/thread_pool.cpp
}  // namespace detail

// An object whose published properties announce changes before they happen (the counterpart of
// ObservableObject). Views connect to objectWillChange() and re-read the model on the next turn.
class ObservableObject {
 public:
  ObservableObject() = default;
  ObservableObject(const ObservableObject&) = delete;
  ObservableObject& operator=(const ObservableObject&) = delete;
  virtual ~ObservableObject() = default;

  // Emitted before any Published property of this object stores a value.
  [[nodiscard]] sigc::signal<void()>& objectWillChange() { return objectWillChange_; }

 private:
  sigc::signal<void()> objectWillChange_;
};

// A value that announces every assignment before storing it (the counterpart of @Published).
//
// On each set(), also for a value equal to the current one: the owner's objectWillChange fires,
// then willChange() with the new value, then the value is stored. During the signals get() still
// returns the old value; handlers use the value they are given. Connecting delivers nothing: the
// first call a handler sees is the next assignment. Main context only.
template <class T>
class Published {
 public:
  explicit Published(T initial = T{}) : value_(std::move(initial)) {}
  // A property of `owner`, which must outlive it (normally it is a member of `owner`).
  explicit Published(ObservableObject& owner, T initial = T{}) : owner_(&owner), value_(std::move(initial)) {}
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  [[nodiscard]] const T& get() const noexcept { return value_; }
  operator const T&() const noexcept { return value_; }  // NOLINT: reads like the plain value
  const T* operator->() const noexcept { return &value_; }

  void set(T value) {
    if (owner_ != nullptr) {
      owner_->objectWillChange().emit();
    }
    willChange_.emit(value);
    value_ = std::move(value);
  }
  Published& operator=(T value) {
    set(std::move(value));
    return *this;
  }
  // Changes a copy with `change` and assigns it, announcing like set() (for in-place edits of
  // containers and records).
  template <class Change>
  void modify(Change&& change) {
    T copy = value_;
    std::forward<Change>(change)(copy);
    set(std::move(copy));
  }

  // Emitted before each store with the value about to be stored.
  [[nodiscard]] sigc::signal<void(const T&)>& willChange() { return willChange_; }

 private:
  ObservableObject* owner_ = nullptr;
  T value_;
  sigc::signal<void(const T&)> willChange_;
};

// A published value that readers share instead of copying (a list of thousands of records): each
// stored value is immutable, and `shared()` hands it out to readers that keep it past the next
// assignment. Announces assignments as Published does; get() reads the current value in place.
// A value stored by set(T) is destroyed on a pool thread once its last reader lets it go, so that
// neither the assignment nor the reader waits for it (freeing a list of 10,000 jobs takes about
// as long as a sidebar rebuild): T must be safe to destroy on any thread.
template <class T>
class SharedPublished {
 public:
  explicit SharedPublished(ObservableObject& owner) : owner_(&owner), value_(std::make_shared<const T>()) {}
  SharedPublished(const SharedPublished&) = delete;
  SharedPublished& operator=(const SharedPublished&) = delete;

  [[nodiscard]] const T& get() const noexcept { return *value_; }
  operator const T&() const noexcept { return *value_; }  // NOLINT: reads like the plain value
  const T* operator->() const noexcept { return value_.get(); }
  // The current value itself, never null; it stays as it is while a reader holds it.
  [[nodiscard]] const std::shared_ptr<const T>& shared() const noexcept { return value_; }

  void set(T value) {
    std::shared_ptr<const T> stored(new T(std::move(value)), [](const T* released) {
      detail::submitToPool([released] { delete released; });
    });
    owner_->objectWillChange().emit();
    willChange_.emit(*stored);
    value_ = std::move(stored);
  }
  SharedPublished& operator=(T value) {
    set(std::move(value));
    return *this;
  }
  // Changes a copy with `change` and assigns it, announcing like set().
  template <class Change>
  void modify(Change&& change) {
    T copy = *value_;
    std::forward<Change>(change)(copy);
    set(std::move(copy));
  }

  // Emitted before each store with the value about to be stored.
  [[nodiscard]] sigc::signal<void(const T&)>& willChange() { return willChange_; }

 private:
  ObservableObject* owner_;
  std::shared_ptr<const T> value_;
  sigc::signal<void(const T&)> willChange_;
};

}  // namespace tavix
