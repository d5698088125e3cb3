// Pieces of the end-to-end placement sessions: small drawings, the script lines of one batch,
// and checks of where each drawing landed.
#pragma once

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "placed_drawings.h"
#include "support/session.h"

// A drawing at the scale whose figure frame holds one line, from (x1, y1) to (x2, y2): its
// figure box is the line's extent.
nlohmann::json LineDrawing(double x1, double y1, double x2, double y2, double scale = 1.0);

// An empty drawing to compose into, saved so that the command accepts it.
nlohmann::json HostDrawing(double scale = 1.0);

struct BatchSettings {
    int arrange; // 0 manual, 1 automatic
    int dir;     // 0 vertical, 1 horizontal; automatic placement only
    int policy;  // scale policy 0, 1 or 2
};

// Opens the host drawing again, starts the command, presses the end button and works the dialog
// for a batch of these files; ends with the dialog closed by OK.
std::string BatchLines(const std::string& host, const std::vector<std::string>& files,
                       BatchSettings settings);

// Where one drawing is expected: the lower-left corner of its line's extent.
struct Landing {
    std::string file;
    double x;
    double y;
};

// In the figure frame, every drawing of `expected` landed with its lower-left corner there,
// and nothing was inserted from any other file.
void ExpectLandings(const nlohmann::json& dump, const std::vector<Landing>& expected,
                    double tolerance = 1e-6);

// Clears the plug-in's settings before and after each test.
class PlacementSession : public ::testing::Test {
protected:
    void SetUp() override { settings_key::DeleteKey(); }
    void TearDown() override { settings_key::DeleteKey(); }
};
