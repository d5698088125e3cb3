// The picture of the open drawing: paper millimetres for both frames, texts, dimension values and
// previews in their line styles.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "model/host_drawing_api.h"
#include "support/drawing_fixture.h"

using namespace testdrawing;

namespace {

std::string Picture(const TestFolder& folder)
{
    std::wstring path = folder.File(L"picture.svg");
    EXPECT_EQ(VekHostRenderSvg(path.c_str()), 0);
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Has(const std::string& svg, const std::string& part)
{
    return svg.find(part) != std::string::npos;
}

// A plate at 1:2 in the figure frame, a bordered title block at 1:1 with its origin off (0, 0),
// two dimensions and a three-line comment.
Json SmallDrawing()
{
    Json d = EmptyDrawing(0.5, 1.0);
    SetOrigin(d, 2, 5.0, 5.0);
    AddSegment(d, 2, 0, {Rectangle(0, 0, 297, 210), Rectangle(197, 0, 297, 30), Line(197, 15, 297, 15)});
    AddSegment(d, 2, 2, {Comment("부품도 <A&B>", 202, 19, 5.0)});
    AddSegment(d, 1, 0, {Rectangle(100, 200, 400, 360), Circle(250, 280, 40)});
    AddSegment(d, 1, 1, {Dimension(16, {100, 360}, {400, 360}, {250, 400})});
    AddSegment(d, 1, 1, {Dimension(16, {100, 200}, {100, 360}, {60, 280}, 2, 77.27)});
    AddSegment(d, 1, 2,
               {Comment("주기:", 60, 120), Comment("1. 모서리 R2", 60, 110),
                Comment("2. ISO 2768-m", 60, 100)});
    return d;
}

TEST(SvgPicture, DrawsBothFramesOnPaper)
{
    TestFolder folder;
    OpenDrawing(folder.File(L"small.pls"), SmallDrawing());
    std::string svg = Picture(folder);

    EXPECT_TRUE(Has(svg, "<rect")) << "white background";
    // Figure frame at scale 0.5: (100, 200)-(400, 200) lies at (50, 100)-(200, 100) mm, y up.
    EXPECT_TRUE(Has(svg, "x1=\"50\" y1=\"-100\" x2=\"200\" y2=\"-100\""));
    EXPECT_TRUE(Has(svg, "r=\"20\""));
    // Title frame at scale 1 with its origin (5, 5): (0, 0)-(297, 0) lies at (5, 5)-(302, 5).
    EXPECT_TRUE(Has(svg, "x1=\"5\" y1=\"-5\" x2=\"302\" y2=\"-5\""));
    // The view box holds the border with a margin of 10 mm.
    EXPECT_TRUE(Has(svg, "viewBox=\"-5 -225 317 230\"")) << svg.substr(0, 400);
    EXPECT_TRUE(Has(svg, "width=\"317mm\" height=\"230mm\""));

    EXPECT_TRUE(Has(svg, "부품도 &lt;A&amp;B&gt;</text>"));
    for (const char* line : {"주기:", "1. 모서리 R2", "2. ISO 2768-m"})
        EXPECT_TRUE(Has(svg, std::string(">") + line + "</text>")) << line;
    EXPECT_TRUE(Has(svg, "NanumGothic"));
    // The live dimension shows its measure, the frozen one its value.
    EXPECT_TRUE(Has(svg, ">300.0</text>"));
    EXPECT_TRUE(Has(svg, ">77.3</text>"));
    EXPECT_TRUE(Has(svg, "<polygon")) << "arrows";
}

TEST(SvgPicture, PreviewsShowTheirLineStyles)
{
    TestFolder folder;
    OpenDrawing(folder.File(L"small.pls"), SmallDrawing());
    VekEnvSetFrame(1);
    for (int style : {1, 2, 5}) {
        int segment = VekSgmCreateSegment(0, VEK_SEGMENT_TRANSIENT);
        VekPrimitive line = {};
        line.type = VEK_PRIMITIVE_LINE;
        line.d[0] = 0.0;
        line.d[1] = style * 10.0;
        line.d[2] = 100.0;
        line.d[3] = style * 10.0;
        VekStyleRecord record = {};
        record.style = style;
        VekFigSetLineType2(VekFigCreateFigure(segment, &line), &record);
    }
    std::string svg = Picture(folder);
    EXPECT_TRUE(Has(svg, "y1=\"-5\" x2=\"50\" y2=\"-5\" stroke=\"#d81b60\" stroke-width=\"0.18\"/>"));
    EXPECT_TRUE(Has(svg, "y1=\"-10\" x2=\"50\" y2=\"-10\" stroke=\"#d81b60\" stroke-width=\"0.18\" stroke-dasharray=\"3 1.5\""));
    EXPECT_TRUE(Has(svg, "y1=\"-25\" x2=\"50\" y2=\"-25\" stroke=\"#d81b60\" stroke-width=\"0.18\" stroke-dasharray=\"6 1.5 1 1.5\""));

    VekHostDropTransientSegments();
    EXPECT_FALSE(Has(Picture(folder), "#d81b60"));
}

TEST(SvgPicture, EmptyDrawingAndUnwritablePath)
{
    TestFolder folder;
    VekHostNewDrawing();
    std::string svg = Picture(folder);
    EXPECT_TRUE(Has(svg, "<svg"));
    EXPECT_TRUE(Has(svg, "</svg>"));
    EXPECT_EQ(VekHostRenderSvg(folder.File(L"missing\\x.svg").c_str()), -1);
}

} // namespace
