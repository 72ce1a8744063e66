/*
 * Holds the wording of the tour's card in one constant table and hands out single columns of it.
 * Each public function turns its step into a row number through rawValue() and returns one field
 * of that row. The views point into string literals, so they stay valid for the whole run and
 * callers need not copy them.
 */
#include "ui/tour/portal_tour_step.h"

namespace tavix {

namespace {

// One row of the table. The fields are filled by position, so their order here must match the
// order in which each row writes them.
struct StepTexts {
  std::string_view title;
  std::string_view detail;
  std::string_view symbol;
};

// The rows stand in the order of the PortalTourStep enumerators, and nothing but that order ties a
// text to its step. Moving, adding or removing a step means the same change here and in
// kPortalTourSteps. The array takes its size from its rows, so a forgotten row does not stop the
// build.
constexpr StepTexts kTexts[] = {
    {"Start searching for U.S. jobs",
     "Choose your roles and skills, then start or continue the highlighted search. Tavix searches your priority "
     "company portals first and adds matches to the queue in batches of 10. U.S. remote jobs are included. This "
     "guide follows your actions.",
     "sparkle.magnifyingglass"},
    {"Filter your results",
     "Open Filters and choose a match, posting date, or workplace option. You can also choose Search matches in the "
     "sort menu. Wait for results if the search is still running.",
     "line.3.horizontal.decrease.circle"},
    {"Choose one job",
     "Click a job in the application queue. Read its requirements; we\u2019ll follow this same job through "
     "tailoring, Context, and the application form.",
     "list.star"},
    {"Prepare your application",
     "In Application, prepare the selected job using your saved Context and r\u00e9sum\u00e9. For Workday, Tavix "
     "signs in before cloud tailoring. You can set tailoring preferences and the shared upload filename. If the "
     "tailored r\u00e9sum\u00e9 is ready, preview it. This step advances when the document is ready.",
     "doc.text.magnifyingglass"},
    {"Save a question in Context",
     "Click Context. In the quick-add card, enter a real application question and your truthful answer, then click "
     "Add to Context. For example, save an answer about your availability. Wait for the save to succeed.",
     "questionmark.bubble"},
    {"Open the application form",
     "On the career page, click Apply and sign in if needed. Once the application form is visible, confirm below. "
     "Return to the Application tab in the right panel for the next step.",
     "globe"},
    {"Scan the application fields",
     "Click Scan application fields. Tavix reads the form and prepares answers from Context. If no fields are "
     "found, open the actual application form and try again.",
     "viewfinder"},
    {"Review answers, then fill",
     "Review the proposed answers and correct anything missing or inaccurate. Click Fill approved fields. The "
     "guide waits until fields have been filled successfully.",
     "text.cursor"},
    {"Attach, review, and submit",
     "Attach your tailored r\u00e9sum\u00e9 using Attach tailored documents. Review every field, resolve any "
     "remaining questions, and submit only when you\u2019re ready. Confirm I submitted this application if the "
     "site\u2019s confirmation isn\u2019t detected automatically.",
     "checklist"},
    {"Your application is recorded",
     "This job has been moved to Applied. Your saved Context answer is reusable for future applications. You can "
     "now repeat this workflow for another role.",
     "checkmark.seal"},
};

// Reads the row without a range check, so `step` must be one of the named enumerators. For
// example, `scan` has raw value 6 and gets the seventh row, "Scan the application fields".
const StepTexts& texts(PortalTourStep step) { return kTexts[rawValue(step)]; }

}  // namespace

std::string_view portalTourTitle(PortalTourStep step) { return texts(step).title; }
std::string_view portalTourDetail(PortalTourStep step) { return texts(step).detail; }
std::string_view portalTourSymbol(PortalTourStep step) { return texts(step).symbol; }

}  // namespace tavix
