// Tests that the persistent website data store keeps the user's cookies and site data to the
// user alone: after a page sets a cookie, the cookie database is 0600 and the folders above it
// 0700, and what an older build left open in them is tightened when the store is made.
#include <glib.h>
#include <gtkmm.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "browser/website_data_store.h"
#include "platform/files/files.h"
#include "support/browser/browser_harness.h"
#include "support/test_support/temporary_folder.h"

namespace tavix::testing {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class WebsiteDataPrivacy : public TemporaryFolderTest {
 protected:
  WebsiteDataPrivacy() : TemporaryFolderTest("tavix-website-data") {}
};

// The one case of its process that makes the persistent store: the store is made once a process.
TEST_F(WebsiteDataPrivacy, ACookieAPageSetsIsTheUsersAlone) {
  const fs::path data = root_ / "data";
  const fs::path cache = root_ / "cache";
  ASSERT_EQ(::setenv("XDG_DATA_HOME", data.c_str(), 1), 0);
  ASSERT_EQ(::setenv("XDG_CACHE_HOME", cache.c_str(), 1), 0);
  // What an older build left: open folders, and an open file of site data.
  const fs::path oldFolder = data / "Tavix" / "WebsiteData" / "localstorage";
  fs::create_directories(oldFolder);
  fs::create_directories(cache / "Tavix" / "WebsiteData");
  files::writeAtomically(oldFolder / "http_127.0.0.1_0.localstorage", std::string_view("old"), 0644);
  for (const fs::path& folder : {data / "Tavix", data / "Tavix" / "WebsiteData", oldFolder, cache / "Tavix",
                                 cache / "Tavix" / "WebsiteData"}) {
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  }

  FixtureServer server;
  const auto store = WebsiteDataStore::defaultStore();
  WebKitCookieManager* cookies =
      webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(store->context()));
  bool changed = false;
  const gulong watch = g_signal_connect(cookies, "changed", G_CALLBACK(+[](WebKitCookieManager*, gpointer flag) {
                                          *static_cast<bool*>(flag) = true;
                                        }),
                                        &changed);
  Gtk::OffscreenWindow window;
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(store->context()));
  gtk_container_add(GTK_CONTAINER(window.gobj()), GTK_WIDGET(view));
  window.show_all();
  webkit_web_view_load_html(view, "<script>document.cookie = 'session=signed-in; Max-Age=3600; Path=/';</script>",
                            server.url("/signed-in").c_str());
  const fs::path database = data / "Tavix" / "WebsiteData" / "cookies.sqlite";
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        std::error_code missing;
        return changed && fs::file_size(database, missing) > 0 && !missing;
      },
      60s))
      << "the page's cookie was not stored";
  g_signal_handler_disconnect(cookies, watch);

  EXPECT_EQ(modeOf(database), 0600u);
  for (const auto& entry : fs::directory_iterator(database.parent_path())) {
    if (entry.path().filename().string().starts_with("cookies.sqlite")) {
      EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
    }
  }
  for (const fs::path& folder : {data / "Tavix", data / "Tavix" / "WebsiteData", oldFolder, cache / "Tavix",
                                 cache / "Tavix" / "WebsiteData"}) {
    EXPECT_EQ(modeOf(folder), 0700u) << folder;
  }
  EXPECT_EQ(modeOf(oldFolder / "http_127.0.0.1_0.localstorage"), 0600u);
  gtk_widget_destroy(GTK_WIDGET(view));
}

// A suite of its own, so that its process makes the persistent store itself: what damage left in
// the cookie database's place (here a FIFO, which an open for writing waits on until a reader
// comes) does not hold the store, made on the main thread at start, for ever.
class WebsiteDataDamage : public TemporaryFolderTest {
 protected:
  WebsiteDataDamage() : TemporaryFolderTest("tavix-website-data-damage") {}
};

TEST_F(WebsiteDataDamage, ACookieDatabaseThatIsNoFileDoesNotHoldTheStart) {
  const fs::path data = root_ / "data";
  ASSERT_EQ(::setenv("XDG_DATA_HOME", data.c_str(), 1), 0);
  ASSERT_EQ(::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1), 0);
  const fs::path database = data / "Tavix" / "WebsiteData" / "cookies.sqlite";
  fs::create_directories(database.parent_path());
  ASSERT_EQ(::mkfifo(database.c_str(), 0600), 0);

  // Should the making wait on the FIFO, a reader ends that wait, so that the case fails rather
  // than hangs.
  std::promise<void> made;
  bool held = false;
  std::thread unblocker([&held, &database, done = made.get_future()] {
    if (done.wait_for(60s) == std::future_status::ready) return;
    held = true;
    const files::UniqueFd reader(::open(database.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  });
  const auto store = WebsiteDataStore::defaultStore();
  made.set_value();
  unblocker.join();
  EXPECT_NE(store, nullptr);
  EXPECT_FALSE(held) << "making the store waited on the FIFO in the cookie database's place";
}

}  // namespace
}  // namespace tavix::testing
