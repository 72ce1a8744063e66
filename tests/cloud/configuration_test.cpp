// Tests the cloud address validation and the reading of HostedConfiguration.json.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "cloud/desktop_service_error.h"
#include "cloud/hosted_connection_configuration.h"
#include "cloud_test_support.h"
#include "platform/bundle/bundle.h"
#include "platform/json/decoding_error.h"
#include "support/test_support/case_name.h"

namespace tavix {
namespace {

constexpr const char* kAddressMessage = "Invalid cloud connection configuration.";
constexpr const char* kFileMessage = "Invalid cloud configuration.";

std::optional<std::string> validationFailure(const std::string& address) {
  try {
    HostedConnectionConfiguration configuration(address);
    EXPECT_EQ(configuration.api(), address) << "the address is kept as written";
    return std::nullopt;
  } catch (const DesktopServiceError& error) {
    EXPECT_EQ(error.kind(), DesktopServiceError::Kind::server);
    return error.what();
  }
}

struct AddressCase {
  const char* address;
  bool valid;
};

class AddressValidationTest : public ::testing::TestWithParam<AddressCase> {};

// Tests that each address is accepted or refused with the validation message.
TEST_P(AddressValidationTest, AcceptsOnlyHttpsOriginsAndLoopbackHttp) {
  const auto& c = GetParam();
  const auto failure = validationFailure(c.address);
  if (c.valid) {
    EXPECT_EQ(failure, std::nullopt) << c.address;
  } else {
    EXPECT_EQ(failure, kAddressMessage) << c.address;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddressValidationTest,
    ::testing::Values(AddressCase{"https://api.example.com", true}, AddressCase{"https://api.example.com/", true},
                    AddressCase{"https://api.example.com:8443/", true},
                    AddressCase{"http://127.0.0.1:8080/", true}, AddressCase{"http://localhost:8080", true},
                    AddressCase{"http://[::1]:9000/", true},
                    AddressCase{"http://api.example.com/", false}, AddressCase{"http://127.0.0.2/", false},
                    AddressCase{"http://localhost.example.com/", false}, AddressCase{"HTTPS://api.example.com/", false},
                    AddressCase{"ftp://api.example.com/", false}, AddressCase{"https://api.example.com/v1", false},
                    AddressCase{"https://api.example.com/v1/", false}, AddressCase{"https://api.example.com//", false},
                    AddressCase{"https://api.example.com/?x=1", false}, AddressCase{"https://api.example.com/?", false},
                    AddressCase{"https://api.example.com/#top", false}, AddressCase{"https://user@api.example.com/", false},
                    AddressCase{"https://user:secret@api.example.com/", false}, AddressCase{"https:///", false},
                    AddressCase{"https:", false}, AddressCase{"api.example.com", false},
                    AddressCase{"", false}, AddressCase{"https://api example.com/", false}),
    [](const auto& info) { return ::tavix::testing::textCaseName(info, info.param.address); });

// Tests that cloud paths are appended with one slash whether or not the base ends in one.
TEST(HostedConnectionConfigurationTest, AppendsPathsWithOneSlash) {
  EXPECT_EQ(HostedConnectionConfiguration("https://api.example.com").url("v1/me"), "https://api.example.com/v1/me");
  EXPECT_EQ(HostedConnectionConfiguration("https://api.example.com/").url("v1/me"), "https://api.example.com/v1/me");
}

// Tests that the built-in default address is itself a valid configuration.
TEST(HostedConnectionConfigurationTest, DefaultAddressIsValid) {
  EXPECT_EQ(validationFailure(HostedConnectionConfiguration::kDefaultAPI), std::nullopt);
}

class BundledConfigurationTest : public ::testing::Test {
 protected:
  void write(const std::string& contents) {
    std::ofstream(folder_.path() / HostedConnectionConfiguration::kFileName) << contents;
  }
  HostedConnectionConfiguration read() const { return HostedConnectionConfiguration::bundled(Bundle(folder_.path(), true)); }
  std::string failure() const {
    try {
      (void)read();
    } catch (const std::exception& error) {
      return error.what();
    }
    return "";
  }
  test::TempFolder folder_;
};

// Tests that a bundle without the file uses the default address.
TEST_F(BundledConfigurationTest, MissingFileGivesDefault) {
  EXPECT_EQ(read().api(), HostedConnectionConfiguration::kDefaultAPI);
}

// Tests that the address in the file is used as written.
TEST_F(BundledConfigurationTest, ReadsTheAddress) {
  write(R"({"APIURL": "http://127.0.0.1:4567/", "Comment": "local stand-in"})");
  EXPECT_EQ(read().api(), "http://127.0.0.1:4567/");
}

struct FileCase {
  const char* contents;
  const char* message;
};

class BundledConfigurationFailureTest : public BundledConfigurationTest, public ::testing::WithParamInterface<FileCase> {};

// Tests that each malformed file fails with the message for its kind of fault.
TEST_P(BundledConfigurationFailureTest, FailsWithItsMessage) {
  write(GetParam().contents);
  EXPECT_EQ(failure(), GetParam().message) << GetParam().contents;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BundledConfigurationFailureTest,
    ::testing::Values(FileCase{R"({"APIURL": "http://api.example.com/"})", kAddressMessage},
                    FileCase{R"({"APIURL": "https://api.example.com/v1/"})", kAddressMessage},
                    FileCase{R"({"APIURL": " https://api.example.com/"})", kFileMessage},
                    FileCase{R"({"APIURL": "https://api.example.com/", "Debug": true})", kFileMessage},
                    FileCase{R"({"Other": "https://api.example.com/"})", kFileMessage},
                    FileCase{R"({"APIURL": 42})", kFileMessage}, FileCase{R"(["https://api.example.com/"])", kFileMessage},
                    FileCase{R"("https://api.example.com/")", kFileMessage}),
    [](const auto& info) { return ::tavix::testing::textCaseName(info, info.param.contents); });

// Tests that a file that is not JSON fails with the parser's error, not a configuration message.
TEST_F(BundledConfigurationTest, NotJsonFailsWithParserError) {
  write("APIURL = https://api.example.com/");
  EXPECT_THROW((void)read(), json::DecodingError);
}

// Tests that something at the file's place that cannot be read as a file counts as absent, so the
// default applies.
TEST_F(BundledConfigurationTest, UnreadableFileCountsAsAbsent) {
  std::filesystem::create_directory(folder_.path() / HostedConnectionConfiguration::kFileName);
  EXPECT_EQ(read().api(), HostedConnectionConfiguration::kDefaultAPI);
}

}  // namespace
}  // namespace tavix
