#pragma once
// Job lists that share their records instead of copying them.
//
// `JobSnapshot` is one reading of a job list (the service's queue, a search's results), made once
// per publication of that list and shared by every list derived from it. Beside the jobs it keeps
// the values of each job that depend neither on the filters nor on the time (parsed dates, skill
// count and fit score, the lower-cased search text and workplace), worked out on first use, so a
// change of filters does not parse, match or lower-case again.
//
// `JobList` reads as a list of `const Job&`: the positions of the jobs it shows in one or more
// owners (a snapshot, a list it was made from, jobs added one by one), which it keeps alive. Copies
// share the records; only the references are copied.
//
// A snapshot's lazily worked-out values make it a one-thread object: read it on one thread at a
// time (the workspace's main context). Lists are plain values over immutable records.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/date.h"
#include "model/job.h"

namespace tavix {

// The fit score that `count` matched skills stand for in a job without a score of its own, as
// `Job::effectiveFitScore` reads it.
[[nodiscard]] std::optional<std::int64_t> fitScoreForSkillCount(std::int64_t count);

class JobSnapshot {
 public:
  // The values of one job that hold for the whole snapshot.
  struct Keys {
    std::optional<Date> posted;
    Date sortingDate = kDistantPast;  // posted, else discovered, else the distant past
    std::int64_t skillCount = 0;      // effectiveSkillMatchCount
    std::optional<std::int64_t> fitScore;  // effectiveFitScore
  };
  // The job's place as the workplace filter reads it (its display location, lower-cased).
  struct Workplace {
    bool remote = false;
    bool hybrid = false;
    bool listed = false;  // not "location not listed"
  };

  [[nodiscard]] static std::shared_ptr<const JobSnapshot> make(std::vector<Job> jobs);
  // A snapshot of a list shared as it is, without a copy; the list must not change while shared.
  [[nodiscard]] static std::shared_ptr<const JobSnapshot> make(std::shared_ptr<const std::vector<Job>> jobs);
  explicit JobSnapshot(std::shared_ptr<const std::vector<Job>> jobs);  // use make()

  [[nodiscard]] const std::vector<Job>& jobs() const noexcept { return *jobs_; }
  [[nodiscard]] std::size_t size() const noexcept { return jobs_->size(); }

  [[nodiscard]] const Keys& keys(std::size_t index) const;
  // "<display title> <company> <display location>", lower-cased.
  [[nodiscard]] const std::string& searchText(std::size_t index) const;
  [[nodiscard]] const Workplace& workplace(std::size_t index) const;
  [[nodiscard]] static Workplace workplaceOf(const Job& job);

  // Whether the job's URL or target URL is the URL or target URL of a job of this snapshot in
  // state "applied".
  [[nodiscard]] bool sharesAppliedAddress(const Job& job) const;
  [[nodiscard]] bool sharesAppliedAddress(std::size_t index) const;
  // The position of the first job with the same URL: equal for two jobs exactly when their URLs are.
  [[nodiscard]] std::size_t urlIdentity(std::size_t index) const;
  // The identity of the jobs with this URL, or nothing when no job of this snapshot has it.
  [[nodiscard]] std::optional<std::size_t> urlIdentity(std::string_view url) const;
  // Small per-job flags a reader works out from the records once per snapshot (the queue filter's
  // verdicts), so that later rebuilds read them without touching the records: `compute` is called
  // for every job on the first call only.
  template <class Compute>
  [[nodiscard]] const std::vector<std::uint8_t>& flags(Compute compute) const {
    if (!flags_) {
      flags_.emplace();
      flags_->reserve(jobs_->size());
      for (const auto& job : *jobs_) flags_->push_back(compute(job));
    }
    return *flags_;
  }
  // The position of a job of this snapshot, from its address.
  [[nodiscard]] std::size_t indexOf(const Job& job) const { return static_cast<std::size_t>(&job - jobs_->data()); }

 private:
  struct Entry {
    std::optional<Keys> keys;
    std::optional<std::string> searchText;
    std::optional<Workplace> workplace;
    std::optional<bool> sharesAppliedAddress;
  };
  const std::unordered_set<std::string_view>& appliedAddresses() const;
  void identifyURLs() const;

  std::shared_ptr<const std::vector<Job>> jobs_;  // never null
  mutable std::vector<Entry> entries_;
  mutable std::optional<std::unordered_set<std::string_view>> appliedAddresses_;
  mutable std::optional<std::vector<std::uint8_t>> flags_;
  // Filled together on first use: each job's URL identity, and the identity of each URL.
  mutable std::vector<std::size_t> urlIdentities_;
  mutable std::unordered_map<std::string_view, std::size_t> identityOfURL_;
};

class JobList {
 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Job;
    using difference_type = std::ptrdiff_t;
    using pointer = const Job*;
    using reference = const Job&;

    const_iterator() = default;
    explicit const_iterator(const Job* const* at) : at_(at) {}
    reference operator*() const { return **at_; }
    pointer operator->() const { return *at_; }
    reference operator[](difference_type offset) const { return *at_[offset]; }
    const_iterator& operator++() { ++at_; return *this; }
    const_iterator operator++(int) { auto before = *this; ++at_; return before; }
    const_iterator& operator--() { --at_; return *this; }
    const_iterator operator--(int) { auto before = *this; --at_; return before; }
    const_iterator& operator+=(difference_type offset) { at_ += offset; return *this; }
    const_iterator& operator-=(difference_type offset) { at_ -= offset; return *this; }
    friend const_iterator operator+(const_iterator it, difference_type offset) { return it += offset; }
    friend const_iterator operator+(difference_type offset, const_iterator it) { return it += offset; }
    friend const_iterator operator-(const_iterator it, difference_type offset) { return it -= offset; }
    friend difference_type operator-(const_iterator a, const_iterator b) { return a.at_ - b.at_; }
    friend auto operator<=>(const const_iterator&, const const_iterator&) = default;

   private:
    const Job* const* at_ = nullptr;
  };
  using iterator = const_iterator;
  using value_type = Job;
  using size_type = std::size_t;

  JobList() = default;
  JobList(std::vector<Job> jobs);  // NOLINT(google-explicit-constructor): a list of its own jobs
  JobList(std::initializer_list<Job> jobs);
  // The given jobs, which must belong to `snapshot`, in the given order.
  JobList(std::shared_ptr<const JobSnapshot> snapshot, std::vector<const Job*> members);

  [[nodiscard]] std::size_t size() const noexcept { return members_.size(); }
  [[nodiscard]] bool empty() const noexcept { return members_.empty(); }
  [[nodiscard]] const Job& operator[](std::size_t index) const { return *members_[index]; }
  [[nodiscard]] const Job& front() const { return *members_.front(); }
  [[nodiscard]] const Job& back() const { return *members_.back(); }
  [[nodiscard]] const_iterator begin() const noexcept { return const_iterator(members_.data()); }
  [[nodiscard]] const_iterator end() const noexcept { return const_iterator(members_.data() + members_.size()); }

  // Adds a job of its own at the end.
  void push_back(Job job);
  // Adds the job at `index` of `other` at the end, sharing its record.
  void push_back(const JobList& other, std::size_t index);
  // The first `count` jobs (all of them when there are fewer), sharing the records.
  [[nodiscard]] JobList prefix(std::size_t count) const;

  // A copy of every job, for callers that keep plain values.
  [[nodiscard]] std::vector<Job> copies() const;
  operator std::vector<Job>() const { return copies(); }  // NOLINT(google-explicit-constructor)

  // Equal when the jobs are equal, in order.
  [[nodiscard]] bool operator==(const JobList& other) const;

 private:
  void share(const std::shared_ptr<const void>& owner);

  std::vector<std::shared_ptr<const void>> owners_;  // what keeps the records alive; a few at most
  // The jobs added one by one, while no copy of this list shares them (a deque keeps their places).
  std::shared_ptr<std::deque<Job>> added_;
  std::vector<const Job*> members_;
};

}  // namespace tavix
