/*
 * Turns a test's few numbers into drawing JSON and script text, and later compares the JSON dump
 * of the run with the expected corners. The test writes the drawings to files and adds its own
 * point and dump commands after the batch lines.
 */
#include "flow_session.h"

#include "support/drawing_fixture.h"

nlohmann::json LineDrawing(double x1, double y1, double x2, double y2, double scale)
{
    nlohmann::json drawing = testdrawing::EmptyDrawing(scale, scale);
    testdrawing::AddSegment(drawing, 1, 0, nlohmann::json::array({testdrawing::Line(x1, y1, x2, y2)}));
    return drawing;
}

nlohmann::json HostDrawing(double scale) { return testdrawing::EmptyDrawing(scale, scale); }

std::string BatchLines(const std::string& host, const std::vector<std::string>& files,
                       BatchSettings settings)
{
    std::string lines = "open " + host + "\nstart\nend\ndialog delete-all\ndialog add";
    for (const std::string& file : files) lines += " " + file;
    lines += "\ndialog arrange " + std::to_string(settings.arrange) + "\n";
    // The orientation can be chosen only for the automatic placement.
    if (settings.arrange != 0) lines += "dialog dir " + std::to_string(settings.dir) + "\n";
    lines += "dialog policy " + std::to_string(settings.policy) + "\ndialog ok\n";
    return lines;
}

void ExpectLandings(const nlohmann::json& dump, const std::vector<Landing>& expected, double tolerance)
{
    // A failed ASSERT leaves only this function, so the calling test still goes on to its next
    // check.
    ASSERT_TRUE(dump.is_object()) << "no dump";
    const auto placed = PlacedByFile(dump, 1);
    // The loop below looks up expected files only; this count is what catches an extra one. With
    // two expected and three placed, it alone fails.
    EXPECT_EQ(placed.size(), expected.size());
    for (const Landing& landing : expected) {
        SCOPED_TRACE(landing.file);
        const auto found = placed.find(landing.file);
        if (found == placed.end()) {
            ADD_FAILURE() << landing.file << " was not placed";
            continue;
        }
        EXPECT_NEAR(found->second.xmin, landing.x, tolerance);
        EXPECT_NEAR(found->second.ymin, landing.y, tolerance);
    }
}
