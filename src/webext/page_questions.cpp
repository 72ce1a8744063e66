#include "webext/page_questions.h"

#include <algorithm>
#include <deque>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform_ui/web/web_messages.h"
#include "webext/extension_state.h"

namespace tavix::webext {

namespace {

using webmsg::PageMessageSource;

struct Question {
  std::uint64_t id = 0;
  std::string type;
  std::size_t maxBytes = 0;
  PageMessageSource from = PageMessageSource::kAnyFrame;
  bool oncePerDocument = false;
  std::string host;
  std::string requestID;
};

struct Held {
  MessageSource source;
  std::string type;
  std::string requestID;
  std::string json;
};

struct PageQuestions {
  bool known = false;  // a list arrived
  std::vector<Question> questions;
  // (question, frame, generation) that answered a once-per-document question.
  std::set<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> answered;
  std::deque<Held> held;
  std::size_t heldBytes = 0;
  // Messages dropped; reported at the first and then at every doubling.
  std::uint64_t dropped = 0;
};

std::unordered_map<std::uint64_t, PageQuestions>& pages() {
  static auto* instance = new std::unordered_map<std::uint64_t, PageQuestions>();  // lives until the process ends
  return *instance;
}

std::string lowered(const char* text) {
  if (text == nullptr) return "";
  char* lower = g_ascii_strdown(text, -1);
  std::string result = lower;
  g_free(lower);
  return result;
}

std::string hostOf(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return "";
  const char* host = g_uri_get_host(uri);
  std::string result = lowered(host);
  g_uri_unref(uri);
  return result;
}

bool hostMatches(const std::string& wanted, const std::string& url) {
  if (wanted.empty()) return true;
  const std::string host = hostOf(url);
  if (host == wanted) return true;
  return host.size() > wanted.size() && host.compare(host.size() - wanted.size(), wanted.size(), wanted) == 0 &&
         host[host.size() - wanted.size() - 1] == '.';
}

// The open question that takes a message of `type` from `source`, if any.
const Question* questionFor(const PageQuestions& page, const MessageSource& source, const std::string& type,
                            const std::string& requestID) {
  for (const Question& question : page.questions) {
    if (question.type != type) continue;
    if (!question.requestID.empty() && question.requestID != requestID) continue;
    if (question.from == PageMessageSource::kMainFrame && !source.isMain) continue;
    if (question.from == PageMessageSource::kSubframes && source.isMain) continue;
    if (question.oncePerDocument &&
        page.answered.count({question.id, source.frameId, source.generation}) != 0) {
      continue;
    }
    if (!hostMatches(question.host, source.url)) continue;
    return &question;
  }
  return nullptr;
}

void dropped(PageQuestions& page, const MessageSource& source, const std::string& type, const char* why) {
  ++page.dropped;
  if ((page.dropped & (page.dropped - 1)) != 0) return;
  g_message("tavix web extension: a message of type \"%.64s\" from the page at %s was dropped: %s "
            "(%" G_GUINT64_FORMAT " dropped so far)",
            type.c_str(), source.url.c_str(), why, page.dropped);
}

void send(const MessageSource& source, const std::string& type, const std::string& requestID,
          const std::string& json) {
  sendToView(source.pageId, webmsg::kPageMessage,
             g_variant_new(webmsg::kPageMessageType, state().token, source.frameId, source.generation,
                           type.c_str(), requestID.c_str(), json.c_str()));
}

// Sends the message when a question takes it; true when sent.
bool answer(PageQuestions& page, const MessageSource& source, const std::string& type, const std::string& requestID,
            const std::string& json) {
  const Question* question = questionFor(page, source, type, requestID);
  if (question == nullptr) {
    dropped(page, source, type, "no open question asks for it");
    return false;
  }
  if (json.size() > question->maxBytes) {
    dropped(page, source, type, "larger than its bound");
    return false;
  }
  if (question->oncePerDocument) page.answered.insert({question->id, source.frameId, source.generation});
  send(source, type, requestID, json);
  return true;
}

}  // namespace

Admission admit(const MessageSource& source, const std::string& type, const std::string& requestID) {
  PageQuestions& page = pages()[source.pageId];
  if (!page.known) return {true, webmsg::kMaxPageMessageBytes};
  const Question* question = questionFor(page, source, type, requestID);
  if (question == nullptr) {
    dropped(page, source, type, "no open question asks for it");
    return {};
  }
  return {true, question->maxBytes};
}

void offer(const MessageSource& source, const std::string& type, const std::string& requestID, std::string json) {
  PageQuestions& page = pages()[source.pageId];
  if (page.known) {
    answer(page, source, type, requestID, json);
    return;
  }
  if (page.held.size() >= webmsg::kMaxHeldPageMessages ||
      json.size() > webmsg::kMaxHeldPageMessageBytes - page.heldBytes) {
    dropped(page, source, type, "the page's questions are not known yet and too much waits already");
    return;
  }
  page.heldBytes += json.size();
  page.held.push_back(Held{source, type, requestID, std::move(json)});
}

bool takeQuestions(std::uint64_t pageId, GVariant* params) {
  if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE(webmsg::kPageQuestionsType))) return false;
  PageQuestions& page = pages()[pageId];
  std::vector<Question> questions;
  GVariantIter* iter = nullptr;
  g_variant_get(params, webmsg::kPageQuestionsType, &iter);
  guint64 id = 0;
  const char* type = nullptr;
  guint32 maxBytes = 0;
  guint8 from = 0;
  gboolean once = FALSE;
  const char* host = nullptr;
  const char* requestID = nullptr;
  while (g_variant_iter_next(iter, "(t&suyb&s&s)", &id, &type, &maxBytes, &from, &once, &host, &requestID)) {
    if (from > static_cast<guint8>(PageMessageSource::kSubframes)) continue;
    questions.push_back(Question{id, type, std::min<std::size_t>(maxBytes, webmsg::kMaxPageMessageBytes),
                                 static_cast<PageMessageSource>(from), once != FALSE, lowered(host), requestID});
  }
  g_variant_iter_free(iter);
  page.questions = std::move(questions);
  std::set<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> answered;
  for (const auto& entry : page.answered) {
    for (const Question& question : page.questions) {
      if (question.id == std::get<0>(entry)) answered.insert(entry);
    }
  }
  page.answered = std::move(answered);
  page.known = true;
  std::deque<Held> held = std::move(page.held);
  page.held.clear();
  page.heldBytes = 0;
  for (const Held& message : held) answer(page, message.source, message.type, message.requestID, message.json);
  return true;
}

void forgetPage(std::uint64_t pageId) { pages().erase(pageId); }

}  // namespace tavix::webext
