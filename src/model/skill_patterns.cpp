// The built-in skill matcher: which skills a posting's texts name, for jobs that arrive without
// the local service's matches.
#include <optional>
#include <utility>

#include "model/job.h"
#include "model/skill_matcher.h"
#include "platform/text/regex.h"
#include "platform/text/text.h"

namespace tavix {

const std::vector<SkillPattern>& primarySkillPatterns() {
  // Case-sensitive rows keep an acronym or a word apart from a common lower-case word ("Go" from
  // "go", "REST" from "rest", "RAG" from "rag"); their long forms ignore case inside (?i:…).
  static const std::vector<SkillPattern> kPatterns = {
      {"Go", R"re(\b(?:golang|Go)\b)re", true},
      {"Java", R"re(\bjava\b(?!script))re", false},
      {"Python", R"re(\bpython\b)re", false},
      {"Node.js", R"re(\b(?:node(?:\.js)?|nodejs)\b)re", false},
      {"TypeScript", R"re(\btypescript\b)re", false},
      {"JavaScript", R"re(\b(?:javascript|\bJS\b))re", false},
      {"SQL", R"re(\bsql\b)re", false},
      {"FastAPI", R"re(\bfastapi\b)re", false},
      {"Spring Boot", R"re(\b(?:spring\s*boot|spring\s*mvc)\b)re", false},
      {"Echo", R"re(\b(?:echo\s*framework|labstack/echo)\b)re", false},
      {"Express", R"re(\b(?:express\.js|expressjs|node(?:\.js)?\s*(?:/|\band\b|,)?\s*express)\b)re", false},
      {"React", R"re(\b(?:react(?:\.js)?|react\s+native)\b)re", false},
      {"Next.js", R"re(\b(?:next\.js|nextjs)\b)re", false},
      {"AWS", R"re(\b(?:aws|amazon\s+web\s+services)\b)re", false},
      {"Docker", R"re(\bdocker\b)re", false},
      {"Kubernetes", R"re(\b(?:kubernetes|k8s)\b)re", false},
      {"Redis", R"re(\bredis\b)re", false},
      {"Kafka", R"re(\bkafka\b)re", false},
      {"PostgreSQL", R"re(\b(?:postgresql|postgres)\b)re", false},
      {"MySQL", R"re(\bmysql\b)re", false},
      {"DynamoDB", R"re(\bdynamodb\b)re", false},
      {"Microservices", R"re(\bmicroservices?\b)re", false},
      {"REST", R"re((?i:\brestful\b|\brest\s*apis?|\brest\s*services?|\brest\s*endpoints?)|\bREST\b)re", true},
      {"GraphQL", R"re(\bgraphql\b)re", false},
      {"gRPC", R"re(\bgrpc\b)re", false},
      {"RAG", R"re((?i:\bretrieval[\- ]augmented\b)|\bRAG\b)re", true},
      {"LLMs", R"re(\b(?:llms?|large\s+language\s+models?)\b)re", false},
      {"Multi-Agent", R"re(\b(?:multi[\- ]agent|agentic)\b)re", false},
      {"CI/CD", R"re(\bci[/-]cd\b)re", false},
      {"Linux", R"re(\blinux\b)re", false},
      {"Git", R"re(\b(?:git|github|gitlab)\b)re", false},
  };
  return kPatterns;
}

namespace {

// For each row, literals that every match contains one of, once case-folded. Every alternative
// of a row's pattern holds one of its literals; case-insensitive matching compares case-folded
// text, so the folded text holds the literal whenever the expression matches. Checking these first
// skips most expressions on most texts (scanning with ICU is the matcher's whole cost).
const std::vector<std::string_view>& literalsFor(std::string_view name) {
  static const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> kLiterals = {
      {"Go", {"go"}},
      {"Java", {"java"}},
      {"Python", {"python"}},
      {"Node.js", {"node"}},
      {"TypeScript", {"typescript"}},
      {"JavaScript", {"javascript", "js"}},
      {"SQL", {"sql"}},
      {"FastAPI", {"fastapi"}},
      {"Spring Boot", {"spring"}},
      {"Echo", {"echo"}},
      {"Express", {"express"}},
      {"React", {"react"}},
      {"Next.js", {"next"}},
      {"AWS", {"aws", "amazon"}},
      {"Docker", {"docker"}},
      {"Kubernetes", {"kubernetes", "k8s"}},
      {"Redis", {"redis"}},
      {"Kafka", {"kafka"}},
      {"PostgreSQL", {"postgres"}},
      {"MySQL", {"mysql"}},
      {"DynamoDB", {"dynamodb"}},
      {"Microservices", {"microservice"}},
      {"REST", {"rest"}},
      {"GraphQL", {"graphql"}},
      {"gRPC", {"grpc"}},
      {"RAG", {"retrieval", "rag"}},
      {"LLMs", {"llm", "large"}},
      {"Multi-Agent", {"multi", "agentic"}},
      {"CI/CD", {"ci"}},
      {"Linux", {"linux"}},
      {"Git", {"git"}},
  };
  static const std::vector<std::string_view> kNone;
  for (const auto& [row, literals] : kLiterals) {
    if (row == name) return literals;
  }
  return kNone;
}

}  // namespace

const std::vector<SkillExpression>& skillExpressions() {
  // Compiled once per process on first use (the initialisation is thread-safe), read-only after.
  static const std::vector<SkillExpression> kExpressions = [] {
    std::vector<SkillExpression> compiled;
    for (const SkillPattern& row : primarySkillPatterns()) {
      text::Regex regex(row.pattern, text::RegexOptions{.caseInsensitive = !row.caseSensitive});
      if (!regex.isValid()) continue;  // a row that does not compile only leaves the matcher
      compiled.push_back(SkillExpression{std::string(row.name), std::move(regex), literalsFor(row.name)});
    }
    return compiled;
  }();
  return kExpressions;
}

std::vector<std::string> matchSkills(std::string_view text, bool usePrefilter) {
  std::vector<std::string> names;
  if (text.empty()) return names;
  const std::string folded = usePrefilter ? text::foldCase(text) : std::string();
  std::optional<text::SearchText> searchable;  // converted only when an expression has to run
  for (const SkillExpression& expression : skillExpressions()) {
    if (usePrefilter && !expression.requiredLiterals.empty()) {
      bool possible = false;
      for (const std::string_view literal : expression.requiredLiterals) {
        if (folded.find(literal) != std::string::npos) {
          possible = true;
          break;
        }
      }
      if (!possible) continue;
    }
    if (!searchable) searchable.emplace(text);
    if (expression.regex.search(*searchable)) names.push_back(expression.name);
  }
  return names;
}

}  // namespace tavix
