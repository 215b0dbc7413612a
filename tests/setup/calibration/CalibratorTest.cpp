// The calibrator's projective map from a device quad onto a screen rectangle, and the
// calibration centre's grid of calibrators built from read-back points.
#include "setup/calibration/Calibrator.h"
#include "setup/calibration/CalibrationWindowState.h"
#include "setup/calibration/KVLCalibrationCenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace tessivane {
namespace {

// The quad's corners are listed clockwise from the top left, with y growing downwards. The
// rectangle is x, y, width, height, so its far corners have to be summed.
struct CornerCase {
    std::string name;
    KVLQuadPoints quad;
    CalibrationRect rect;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in CornerCase's namespace;
// without it a failing parameter is printed as raw bytes.
void PrintTo(const CornerCase& c, std::ostream* os) { *os << c.name; }

class CalibratorCorners : public ::testing::TestWithParam<CornerCase> {};

// Every corner of the quad lands on its corner of the rectangle, to single precision.
TEST_P(CalibratorCorners, MapOntoTheRectanglesCorners)
{
    const auto& [name, quad, r] = GetParam();
    auto calibrator = Calibrator::calibratorWithSourceQuadPoints(quad, r);
    // Fatal, because the loop below dereferences the pointer.
    ASSERT_NE(calibrator, nullptr);
    const std::vector<std::pair<CalibrationMapPoint, CalibrationMapPoint>> corners{
        {quad.topLeft, {r.x, r.y}},
        {quad.topRight, {r.x + r.width, r.y}},
        {quad.bottomRight, {r.x + r.width, r.y + r.height}},
        {quad.bottomLeft, {r.x, r.y + r.height}},
    };
    for (const auto& [from, to] : corners) {
        const CalibrationMapPoint mapped = calibrator->mapPointFrom(from);
        // The tolerance grows with the numbers involved, since single precision has a relative
        // error. For the bottom right corner of "perspective" it is 4e-6 x (1860 + 1042 + 1800 +
        // 1004), about 0.023 pixels.
        const double tolerance = 4e-6 * (std::fabs(to.x) + std::fabs(to.y) + r.width + r.height);
        EXPECT_NEAR(mapped.x, to.x, tolerance) << name;
        EXPECT_NEAR(mapped.y, to.y, tolerance) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Quads, CalibratorCorners,
    ::testing::Values(
        CornerCase{"square", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {0, 0, 100, 100}},
        CornerCase{"scaled", {{0, 0}, {200, 0}, {200, 100}, {0, 100}}, {0, 0, 100, 50}},
        CornerCase{"perspective", {{1200, 900}, {31000, 1500}, {30500, 31800}, {800, 30000}}, {60, 38, 1800, 1004}},
        CornerCase{"device units to a screen", {{3276, 3276}, {29490, 3000}, {29000, 29490}, {3500, 29200}},
                   {96, 54, 1728, 972}}),
    [](const auto& info) {
        // Test names may not contain spaces, so "device units to a screen" becomes
        // "device_units_to_a_screen". Two cases must not end up with the same name.
        std::string n = info.param.name;
        for (char& c : n)
            if (c == ' ')
                c = '_';
        return n;
    });

TEST(CalibratorTest, AQuadEqualToItsRectangleIsTheIdentity)
{
    // The rectangle's far corner is 10 + 100 = 110 and 20 + 50 = 70, the quad's bottom right.
    const Calibrator c({{10, 20}, {110, 20}, {110, 70}, {10, 70}}, {10, 20, 100, 50});
    ASSERT_TRUE(c.hasMap());
    const Calibrator::Coefficients identity{1, 0, 0, 0, 1, 0, 0, 0};
    for (std::size_t i = 0; i < identity.size(); ++i)
        EXPECT_NEAR(c.vector()[i], identity[i], 1e-6) << "coefficient " << i;
}

TEST(CalibratorTest, AHalvingQuadMapsItsCentreToTheRectanglesCentre)
{
    auto c = Calibrator::calibratorWithSourceQuadPoints({{0, 0}, {200, 0}, {200, 100}, {0, 100}}, {0, 0, 100, 50});
    ASSERT_NE(c, nullptr);
    // This quad is a plain rectangle, so the map has no perspective part and keeps centres: (100,
    // 50) halves to (50, 25). Under perspective, the average of the corners would in general land
    // elsewhere.
    const CalibrationMapPoint mapped = c->mapPointFrom({100, 50});
    EXPECT_NEAR(mapped.x, 50, 1e-5);
    EXPECT_NEAR(mapped.y, 25, 1e-5);
}

// A zero pivot would divide by zero and leave the coefficients non-finite: such a quad has
// no map and gives no calibrator.
TEST(CalibratorTest, ADegenerateQuadGivesNoCalibrator)
{
    const std::vector<std::pair<std::string, KVLQuadPoints>> quads{
        {"two corners equal", {{0, 0}, {0, 0}, {100, 100}, {0, 100}}},
        {"three corners on a line", {{0, 0}, {100, 0}, {200, 0}, {0, 100}}},
        {"every corner the same", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}},
    };
    for (const auto& [name, quad] : quads) {
        // The constructor and the factory report the same failure differently: the object exists
        // with hasMap() false and all coefficients zero, while the factory answers null.
        const Calibrator c(quad, {0, 0, 100, 100});
        EXPECT_FALSE(c.hasMap()) << name;
        EXPECT_EQ(c.vector(), Calibrator::Coefficients{}) << name;
        EXPECT_EQ(Calibrator::calibratorWithSourceQuadPoints(quad, {0, 0, 100, 100}), nullptr) << name;
    }
}

class CalibratorGridTest : public ::testing::Test {
protected:
    // The window state outlives a single test, so it is reset on both sides. Members are
    // initialised before this body runs, so centre already exists at the first reset.
    CalibratorGridTest() { calib::resetCalibrationWindowState(); }
    ~CalibratorGridTest() override { calib::resetCalibrationWindowState(); }
    // Nine points of a 3 x 3 grid, row by row from the top left.
    static std::vector<CalibrationMapPoint> nine()
    {
        // The small skew makes each point distinct and exposes swapped rows and columns: points[1]
        // is (16000, 3020), while points[3] is (3010, 16000).
        std::vector<CalibrationMapPoint> points;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                points.push_back({3000.0 + 13000 * c + r * 10, 3000.0 + 13000 * r + c * 20});
        return points;
    }
    std::shared_ptr<KVLCalibrationCenter> centre = KVLCalibrationCenter::initWithModeBackgroundColorTargetBezelStyleScreen(
        0, Qt::white, 2, QRect(0, 0, 1920, 1080));
};

TEST_F(CalibratorGridTest, NinePointsGiveFourCalibratorsRowByRow)
{
    const auto points = nine();
    centre->setCalibrationPoints(points);
    EXPECT_EQ(centre->rows(), 3);
    EXPECT_EQ(centre->columns(), 3);
    ASSERT_EQ(centre->calibrators().size(), 4u);
    // Cells of trunc(1920 / 2 - 2 x 60) x trunc(1080 / 2 - 2 x 38) from the target pixel (60, 38).
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            // Calibrators are stored row by row, two to a row. For r = 1, c = 0 this is index 2,
            // with source points 3, 4, 7 and 6 and its rectangle at (60, 502).
            const auto& calibrator = *centre->calibrators()[static_cast<std::size_t>(r * 2 + c)];
            const auto at = [&](int row, int col) { return points[static_cast<std::size_t>(row * 3 + col)]; };
            EXPECT_EQ(calibrator.sourcePoints(), (KVLQuadPoints{at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c)}));
            EXPECT_EQ(calibrator.destinationRect(), (CalibrationRect{60.0 + 840 * c, 38.0 + 464 * r, 840, 464}));
        }
    // The centre maps through the first calibrator.
    const CalibrationMapPoint mapped = centre->mapPointFrom(points[4]);
    // points[4] is the first cell's bottom right corner, so it lands at 60 + 840 = 900 and 38 +
    // 464 = 502.
    EXPECT_NEAR(mapped.x, 900, 1e-2);
    EXPECT_NEAR(mapped.y, 502, 1e-2);
}

TEST_F(CalibratorGridTest, ACellWithoutAMapGetsNoCalibrator)
{
    auto points = nine();
    points[1] = points[0];   // the first cell's top edge collapses
    centre->setCalibrationPoints(points);
    ASSERT_EQ(centre->calibrators().size(), 3u);
    // A skipped cell leaves no null entry; the later ones move up, so an index no longer equals
    // row x 2 + column. The second cell has the moved point as its top left and still has a map.
    EXPECT_EQ(centre->calibrators()[0]->sourcePoints().topLeft, points[1]);   // the second cell's
}

TEST_F(CalibratorGridTest, TooFewPointsForTheirGridGiveNoCalibratorAndTheFallbackPoint)
{
    // The fallback point depends on this frame: each coordinate is one more than its size, 1920 +
    // 1 and 1080 + 1.
    calib::calibrationWindowTables().with([](calib::CalibrationWindowTables& t) {
        t.calibrationWindowFrame = QRect(0, 0, 1920, 1080);
    });
    centre->setCalibrationPoints({{1, 1}, {2, 2}, {3, 3}});   // a 2 x 2 grid wants four
    EXPECT_TRUE(centre->calibrators().empty());
    EXPECT_EQ(centre->mapPointFrom({5, 5}), (CalibrationMapPoint{1921, 1081}));
    centre->setCalibrationPoints({});
    EXPECT_TRUE(centre->calibrators().empty());
}

} // namespace
} // namespace tessivane
