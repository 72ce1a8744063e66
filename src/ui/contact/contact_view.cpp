/*
 * Builds the contact sheet and keeps it in step with its model. The form and the thank-you box are
 * both created up front, and render() shows one or the other. Typing goes straight from the fields
 * into the model, while model changes come back through an idle callback that runs render(). The
 * send button starts the model's submit(), whose published state then drives everything the sheet
 * shows.
 */
#include "ui/contact/contact_view.h"

#include "platform/async/spawn_holding.h"
#include "ui/theme/app_theme.h"

namespace tavix {

namespace {

Gtk::Label* caption(const char* text) {
  auto* label = makeLabel(text, AppTheme::body(13, FontWeight::semibold), "ink");
  label->set_xalign(0);
  return label;
}

}  // namespace

ContactView::ContactView(std::function<void()> dismiss, std::shared_ptr<ContactModel> model)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16),
      model_(model ? std::move(model) : ContactModel::live()),
      dismiss_(std::move(dismiss)) {
  set_name("contact.sheet");
  set_border_width(24);
  // 480 - 48 asks for at least 432 pixels of width; -1 leaves the height to the content.
  set_size_request(kWidth - 48, -1);
  addStyleClass(*this, "paper");

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* title = makeLabel("Contact Tavix", AppTheme::display(24, FontWeight::semibold), "ink");
  header->pack_start(*title, false, false);
  close_.set_label("Close");
  close_.set_name("contact.close");
  addStyleClass(close_, "secondary-button");
  close_.signal_clicked().connect([this] {
    // Calling an empty std::function would throw, so a sheet built without a callback ignores the
    // click.
    if (dismiss_) dismiss_();
  });
  header->pack_end(close_, false, false);
  pack_start(*header, false, false);

  // The thank-you state.
  thanks_.set_name("contact.success");
  auto* thanksLine = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* check = makeSymbol("checkmark.circle.fill", 16);
  addStyleClass(*check, "signal-text");
  thanksLine->pack_start(*check, false, false);
  thanksLine->pack_start(*makeLabel("Thanks \u2014 your message has been received.", AppTheme::body(13, FontWeight::semibold),
                                    "ink"),
                         false, false);
  thanks_.pack_start(*thanksLine, false, false);
  auto* followUp = makeLabel("If you included a reply email, we can follow up there.", AppTheme::body(12), "muted-ink");
  followUp->set_xalign(0);
  thanks_.pack_start(*followUp, false, false);
  // A show_all() from a parent now skips this box, which leaves its visibility to render(). The
  // same flag makes show_all() on the box itself do nothing, so its children are shown one by one.
  thanks_.set_no_show_all(true);
  for (auto* child : thanks_.get_children()) child->show_all();
  pack_start(thanks_, false, false);

  // The form.
  auto* intro = makeLabel("Share feedback, report an issue, or ask a question.", AppTheme::body(12), "muted-ink");
  intro->set_xalign(0);
  form_.pack_start(*intro, false, false);
  auto* messageBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  messageBox->pack_start(*caption("Message"), false, false);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // With no horizontal scrolling, long lines wrap at the sheet's width and only the height
  // scrolls.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_size_request(-1, 150);
  addStyleClass(*scroller, "text-editor");
  message_.set_name("contact.message");
  message_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  message_.set_border_width(8);
  addStyleClass(message_, "text-editor");
  addStyleClass(message_, AppTheme::fontClass(AppTheme::body(13)));
  scroller->add(message_);
  messageBox->pack_start(*scroller, false, false);
  form_.pack_start(*messageBox, false, false);
  auto* emailBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  emailBox->pack_start(*caption("Reply email \u00B7 optional"), false, false);
  email_.set_name("contact.email");
  email_.set_placeholder_text("you@example.com");
  email_.set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);
  emailBox->pack_start(email_, false, false);
  form_.pack_start(*emailBox, false, false);
  auto* privacy = makeWrappedLabel(
      "Your message and app version are saved to Tavix. Please leave out passwords and verification codes.",
      AppTheme::body(11), "muted-ink", 60);
  privacy->set_xalign(0);
  form_.pack_start(*privacy, false, false);
  error_.set_name("contact.error");
  styleLabel(error_, AppTheme::body(12), "coral-text");
  error_.set_xalign(0);
  error_.set_line_wrap(true);
  error_.set_selectable(true);
  error_.set_no_show_all(true);
  form_.pack_start(error_, false, false);
  auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->start();
  sending_.pack_start(*spinner, false, false);
  sending_.pack_start(*makeLabel("Sending\u2026", AppTheme::body(12), "muted-ink"), false, false);
  // Like the error label, this row must stay out of the form's show_all() below, or it would
  // appear before anything is sent.
  sending_.set_no_show_all(true);
  for (auto* child : sending_.get_children()) child->show();
  bottom->pack_start(sending_, false, false);
  send_.set_label("Send message");
  send_.set_name("contact.send");
  addStyleClass(send_, "primary-button");
  // submit() writes model fields again after its send resumes, when this view and its reference
  // may be gone, so the model is handed over together with the task.
  send_.signal_clicked().connect([this] { spawnHolding(model_, model_->submit()); });
  bottom->pack_end(send_, false, false);
  form_.pack_start(*bottom, false, false);
  form_.show_all();
  pack_start(form_, false, false);

  // The fields write the model; the model's own changes come back only when the form is rebuilt.
  message_.get_buffer()->signal_changed().connect([this] {
    if (!writing_) model_->message = message_.get_buffer()->get_text();
  });
  email_.signal_changed().connect([this] {
    if (!writing_) model_->replyEmail = email_.get_text();
  });
  // Filling the fields emits their changed signals; the flag keeps those from being written back
  // to the model being read.
  writing_ = true;
  message_.get_buffer()->set_text(model_->message.get());
  email_.set_text(model_->replyEmail.get());
  writing_ = false;
  // Changes made in one go share a single render. A failed send sets error and then clears busy,
  // and one pass shows the message and enables the form again.
  changed_ = model_->objectWillChange().connect([this] {
    if (pendingRender_.connected()) return;
    pendingRender_ = Glib::signal_idle().connect([this] {
      render();
      // Returning false removes the idle source, so connected() turns false and the next change
      // can queue a render.
      return false;
    });
  });
  // The model passed in may already be busy, sent or holding an error, so its state is applied
  // without waiting for a change.
  render();
}

// Both callbacks capture this, and the shared model can outlive the view, so neither may stay
// connected.
ContactView::~ContactView() {
  changed_.disconnect();
  pendingRender_.disconnect();
}

// Derives all visibility and sensitivity from the model and can run any number of times. It leaves
// the two input fields' text alone, so a failed send keeps what was typed.
void ContactView::render() {
  const bool busy = model_->busy.get();
  const bool sent = model_->sent.get();
  close_.set_sensitive(!busy);
  thanks_.set_visible(sent);
  form_.set_visible(!sent);
  form_.set_sensitive(!busy);
  send_.set_sensitive(!busy);
  sending_.set_visible(busy);
  const auto& error = model_->error.get();
  error_.set_text(error.value_or(""));
  error_.set_visible(error.has_value());
}

}  // namespace tavix
