// A parsed document to decode records from quickly: simdjson's validating DOM parse, read through
// the strict rules of json.h (`decode`, `required`, `optional`) exactly as a parsed `Json` is.
//
// `decodeText<T>` takes this way for every T whose records offer
// `static T fromJson(const FastObject&)` beside `fromJson(const Json&)`, and falls back to the
// strict parser for any text simdjson refuses, so that the strict parser's verdict and message
// stand wherever the two parsers differ (a byte-order mark, integers beyond 64 bits, 512 levels of
// non-empty nesting: all accepted by the strict parser only). Everything simdjson accepts, the
// strict parser accepts too, with the same values; the model tests compare the two on mutated job
// lists.
//
// Nothing here includes simdjson: values are read from the document's tape, simdjson's DOM
// layout (one 64-bit word per value: the type character in the top byte and a 56-bit payload;
// numbers take a second word; a string's payload is its offset in the string buffer, where a
// 32-bit length precedes the bytes; an array or object start holds the index after its end and,
// above bit 32, its element count, saturated at 2^24 - 1).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavix::json {

// The kinds of JSON value as the strict rules tell them apart: numbers written without a fraction
// or exponent are `unsignedInteger` from 0 up and `integer` below; `other` is only a `Json` built in
// code (binary data, a discarded value).
enum class ValueKind { null, boolean, integer, unsignedInteger, floating, string, array, object, other };

// One value of a FastDocument; valid while the document lives.
class FastValue {
 public:
  FastValue() = default;  // no value: only to be assigned to
  FastValue(const std::uint64_t* tape, const std::uint8_t* strings, std::size_t index) noexcept
      : tape_(tape), strings_(strings), index_(index) {}

  // A non-negative integer is `unsignedInteger`, as in a parsed `Json` (simdjson itself keeps
  // every integer that fits in 64 signed bits as signed). The one text read differently is "-0",
  // a signed zero there and an unsigned one here: the same value under the same rules.
  [[nodiscard]] ValueKind kind() const noexcept {
    switch (typeChar()) {
      case 'n': return ValueKind::null;
      case 't':
      case 'f': return ValueKind::boolean;
      case 'l': return static_cast<std::int64_t>(tape_[index_ + 1]) < 0 ? ValueKind::integer : ValueKind::unsignedInteger;
      case 'u': return ValueKind::unsignedInteger;
      case 'd': return ValueKind::floating;
      case '"': return ValueKind::string;
      case '[': return ValueKind::array;
      default: return ValueKind::object;  // '{'
    }
  }
  [[nodiscard]] bool isNull() const noexcept { return typeChar() == 'n'; }

  // Each of these requires the matching kind.
  [[nodiscard]] bool boolean() const noexcept { return typeChar() == 't'; }
  [[nodiscard]] std::int64_t signedInteger() const noexcept { return static_cast<std::int64_t>(tape_[index_ + 1]); }
  [[nodiscard]] std::uint64_t unsignedInteger() const noexcept { return tape_[index_ + 1]; }
  // Any number as a double (integers converted).
  [[nodiscard]] double number() const noexcept {
    switch (typeChar()) {
      case 'l': return static_cast<double>(signedInteger());
      case 'u': return static_cast<double>(unsignedInteger());
      default: {
        double value;
        std::memcpy(&value, &tape_[index_ + 1], sizeof value);
        return value;
      }
    }
  }
  [[nodiscard]] std::string_view string() const noexcept {
    const std::uint8_t* entry = strings_ + payload();
    std::uint32_t length;
    std::memcpy(&length, entry, sizeof length);
    return {reinterpret_cast<const char*>(entry + sizeof length), length};
  }
  // The number of elements or members of an array or object (a lower bound past 2^24 - 1).
  [[nodiscard]] std::size_t sizeHint() const noexcept { return static_cast<std::size_t>((payload() >> 32) & 0xFFFFFF); }

  // Walks the elements of an array, or the key and value of each member of an object in turn.
  // Requires an array or object.
  class Children {
   public:
    explicit Children(const FastValue& parent) noexcept
        : parent_(parent), next_(parent.index_ + 1), end_(static_cast<std::uint32_t>(parent.payload()) - 1) {}
    [[nodiscard]] bool done() const noexcept { return next_ >= end_; }
    FastValue take() noexcept {
      FastValue value(parent_.tape_, parent_.strings_, next_);
      next_ = value.after();
      return value;
    }

   private:
    const FastValue& parent_;
    std::size_t next_;
    std::size_t end_;
  };

 private:
  [[nodiscard]] char typeChar() const noexcept { return static_cast<char>(tape_[index_] >> 56); }
  [[nodiscard]] std::uint64_t payload() const noexcept { return tape_[index_] & 0x00FFFFFFFFFFFFFFu; }
  // The index of the next value after this one and everything inside it.
  [[nodiscard]] std::size_t after() const noexcept {
    switch (typeChar()) {
      case '[':
      case '{': return static_cast<std::uint32_t>(payload());
      case 'l':
      case 'u':
      case 'd': return index_ + 2;
      default: return index_ + 1;
    }
  }

  // Left unset by default construction, so that FastObject's member table costs nothing to make.
  const std::uint64_t* tape_;
  const std::uint8_t* strings_;
  std::size_t index_;
};

// The hash of a member name: the same whether worked out while the program is compiled (for a
// literal name, see FastKey) or while it runs (for a document's keys). Mixes the name eight bytes
// at a time, little-endian.
constexpr std::size_t hashKey(std::string_view key) noexcept {
  const auto word = [&key](std::size_t at, std::size_t count) {
    std::uint64_t value = 0;
    if (std::is_constant_evaluated()) {
      for (std::size_t i = 0; i < count; ++i) value |= std::uint64_t{static_cast<unsigned char>(key[at + i])} << (8 * i);
    } else {
      std::memcpy(&value, key.data() + at, count);
    }
    return value;
  };
  std::uint64_t hash = key.size() * 0x9E3779B97F4A7C15u;
  std::size_t at = 0;
  for (; at + 8 <= key.size(); at += 8) {
    hash = (hash ^ word(at, 8)) * 0xBF58476D1CE4E5B9u;
    hash ^= hash >> 31;
  }
  hash = (hash ^ (at < key.size() ? word(at, key.size() - at) : 0)) * 0x94D049BB133111EBu;
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

// A member name to look up in a FastObject, hashed once: a literal name while the program is
// compiled, so that reading a record's members hashes only the document's keys. (There is no
// constructor from a character pointer: a literal would take it instead of the compiled one.)
class FastKey {
 public:
  template <std::size_t N>
  consteval FastKey(const char (&text)[N]) noexcept : text_(text, N - 1), hash_(hashKey(text_)) {}  // NOLINT
  FastKey(std::string_view text) noexcept : text_(text), hash_(hashKey(text)) {}      // NOLINT
  FastKey(const std::string& text) noexcept : FastKey(std::string_view(text)) {}  // NOLINT

  [[nodiscard]] std::string_view text() const noexcept { return text_; }
  [[nodiscard]] std::size_t hash() const noexcept { return hash_; }

 private:
  std::string_view text_;
  std::size_t hash_;
};

// A record's member names, for reading an object in one walk over its members in document order
// (instead of indexing every member first and looking each name up, as FastObject does): the table
// is built while the program is compiled, and `find` tells which of the names a document's key is.
template <std::size_t N>
class FastKeyTable {
 public:
  static constexpr std::size_t kNotFound = N;

  consteval FastKeyTable(const std::string_view (&keys)[N]) {  // NOLINT(google-explicit-constructor)
    for (std::size_t i = 0; i < N; ++i) {
      keys_[i] = keys[i];
      std::size_t slot = slotOf(keys[i]);
      while (slots_[slot] != 0) {
        if (keys_[slots_[slot] - 1] == keys[i]) throw "a name is in the table twice";  // fails compilation
        slot = (slot + 1) & kMask;
      }
      slots_[slot] = static_cast<std::uint8_t>(i + 1);
    }
  }

  // The position of `key` in the table, or kNotFound.
  [[nodiscard]] std::size_t find(std::string_view key) const noexcept {
    for (std::size_t slot = slotOf(key);; slot = (slot + 1) & kMask) {
      if (slots_[slot] == 0) return kNotFound;
      if (sameName(keys_[slots_[slot] - 1], key)) return slots_[slot] - 1;
    }
  }

  // The order in which one sender's records give their members: which name followed which in the
  // records read so far. A list's records come in one order, so each name is found by one
  // comparison with the name that followed the one before it last time, and looked up in the
  // table only when that guess misses. Names not in the table leave the order as it was.
  class Order {
   public:
    // Starts a record: its first name is guessed to be the first name of the last record.
    void restart() noexcept { previous_ = 0; }

    // The position of the record's next name `key` in `table`, or kNotFound.
    [[nodiscard]] std::size_t find(const FastKeyTable& table, std::string_view key) noexcept {
      const std::size_t guess = following_[previous_];
      std::size_t found = guess - 1;
      if (guess == 0 || !sameName(table.keys_[found], key)) {
        found = table.find(key);
        if (found == kNotFound) return kNotFound;
        following_[previous_] = static_cast<std::uint8_t>(found + 1);
      }
      previous_ = found + 1;
      return found;
    }

   private:
    std::uint8_t following_[N + 1] = {};  // by the previous name's position + 1 (0: none yet): the next's + 1
    std::size_t previous_ = 0;
  };

 private:
  static constexpr std::size_t kSlots = std::bit_ceil(4 * N);  // at most a quarter full
  static constexpr std::size_t kMask = kSlots - 1;
  static_assert(N < 255);

  // A name's first slot, from its length and its first, middle and last bytes: every key of a
  // document is looked up, so this stays a few instructions whatever the key's length (hashKey
  // reads all of it). Names alike in those four collide and are told apart by probing.
  static constexpr std::size_t slotOf(std::string_view key) noexcept {
    std::uint64_t word = key.size();
    if (!key.empty()) {
      word |= std::uint64_t{static_cast<unsigned char>(key.front())} << 16 |
              std::uint64_t{static_cast<unsigned char>(key[key.size() / 2])} << 24 |
              std::uint64_t{static_cast<unsigned char>(key.back())} << 32;
    }
    return static_cast<std::size_t>((word * 0x9E3779B97F4A7C15u) >> (64 - std::countr_zero(kSlots)));
  }

  // Whether two names are the same, compared in a few loads of up to eight bytes instead of a call
  // to memcmp: member names are short, and every member of a document is compared once or more.
  static constexpr bool sameName(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (std::is_constant_evaluated()) return a == b;
    const char* x = a.data();
    const char* y = b.data();
    if (n >= 8) {
      for (std::size_t i = 0; i + 8 < n; i += 8) {
        if (load<std::uint64_t>(x + i) != load<std::uint64_t>(y + i)) return false;
      }
      return load<std::uint64_t>(x + n - 8) == load<std::uint64_t>(y + n - 8);
    }
    if (n >= 4) return load<std::uint32_t>(x) == load<std::uint32_t>(y) && load<std::uint32_t>(x + n - 4) == load<std::uint32_t>(y + n - 4);
    return n == 0 || (x[0] == y[0] && x[n / 2] == y[n / 2] && x[n - 1] == y[n - 1]);
  }
  template <class Word>
  static Word load(const char* bytes) noexcept {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }

  std::string_view keys_[N] = {};
  std::uint8_t slots_[kSlots] = {};  // the key's position + 1, 0 when free
};

// A value read as a record: an object's members indexed by key, the last of duplicate keys
// winning, as in a parsed `Json`. Made from any value; one that is not an object has no members,
// and the readers fail on it as they fail on such a `Json`. Records of up to 32 members are
// indexed without allocating.
class FastObject {
 public:
  struct Member {
    std::string_view key;
    FastValue value;
  };

  explicit FastObject(const FastValue& value);
  FastObject(const FastObject&) = delete;
  FastObject& operator=(const FastObject&) = delete;

  [[nodiscard]] const FastValue& value() const noexcept { return value_; }
  [[nodiscard]] bool isObject() const noexcept { return isObject_; }
  [[nodiscard]] const FastValue* find(FastKey key) const noexcept;
  // One member per key in the byte order of the keys, as a parsed `Json` iterates them.
  [[nodiscard]] std::vector<Member> sortedMembers() const;

 private:
  static constexpr std::size_t kInlineMembers = 32;

  void add(std::string_view key, const FastValue& value);
  // Makes room for `capacity` members, with twice as many slots.
  void reserve(std::size_t capacity);

  FastValue value_;
  bool isObject_ = false;
  std::size_t count_ = 0;     // members in document order, a replaced duplicate left out
  std::size_t capacity_ = 0;  // members that fit before reserve() must grow the index
  Member* members_ = nullptr;
  std::uint32_t* slots_ = nullptr;  // by key hash, open addressing: member index + 1, 0 when free
  Member inlineMembers_[kInlineMembers];
  std::uint32_t inlineSlots_[2 * kInlineMembers];
  std::unique_ptr<Member[]> heapMembers_;
  std::unique_ptr<std::uint32_t[]> heapSlots_;
};

// A document parsed by simdjson. Parsing reuses one set of parser buffers for the process when it
// is free (a fresh set for a 30 MB text costs more to fault in than the parse itself).
class FastDocument {
 public:
  // The parsed text, or nullopt when simdjson refuses it (then ask the strict parser, whose
  // verdict and error stand). Nesting is limited as parse() limits it, never more loosely.
  // simdjson reads up to kPadding bytes past the end of the text: a text followed by that many
  // readable bytes (`padded`) is parsed where it lies, any other is first copied into the
  // parser's padded buffer.
  [[nodiscard]] static std::optional<FastDocument> parse(std::string_view text, bool padded = false);
  static constexpr std::size_t kPadding = 64;

  FastDocument(FastDocument&& other) noexcept;
  FastDocument& operator=(FastDocument&&) = delete;
  FastDocument(const FastDocument&) = delete;
  FastDocument& operator=(const FastDocument&) = delete;
  ~FastDocument();

  [[nodiscard]] FastValue root() const noexcept { return root_; }

  class Parser;

 private:
  FastDocument(std::unique_ptr<Parser> parser, FastValue root) noexcept;

  std::unique_ptr<Parser> parser_;
  FastValue root_;
};

// A long JSON list of objects read in pieces, each cut at a boundary between two elements (a `}`,
// a comma and a `{`, with or without white space between them) once it is a few hundred kilobytes
// long, and given as a list of its own. Each piece is parsed and read while its text, tape and
// strings are still in the processor's cache, where the whole text parsed at once has left the
// cache before its tape is read. (A piece with one element larger than that is as large as it.)
//
// A cut can only be taken in the wrong place (inside a string, or between the objects of an
// element's own list): then a piece is not JSON (a string left open, a list closed too often or too
// few times) and the parser refuses it. So a reader that accepts every piece has read the same
// elements as the whole text holds; one that meets any refusal reads the whole text instead.
class ListPieces {
 public:
  static constexpr std::size_t kPieceBytes = std::size_t{256} << 10;

  // The pieces of `text`, or nullopt when it is not a list (white space aside) at least twice
  // `pieceBytes` long, or has no boundary past its first piece.
  [[nodiscard]] static std::optional<ListPieces> of(std::string_view text, std::size_t pieceBytes = kPieceBytes);

  // The pieces of the list that an object's last member `name` holds, as the object's text is
  // written: the list ends the text, white space and the object's closing brace aside, and `"name"`
  // where it is first written, with a colon after it, opens it. `rest` receives the object's text
  // with `[]` in the list's place. Nullopt as for `of`, or when the text is not written so.
  //
  // If `rest` and every piece are JSON, the whole text is JSON and holds the object of `rest` with
  // the pieces' elements in that list: the `[]` stands outside any string (nothing after it but
  // white space and a brace could close one), so its name is the member's; and as the last member
  // of the outermost object it is the one the rules keep among repeated names. Each piece nests as
  // deep as the list does in the whole text (see next), so the depth limit stands as it would.
  [[nodiscard]] static std::optional<ListPieces> ofLastMember(std::string_view text, std::string_view name,
                                                              std::string& rest,
                                                              std::size_t pieceBytes = kPieceBytes);

  // The next piece as a list, in `piece`, with FastDocument::kPadding bytes of room after it;
  // false after the last. A member's list is given inside one list more (`[[…]]`), so that a piece
  // nests as deep as the whole text and meets the same depth limit.
  bool next(std::string& piece);
  // How many lists a piece opens before its elements: 1 for a list, 2 for a member's.
  [[nodiscard]] std::size_t levels() const noexcept { return levels_; }

  // How many pieces of the size of the first the whole list holds.
  [[nodiscard]] double piecesOfTheFirst() const noexcept {
    return firstBytes_ ? static_cast<double>(inner_.size()) / static_cast<double>(firstBytes_) : 1;
  }

 private:
  ListPieces(std::string_view inner, std::size_t pieceBytes) noexcept : inner_(inner), pieceBytes_(pieceBytes) {}

  std::string_view inner_;  // between the brackets
  std::size_t pieceBytes_;
  std::size_t levels_ = 1;
  std::size_t at_ = 0;
  std::size_t firstBytes_ = 0;  // of the list's text the first piece took, its separator included
};

}  // namespace tavix::json
