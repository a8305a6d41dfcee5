// The version functions answer for the library and the engine actually
// loaded, with no runtime running.

#include <prolog/version.h>

#include <SWI-Prolog.h>

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

TEST(VersionTest, LibraryVersionIsTheHeadersVersion) {
  EXPECT_EQ(prolog::version(), PROLOG_EMBED_VERSION);
  EXPECT_EQ(prolog::version(), std::to_string(PROLOG_EMBED_VERSION_MAJOR) + "." +
                                   std::to_string(PROLOG_EMBED_VERSION_MINOR) + "." +
                                   std::to_string(PROLOG_EMBED_VERSION_PATCH));
}

TEST(VersionTest, EngineVersionIsKnownBeforeTheRuntimeStarts) {
  ASSERT_FALSE(PL_is_initialised(nullptr, nullptr));
  // The engine's headers give the version they belong to; the loaded
  // engine is the one they were installed with.
  const std::string expected = std::to_string(PLVERSION / 10000) + "." +
                               std::to_string(PLVERSION / 100 % 100) + "." +
                               std::to_string(PLVERSION % 100);
  EXPECT_EQ(prolog::engine_version(), expected);
}

}  // namespace
