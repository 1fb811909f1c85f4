/*
 * Checks the spline classes built by CreateSpline, which picks linear or quadratic by name.
 * AddNode keeps nodes sorted by time, places equal times in insertion order and refuses nodes past
 * SPLINE_MAX_NODES. Evaluate clamps outside the first and last node and otherwise interpolates
 * inside the segment FindSegment picks. MoveNode keeps a node between its neighbours. Bad indices
 * and searches on an empty spline raise assertions, which FatalRecorder captures while the call
 * still returns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "math/spline/spline.h"
#include "support/testsupport.h"

namespace {

// One node for MakeSpline: its time and the first component of its value.
struct Key {
    float time;
    float value;
};

// Every node's value becomes (v, 2v, −v), so checking y and z as well shows all three components
// are interpolated alike. The kind must be a name CreateSpline knows.
std::unique_ptr<CSpline> MakeSpline(const char* kind, const std::vector<Key>& keys)
{
    std::unique_ptr<CSpline> spline(CreateSpline(kind));
    for (const Key& key : keys)
        spline->AddNode(key.time, SplineValue{key.value, key.value * 2.0f, -key.value});
    return spline;
}

struct EvaluateCase {
    const char* name;
    const char* kind;
    std::vector<Key> keys; // in insertion order
    float time;
    float expected; // first component; the others follow it (x2, negated)
};

} // namespace

TEST(SplineTest, EvaluateTable)
{
    const std::vector<Key> unit = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    const std::vector<Key> three = {{0.0f, 0.2f}, {0.5f, 0.8f}, {1.0f, 0.4f}};
    // 0.5 is added twice: the first-added node holds at 0.5, the second starts the next segment.
    const std::vector<Key> equalTimes = {{0.0f, 0.0f}, {0.5f, 0.3f}, {0.5f, 0.7f}, {1.0f, 1.0f}};
    // The expected values follow these numbers. Quadratic on unit gives 2t² up to the middle and 1
    // − 2(1 − t)² after it: 0.25 gives 0.125 and 0.75 gives 0.875. On three, 0.625 is a quarter
    // into the segment from 0.8 to 0.4, so the value is 0.8 + (0.4 − 0.8) × 2 × 0.25² = 0.8 − 0.4
    // × 0.125. For linear equalTimes at 0.75, the segment runs from the second 0.5 node (0.7) to
    // 1.0; halfway gives 0.85.
    const EvaluateCase cases[] = {
        {"linear quarter", "linear", unit, 0.25f, 0.25f},
        {"linear middle", "linear", unit, 0.5f, 0.5f},
        {"quadratic quarter", "quadratic", unit, 0.25f, 0.125f},
        {"quadratic middle", "quadratic", unit, 0.5f, 0.5f},
        {"quadratic three quarters", "quadratic", unit, 0.75f, 0.875f},
        {"linear at first node", "linear", three, 0.0f, 0.2f},
        {"linear at inner node", "linear", three, 0.5f, 0.8f},
        {"linear at last node", "linear", three, 1.0f, 0.4f},
        {"quadratic at inner node", "quadratic", three, 0.5f, 0.8f},
        {"quadratic at last node", "quadratic", three, 1.0f, 0.4f},
        {"linear second segment", "linear", three, 0.75f, 0.6f},
        {"quadratic second segment", "quadratic", three, 0.625f, 0.8f - 0.4f * 0.125f},
        {"clamped before first", "linear", three, -3.0f, 0.2f},
        {"clamped after last", "quadratic", three, 7.0f, 0.4f},
        {"single node anywhere", "quadratic", {{0.5f, 0.9f}}, 0.1f, 0.9f},
        {"single node after", "linear", {{0.5f, 0.9f}}, 2.0f, 0.9f},
        {"no nodes", "linear", {}, 0.5f, 0.0f},
        {"equal times hold the first-added node", "linear", equalTimes, 0.5f, 0.3f},
        {"equal times, segment after", "linear", equalTimes, 0.75f, 0.85f},
        {"equal times, quadratic", "quadratic", equalTimes, 0.5f, 0.3f},
    };
    // A fresh spline per case, so no nodes carry over between cases.
    for (const EvaluateCase& c : cases) {
        std::unique_ptr<CSpline> spline = MakeSpline(c.kind, c.keys);
        SplineValue v = spline->Evaluate(c.time);
        EXPECT_FLOAT_EQ(v.x, c.expected) << c.name;
        EXPECT_FLOAT_EQ(v.y, c.expected * 2.0f) << c.name;
        EXPECT_FLOAT_EQ(v.z, -c.expected) << c.name;
    }
}

TEST(SplineTest, NodesAreSortedAndEqualTimesKeepInsertionOrder)
{
    // The nodes are added out of time order, and AddNode sorts them.
    std::unique_ptr<CSpline> spline = MakeSpline("linear", {{1.0f, 3.0f}, {0.0f, 1.0f}, {0.5f, 2.0f}});
    ASSERT_EQ(spline->GetNumNodes(), 3);
    const float times[] = {0.0f, 0.5f, 1.0f};
    const float values[] = {1.0f, 2.0f, 3.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(spline->GetNode(i).time, times[i]);
        EXPECT_EQ(spline->GetNode(i).value.x, values[i]);
    }

    // AddNode returns the new count. The second node at 0.5 goes after the first one, at index 2.
    EXPECT_EQ(spline->AddNode(0.5f, SplineValue{9.0f, 0.0f, 0.0f}), 4);
    EXPECT_EQ(spline->GetNode(1).value.x, 2.0f);
    EXPECT_EQ(spline->GetNode(2).value.x, 9.0f);

    // Removing index 1 shifts every later node down one place.
    spline->RemoveNode(1);
    ASSERT_EQ(spline->GetNumNodes(), 3);
    EXPECT_EQ(spline->GetNode(1).value.x, 9.0f);
    EXPECT_EQ(spline->GetNode(2).value.x, 3.0f);
}

TEST(SplineTest, ThirtyThirdNodeIsRefusedWithAWarning)
{
    // The warning goes through the console, so the console must be set up before the capture
    // starts.
    TestInitConsole();
    CLinearSpline spline;
    // AddNode returns the count after each add, from 1 up to SPLINE_MAX_NODES.
    for (int i = 0; i < SPLINE_MAX_NODES; ++i)
        EXPECT_EQ(spline.AddNode(static_cast<float>(i), SplineValue{1.0f, 0.0f, 0.0f}), i + 1);

    CConsoleCapture capture;
    // Anything written to stderr by the refused add is captured and dropped to keep the run quiet.
    testing::internal::CaptureStderr();
    // On a full spline AddNode returns the unchanged count. Time −1 would have sorted first, so
    // node 0 still sitting at time 0 shows nothing was inserted.
    EXPECT_EQ(spline.AddNode(-1.0f, SplineValue{5.0f, 0.0f, 0.0f}), SPLINE_MAX_NODES);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0],
              "^14Warning: Trying to add a node to a spline that already has the max number of nodes.");
    EXPECT_EQ(spline.GetNumNodes(), SPLINE_MAX_NODES);
    EXPECT_EQ(spline.GetNode(0).time, 0.0f);
    EXPECT_EQ(spline.GetNode(0).value.x, 1.0f);
}

// FindSegment returns the last node whose time is at or before t, or 0 before the first node. The
// last node itself maps to the last segment: 4.0 gives 3, while 9.0, past it, gives 4.
TEST(SplineTest, FindSegment)
{
    std::unique_ptr<CSpline> spline =
        MakeSpline("linear", {{0.0f, 0.0f}, {1.0f, 0.0f}, {2.0f, 0.0f}, {3.0f, 0.0f}, {4.0f, 0.0f}});
    const struct {
        float time;
        int segment;
    } cases[] = {{-1.0f, 0}, {0.0f, 0}, {0.5f, 0}, {1.0f, 1}, {1.5f, 1}, {2.0f, 2}, {2.5f, 2},
                 {3.5f, 3},  {4.0f, 3}, {9.0f, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(spline->FindSegment(c.time), c.segment) << "time " << c.time;
}

// CreateSpline matches the name without regard to case but does no trimming. Unknown, empty or
// null names give null.
TEST(SplineTest, KindsByNameAndCopies)
{
    const struct {
        const char* name;
        const char* kind; // null: no spline
    } cases[] = {{"linear", "linear"},       {"LINEAR", "linear"}, {"Quadratic", "quadratic"},
                 {"quadratic", "quadratic"}, {"cubic", nullptr},   {"", nullptr},
                 {"linear ", nullptr},       {nullptr, nullptr}};
    for (const auto& c : cases) {
        std::unique_ptr<CSpline> spline(CreateSpline(c.name));
        if (!c.kind) {
            EXPECT_EQ(spline, nullptr) << (c.name ? c.name : "(null)");
            continue;
        }
        ASSERT_NE(spline, nullptr) << c.name;
        EXPECT_STREQ(spline->GetTypeName(), c.kind);
        EXPECT_EQ(spline->GetNumNodes(), 0);
    }

    std::unique_ptr<CSpline> linear = MakeSpline("linear", {{0.0f, 0.0f}, {1.0f, 1.0f}});
    // Copying across kinds keeps the nodes but evaluates by the new kind: at 0.25 the quadratic
    // copy gives 0.125 and the linear copy 0.25.
    CQuadraticSpline smooth(*linear);
    EXPECT_STREQ(smooth.GetTypeName(), "quadratic");
    ASSERT_EQ(smooth.GetNumNodes(), 2);
    EXPECT_EQ(smooth.GetNode(1).value.x, 1.0f);
    EXPECT_FLOAT_EQ(smooth.Evaluate(0.25f).x, 0.125f);
    CLinearSpline back(smooth);
    EXPECT_STREQ(back.GetTypeName(), "linear");
    EXPECT_FLOAT_EQ(back.Evaluate(0.25f).x, 0.25f);
    CLinearSpline same(back);
    EXPECT_EQ(same.GetNumNodes(), 2);
    EXPECT_FLOAT_EQ(same.Evaluate(0.75f).x, 0.75f);
}

// MoveNode replaces the value and clamps the time to the neighbours' times, so order never breaks.
// For example, index 1 moved to 0.9 stops at 0.75. The first node has no lower limit and the last
// no upper one.
TEST(SplineTest, MoveNodeStaysBetweenItsNeighbours)
{
    const struct {
        const char* name;
        int index;
        float time;
        float expectedTime;
    } cases[] = {
        {"inside the gap", 1, 0.6f, 0.6f},
        {"past the right neighbour", 1, 0.9f, 0.75f},
        {"before the left neighbour", 1, 0.1f, 0.25f},
        {"the first node has no left limit", 0, -3.0f, -3.0f},
        {"the first node stops at the second", 0, 0.7f, 0.5f},
        {"the last node has no right limit", 2, 5.0f, 5.0f},
        {"the last node stops at the one before", 2, 0.0f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case so one move never affects the next.
        std::unique_ptr<CSpline> spline = MakeSpline("quadratic", {{0.25f, 1.0f}, {0.5f, 2.0f}, {0.75f, 3.0f}});
        spline->MoveNode(c.index, c.time, SplineValue{7.0f, 8.0f, 9.0f});
        ASSERT_EQ(spline->GetNumNodes(), 3);
        EXPECT_EQ(spline->GetNode(c.index).time, c.expectedTime);
        EXPECT_EQ(spline->GetNode(c.index).value.x, 7.0f);
        EXPECT_EQ(spline->GetNode(c.index).value.y, 8.0f);
        EXPECT_EQ(spline->GetNode(c.index).value.z, 9.0f);
        for (int i = 0; i < 3; ++i) {
            if (i != c.index) {
                EXPECT_EQ(spline->GetNode(i).value.x, static_cast<float>(i + 1)) << "node " << i << " moved";
            }
            if (i > 0) {
                EXPECT_LE(spline->GetNode(i - 1).time, spline->GetNode(i).time) << "order broken at " << i;
            }
        }
        EXPECT_STREQ(spline->GetTypeName(), "quadratic");
    }
}

// Each bad call must yield exactly one recorded fatal text naming the failed condition and the
// spline source. The call then returns, so the loop goes on. The out-of-range GetNode reads are
// expected to come back zeroed.
TEST(SplineTest, BadIndicesAndEmptySearchAreAssertions)
{
    TestInitConsole();
    std::unique_ptr<CSpline> spline = MakeSpline("linear", {{0.0f, 4.0f}});
    const struct {
        const char* condition;
        void (*call)(CSpline&);
    } cases[] = {
        {"i<m_numNodes", [](CSpline& s) { EXPECT_EQ(s.GetNode(1).value.x, 0.0f); }},
        {"i>=0", [](CSpline& s) { EXPECT_EQ(s.GetNode(-1).time, 0.0f); }},
        {"i<m_numNodes", [](CSpline& s) { s.RemoveNode(5); }},
        {"i<m_numNodes", [](CSpline& s) { s.MoveNode(1, 0.5f, SplineValue{9.0f, 9.0f, 9.0f}); }},
        {"i>=0", [](CSpline& s) { s.MoveNode(-1, 0.5f, SplineValue{9.0f, 9.0f, 9.0f}); }},
    };
    // stdout is captured over all the bad calls and dropped at the end.
    testing::internal::CaptureStdout();
    for (const auto& c : cases) {
        FatalRecorder::Reset();
        c.call(*spline);
        ASSERT_EQ(FatalRecorder::Texts().size(), 1u) << c.condition;
        EXPECT_NE(FatalRecorder::Texts()[0].find(std::string("Assert Failed:\n") + c.condition + " (src/math/spline/spline:"),
                  std::string::npos)
            << FatalRecorder::Texts()[0];
    }
    // The bad calls left the single node untouched.
    EXPECT_EQ(spline->GetNumNodes(), 1);
    EXPECT_EQ(spline->GetNode(0).value.x, 4.0f);

    FatalRecorder::Reset();
    CLinearSpline empty;
    // With no nodes, FindSegment reports the m_numNodes assertion and still returns 0.
    EXPECT_EQ(empty.FindSegment(0.5f), 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(FatalRecorder::Texts().size(), 1u);
    EXPECT_NE(FatalRecorder::Texts()[0].find("Assert Failed:\nm_numNodes (src/math/spline/spline:"), std::string::npos);
    // Cleared so later tests start with no recorded texts.
    FatalRecorder::Reset();
}
