// Splines: curves of up to SPLINE_MAX_NODES keyed nodes, each a time and a
// three-component value, kept sorted by time.
//
// Particle settings use them to change a value over a particle's life or over
// an emitter's period. The kinds differ only in how they blend between two
// neighbouring nodes: CLinearSpline ("linear") blends straight, and
// CQuadraticSpline ("quadratic") eases in and out so the curve is flat at every
// node. The kind's name is what effect files store.
//
// Invariants: 0 <= m_numNodes <= SPLINE_MAX_NODES; node times never decrease
// with the index, and nodes of equal time keep the order they were added in.
// A setting that is a single number over time uses only the first value
// component. Main thread only.
#pragma once

#define SPLINE_MAX_NODES 32 // AddNode refuses more with a warning and leaves the spline unchanged

// A node's value, and what Evaluate returns.
struct SplineValue {
    float x, y, z;
};

struct SplineNode {
    float time;        // any range; particle curves use 0..1 (normalised age or period)
    SplineValue value;
};

class CSpline {
public:
    virtual SplineValue Evaluate(float time) const = 0;
    virtual ~CSpline() = default;

    // Inserts after every node of a smaller or equal time; returns the node count.
    int AddNode(float time, const SplineValue& value);
    // Removes the node and closes the gap; an index out of range is an assertion.
    void RemoveNode(int i);
    // Gives node i a new time and value in place. The time is held between the
    // neighbours' times so the order never changes; out of range is an assertion.
    void MoveNode(int i, float time, const SplineValue& value);
    // The node at i < m_numNodes; out of range is an assertion and gives a zero node.
    SplineNode GetNode(int i) const;
    int GetNumNodes() const { return m_numNodes; }
    // "linear" or "quadratic".
    const char* GetTypeName() const { return m_typeName; }
    // Index of the node that starts the segment holding time (0 before the
    // first node, the last index after the last); an empty spline is an assertion and gives 0.
    int FindSegment(float time) const;

protected:
    explicit CSpline(const char* typeName) : m_typeName(typeName) {}
    // Copies the nodes of other and keeps this kind's name.
    CSpline(const char* typeName, const CSpline& other);
    CSpline(const CSpline&) = delete;
    CSpline& operator=(const CSpline&) = delete;

    // The shared frame of Evaluate: clamping, the segment, and blending the two
    // nodes by weight(u) with u the position 0..1 inside the segment.
    SplineValue Blend(float time, float (*weight)(float u)) const;

    int m_numNodes = 0;                   // 0..SPLINE_MAX_NODES
    SplineNode m_nodes[SPLINE_MAX_NODES]; // sorted by time
    const char* m_typeName;               // static text of the concrete kind
};

class CLinearSpline : public CSpline {
public:
    CLinearSpline() : CSpline("linear") {}
    explicit CLinearSpline(const CSpline& other) : CSpline("linear", other) {}
    CLinearSpline(const CLinearSpline& other) : CSpline("linear", other) {}
    SplineValue Evaluate(float time) const override;
};

class CQuadraticSpline : public CSpline {
public:
    CQuadraticSpline() : CSpline("quadratic") {}
    explicit CQuadraticSpline(const CSpline& other) : CSpline("quadratic", other) {}
    CQuadraticSpline(const CQuadraticSpline& other) : CSpline("quadratic", other) {}
    SplineValue Evaluate(float time) const override;
};

// A new empty spline of the named kind ("linear" or "quadratic", letter case
// ignored), owned by the caller; null for any other name.
CSpline* CreateSpline(const char* typeName);
