/*
 * Keeps derived values beside an unchanging job list and builds lists of pointers into such
 * records. The snapshot's accessors are const but fill a mutable cache on the first call and read
 * it afterwards. Its URL lookups use views into the job records instead of copies, so they depend
 * on those records staying unchanged. A JobList pairs its pointers with the owners of the records,
 * so every way of adding a member must also hold on to what keeps it alive.
 */
#include "ui/sidebar/job_list.h"

#include <algorithm>

#include "platform/text/text.h"

namespace tavix {

std::optional<std::int64_t> fitScoreForSkillCount(std::int64_t count) {
  // The model's own rule, read from a record that holds nothing but the count, so the skill
  // matcher does not run again for it.
  Job counted;
  counted.skillMatchCount = count;
  return counted.effectiveFitScore();
}

// ---- JobSnapshot ----

std::shared_ptr<const JobSnapshot> JobSnapshot::make(std::vector<Job> jobs) {
  return make(std::make_shared<const std::vector<Job>>(std::move(jobs)));
}

std::shared_ptr<const JobSnapshot> JobSnapshot::make(std::shared_ptr<const std::vector<Job>> jobs) {
  // A null list becomes an empty one, which keeps jobs_ from ever being null.
  return std::make_shared<const JobSnapshot>(jobs ? std::move(jobs) : std::make_shared<const std::vector<Job>>());
}

JobSnapshot::JobSnapshot(std::shared_ptr<const std::vector<Job>> jobs)
    : jobs_(std::move(jobs)), entries_(jobs_->size()) {}

// The index must be below size(). A job with neither date keeps the distant past as its sorting
// date. A score of the job's own wins; otherwise it is derived from the skill count just found.
const JobSnapshot::Keys& JobSnapshot::keys(std::size_t index) const {
  auto& entry = entries_[index];
  if (!entry.keys) {
    const Job& job = (*jobs_)[index];
    Keys keys;
    keys.posted = job.postedDate();
    if (keys.posted) {
      keys.sortingDate = *keys.posted;
    } else if (const auto discovered = job.discoveredDate()) {
      keys.sortingDate = *discovered;
    }
    keys.skillCount = job.effectiveSkillMatchCount();
    keys.fitScore = job.fitScore ? job.fitScore : fitScoreForSkillCount(keys.skillCount);
    entry.keys = keys;
  }
  return *entry.keys;
}

// The reference lasts as long as the snapshot, since entries_ is sized once and a filled value is
// not replaced.
const std::string& JobSnapshot::searchText(std::size_t index) const {
  auto& entry = entries_[index];
  if (!entry.searchText) {
    const Job& job = (*jobs_)[index];
    entry.searchText = text::lowercased(job.displayTitle() + " " + job.company + " " + job.displayLocation());
  }
  return *entry.searchText;
}

const JobSnapshot::Workplace& JobSnapshot::workplace(std::size_t index) const {
  auto& entry = entries_[index];
  if (!entry.workplace) entry.workplace = workplaceOf((*jobs_)[index]);
  return *entry.workplace;
}

// The words are searched anywhere in the place, so "Hybrid, Remote" sets all three flags, while
// "Location not listed" sets none.
JobSnapshot::Workplace JobSnapshot::workplaceOf(const Job& job) {
  const std::string place = text::lowercased(job.displayLocation());
  return {place.find("remote") != std::string::npos, place.find("hybrid") != std::string::npos,
          place != "location not listed"};
}

// The optional tells "not yet built" from "no applied jobs", so a snapshot without any is scanned
// only once.
const std::unordered_set<std::string_view>& JobSnapshot::appliedAddresses() const {
  if (!appliedAddresses_) {
    appliedAddresses_.emplace();
    for (const auto& job : *jobs_) {
      if (job.state != "applied") continue;
      appliedAddresses_->insert(job.url);
      appliedAddresses_->insert(job.targetURL);
    }
  }
  return *appliedAddresses_;
}

// An applied job of this snapshot matches itself.
bool JobSnapshot::sharesAppliedAddress(const Job& job) const {
  const auto& applied = appliedAddresses();
  return !applied.empty() && (applied.contains(job.url) || applied.contains(job.targetURL));
}

bool JobSnapshot::sharesAppliedAddress(std::size_t index) const {
  auto& entry = entries_[index];
  if (!entry.sharesAppliedAddress) entry.sharesAppliedAddress = sharesAppliedAddress((*jobs_)[index]);
  return *entry.sharesAppliedAddress;
}

void JobSnapshot::identifyURLs() const {
  // An empty vector stands for "not yet filled"; with no jobs there is nothing to fill.
  if (!urlIdentities_.empty() || jobs_->empty()) return;
  const auto& jobs = *jobs_;
  identityOfURL_.reserve(jobs.size());
  urlIdentities_.reserve(jobs.size());
  for (std::size_t each = 0; each < jobs.size(); ++each) {
    // try_emplace keeps the position stored first, so the URLs a, b, a get the identities 0, 1, 0.
    urlIdentities_.push_back(identityOfURL_.try_emplace(jobs[each].url, each).first->second);
  }
}

std::size_t JobSnapshot::urlIdentity(std::size_t index) const {
  identifyURLs();
  return urlIdentities_[index];
}

std::optional<std::size_t> JobSnapshot::urlIdentity(std::string_view url) const {
  identifyURLs();
  const auto found = identityOfURL_.find(url);
  if (found == identityOfURL_.end()) return std::nullopt;
  return found->second;
}

// ---- JobList ----

JobList::JobList(std::vector<Job> jobs) {
  auto owned = std::make_shared<const std::vector<Job>>(std::move(jobs));
  members_.reserve(owned->size());
  // The pointers stay valid when the shared pointer is moved below, because the vector itself does
  // not move.
  for (const auto& job : *owned) members_.push_back(&job);
  owners_.push_back(std::move(owned));
}

JobList::JobList(std::initializer_list<Job> jobs) : JobList(std::vector<Job>(jobs)) {}

JobList::JobList(std::shared_ptr<const JobSnapshot> snapshot, std::vector<const Job*> members)
    : members_(std::move(members)) {
  if (snapshot) owners_.push_back(std::move(snapshot));
}

// Many jobs from one source add its owner once, which keeps the list of owners short.
void JobList::share(const std::shared_ptr<const void>& owner) {
  if (std::find(owners_.begin(), owners_.end(), owner) == owners_.end()) owners_.push_back(owner);
}

// After a copy both lists hold the same deque. The one that adds next keeps it as an owner and
// opens a new store, so the other's store does not grow with jobs it does not list.
void JobList::push_back(Job job) {
  if (added_ && added_.use_count() > 1) {
    // A copy of this list lists these jobs too: keep them alive, and add to a store of our own.
    owners_.push_back(std::move(added_));
    added_.reset();
  }
  if (!added_) added_ = std::make_shared<std::deque<Job>>();
  added_->push_back(std::move(job));
  // A deque leaves its existing elements in place when one is added at the end, so earlier
  // pointers remain valid.
  members_.push_back(&added_->back());
}

void JobList::push_back(const JobList& other, std::size_t index) {
  // A pointer does not tell which owner holds its record, so all owners of the other list are
  // taken over.
  for (const auto& owner : other.owners_) share(owner);
  if (other.added_) share(other.added_);
  members_.push_back(other.members_[index]);
}

JobList JobList::prefix(std::size_t count) const {
  JobList result;
  result.owners_ = owners_;
  // The store becomes a plain owner of the result, which opens its own when a job is added to it.
  if (added_) result.owners_.push_back(added_);
  const auto end = members_.begin() + static_cast<std::ptrdiff_t>(std::min(count, members_.size()));
  result.members_.assign(members_.begin(), end);
  return result;
}

std::vector<Job> JobList::copies() const {
  std::vector<Job> result;
  result.reserve(members_.size());
  for (const Job* job : members_) result.push_back(*job);
  return result;
}

bool JobList::operator==(const JobList& other) const {
  // Compares the jobs, not their addresses, so lists over different snapshots can be equal; lists
  // of different lengths are not.
  return std::equal(begin(), end(), other.begin(), other.end());
}

}  // namespace tavix
