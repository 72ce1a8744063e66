(() => {
  // Finds the address of an applicant-tracking application that a job posting page links to or
  // embeds. Evaluates to the address as a string, or null.
  const EXACT_HOSTS = ["jobs.ashbyhq.com", "ats.rippling.com"];
  const TRACKING_DOMAINS = [
    "greenhouse.io", "lever.co", "workable.com", "icims.com", "oraclecloud.com",
    "myworkdayjobs.com", "workdayjobs.com", "myworkdaysite.com", "smartrecruiters.com", "jobvite.com",
    "successfactors.com", "taleo.net", "bamboohr.com", "applytojob.com", "dayforcehcm.com",
  ];
  const ASHBY_JOBS_HOST = "jobs.ashbyhq.com";

  const sources = [
    ...[...document.querySelectorAll("a[href]")].map((link) => link.getAttribute("href")),
    ...[...document.querySelectorAll("iframe[src]")].map((frame) => frame.getAttribute("src")),
  ];
  const candidates = [];
  for (const source of sources) {
    if (!source) continue;
    let url;
    try {
      url = new URL(source, location.href);
    } catch (_) {
      continue;
    }
    const host = url.hostname.toLowerCase();
    if (EXACT_HOSTS.includes(host) || TRACKING_DOMAINS.some((domain) => host.endsWith(`.${domain}`))) {
      candidates.push(url);
    }
  }
  const chosen = candidates.find((url) => /\/(application|apply)(\/|$)/i.test(url.pathname)) || candidates[0];
  if (!chosen) return null;
  if (chosen.hostname.toLowerCase() === ASHBY_JOBS_HOST && !/\/application\/?$/i.test(chosen.pathname)) {
    chosen.pathname = `${chosen.pathname.replace(/\/$/, "")}/application`;
  }
  chosen.searchParams.delete("embed");
  return chosen.href;
})()
