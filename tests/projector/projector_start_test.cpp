#include "projector/projector_start.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording_platform.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::RecordingPlatform;

const std::string kOpenToolPath = VELQUARIN_EXPECTED_OPEN_TOOL;
const std::string kProjector = "/Applications/Flash Player.app";
const std::string kTarget = "https://sorvanta.com.br/spacemap/preloader.swf";

TEST(ProjectorStart, RunsTheOpenToolWithFourUntouchedArgumentsThenEnds) {
  const std::string targets[] = {
      kTarget,
      // The target's own query and escapes are handed on as they are, never decoded again.
      "https://sorvanta.com.br/spacemap/preloader.swf?sid=a1&lang=pt-BR&next=%2Fhub%3Fx%3D1",
      "http://192.168.0.10:8080/spacemap/preloader.swf?a=b c&d=%25&e=\"q\"#frag",
      "https://sorvanta.com.br/spacemap/preloader.swf?nome=São Paulo;$(id)",
  };
  for (const std::string& target : targets) {
    RecordingPlatform platform;
    startProjector(platform, kMacProjectorProfile, kProjector, target);

    ASSERT_EQ(platform.launches.size(), 1U) << target;
    EXPECT_EQ(platform.launches[0].launchPath, kOpenToolPath);
    const std::vector<std::string> expected = {"-n", kProjector, "--args", target};
    EXPECT_EQ(platform.launches[0].arguments, expected);
    EXPECT_TRUE(platform.alerts.empty()) << target;
    const std::vector<std::string> calls = {"launchProcess " + kOpenToolPath, "terminate"};
    EXPECT_EQ(platform.calls, calls) << target;
  }
}

TEST(ProjectorStart, FailedStartShowsTheReasonThenEnds) {
  RecordingPlatform platform;
  platform.onLaunchProcess = [](const RecordingPlatform::Launch& launch) {
    return ProcessLaunchError{"NSTask - launch path (" + launch.launchPath + ") not valid"};
  };

  startProjector(platform, kMacProjectorProfile, kProjector, kTarget);

  ASSERT_EQ(platform.alerts.size(), 1U);
  EXPECT_EQ(platform.alerts[0].messageText, "Não foi possível abrir o Flash Player");
  EXPECT_EQ(platform.alerts[0].informativeText,
            "NSTask - launch path (" + kOpenToolPath + ") not valid");
  const std::vector<std::string> calls = {"launchProcess " + kOpenToolPath,
                                          "runAlert Não foi possível abrir o Flash Player",
                                          "terminate"};
  EXPECT_EQ(platform.calls, calls);
}

TEST(ProjectorStart, WithoutAProjectorSaysSoOnceAndStartsNothing) {
  RecordingPlatform platform;
  startProjector(platform, kMacProjectorProfile, std::nullopt, kTarget);

  ASSERT_EQ(platform.alerts.size(), 1U);
  EXPECT_EQ(platform.alerts[0].messageText, "Flash Player não encontrado");
  EXPECT_EQ(platform.alerts[0].informativeText,
            "Instale ou localize o Adobe Flash Player Projector e tente abrir o jogo novamente.");
  EXPECT_TRUE(platform.launches.empty());
  const std::vector<std::string> calls = {"runAlert Flash Player não encontrado", "terminate"};
  EXPECT_EQ(platform.calls, calls);
}

TEST(ProjectorStart, OnlyThePlatformsOwnStartErrorIsCaught) {
  RecordingPlatform platform;
  platform.onLaunchProcess =
      [](const RecordingPlatform::Launch&) -> std::optional<ProcessLaunchError> {
    throw std::logic_error("not a start failure");
  };

  EXPECT_THROW(startProjector(platform, kMacProjectorProfile, kProjector, kTarget),
               std::logic_error);
  EXPECT_TRUE(platform.alerts.empty());
}

}  // namespace
}  // namespace velquarin
