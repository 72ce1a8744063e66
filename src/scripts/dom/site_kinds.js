  // ---------------------------------------------------------------------------------------------
  // Site kinds

  const WORKDAY_JOB_SITE_DOMAINS = ["myworkdayjobs.com", "myworkdaysite.com"];
  const WORKDAY_GADGETS_DOMAIN = "myworkday.com";
  const LINKEDIN_DOMAINS = ["linkedin.com", "licdn.com"];
  const CAPTCHA_DOMAINS = ["recaptcha.net", "hcaptcha.com"];
  const GREENHOUSE_DOMAINS = ["greenhouse.io", "greenhouse.com"];
  const GREENHOUSE_BOARD_HOSTS = ["boards.greenhouse.io", "job-boards.greenhouse.io"];
  const ASHBY_DOMAIN = "ashbyhq.com";
  const LEVER_DOMAIN = "lever.co";
  const ICIMS_DOMAIN = "icims.com";
  const SMARTRECRUITERS_JOBS_HOST = "jobs.smartrecruiters.com";
  const ORACLE_FUSION_HOST = /(?:^|\.)fa(?:\.[a-z0-9-]+)?\.oraclecloud\.com$/i;

  const hostIs = (host, domain) => {
    const h = String(host || "").toLowerCase();
    return h === domain || h.endsWith(`.${domain}`);
  };
  const hostIn = (host, domains) => domains.some((domain) => hostIs(host, domain));
  const pageHost = () => String(location.hostname || "").toLowerCase();
  // A Phenom careers site, on any host and path, by its markup: its automation hooks
  // (data-ph-at-id) or its widget and component classes (phw-…, ph-…).
  const PHENOM_MARKUP = '[data-ph-at-id],[class^="phw-"],[class*=" phw-"],[class^="ph-"],[class*=" ph-"]';
  const phenomSite = () => !!document.querySelector(PHENOM_MARKUP);
  // The page's site kind cannot change while a script runs: it is worked out once.
  const onWorkdayHost = hostIn(pageHost(), WORKDAY_JOB_SITE_DOMAINS);
  const workdayHost = () => onWorkdayHost;
  const parseURL = (value, base) => {
    try {
      return new URL(value, base ?? document.baseURI);
    } catch (_) {
      return null;
    }
  };
