// The shared DOM library of the application's page scripts.
//
// Every script that reads or fills an application page carries its own copy of this text and
// evaluates it afresh on each run; it declares one constant, `dom`, whose members answer the
// questions every script asks of a job site's page with one set of rules: where an element's
// parent is across shadow roots and slots, what text and label it shows, whether it is really
// visible, whether a question is required or already answered, which file input takes the résumé
// and which iframe holds the application. Site rules are told by site kind (Workday,
// SmartRecruiters, Oracle Candidate Experience, Greenhouse, Ashby, Lever, iCIMS, LinkedIn),
// never by one employer's host.
//
// No member throws for page content: parsing that can fail is guarded and answers negatively.
// Nothing survives a run except four window globals, each created on first use:
//   __tavixCommittedGridChoices  element → {value, label} committed into a grid-backed combobox
//   __tavixObservedGridChoices   inputs that already carry the listeners forgetting that choice
//   __tavixControlGenerations    {elements: element → serial, next}: stable per-page serials
//   __tavixFieldWrites           {run, fields: key → attempt signatures} of the current fill run
/* exported dom */
const dom = (() => {
