#include "platform/json/json.h"

#include <cstdio>

namespace tavix::json {
namespace detail {

std::string_view typeName(ValueKind kind) {
  switch (kind) {
    case ValueKind::null: return "null";
    case ValueKind::boolean: return "a Boolean";
    case ValueKind::string: return "a string";
    case ValueKind::integer:
    case ValueKind::unsignedInteger: return "an integer";
    case ValueKind::floating: return "a number";
    case ValueKind::object: return "an object";
    case ValueKind::array: return "a list";
    case ValueKind::other: break;
  }
  return "a value of another kind";
}

void throwNull(std::string_view expected) {
  std::string detail = "expected ";
  detail += expected;
  detail += " but found null";
  throw DecodingError(DecodingError::Kind::valueNotFound, std::move(detail));
}

void throwMismatch(std::string_view expected, std::string_view found) {
  std::string detail = "expected ";
  detail += expected;
  detail += " but found ";
  detail += found;
  throw DecodingError(DecodingError::Kind::typeMismatch, std::move(detail));
}

void throwNotIntegral(double value, std::string_view expected) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  std::string detail = "the number ";
  detail += text;
  detail += " is not ";
  detail += expected;
  throw DecodingError(DecodingError::Kind::dataCorrupted, std::move(detail));
}

void throwOutOfRange(std::string_view number, std::string_view expected) {
  std::string detail = "the number ";
  detail += number;
  detail += " does not fit in ";
  detail += expected;
  throw DecodingError(DecodingError::Kind::dataCorrupted, std::move(detail));
}

}  // namespace detail

namespace {

[[noreturn]] void throwNotJson(std::string_view reason) {
  throw DecodingError(DecodingError::Kind::dataCorrupted, "the data is not valid JSON: " + std::string(reason));
}

// nlohmann's DOM builder with a bound on nesting. Its parser keeps its own stack and never recurses,
// but the values it builds are walked recursively by every reader, writer and copy afterwards, so
// a document nested deeper than kMaxNestingDepth is refused here, before anything else sees it.
template <class J>
class DepthLimitedDomBuilder : public nlohmann::detail::json_sax_dom_parser<J> {
  using Base = nlohmann::detail::json_sax_dom_parser<J>;

 public:
  explicit DepthLimitedDomBuilder(J& root) : Base(root, /*allow_exceptions_=*/true) {}

  bool start_object(std::size_t elements) {
    enter();
    return Base::start_object(elements);
  }
  bool end_object() {
    --depth_;
    return Base::end_object();
  }
  bool start_array(std::size_t elements) {
    enter();
    return Base::start_array(elements);
  }
  bool end_array() {
    --depth_;
    return Base::end_array();
  }

 private:
  void enter() {
    if (++depth_ > kMaxNestingDepth) {
      throwNotJson("it nests lists and objects more than " + std::to_string(kMaxNestingDepth) + " levels deep");
    }
  }

  std::size_t depth_ = 0;
};

template <class J>
J parseAs(std::string_view text) {
  // nlohmann's reader takes a NUL byte for the end of the input and would accept "[1]\0garbage" as
  // [1]. A NUL byte has no place anywhere in JSON text (outside strings it is not white space,
  // inside them it must be escaped), so the text is refused whole.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    throwNotJson("it holds a NUL byte at offset " + std::to_string(nul));
  }
  J root;
  DepthLimitedDomBuilder<J> builder(root);
  try {
    J::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, /*strict=*/true);
  } catch (const nlohmann::json::parse_error& error) {
    throwNotJson(error.what());
  } catch (const nlohmann::json::out_of_range& error) {
    // A number beyond the range of a double, such as 1e400.
    throw DecodingError(DecodingError::Kind::dataCorrupted,
                        std::string("the data holds a number out of range: ") + error.what());
  } catch (const nlohmann::json::exception& error) {
    throwNotJson(error.what());
  }
  return root;
}

}  // namespace

Json parse(std::string_view text) { return parseAs<Json>(text); }

OrderedJson parseOrdered(std::string_view text) { return parseAs<OrderedJson>(text); }

}  // namespace tavix::json
