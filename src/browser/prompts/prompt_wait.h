// The wait behind each prompt the browser publishes (questions, Workday sign-in, verification
// code): the request is published with its waiter stored, and the waiter is answered exactly once,
// by the prompt's resolve or, when the waiting task is cancelled, with `cancelled`.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "browser/browser_model.h"
#include "browser/prompts/browser_prompts.h"
#include "platform/async/main_queue.h"

namespace tavix::detail {

template <typename Request, typename Response>
struct PromptSlot {
  Published<std::optional<Request>> BrowserPrompts::*shown;
  std::optional<Continuation<Response>> BrowserPrompts::*waiter;
  void (BrowserPrompts::*resolve)(Response);
};

// Publishes `request` on the prompts of `model` (kept alive while it waits) and waits for its
// answer. A task cancelled before it asks gets `cancelled` and nothing is shown; one cancelled while
// waiting gets `cancelled`, and the prompt closes when it still shows this request (a newer prompt
// stays). An earlier waiter still stored is answered `cancelled` first, so that no waiter is left
// without an answer.
template <typename Request, typename Response>
Task<Response> waitForPrompt(std::shared_ptr<BrowserModel> model, PromptSlot<Request, Response> slot, Request request) {
  if (co_await isCancelled()) co_return Response::cancelled();
  BrowserPrompts& target = model->prompts();
  if (auto earlier = std::exchange(target.*slot.waiter, std::nullopt)) earlier->resume(Response::cancelled());
  Continuation<Response> answer;
  target.*slot.waiter = answer;
  target.*slot.shown = request;
  bool cancelled = false;
  try {
    co_return co_await answer;
  } catch (const CancellationError&) {
    cancelled = true;
  }
  if (cancelled) {
    postToMain([weak = std::weak_ptr<BrowserModel>(model), slot, id = request.id] {
      auto owner = weak.lock();
      if (!owner) return;
      BrowserPrompts& prompts = owner->prompts();
      const auto& shown = (prompts.*slot.shown).get();
      if (shown && shown->id == id) (prompts.*slot.resolve)(Response::cancelled());
    });
  }
  co_return Response::cancelled();
}

// Takes the waiter out, closes the prompt, then answers the waiter when there was one.
template <typename Request, typename Response>
void resolvePrompt(BrowserPrompts& model, PromptSlot<Request, Response> slot, Response response) {
  auto waiter = std::exchange(model.*slot.waiter, std::nullopt);
  model.*slot.shown = std::nullopt;
  if (waiter) waiter->resume(std::move(response));
}

}  // namespace tavix::detail
