// What the geometry tests read back from the emulated host: messages, open lists and the
// extents of dumped segments, raw and on paper.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "emulator/model/host_drawing_api.h"
#include "emulator/protocol/host_protocol_api.h"
#include "shell/batch_state.h"
#include "support/drawing_fixture.h"

namespace geometrytest {

using testdrawing::Json;

// The error messages shown since the transcript was last cleared.
inline std::vector<std::wstring> ErrorMessages()
{
    std::vector<std::wstring> errors;
    for (const std::wstring& line : VekHostTranscript())
        if (line.rfind(L"error: ", 0) == 0) errors.push_back(line.substr(7));
    return errors;
}

inline void Widen(Box& box, double x, double y)
{
    box.xmin = std::min(box.xmin, x);
    box.ymin = std::min(box.ymin, y);
    box.xmax = std::max(box.xmax, x);
    box.ymax = std::max(box.ymax, y);
}

// The raw extent of the lines, rectangles, points and circles of the segments.
inline Box Extent(const std::vector<Json>& segments)
{
    Box box = kEmptyBox;
    for (const Json& s : segments) {
        for (const Json& e : s["elements"]) {
            if (e.contains("line") || e.contains("rectangle")) {
                const Json& g = e.contains("line") ? e["line"] : e["rectangle"];
                Widen(box, g[0], g[1]);
                Widen(box, g[2], g[3]);
            } else if (e.contains("point")) {
                Widen(box, e["point"][0], e["point"][1]);
            } else if (e.contains("circle")) {
                const double cx = e["circle"][0], cy = e["circle"][1], r = e["circle"][2];
                Widen(box, cx - r, cy - r);
                Widen(box, cx + r, cy + r);
            }
        }
    }
    return box;
}

// Where a raw box of a frame of the dumped drawing lies on paper, in mm.
inline Box OnPaper(const Json& dump, int frame, const Box& raw)
{
    const double scale = frame == VEK_FRAME_FIGURE ? dump["scale"].get<double>()
                                                   : dump["frameScale"].get<double>();
    for (const Json& f : dump["frames"]) {
        if (f["frame"] != frame) continue;
        const double ox = f["origin"][0], oy = f["origin"][1];
        return Box{(ox + raw.xmin) * scale, (oy + raw.ymin) * scale, (ox + raw.xmax) * scale,
                   (oy + raw.ymax) * scale};
    }
    ADD_FAILURE() << "no frame " << frame << " in the dump";
    return raw;
}

inline void ExpectBoxNear(const Box& box, const Box& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(box.xmin, expected.xmin, tolerance);
    EXPECT_NEAR(box.ymin, expected.ymin, tolerance);
    EXPECT_NEAR(box.xmax, expected.xmax, tolerance);
    EXPECT_NEAR(box.ymax, expected.ymax, tolerance);
}

inline void ExpectBoxEq(const Box& box, const Box& expected)
{
    EXPECT_DOUBLE_EQ(box.xmin, expected.xmin);
    EXPECT_DOUBLE_EQ(box.ymin, expected.ymin);
    EXPECT_DOUBLE_EQ(box.xmax, expected.xmax);
    EXPECT_DOUBLE_EQ(box.ymax, expected.ymax);
}

// Every result list that an operation opened has been closed again.
inline void ExpectListsReleased()
{
    EXPECT_EQ(VekHostOpenResultListCount(), 0) << "a result list was left open";
}

} // namespace geometrytest
