#include "platform/json/fast_json.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>

#include <simdjson.h>

#include "platform/json/json.h"

namespace tavix::json {

// ---- FastObject ----

static_assert(std::endian::native == std::endian::little, "hashKey reads names as little-endian words");

FastObject::FastObject(const FastValue& value) : value_(value), isObject_(value.kind() == ValueKind::object) {
  if (!isObject_) return;
  members_ = inlineMembers_;
  slots_ = inlineSlots_;
  capacity_ = kInlineMembers;
  std::fill(std::begin(inlineSlots_), std::end(inlineSlots_), 0u);
  if (value.sizeHint() > kInlineMembers) reserve(value.sizeHint());
  for (FastValue::Children children(value); !children.done();) {
    const std::string_view key = children.take().string();
    add(key, children.take());
  }
}

void FastObject::add(std::string_view key, const FastValue& value) {
  const std::size_t mask = 2 * capacity_ - 1;
  for (std::size_t slot = hashKey(key) & mask;; slot = (slot + 1) & mask) {
    if (slots_[slot] == 0) {
      if (count_ == capacity_) {  // the tape's count saturates for huge objects
        reserve(2 * capacity_);
        add(key, value);
        return;
      }
      members_[count_] = Member{key, value};
      slots_[slot] = static_cast<std::uint32_t>(++count_);
      return;
    }
    Member& existing = members_[slots_[slot] - 1];
    if (existing.key == key) {
      existing.value = value;  // the last of duplicate keys wins
      return;
    }
  }
}

void FastObject::reserve(std::size_t capacity) {
  std::size_t size = kInlineMembers;
  while (size < capacity) size *= 2;
  auto members = std::make_unique<Member[]>(size);
  auto slots = std::make_unique<std::uint32_t[]>(2 * size);  // zeroed
  std::copy(members_, members_ + count_, members.get());
  for (std::size_t i = 0; i < count_; ++i) {
    std::size_t slot = hashKey(members[i].key) & (2 * size - 1);
    while (slots[slot] != 0) slot = (slot + 1) & (2 * size - 1);
    slots[slot] = static_cast<std::uint32_t>(i + 1);
  }
  heapMembers_ = std::move(members);
  heapSlots_ = std::move(slots);
  members_ = heapMembers_.get();
  slots_ = heapSlots_.get();
  capacity_ = size;
}

const FastValue* FastObject::find(FastKey key) const noexcept {
  if (!isObject_) return nullptr;
  const std::size_t mask = 2 * capacity_ - 1;
  for (std::size_t slot = key.hash() & mask;; slot = (slot + 1) & mask) {
    if (slots_[slot] == 0) return nullptr;
    const Member& member = members_[slots_[slot] - 1];
    if (member.key == key.text()) return &member.value;
  }
}

std::vector<FastObject::Member> FastObject::sortedMembers() const {
  std::vector<Member> sorted(members_, members_ + count_);
  std::sort(sorted.begin(), sorted.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
  return sorted;
}

// ---- FastDocument ----

class FastDocument::Parser {
 public:
  simdjson::dom::parser parser;
};

namespace {

// A parser's buffers are kept for the next parse while they serve texts up to this size (a list of
// some 75,000 jobs); larger ones are let go after use rather than held for the life of the process.
// Buffers made afresh for a text of 170 MB (50,000 jobs) cost several times the parse itself in page
// faults. The address space kept is several times the text; what stays resident is what the last
// parse wrote: its tape (eight bytes for every value and bracket) and its strings.
constexpr std::size_t kKeptCapacity = std::size_t{256} << 20;

std::mutex spareMutex;
std::unique_ptr<FastDocument::Parser> spareParser;  // guarded by spareMutex

std::unique_ptr<FastDocument::Parser> takeParser() {
  {
    std::lock_guard lock(spareMutex);
    if (spareParser) return std::move(spareParser);
  }
  return std::make_unique<FastDocument::Parser>();
}

void giveBack(std::unique_ptr<FastDocument::Parser> parser) {
  if (!parser || parser->parser.capacity() > kKeptCapacity) return;
  std::lock_guard lock(spareMutex);
  if (!spareParser) spareParser = std::move(parser);
}

}  // namespace

static_assert(FastDocument::kPadding >= simdjson::SIMDJSON_PADDING);

std::optional<FastDocument> FastDocument::parse(std::string_view text, bool padded) {
  std::unique_ptr<Parser> parser = takeParser();
  simdjson::dom::parser& dom = parser->parser;
  // simdjson refuses a text once max_depth lists and objects with content are open at once (an
  // empty one inside them passes): it accepts at most max_depth levels in all, as parse() does.
  if (dom.max_depth() != kMaxNestingDepth &&
      dom.allocate(std::max(text.size(), dom.capacity()), kMaxNestingDepth) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  simdjson::dom::element root;
  if (dom.parse(text.data(), text.size(), !padded).get(root) != simdjson::SUCCESS) {
    giveBack(std::move(parser));
    return std::nullopt;
  }
  // The root is the value after the tape's opening root word.
  const FastValue rootValue(dom.doc.tape.get(), dom.doc.string_buf.get(), 1);
  return FastDocument(std::move(parser), rootValue);
}

FastDocument::FastDocument(std::unique_ptr<Parser> parser, FastValue root) noexcept
    : parser_(std::move(parser)), root_(root) {}

FastDocument::FastDocument(FastDocument&& other) noexcept
    : parser_(std::move(other.parser_)), root_(other.root_) {}

FastDocument::~FastDocument() { giveBack(std::move(parser_)); }

// ---- ListPieces ----

namespace {

constexpr bool isJsonWhiteSpace(char c) noexcept { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

std::size_t skipWhiteSpace(std::string_view text, std::size_t at) noexcept {
  while (at < text.size() && isJsonWhiteSpace(text[at])) ++at;
  return at;
}

// The first boundary between two objects at or after `from`: the position of a `}` that white space
// aside is followed by a comma and a `{` (whose position goes to `following`), or npos.
std::size_t findBoundary(std::string_view text, std::size_t from, std::size_t& following) noexcept {
  for (std::size_t close = text.find('}', from); close != std::string_view::npos; close = text.find('}', close + 1)) {
    std::size_t at = skipWhiteSpace(text, close + 1);
    if (at >= text.size() || text[at] != ',') continue;
    at = skipWhiteSpace(text, at + 1);
    if (at < text.size() && text[at] == '{') {
      following = at;
      return close;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<ListPieces> ListPieces::of(std::string_view text, std::size_t pieceBytes) {
  while (!text.empty() && isJsonWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isJsonWhiteSpace(text.back())) text.remove_suffix(1);
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
  const std::string_view inner = text.substr(1, text.size() - 2);
  std::size_t following = 0;
  if (pieceBytes == 0 || inner.size() < 2 * pieceBytes ||
      findBoundary(inner, pieceBytes, following) == std::string_view::npos) {
    return std::nullopt;
  }
  return ListPieces(inner, pieceBytes);
}

std::optional<ListPieces> ListPieces::ofLastMember(std::string_view text, std::string_view name, std::string& rest,
                                                   std::size_t pieceBytes) {
  // The list's closing bracket: nothing after it but white space and the record's closing brace.
  std::size_t end = text.size();
  while (end > 0 && isJsonWhiteSpace(text[end - 1])) --end;
  if (end == 0 || text[end - 1] != '}') return std::nullopt;
  std::size_t close = end - 1;
  while (close > 0 && isJsonWhiteSpace(text[close - 1])) --close;
  if (close == 0 || text[close - 1] != ']') return std::nullopt;
  close -= 1;
  // The member's name where it is first written, with an unescaped opening quote, then its colon
  // and the list's opening bracket.
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted.append(1, '"').append(name).append(1, '"');
  const std::size_t key = text.find(quoted);
  if (key == std::string_view::npos || key >= close) return std::nullopt;
  std::size_t backslashes = 0;
  while (backslashes < key && text[key - 1 - backslashes] == '\\') ++backslashes;
  if (backslashes % 2 != 0) return std::nullopt;
  std::size_t open = skipWhiteSpace(text, key + quoted.size());
  if (open >= close || text[open] != ':') return std::nullopt;
  open = skipWhiteSpace(text, open + 1);
  if (open >= close || text[open] != '[') return std::nullopt;
  std::optional<ListPieces> pieces = of(text.substr(open, close + 1 - open), pieceBytes);
  if (!pieces) return std::nullopt;
  rest.assign(text.substr(0, open));
  rest.append("[]");
  rest.append(text.substr(close + 1));
  pieces->levels_ = 2;  // the list inside the object
  return pieces;
}

bool ListPieces::next(std::string& piece) {
  if (at_ > inner_.size()) return false;
  std::size_t end = inner_.size();
  std::size_t following = inner_.size() + 1;
  if (inner_.size() - at_ > pieceBytes_) {
    std::size_t start = 0;
    const std::size_t cut = findBoundary(inner_, at_ + pieceBytes_, start);
    if (cut != std::string_view::npos) {
      end = cut + 1;        // the piece keeps its closing brace
      following = start;    // the next one starts at the opening brace; the comma is left out
    }
  }
  piece.reserve(end - at_ + 2 * levels_ + FastDocument::kPadding);
  piece.assign(levels_, '[');
  piece.append(inner_.substr(at_, end - at_));
  piece.append(levels_, ']');
  // The room the parser reads past the end, written once so that it reads no uninitialised bytes.
  const std::size_t size = piece.size();
  piece.append(FastDocument::kPadding, ' ');
  piece.resize(size);
  if (firstBytes_ == 0) firstBytes_ = following - at_;
  at_ = following;
  return true;
}

}  // namespace tavix::json
