// How the karts of the packed data set handle at the keys
// (tests/game/race/Handling.h): a held key gives a steady arc whose turn
// grows with the hold, the kart points where it goes, and lifting off or
// braking in the bend does not spin it. Each engine class and frame rate is
// a case, each in another kart; build/bin/handling prints every kart.
#include "Handling.h"
#include "RaceRig.h"

#include "engine/core/io/DiskFile.h"
#include "game/app/ConfigRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

namespace {

// Degrees a second that a held key must turn a kart at a crawl: a hairpin's
// exit or a kart nosed into a wall asks for more than that of the full lock.
constexpr float kLeastCrawlYaw = 28.0f;

std::string packedData()
{
    return std::string(std::getenv("VORLUND_BINARY_DIR")) + "/bin/data.sar";
}

class KartHandling : public ::testing::TestWithParam<std::tuple<int32_t, int32_t>> { // engine class, frame rate
};

TEST_P(KartHandling, AHeldKeyGivesASteadyArcInProportionThatLiftingOffOrBrakingDoesNotSpin)
{
    const auto [ccm, rate] = GetParam();
    ArchiveFile data;
    DiskFile disk{""};
    ASSERT_TRUE(data.mount(disk, packedData().c_str())) << packedData();
    RaceRig probe;
    ASSERT_TRUE(probe.app->m_config.loadConfig(data));
    const std::vector<KartInfo>& karts = probe.app->m_config.karts();
    ASSERT_FALSE(karts.empty());
    // A kart of its own for each case, so that the cases together see most.
    const size_t index = size_t(ccm / 2 * 3 + (rate == 20 ? 0 : rate == 30 ? 1 : 2)) % karts.size();
    const std::string kart = karts[index].name;
    SCOPED_TRACE(kart + ", class " + std::to_string(ccm) + ", " + std::to_string(rate) + " frames a second");

    const Handling h = measureHandling(data, kart, ccm, rate);
    ASSERT_EQ(h.fault, "");
    const ArcFigures& arc = h.arc;
    std::printf("%s class %d at %d fps: %.1f m/s, %.0f deg/s (%.0f to %.0f), slip %.1f deg, speed down to %.1f; "
                "holds %.1f %.1f %.1f %.1f %.1f deg; lift-off %.1f, brake %.1f deg\n",
                kart.c_str(), ccm, rate, double(arc.speedBefore), double(arc.meanYaw), double(arc.lowestYaw),
                double(arc.highestYaw), double(arc.largestSlip), double(arc.lowestSpeed), double(h.turn[0]),
                double(h.turn[1]), double(h.turn[2]), double(h.turn[3]), double(h.turn[4]), double(h.liftSlip),
                double(h.brakeSlip));

    // Steady arc.
    EXPECT_GE(arc.meanYaw, 25.0f);
    EXPECT_LE(arc.meanYaw, 90.0f);
    EXPECT_GE(arc.lowestYaw, 0.75f * arc.meanYaw);
    EXPECT_LE(arc.highestYaw, 1.25f * arc.meanYaw);
    EXPECT_LT(arc.largestSlip, 12.0f);
    EXPECT_GT(arc.lowestSpeed, 0.6f * arc.speedBefore);
    // In proportion: a tap turns the kart, each longer hold more, a hold
    // twice as long at most three times as much.
    EXPECT_GE(h.turn[0], 1.0f);
    for (size_t i = 1; i < h.turn.size(); ++i) {
        EXPECT_GT(h.turn[i], h.turn[i - 1]) << Handling::kHolds[i] << " s";
        for (size_t j = 0; j < i; ++j)
            if (std::fabs(Handling::kHolds[i] - 2.0 * Handling::kHolds[j]) < 1e-9)
                EXPECT_LE(h.turn[i], 3.0f * h.turn[j]) << Handling::kHolds[i] << " s against " << Handling::kHolds[j];
    }
    // Lift-off and brake in the bend.
    EXPECT_LT(h.liftSlip, 15.0f);
    EXPECT_LT(h.brakeSlip, 15.0f);
    EXPECT_GT(h.crawlYaw, kLeastCrawlYaw);
}

// The small lock at speed leaves every kart a full one at a crawl.
TEST(KartHandlingAtACrawl, AHeldKeyTurnsEveryKart)
{
    ArchiveFile data;
    DiskFile disk{""};
    ASSERT_TRUE(data.mount(disk, packedData().c_str())) << packedData();
    RaceRig probe;
    ASSERT_TRUE(probe.app->m_config.loadConfig(data));
    for (const KartInfo& kart : probe.app->m_config.karts()) {
        std::string fault;
        const float yaw = measureCrawl(data, kart.name, 0, 30, fault);
        std::printf("%s at %.0f m/s: %.0f deg/s\n", kart.name.c_str(), double(Handling::kCrawl), double(yaw));
        EXPECT_EQ(fault, "") << kart.name;
        EXPECT_GT(yaw, kLeastCrawlYaw) << kart.name;
    }
}

INSTANTIATE_TEST_SUITE_P(ClassesAndFrameRates, KartHandling,
                         ::testing::Combine(::testing::Values(0, 2), ::testing::Values(20, 30, 60)),
                         [](const ::testing::TestParamInfo<std::tuple<int32_t, int32_t>>& info) {
                             return "class" + std::to_string(std::get<0>(info.param)) + "_at" +
                                    std::to_string(std::get<1>(info.param)) + "fps";
                         });

} // namespace
