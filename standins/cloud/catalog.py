"""The job catalog: a few hundred made-up recent postings on the applicant-tracking hosts that the
fixture site server answers, searched page by page with the criteria the application sends.

The same postings on every run; their dates are relative to the day of the search so that they stay
recent. Answers GET/POST v1/jobs/catalog-search, GET v1/jobs/search-policy and
GET v1/jobs/catalog-detail.

The fixture site server answers each posting's page and application from the catalog itself:

    python3 catalog.py --write-catalog FILE

writes today's postings to FILE as JSON ({"postings": [{url, title, company, location, posted_at,
description}]}), which the server reads when a family host is asked for an address it has no file for.
"""

import argparse
import datetime
import json
import os
import sys

import resume_text

PAGE_SIZE = 20
GENERATION = 1  # the catalog's generation; the postings never change while the stand-in runs

COMPANIES = ["Acme Analytics", "Blue Harbor", "Cobalt Labs", "Driftwood Health", "Elm Street Bank",
             "Fernway Logistics", "Granite Robotics", "Helix Genomics", "Ironleaf Games", "Juniper Energy",
             "Kestrel Aerospace", "Lumen Learning", "Maple Payments", "Orchard Foods", "Pinecrest Media",
             "Quarry Security", "Redwood Cloud", "Summit Insurance", "Umber Retail", "Vantage Maps",
             "Willow Travel", "Xylo Audio", "Yardley Motors", "Zephyr Wind"]
ROLES = [("Software Engineer", ["C++", "Python", "SQL"]), ("Backend Engineer", ["Go", "Python", "PostgreSQL"]),
         ("Data Analyst", ["SQL", "Python", "Tableau"]), ("Data Scientist", ["Python", "Statistics", "SQL"]),
         ("Frontend Engineer", ["TypeScript", "React", "CSS"]), ("Site Reliability Engineer", ["Kubernetes", "Linux", "Go"]),
         ("Product Manager", ["Roadmaps", "Analytics", "SQL"]), ("Product Designer", ["Figma", "Prototyping", "Research"]),
         ("Machine Learning Engineer", ["Python", "PyTorch", "C++"]), ("Security Engineer", ["Linux", "Networking", "Python"])]
CITIES = ["Denver, CO", "Austin, TX", "Remote, US", "Chicago, IL", "Seattle, WA", "New York, NY", "Remote, US (Hybrid)"]
HOSTS = [("Greenhouse", "http://boards.greenhouse.io/{slug}/jobs/{number}"),
         ("Lever", "http://jobs.lever.co/{slug}/{number}"),
         ("Ashby", "http://jobs.ashbyhq.com/{slug}/{number}"),
         ("SmartRecruiters", "http://jobs.smartrecruiters.com/{slug}/{number}")]
WORK_MODES = ["remote", "hybrid", "onsite"]

POLICY = {"title": "Latest Jobs", "placeholder": "Roles, skills and companies, one per line or separated by commas",
          "enabled_filters": ["skills", "company", "location", "work_mode", "recency"],
          "role_suggestions": [role for role, _ in ROLES[:6]], "default_days": 14, "max_days": 30,
          "work_modes": WORK_MODES, "max_roles": 12}


def slug(name):
    return "".join(c if c.isalnum() else "-" for c in name.lower()).strip("-")


def work_mode(location):
    if "Hybrid" in location:
        return "hybrid"
    return "remote" if location.startswith("Remote") else "onsite"


def _description(title, company, location, skills):
    """A posting's text of the length real postings have: what the role does, the skills it names and
    where it is."""
    return ("%s at %s: %s. You will design, build and run the services our teams rely on every day, "
            "review each other's changes and write down what you learn. We look for people who have used %s in "
            "production and want to grow with a small team. The role is based in %s."
            % (title, company, ", ".join(skills), skills[0], location))


def postings(today):
    """Every posting of the catalog, newest first."""
    found = []
    for rank, company in enumerate(COMPANIES, start=1):
        site, address = HOSTS[rank % len(HOSTS)]
        for index in range(10):
            title, skills = ROLES[(rank * 3 + index) % len(ROLES)]
            url = address.format(slug=slug(company), number=7000000 + rank * 100 + index)
            location = CITIES[(rank + index) % len(CITIES)]
            age = (rank * 7 + index * 3) % 30
            posted = (today - datetime.timedelta(days=age)).isoformat()
            found.append({"id": "catalog-%s-%d" % (slug(company), index), "url": url, "target_url": url,
                          "title": title, "company": company, "site": site, "location": location,
                          "strategy": "backend_catalog", "state": "discovered", "has_resume": False,
                          "has_cover_letter": False, "posted_at": posted, "discovered_at": posted + "T12:00:00Z",
                          "skills": skills, "description": _description(title, company, location, skills),
                          "policy": {"mode": "guided", "host": url.split("/")[2],
                                     "reason": "The application may assist on this site; you review and submit."}})
    found.sort(key=lambda job: (job["posted_at"], job["id"]), reverse=True)
    return found


def _text_list(criteria, key):
    value = criteria.get(key)
    if value is None:
        return []
    if not isinstance(value, list) or not all(isinstance(item, str) for item in value):
        raise ValueError(f"criteria.{key} must be a list of strings.")
    return value


def search(criteria, today):
    """One page of the postings that match the criteria; raises ValueError for criteria of the
    wrong shape."""
    if not isinstance(criteria, dict):
        raise ValueError("criteria must be an object.")
    roles, skills = _text_list(criteria, "roles"), _text_list(criteria, "skills")
    companies, slugs = _text_list(criteria, "companies"), _text_list(criteria, "company_slugs")
    location = criteria.get("location") or ""
    mode = criteria.get("work_mode") or ""
    days = criteria.get("days")
    offset = criteria.get("offset") or 0
    limit = criteria.get("limit") or PAGE_SIZE
    if not isinstance(location, str) or not isinstance(mode, str):
        raise ValueError("criteria.location and criteria.work_mode must be strings.")
    for name, value in (("days", days), ("offset", offset), ("limit", limit)):
        if value is not None and (not isinstance(value, int) or isinstance(value, bool) or value < 0):
            raise ValueError(f"criteria.{name} must be a whole number.")
    days = days or POLICY["default_days"]
    oldest = (today - datetime.timedelta(days=min(days, POLICY["max_days"]))).isoformat()
    wanted = [role.lower() for role in roles]
    lowered_skills = {skill.lower() for skill in skills}
    matches = []
    for job in postings(today):
        if job["posted_at"] < oldest:
            continue
        if wanted and not any(role in job["title"].lower() or job["title"].lower() in role for role in wanted):
            continue
        if slugs and slug(job["company"]) not in slugs:
            continue
        if companies and not any(name.lower() in job["company"].lower() for name in companies):
            continue
        if location and location.lower() not in job["location"].lower():
            continue
        if mode and work_mode(job["location"]) != mode.lower():
            continue
        matches.append(job)
    # Jobs sharing more of the wanted skills come first; the newest first among equals.
    if lowered_skills:
        matches.sort(key=lambda job: -len(lowered_skills & {s.lower() for s in job["skills"]}))
    # A continuation of an older generation starts over.
    generation = criteria.get("catalog_generation")
    reset = offset > 0 and generation is not None and generation != GENERATION
    if reset:
        offset = 0
    page = matches[offset:offset + limit]
    following = offset + len(page)
    return {"jobs": page, "total": len(matches), "searched": len(postings(today)),
            "notice": "" if matches else "No recent postings match these criteria.", "policy": POLICY,
            "reset": reset, "next_offset": following if following < len(matches) else None,
            "refreshed_at": GENERATION, "target_roles": roles, "skill_keywords": skills,
            "priority_companies": companies}


def with_matched_skills(jobs, skills):
    """The postings with the applicant's skills that each matches (`matched_skills`, the skills of
    the account's own résumé), so that a row shows the applicant's skills, not the posting's."""
    found = []
    for job in jobs:
        matched = resume_text.matched_skills(skills, job)
        found.append(dict(job, matched_skills=matched, skill_match_count=len(matched)))
    return found


def current(jobs, today):
    """The jobs as the catalog holds their postings today (their text and dates as they now read); a
    posting gone from the catalog keeps the copy given."""
    by_url = {job["url"]: job for job in postings(today)}
    return [by_url.get(job["url"], job) for job in jobs]


def detail(url, today):
    for job in postings(today):
        if job["url"] == url:
            return dict(job, full_description=job["description"] + " Apply through the company's careers site.")
    return None


def write_catalog(path, today):
    """Writes the postings' page facts to `path` as JSON, through a temporary file and a rename."""
    facts = [{key: job[key] for key in ("url", "title", "company", "location", "posted_at", "description")}
             for job in postings(today)]
    partial = path + ".partial"
    with open(partial, "w", encoding="utf-8") as out:
        json.dump({"postings": facts}, out)
    os.replace(partial, path)


def main(argv):
    parser = argparse.ArgumentParser(description="Writes the job catalog's postings for the fixture sites.")
    parser.add_argument("--write-catalog", metavar="FILE", required=True)
    arguments = parser.parse_args(argv)
    write_catalog(arguments.write_catalog, datetime.date.today())


if __name__ == "__main__":
    main(sys.argv[1:])
