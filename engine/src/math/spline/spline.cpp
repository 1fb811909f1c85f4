#include "math/spline/spline.h"

#include "core/assert.h"
#include "core/console.h"
#include "math/spline/splinetext.h"

// Records that hold curves can be read and written as soon as curves exist.
[[maybe_unused]] static const bool s_textRegistered = (SplineText_Register(), true);

// Below this a segment counts as a jump: the earlier node's value holds.
#define SPLINE_MIN_SEGMENT 0.00001f

CSpline::CSpline(const char* typeName, const CSpline& other) : m_numNodes(other.m_numNodes), m_typeName(typeName)
{
    for (int i = 0; i < m_numNodes; ++i)
        m_nodes[i] = other.m_nodes[i];
}

int CSpline::AddNode(float time, const SplineValue& value)
{
    if (m_numNodes >= SPLINE_MAX_NODES) {
        Console().PrintWarning("Trying to add a node to a spline that already has the max number of nodes.");
        return m_numNodes;
    }
    int at = 0;
    while (at < m_numNodes && !(m_nodes[at].time > time))
        ++at;
    for (int i = m_numNodes; i > at; --i)
        m_nodes[i] = m_nodes[i - 1];
    m_nodes[at] = SplineNode{time, value};
    return ++m_numNodes;
}

void CSpline::RemoveNode(int i)
{
    ASSERT_RETURN(i<m_numNodes);
    ASSERT_RETURN(i>=0);
    for (; i + 1 < m_numNodes; ++i)
        m_nodes[i] = m_nodes[i + 1];
    --m_numNodes;
}

void CSpline::MoveNode(int i, float time, const SplineValue& value)
{
    ASSERT_RETURN(i<m_numNodes);
    ASSERT_RETURN(i>=0);
    // An editor drags nodes one at a time: holding each between its neighbours
    // keeps the nodes sorted without reordering the one being dragged.
    if (i > 0 && time < m_nodes[i - 1].time)
        time = m_nodes[i - 1].time;
    if (i + 1 < m_numNodes && time > m_nodes[i + 1].time)
        time = m_nodes[i + 1].time;
    m_nodes[i] = SplineNode{time, value};
}

SplineNode CSpline::GetNode(int i) const
{
    ASSERT_RETURN(i<m_numNodes, SplineNode{});
    ASSERT_RETURN(i>=0, SplineNode{});
    return m_nodes[i];
}

int CSpline::FindSegment(float time) const
{
    ASSERT_RETURN(m_numNodes, 0);
    const int n = m_numNodes;
    if (time < m_nodes[0].time)
        return 0;
    if (time > m_nodes[n - 1].time)
        return n - 1;
    int lo = 0;
    int hi = n - 1;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (mid == lo) {
            if (time > m_nodes[hi].time)
                return hi;
            break;
        }
        if (m_nodes[mid].time == time)
            return mid;
        if (time > m_nodes[mid].time)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

SplineValue CSpline::Blend(float time, float (*weight)(float u)) const
{
    if (m_numNodes == 0)
        return SplineValue{0.0f, 0.0f, 0.0f};
    if (m_numNodes == 1 || time < m_nodes[0].time)
        return m_nodes[0].value;
    if (time > m_nodes[m_numNodes - 1].time)
        return m_nodes[m_numNodes - 1].value;

    int i = FindSegment(time);
    // Times inside the curve always start a segment below the last node; the
    // check keeps a NaN time from reaching past the array.
    if (i >= m_numNodes - 1)
        return m_nodes[m_numNodes - 1].value;
    const SplineNode& a = m_nodes[i];
    const SplineNode& b = m_nodes[i + 1];
    float d = b.time - a.time;
    if (d < SPLINE_MIN_SEGMENT)
        return a.value;
    float w = weight((time - a.time) / d);
    return SplineValue{a.value.x * (1.0f - w) + b.value.x * w, a.value.y * (1.0f - w) + b.value.y * w,
                       a.value.z * (1.0f - w) + b.value.z * w};
}

static float LinearWeight(float u)
{
    return u;
}

// Ease in over the first half, ease out over the second: zero slope at both nodes.
static float QuadraticWeight(float u)
{
    if (u < 0.5f)
        return 2.0f * u * u;
    float v = 1.0f - u;
    return 1.0f - 2.0f * v * v;
}

SplineValue CLinearSpline::Evaluate(float time) const
{
    return Blend(time, LinearWeight);
}

SplineValue CQuadraticSpline::Evaluate(float time) const
{
    return Blend(time, QuadraticWeight);
}

// ASCII letters only: strcasecmp follows the process locale, and a kind's
// name must not depend on it.
static bool SameName(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

CSpline* CreateSpline(const char* typeName)
{
    if (!typeName)
        return nullptr;
    if (SameName(typeName, "linear"))
        return new CLinearSpline;
    if (SameName(typeName, "quadratic"))
        return new CQuadraticSpline;
    return nullptr;
}
