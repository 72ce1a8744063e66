function (locationText) {
  // The country of a résumé history location ("City, State, Country"); always from the entry's own
  // location, never from the applicant's present residence.
  const parts = String(locationText ?? '').split(',').map((part) => part.trim());
  if (parts.length < 2 || parts[0] === '' || /^remote$/i.test(parts[0])) return null;
  const country = parts[parts.length - 1].toLowerCase().replace(/\./g, '');
  if (['us', 'usa', 'united states', 'united states of america'].includes(country)) return 'United States';
  if (country === 'india') return 'India';
  if (country === 'canada') return 'Canada';
  return null;
}
