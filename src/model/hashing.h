// Hash combination for the records' hashes over all their fields, in declaration order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavix::hashing {

inline void combine(std::size_t& seed, std::size_t value) noexcept {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
void add(std::size_t& seed, const T& value);
template <class T>
void add(std::size_t& seed, const std::optional<T>& value);
template <class T>
void add(std::size_t& seed, const std::vector<T>& values);

template <class T>
void add(std::size_t& seed, const std::optional<T>& value) {
  combine(seed, value.has_value() ? 1 : 0);
  if (value) add(seed, *value);
}

template <class T>
void add(std::size_t& seed, const std::vector<T>& values) {
  combine(seed, values.size());
  for (const T& value : values) add(seed, value);
}

template <class T>
void add(std::size_t& seed, const T& value) {
  combine(seed, std::hash<T>{}(value));
}

template <class... Fields>
std::size_t of(const Fields&... fields) {
  std::size_t seed = 0;
  (add(seed, fields), ...);
  return seed;
}

// FNV-1a, 64 bits: a digest that is the same in every run (unlike std::hash, which may be seeded),
// for identifiers that are stored and compared across launches.
[[nodiscard]] constexpr std::uint64_t fnv1a64(std::string_view bytes) noexcept {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace tavix::hashing
