/*
 * Turns the first pages of a PDF into images on a pool thread and paints them one below another in
 * a scrolled area. A new path or a reload goes through start(), which drops the old pages and
 * spawns loadPages; its result comes back through finish(), and drawPages paints it. A generation
 * counter and a pointer to the view, both shared with the running load, decide whether its result
 * is still wanted.
 */
#include "ui/resume/resume_pdf_view.h"

#include <poppler.h>

#include <algorithm>
#include <fstream>

#include "platform/async/awaiters.h"
#include "platform/async/spawn.h"

namespace tavix {

struct ResumePdfView::Pages {
  std::vector<Cairo::RefPtr<Cairo::ImageSurface>> surfaces;
};

namespace {

// Left below each page, the last included. The height sum in the constructor and the step in
// drawPages must both count it.
constexpr int kPageGap = 8;

// The first pages of the PDF at `path`, each drawn kPageWidth pixels wide on white; none when the
// file is missing, too large, damaged or locked. Runs on a pool thread.
std::vector<Cairo::RefPtr<Cairo::ImageSurface>> drawnPages(const std::string& path) {
  std::vector<Cairo::RefPtr<Cairo::ImageSurface>> pages;
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return pages;
  const auto size = static_cast<std::streamoff>(file.tellg());
  // Stops before anything is allocated; a failed tellg gives -1 and ends here too.
  if (size <= 0 || static_cast<std::size_t>(size) > ResumePdfView::kLargestFile) return pages;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  file.seekg(0);
  if (!file.read(bytes.data(), size)) return pages;
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  PopplerDocument* document = poppler_document_new_from_bytes(data, nullptr, nullptr);
  g_bytes_unref(data);
  if (document == nullptr) return pages;
  const int count = std::min(poppler_document_get_n_pages(document), ResumePdfView::kMostPages);
  for (int index = 0; index < count; ++index) {
    PopplerPage* page = poppler_document_get_page(document, index);
    if (page == nullptr) continue;
    double width = 0;
    double height = 0;
    poppler_page_get_size(page, &width, &height);
    // A page 20 or more times as tall as wide is skipped, which keeps each image under 16000
    // pixels high.
    if (width > 0 && height > 0 && height / width < 20) {
      // A page of 612 by 792 points gets the scale 800 / 612, about 1.307, and so a height of 1035
      // pixels.
      const double scale = ResumePdfView::kPageWidth / width;
      auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, ResumePdfView::kPageWidth,
                                                 std::max(1, static_cast<int>(height * scale)));
      auto context = Cairo::Context::create(surface);
      // A new surface is black and a PDF page paints just its own marks, so the white paper comes
      // first.
      context->set_source_rgb(1, 1, 1);
      context->paint();
      context->scale(scale, scale);
      poppler_page_render(page, context->cobj());
      surface->flush();
      pages.push_back(surface);
    }
    g_object_unref(page);
  }
  g_object_unref(document);
  return pages;
}

Task<void> loadPages(std::shared_ptr<ResumePdfView*> view, std::shared_ptr<int> generation, int expected,
                     std::string path, std::function<void(std::shared_ptr<ResumePdfView::Pages>)> done) {
  auto pages = std::make_shared<std::vector<Cairo::RefPtr<Cairo::ImageSurface>>>();
  auto work = [pages, path] { *pages = drawnPages(path); };  // a named local, not a temporary (GCC 12)
  co_await runOnThreadPool(std::move(work));
  // `done` holds a bare pointer to the view, so this test must come before it. A load started as
  // generation 3 is dropped once a later start() has made it 4.
  if (*view == nullptr || *generation != expected) co_return;
  done(std::make_shared<ResumePdfView::Pages>(ResumePdfView::Pages{std::move(*pages)}));
}

}  // namespace

ResumePdfView::ResumePdfView() : self_(std::make_shared<ResumePdfView*>(this)) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_NONE);
  area_.signal_draw().connect(sigc::mem_fun(*this, &ResumePdfView::drawPages));
  area_.signal_size_allocate().connect([this](Gtk::Allocation&) {
    // The page height follows the width the view was given.
    int height = 0;
    for (const auto& page : pages_) {
      height += static_cast<int>(page->get_height() * area_.get_allocated_width() / double(page->get_width())) + kPageGap;
    }
    int requestedWidth = 0;
    int requestedHeight = 0;
    area_.get_size_request(requestedWidth, requestedHeight);
    // A new size request must not be made during an allocation, so it waits for an idle turn; the
    // comparison ends the cycle once the request fits. At a width of 400, a page of 800 by 1035
    // adds 517 + 8 pixels.
    if (requestedHeight != height) {
      Glib::signal_idle().connect_once([area = &area_, height, self = std::weak_ptr<ResumePdfView*>(self_)] {
        if (auto view = self.lock(); view && *view) area->set_size_request(-1, height);
      });
    }
  });
  add(area_);
  show_all_children();
}

// A running load may still own this pointer, so it is cleared and not just released.
ResumePdfView::~ResumePdfView() { *self_ = nullptr; }

void ResumePdfView::show(const std::optional<std::string>& path) {
  if (path == path_) return;
  path_ = path;
  start();
}

void ResumePdfView::reload() { start(); }

void ResumePdfView::start() {
  // Raised first, so that loads already under way are out of date.
  ++*generation_;
  pages_.clear();
  area_.set_size_request(-1, 0);
  area_.queue_draw();
  if (!path_) {
    loading_ = false;
    // Emitted inside the call, so a listener must be connected before the path is cleared.
    loaded_.emit();
    return;
  }
  loading_ = true;
  spawn(loadPages(self_, generation_, *generation_, *path_, [this](std::shared_ptr<Pages> pages) { finish(pages); }));
}

void ResumePdfView::finish(std::shared_ptr<Pages> pages) {
  pages_ = std::move(pages->surfaces);
  loading_ = false;
  area_.queue_resize();
  area_.queue_draw();
  // Comes last, so listeners find the page count and the loading flag already settled.
  loaded_.emit();
}

bool ResumePdfView::drawPages(const Cairo::RefPtr<Cairo::Context>& context) {
  const double width = area_.get_allocated_width();
  double y = 0;
  for (const auto& page : pages_) {
    const double scale = width / page->get_width();
    context->save();
    context->translate(0, y);
    context->scale(scale, scale);
    context->set_source(page, 0, 0);
    context->paint();
    context->restore();
    y += page->get_height() * scale + kPageGap;
  }
  return true;
}

}  // namespace tavix
